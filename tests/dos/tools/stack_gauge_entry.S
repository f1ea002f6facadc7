// STKGAUGE's two wrappers (the link wraps dos_main and dos_int21). In place
// of the start-up code's call of dos_main, the gauge chooses the stack top
// and marks the stack below it, then the program runs on that stack as on
// its own. Each INT 21h call goes on to the real one with the stack as the
// program left it, so the gauge adds nothing to the depth it measures; the
// end (function 4Ch) first notes the deepest use, on a stack of its own.
    .code16
    .section .text.stack_gauge_entry, "ax"
    .globl __wrap_dos_main
__wrap_dos_main:
    movl %esp, %eax
    pushl %eax
    calll stack_gauge_start
    movl %eax, %esp
    calll __real_dos_main

    .globl __wrap_dos_int21
__wrap_dos_int21:
    movl 4(%esp), %eax
    cmpb $0x4C, 1(%eax)
    jne 1f
    movl %esp, gauge_saved_esp
    movl $gauge_stack_top, %esp
    calll stack_gauge_write_deepest
    movl gauge_saved_esp, %esp
1:  jmp __real_dos_int21

    .section .bss
    .balign 4
gauge_stack:
    .skip 512
gauge_stack_top:
gauge_saved_esp:
    .skip 4
