// The symbol and section readers that the debugger's expression functions call.
#pragma once

// Reads the parser's symbol-path buffer: leaves the item's address in the parser's symbol address
// slot and 0 in the result, or -1 with the resolver's message key.
void SYM_SymbolFunction(void* result, void* const* args);
// Reads the parser's address-text buffer (a section name): the section's start address, or -1
// with the resolver's message key.
void SYM_SegmentFunction(void* result, void* const* args);
