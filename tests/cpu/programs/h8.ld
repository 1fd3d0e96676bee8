/* Flat layout of the test programs: code from 0x100, results at 0xF000, stack below them. */
ENTRY(_start)
SECTIONS
{
    . = 0x100;
    .text : { *(.text) *(.text.*) *(.rodata) *(.rodata.*) *(.rdata) *(.strings) }
    .data : { *(.data) *(.data.*) }
    .bss : { *(.bss) *(COMMON) }
    _end = .;
    _stack_top = 0xEFF0;
    _results = 0xF000;
}
