// Moving the symbols of one access class of the program being built.
#pragma once
#include <cstdint>

// Shifts the statics, functions, modules, sections, static locals and blocks whose access class
// has the kind (top nibble) and the low 16 bits of `classWord` by `offset`; for the program
// class also the line records.
void SYM_RelocateProgram(std::uint32_t classWord, std::uint32_t offset);
