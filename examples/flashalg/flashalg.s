; A flash routine for FLASH.TARGET on the H8S (advanced mode): it programs, erases and locks the
; status-register flash chips of a byte or 16-bit bus. The debugger calls it with ER0 = its data
; area, which starts with the parameter block (eight big-endian longs: unit start, bus width,
; width, parameter, address, length, extra, command), followed by the data to program; the stack
; lies behind the data and its top holds the return address, which points at a break instruction.
; The routine writes the result into the command word: 0 done, 0xFFFFFFFF failed (the address word
; then names the failing address), 0x8D for a bulk erase, which it leaves to the debugger's sector by
; sector erase; an unknown command returns with the word untouched. The code uses relative
; branches only, so that it runs wherever the code area is.
;
; Registers: ER6 the block, ER4 the flash address, ER3 the bytes left (erase: the end), ER5 the
; data, R2L the bus width, R1 the command or status, ER0 scratch.
        .h8300s
        .text
        .global _start
_start:
        mov.l   er0,er6
        mov.b   @(7,er6),r2l
        mov.l   @(16,er6),er4
        mov.l   @(20,er6),er3
        mov.l   @(28,er6),er1
        cmp.l   #1,er1
        beq     program:16
        cmp.l   #2,er1
        beq     erase:16
        cmp.l   #4,er1
        beq     success:16
        cmp.l   #5,er1
        beq     nobulk:16
        cmp.l   #8,er1
        beq     lock:16
        cmp.l   #9,er1
        beq     lock:16
        rts

; ---- Program: a setup command, the data unit, the status until ready, for each unit.
program:
        mov.l   er6,er5
        add.l   #32,er5
        mov.b   r2l,r0l
        extu.w  r0
        extu.l  er0
prog_next:
        mov.l   er3,er3
        beq     done:16
        mov.b   #0x40,r1l
        bsr     command:16
        cmp.b   #2,r2l
        beq     prog_word:16
        mov.b   @er5+,r1l
        mov.b   r1l,@er4
        bra     prog_wait:16
prog_word:
        mov.w   @er5+,r1
        mov.w   r1,@er4
prog_wait:
        bsr     ready:16
        and.b   #0x18,r1l
        bne     fail:16
        add.l   er0,er4
        sub.l   er0,er3
        bra     prog_next:16

; ---- Erase: each 64 KB block from the address up to the end of the range.
erase:
        add.l   er4,er3
erase_next:
        cmp.l   er3,er4
        bhs     done:16
        mov.b   #0x20,r1l
        bsr     command:16
        mov.b   #0xD0,r1l
        bsr     command:16
        bsr     ready:16
        and.b   #0x38,r1l
        bne     fail:16
        sub.w   r4,r4
        add.l   #0x10000,er4
        bra     erase_next:16

; ---- Lock (command 8) and unlock (9) of the block at the address.
lock:
        mov.b   #0x60,r1l
        bsr     command:16
        mov.b   #0x01,r1l
        mov.b   @(31,er6),r0l
        cmp.b   #8,r0l
        beq     lock_go:16
        mov.b   #0xD0,r1l
lock_go:
        bsr     command:16
        bsr     ready:16
        and.b   #0x38,r1l
        bne     fail:16
        bra     done:16

; ---- Results: the chip goes back to read mode first.
fail:
        mov.l   er4,@(16,er6)
        mov.b   #0x50,r1l
        bsr     command:16
        mov.b   #0xFF,r1l
        bsr     command:16
        mov.l   #0xFFFFFFFF,er1
        mov.l   er1,@(28,er6)
        rts
done:
        mov.l   @(16,er6),er4
        mov.b   #0xFF,r1l
        bsr     command:16
success:
        sub.l   er1,er1
        mov.l   er1,@(28,er6)
        rts
nobulk:
        mov.l   #0x8D,er1
        mov.l   er1,@(28,er6)
        rts

; Writes the command in R1L at @ER4 in the bus width (a 16-bit chip takes it in its low byte).
command:
        cmp.b   #2,r2l
        beq     command_word:16
        mov.b   r1l,@er4
        rts
command_word:
        mov.b   #0,r1h
        mov.w   r1,@er4
        rts

; Reads the status at @ER4 into R1L until the chip is ready.
ready:
        cmp.b   #2,r2l
        beq     ready_word:16
ready_byte:
        mov.b   @er4,r1l
        btst    #7,r1l
        beq     ready_byte:16
        rts
ready_word:
        mov.w   @er4,r1
        btst    #7,r1l
        beq     ready_word:16
        rts
