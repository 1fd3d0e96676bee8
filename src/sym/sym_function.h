// The symbol reader that the debugger's expression functions call for a symbol path.
#pragma once

// Reads the parser's symbol-path buffer: leaves the item's address in the parser's symbol address
// slot and 0 in the result, or -1 with the resolver's message key.
void SYM_SymbolFunction(void* result, void* const* args);
