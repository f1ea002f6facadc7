/* Every program of the DOS build: code from offset 0 of its own segment,
   then, from the next paragraph, the data segment (read-only data, data,
   zero-filled data, the heap, the stack at its top). Both segments start at
   offset 0, so their addresses overlap by design. */
ENTRY(_start)
SECTIONS
{
  .text 0 : AT(0) {
    KEEP(*(.start))
    *(.text .text.*)
  }
  __code_bytes = SIZEOF(.text);
  __data_load = ALIGN(LOADADDR(.text) + SIZEOF(.text), 16);
  .data 0 : AT(__data_load) {
    *(.rodata .rodata.*)
    *(.data .data.*)
    . = ALIGN(4);
    __init_array_start = .;
    KEEP(*(SORT_BY_INIT_PRIORITY(.init_array.*)))
    KEEP(*(.init_array))
    __init_array_end = .;
  }
  .bss ALIGN(16) (NOLOAD) : {
    __bss_start = .;
    *(.bss .bss.*)
    *(COMMON)
    . = ALIGN(16);
    __bss_end = .;
  }
  __heap_start = __bss_end;
  /* The segment's last 16 bytes stay unused: a 32-bit stack pointer must
     never carry past 64 KiB. */
  __stack_top = 0xFFF0;
  __stack_bytes = 0x2000;
  __heap_end = __stack_top - __stack_bytes;
  ASSERT(__heap_start <= __heap_end, "data segment full: no room for the heap and the stack")
  ASSERT(__code_bytes <= 0x10000, "code beyond one 64 KiB segment")
  /DISCARD/ : { *(.eh_frame*) *(.comment) *(.note*) *(.fini_array*) *(.dtors*) }
}
