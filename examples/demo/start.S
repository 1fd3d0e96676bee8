; Start-up of the demo program and of the test programs built like it: the stack, the entry
; function (main(), or the one ENTRY names), then SLEEP, which stops the simulator.
#ifndef ENTRY
#define ENTRY _main
#endif
#if defined(__H8300S__) && defined(__NORMAL_MODE__)
        .h8300sn
#elif defined(__H8300H__) && defined(__NORMAL_MODE__)
        .h8300hn
#elif defined(__H8300S__)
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
        jsr     @ENTRY
        .global _start_stop
_start_stop:
        sleep
1:      bra     1b
