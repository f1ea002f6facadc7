// STKGAUGE's entry, in place of the start-up code's call of dos_main (the
// link wraps dos_main): the gauge chooses the stack top and marks the
// stack below it, then the program runs on that stack as on its own.
    .code16
    .section .text.stack_gauge_entry, "ax"
    .globl __wrap_dos_main
__wrap_dos_main:
    movl %esp, %eax
    pushl %eax
    calll stack_gauge_start
    movl %eax, %esp
    calll __real_dos_main
