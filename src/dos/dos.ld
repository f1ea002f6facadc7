/* Every program of the DOS build: code from offset 0 of its own segment,
   then, from the next paragraph, the data segment (read-only data, data,
   zero-filled data, the stack, the heap). Both segments start at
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
  /* The stack, then the heap up to the end of the segment (less 16 bytes:
     32-bit offsets never reach 64 KiB) or of the memory block. */
  __stack_bytes = 0x2000;
  /* Start-up, up to its stack check and the report of a failed one, goes
     708 bytes deep (measured under DOSBox, tests/dos/measure_stack.py): a
     smaller stack would be overrun before the check could report it. */
  __least_stack_bytes = 0x400;
  ASSERT(__stack_bytes >= __least_stack_bytes, "stack too small for start-up to reach its stack check")
  __stack_top = __bss_end + __stack_bytes;
  __heap_start = __stack_top;
  __data_segment_end = 0xFFF0;
  ASSERT(__heap_start <= __data_segment_end, "data segment full: no room for the stack")
  /* Code grown past its segment gives this message first, then the
     relocations that no longer fit (docs/dos.md, "Sizes and memory", says
     where the code goes). */
  ASSERT(__code_bytes <= 0x10000, "code beyond one 64 KiB segment")
  /DISCARD/ : { *(.eh_frame*) *(.comment) *(.note*) *(.fini_array*) *(.dtors*) }
}
