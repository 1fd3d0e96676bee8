// The ELF loader: 32-bit ELF files of the H8 cross compilers. It writes the loadable contents into
// target memory, adds the sections and .symtab symbols to the symbol database and hands the debug
// sections to the DWARF and stabs readers.
#pragma once
#include <cstdint>

struct LoaderDescriptor;
extern const LoaderDescriptor ELF_Descriptor;

// Registers the descriptor with the load framework (format keyword Elf and automatic detection).
void ELF_Register();
void ELF_ResetForTests();

// The value hook that shifts stab addresses by the placement of .text, .data and .bss.
std::uint32_t ELF_RelocateStabValue(std::uint32_t value, int stabType);
