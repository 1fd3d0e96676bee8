// The symbol and section readers that the debugger's expression functions call.
#pragma once

#include <cstdint>

struct FunctionEntry;

// Reads the parser's symbol-path buffer: leaves the item's address in the parser's symbol address
// slot and 0 in the result, or -1 with the resolver's message key.
void SYM_SymbolFunction(void* result, void* const* args);
// Reads the parser's address-text buffer (a section name): the section's start address, or -1
// with the resolver's message key.
void SYM_SegmentFunction(void* result, void* const* args);
// The address range of the item (or line) a symbol path names, where it is now; false with the
// message key when it has none (not found, a register variable, a frame variable out of its
// function). An item without extent gives its start alone.
bool SYM_ItemRange(const char* path, std::uint32_t* start, std::uint32_t* end, std::uint32_t* access,
                   const char** key);
// The symbol group of the debugger's expression functions (Y.EXIST, Y.RANGE, Y.FUNCTION, ...); its
// end record links on to the next table.
FunctionEntry* SYM_ExpressionFunctions();
