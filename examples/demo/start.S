; Start-up of the demo program: the stack, main(), then SLEEP, which stops the simulator.
#if defined(__H8300S__)
        .h8300s
#elif defined(__H8300H__)
        .h8300h
#endif
        .section .text
        .global _start
_start:
#if defined(__H8300H__) || defined(__H8300S__)
        mov.l   #_stack_top,er7
#else
        mov.w   #_stack_top,r7
#endif
        jsr     @_main
        sleep
1:      bra     1b
