// KEYLATER's user-tick (INT 1Ch) hook: counts the ticks down and, when the
// count reaches 0, puts the key into the BIOS keyboard buffer (INT 16h
// function 05h) once; it always goes on in the handler it replaced.
    .code16
    .section .text.keylater_tick, "ax"
    .globl keylater_tick
keylater_tick:
    cmpw $0, %cs:ticks_left
    je 1f
    decw %cs:ticks_left
    jnz 1f
    pushw %ax
    pushw %cx
    movw %cs:key, %cx
    movb $0x05, %ah
    int $0x16
    popw %cx
    popw %ax
1:  ljmpw *%cs:previous

// void keylater_set(uint32_t previous, uint32_t ticks, uint32_t key)
    .globl keylater_set
keylater_set:
    movl 4(%esp), %eax
    movl %eax, %cs:previous
    movl 8(%esp), %eax
    movw %ax, %cs:ticks_left
    movl 12(%esp), %eax
    movw %ax, %cs:key
    retl

previous:
    .long 0
ticks_left:
    .word 0
key:
    .word 0
