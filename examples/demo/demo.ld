/* The demo's layout: code from 0x100, data behind it, the stack below 0xF000. */
ENTRY(_start)
SECTIONS
{
    . = 0x100;
    .text : { *(.text) *(.text.*) *(.rodata) *(.rodata.*) *(.rdata) *(.strings) }
    .data : { *(.data) *(.data.*) }
    .bss : { *(.bss) *(COMMON) }
    _end = .;
    _stack_top = 0xEFF0;
}
