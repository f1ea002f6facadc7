// The first code of every program of this build. DOS enters here with DS
// and ES on the PSP and SS:SP as the MZ header sets them: SS is the data
// segment. This sets DS = ES = SS (the compiler's one-segment data model),
// a stack below the end of that segment, clears the zero-filled data, runs
// the static constructors and calls dos_main; its return value is the exit
// status.
    .code16
    .section .start, "ax"
    .globl _start
_start:
    cli
    movw %ds, %bx                 // the PSP segment
    movw %ss, %ax
    movw %ax, %ds
    movw %ax, %es
    // 32-bit offsets must stay below 64 KiB, so the stack top is set
    // whole, high word included, a little below the segment's end.
    movl $__stack_top, %esp
    sti
    cld
    movl $__bss_start, %edi
    movl $__bss_end, %ecx
    subl %edi, %ecx
    xorb %al, %al
    rep stosb
    movw %bx, dos_psp_segment
    movl $__init_array_start, %esi
1:  cmpl $__init_array_end, %esi
    jae 2f
    pushl %esi
    calll *(%esi)
    popl %esi
    addl $4, %esi
    jmp 1b
2:  calll dos_main
    movb $0x4C, %ah
    int $0x21

    .section .bss
    .globl dos_psp_segment
    .balign 2
dos_psp_segment:
    .skip 2
