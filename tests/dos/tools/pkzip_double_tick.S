// The user-tick (INT 1Ch) hook of the pkzip test double when it stays
// resident: it counts the ticks and goes on in the handler it replaced.
    .code16
    .section .text.pkzip_double_tick, "ax"
    .globl pkzip_double_tick
pkzip_double_tick:
    incw %cs:ticks
    ljmpw *%cs:previous

// void pkzip_double_chain(uint32_t previous): the handler to go on in.
    .globl pkzip_double_chain
pkzip_double_chain:
    movl 4(%esp), %eax
    movl %eax, %cs:previous
    retl

previous:
    .long 0
ticks:
    .word 0
