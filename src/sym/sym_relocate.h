// Moving the symbols of the program being built by an offset.
#pragma once
#include <cstdint>

// Shifts the statics, functions, modules, sections, static locals and blocks whose access class
// has the kind (top nibble) and the low 16 bits of `classWord` by `offset`; class kind 3 moves
// every class. For the program class also the line records, the live ranges of locals, the stack
// records and the program's own range move.
void SYM_RelocateProgram(std::uint32_t classWord, std::uint32_t offset);
