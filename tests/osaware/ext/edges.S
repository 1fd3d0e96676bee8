# Routines at the interpreter's edges, each a leaf called with LR 0.
        .text
        .globl bclr_zero
bclr_zero:                      # returns 42 through the outermost LR
        li      3, 42
        blr

        .globl read_timebase
read_timebase:                  # SPR 268 is not kept
        mfspr   3, 268
        blr

        .globl store_text
store_text:                     # the load from text works, the store does not
        lis     4, constant@ha
        lwz     3, constant@l(4)
        stw     3, constant@l(4)
        li      3, 7
        blr
constant:
        .long   0x12345678

        .globl add_overflow
add_overflow:                   # r3 = r3 + r4 with the overflow form
        addo    3, 3, 4
        blr

        .globl divide_unsigned
divide_unsigned:                # r3 = r4 / r5, r3 kept when r5 is 0
        divwu   3, 4, 5
        blr

        .globl rotate_wrap
rotate_wrap:                    # the mask from bit 28 around to bit 3
        rlwinm  3, 4, 0, 28, 3
        blr

        .globl endless
endless:
        b       endless

        .globl reserve_pair
reserve_pair:                   # r3 = address, stores r4 under a reservation; r3 = CR0 after
        lwarx   5, 0, 3
        stwcx.  4, 0, 3
        mfcr    3
        blr

        .globl fall_off
fall_off:                       # runs past the end of the text
        nop
        .section .note.GNU-stack, "", @progbits
