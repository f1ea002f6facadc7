// Load and execute (INT 21h function 4B00h). DOS 2 keeps nothing of the
// caller's registers but CS:IP across it, and later versions keep no more
// than they must: every register the compiler relies on, the stack
// included, is saved in the code segment and set again from there.
    .code16

    .section .text.dos_exec, "ax"
// int dos_exec(const char* path, const void* parameter_block): 0 when the
// child ran and has ended, else the DOS error code. The path and the block
// lie in the data segment (DS = ES = SS).
    .globl dos_exec
dos_exec:
    pushal
    pushw %ds
    pushw %es
    pushw %fs
    pushw %gs
    movl 44(%esp), %edx           // the path
    movl 48(%esp), %ebx           // the parameter block
    movw %ss, %cs:exec_saved_ss
    movl %esp, %cs:exec_saved_esp
    movw $0x4B00, %ax
    int $0x21
    movw %ax, %cs:exec_answer
    setc %cs:exec_refused
    cli
    movw %cs:exec_saved_ss, %ss
    movl %cs:exec_saved_esp, %esp
    sti
    cld
    popw %gs
    popw %fs
    popw %es
    popw %ds
    popal
    xorl %eax, %eax
    cmpb $0, %cs:exec_refused
    je 1f
    movw %cs:exec_answer, %ax
1:  retl

exec_saved_esp:
    .long 0
exec_saved_ss:
    .word 0
exec_answer:
    .word 0
exec_refused:
    .byte 0
