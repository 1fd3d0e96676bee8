/* An extension image: text (code and constants) from address 0, data from 0x10000. */
SECTIONS {
  . = 0;
  .text : { *(.text.init) *(.text*) *(.rodata*) *(.got2) }
  . = 0x10000;
  .data : { *(.data*) *(.sdata*) *(.sbss*) *(.bss*) *(COMMON) }
  /DISCARD/ : { *(.comment) *(.eh_frame*) *(.note*) *(.gnu.attributes) *(.debug*) }
}
