; The task switch of the kernel: the registers of the running task go onto its stack, its stack
; pointer into its control block; the next block of the ready ring becomes current, and its saved
; registers come back from its stack.
#if defined(__H8300S__)
        .h8300s
#else
        .h8300h
#endif
        .section .text
        .global _yield
_yield:
        mov.l   er6,@-er7
        mov.l   er5,@-er7
        mov.l   er4,@-er7
        mov.l   er3,@-er7
        mov.l   er2,@-er7
        mov.l   er1,@-er7
        mov.l   er0,@-er7
        mov.l   @_current_tcb,er0
        mov.l   er7,@(8,er0)
        sub.w   r1,r1
        mov.w   r1,@(20,er0)
        mov.l   @(24,er0),er0
        mov.l   er0,@_current_tcb
        mov.w   @(22,er0),r1
        mov.w   r1,@_current_id
        mov.w   #1,r1
        mov.w   r1,@(20,er0)
        mov.l   @_switches,er1
        adds    #1,er1
        mov.l   er1,@_switches
        mov.l   @(8,er0),er7
        mov.l   @er7+,er0
        mov.l   @er7+,er1
        mov.l   @er7+,er2
        mov.l   @er7+,er3
        mov.l   @er7+,er4
        mov.l   @er7+,er5
        mov.l   @er7+,er6
        rts
