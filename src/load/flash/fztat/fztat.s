; The built-in flash routine of the H8S parts with on-chip flash, loaded at 0xFFF000. The debugger
; places its parameter block at 0xFFDC00 (eight big-endian longs: unit start, bus width, width,
; control register, address, length, calibration, command), the data behind it at 0xFFDC20 and
; 17 delay counts at 0xFFEC20, each the number of turns of the delay loop for one delay of its
; table (in microseconds), made from the calibration run. The routine writes the result into the
; command word: 0 done, 0xFFFFFFFF failed (the address word names the failing byte); a command it
; does not know leaves the word. It ends at the four bytes behind its code, where the debugger
; puts its break instruction.
;
; Commands: 1 programs the data at the address (write enable, program, the bytes, verify), 2 erases
; the block holding the address and checks the length from there, 4 turns the delay loop `width`
; times for the calibration.
;
; Registers: ER6 the block, ER5 the control register, ER4 the flash address, ER3 bytes left, ER2 the
; data, ER1 the delay count, R0 scratch. The stack is the debugger's, below 0xFFFADC.
        .h8300s
        .text
        .global _start
_start:
        mov.l   #0xFFDC00,er6
        mov.l   @(28,er6),er1
        cmp.l   #1,er1
        beq     program:16
        cmp.l   #2,er1
        beq     erase:16
        cmp.l   #4,er1
        beq     calibrate:16
        bra     trap:16

calibrate:
        mov.l   @(8,er6),er1
        bsr     delay:16
        bra     success:16

program:
        mov.l   @(12,er6),er5
        mov.l   @(16,er6),er4
        mov.l   @(20,er6),er3
        mov.l   #0xFFDC20,er2
        mov.b   #0x40,r0l
        mov.b   r0l,@er5
        mov.l   @0xFFEC20:32,er1
        bsr     delay:16
        mov.b   #0x41,r0l
        mov.b   r0l,@er5
        push.l  er4
        push.l  er3
        push.l  er2
prog_loop:
        mov.l   er3,er3
        beq     prog_end:16
        mov.b   @er2+,r0l
        mov.b   r0l,@er4
        adds    #1,er4
        dec.l   #1,er3
        bra     prog_loop:16
prog_end:
        mov.l   @0xFFEC2C:32,er1
        bsr     delay:16
        mov.b   #0x40,r0l
        mov.b   r0l,@er5
        pop.l   er2
        pop.l   er3
        pop.l   er4
verify:
        mov.l   er3,er3
        beq     finish:16
        mov.b   @er2+,r0l
        mov.b   @er4,r1l
        cmp.b   r0l,r1l
        bne     fail:16
        adds    #1,er4
        dec.l   #1,er3
        bra     verify:16

erase:
        mov.l   @(12,er6),er5
        mov.l   @(16,er6),er4
        mov.l   @(20,er6),er3
        mov.l   er4,@0xFFFFCC:32
        mov.b   #0x40,r0l
        mov.b   r0l,@er5
        mov.l   @0xFFEC20:32,er1
        bsr     delay:16
        mov.b   #0x42,r0l
        mov.b   r0l,@er5
        mov.l   @0xFFEC50:32,er1
        bsr     delay:16
        mov.b   #0x40,r0l
        mov.b   r0l,@er5
erase_check:
        mov.l   er3,er3
        beq     finish:16
        mov.b   @er4,r0l
        cmp.b   #0xFF,r0l
        bne     fail:16
        adds    #1,er4
        dec.l   #1,er3
        bra     erase_check:16

finish:
        sub.b   r0l,r0l
        mov.b   r0l,@er5
success:
        sub.l   er1,er1
        mov.l   er1,@(28,er6)
        bra     trap:16
fail:
        sub.b   r0l,r0l
        mov.b   r0l,@er5
        mov.l   er4,@(16,er6)
        mov.l   #0xFFFFFFFF,er1
        mov.l   er1,@(28,er6)
        bra     trap:16

; Turns ER1 times (none for 0).
delay:
        mov.l   er1,er1
        beq     delay_end:16
delay_loop:
        dec.l   #1,er1
        bne     delay_loop:16
delay_end:
        rts

; The debugger's break instruction goes here.
trap:
        .word   0x0000, 0x0000
