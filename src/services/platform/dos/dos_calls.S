// The INT 21h call through which every DOS call of the program goes, and
// the program's own critical-error (INT 24h) handler, which abandons such a
// call: it goes back to the program's stack at the point where the call
// began and lets the call answer "critical error" instead. Also the vector
// calls, which pass or return a segment, and the handlers of the divide
// error and the overflow.
    .code16

    .section .text.dos_int21, "ax"
// int dos_int21(DosRegisters* registers): 0 when DOS answered (registers
// and flags hold its answer), 1 after a critical error (noted in
// dos_critical_ax, dos_critical_di and dos_critical_attribute).
    .globl dos_int21
dos_int21:
    pushl %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    movl 20(%esp), %ebp
    movl %esp, critical_unwind_esp
    movl 0(%ebp), %eax
    movl 4(%ebp), %ebx
    movl 8(%ebp), %ecx
    movl 12(%ebp), %edx
    movl 16(%ebp), %esi
    movl 20(%ebp), %edi
    // Function 59h changes DS, ES and BP: all three are kept.
    pushl %ebp
    pushw %ds
    pushw %es
    int $0x21
    popw %es
    popw %ds
    popl %ebp
    movl %eax, 0(%ebp)
    movl %ebx, 4(%ebp)
    movl %ecx, 8(%ebp)
    movl %edx, 12(%ebp)
    movl %esi, 16(%ebp)
    movl %edi, 20(%ebp)
    pushfl
    popl 24(%ebp)
    xorl %eax, %eax
    jmp 1f
dos_int21_abandoned:
    movl $1, %eax
1:  popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    retl

// DOS enters with AH (bit 7: not a disk error), DI (low byte: the error
// code) and BP:SI (the failing unit's device header, attribute word at
// offset 4); DS is DOS's, the stack DOS's. During a disk reset the answer
// is "ignore" (AL = 0), and DOS goes on.
    .globl dos_critical_error_handler
dos_critical_error_handler:
    cmpb $0, %cs:critical_answer_ignore
    je 2f
    movb $0, %al
    iret
2:  movw %cs:critical_program_ds, %bx
    movw %bx, %ds
    movw %ax, dos_critical_ax
    movw %di, dos_critical_di
    movw %bp, %es
    movw %es:4(%si), %ax
    movw %ax, dos_critical_attribute
    movw %bx, %es
    movw %bx, %ss
    movl critical_unwind_esp, %esp
    // DOS stays unsettled after an abandoned critical error until a call
    // above function 0Ch; 19h (current drive) changes nothing.
    movb $0x19, %ah
    int $0x21
    cld
    jmp dos_int21_abandoned

    .section .text.dos_arithmetic, "ax"
// Divide error (INT 0) and overflow (INTO, INT 4) arise in the program's
// own code, on its own stack, with its own DS: the program's answer is
// called and never returns.
    .globl dos_divide_error_handler
dos_divide_error_handler:
    .globl dos_overflow_handler
dos_overflow_handler:
    // The interrupt cleared IF; the program goes on with interrupts on.
    sti
    movw %cs:critical_program_ds, %ax
    movw %ax, %ds
    movw %ax, %es
    cld
    calll dos_arithmetic_fault

    .section .text.dos_int21, "ax"
// Kept in the code segment: the handlers find them with DS not yet their
// own.
critical_program_ds:
    .word 0
    .globl critical_answer_ignore
critical_answer_ignore:
    .byte 0

    .section .text.dos_set_ignore, "ax"
// void dos_answer_critical_with_ignore(bool on)
    .globl dos_answer_critical_with_ignore
dos_answer_critical_with_ignore:
    movb 4(%esp), %al
    movb %al, %cs:critical_answer_ignore
    movw %ds, %ax
    movw %ax, %cs:critical_program_ds
    retl

    .section .text.dos_vectors, "ax"
// uint32_t dos_get_vector(uint8_t number): function 35h, segment in the
// high word.
    .globl dos_get_vector
dos_get_vector:
    pushl %ebx
    pushw %es
    movb 10(%esp), %al
    movb $0x35, %ah
    int $0x21
    movw %es, %ax
    shll $16, %eax
    movw %bx, %ax
    popw %es
    popl %ebx
    retl

// void dos_set_vector(uint8_t number, uint32_t address): function 25h.
    .globl dos_set_vector
dos_set_vector:
    pushw %ds
    movw %ds, %ax
    movw %ax, %cs:critical_program_ds
    movl 10(%esp), %edx
    movb 6(%esp), %al
    movb $0x25, %ah
    pushl %edx
    popw %dx
    popw %ds
    int $0x21
    popw %ds
    retl

// uint16_t dos_code_segment()
    .globl dos_code_segment
dos_code_segment:
    xorl %eax, %eax
    movw %cs, %ax
    retl

    .section .bss
    .balign 4
critical_unwind_esp:
    .skip 4
    .globl dos_critical_ax, dos_critical_di, dos_critical_attribute
dos_critical_ax:
    .skip 2
dos_critical_di:
    .skip 2
dos_critical_attribute:
    .skip 2
