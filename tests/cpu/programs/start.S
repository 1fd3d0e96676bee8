; Start-up of the test programs: stack, run(), then SLEEP to stop the interpreter.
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
        jsr     @_run
        sleep
1:      bra     1b

#if !defined(__H8300H__) && !defined(__H8300S__)
; The compiler calls its 32-bit helpers with the second operand in r2:r3, where a C function
; expects it on the stack: these shims move it there and call the C bodies in support.c.
        .macro  shim name, body
        .global \name
\name:
        mov.w   r3,@-r7
        mov.w   r2,@-r7
        jsr     @\body
        adds    #2,r7
        adds    #2,r7
        rts
        .endm
        shim    ___mulsi3, _c_mulsi3
        shim    ___udivsi3, _c_udivsi3
        shim    ___umodsi3, _c_umodsi3
        shim    ___divsi3, _c_divsi3
        shim    ___modsi3, _c_modsi3
#endif
