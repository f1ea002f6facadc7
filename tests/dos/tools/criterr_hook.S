// The resident part of CRITERR: an INT 21h hook that answers an open (3Dh)
// of a name on the chosen drive as a drive that is not ready: it raises
// the critical error (INT 24h) as DOS does, for a disk read on that drive,
// and when the handler returns, fails the call with error 15h. Everything
// else goes on to DOS. It uses only its code segment and the caller's
// stack.
    .code16
    .section .text.criterr_hook, "ax"
    .globl criterr_hook
criterr_hook:
    cmpb $0x3D, %ah
    jne 2f
    pushw %bx
    movw %dx, %bx
    movb (%bx), %bl
    orb $0x20, %bl
    cmpb %cs:criterr_drive, %bl
    popw %bx
    jne 2f
    pushw %bp
    pushw %si
    pushw %di
    pushw %ax
    movb %cs:criterr_drive, %al
    subb $'a', %al
    // Disk, read, in the data area; fail, retry and ignore allowed.
    movb $0x38, %ah
    movw $0x0002, %di
    pushw %cs
    popw %bp
    movw $criterr_device_header, %si
    int $0x24
    popw %ax
    popw %di
    popw %si
    popw %bp
    movw $0x15, %ax
    stc
    lretw $2
2:  ljmpw *%cs:criterr_previous

    .globl criterr_previous, criterr_drive
criterr_previous:
    .long 0
criterr_drive:
    .byte 0
    .balign 2
// A block device's header: next, attribute 0000h, strategy, interrupt.
criterr_device_header:
    .long -1
    .word 0
    .word 0, 0
    .byte 1
    .skip 7

    .section .text.criterr_setup, "ax"
// void criterr_set(uint32_t previous, uint32_t drive_letter_lower)
    .globl criterr_set
criterr_set:
    movl 4(%esp), %eax
    movl %eax, %cs:criterr_previous
    movb 8(%esp), %al
    movb %al, %cs:criterr_drive
    retl
