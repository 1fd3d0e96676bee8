; A program for the on-chip flash tests, loaded at address 0: it spans the first two erase blocks
; (4 KB each) and marks in RAM that it ran through both, then stops. Relative branches only, so
; that where it was linked does not matter.
        .h8300s
        .text
        .global _start
_start:
        mov.l   #0x12345678,er0
        mov.l   er0,@0xFFB000:32
        bra     second:16
        .org    0x1000
second:
        mov.l   #0xCAFEF00D,er1
        mov.l   er1,@0xFFB004:32
        sleep
stop:
        bra     stop
