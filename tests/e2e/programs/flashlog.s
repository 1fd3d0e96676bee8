; A flash routine for the tests of FLASH.TARGET: it records each call and does no flash work. The
; records follow a count at 0x300000: per call the 32-byte parameter block, ER0 and ER7 as the
; routine found them (40 bytes). The result is 0x8D for a bulk erase (declined), else 0.
        .h8300s
        .text
        .global _start
_start:
        mov.l   #0x300000,er1
        mov.l   @er1,er2
        mov.l   er2,er3
        shll.l  er3
        shll.l  er3
        shll.l  er3
        mov.l   er3,er4
        shll.l  er4
        shll.l  er4
        add.l   er4,er3
        add.l   #0x300004,er3
        mov.l   er0,er4
        mov.b   #32,r5l
copy:
        mov.b   @er4+,r6l
        mov.b   r6l,@er3
        adds    #1,er3
        dec.b   r5l
        bne     copy
        mov.l   er0,@er3
        mov.l   er7,@(4,er3)
        inc.l   #1,er2
        mov.l   er2,@er1
        mov.l   @(28,er0),er2
        sub.l   er5,er5
        cmp.l   #5,er2
        bne     store
        mov.l   #0x8D,er5
store:
        mov.l   er5,@(28,er0)
        rts
