// Stand-in for the debugger device's expression-function table until the debugger core and the
// symbol database exist: _SYMBOL resolves paths from a small table that tests fill, _ACCESS
// carries the H8 address descriptor, _SEGMENT knows no segment.
#pragma once

#include "expr/expr.h"

const FunctionEntry* PAR_StandinDebuggerTable();
// Defines a symbol path (as the parser joins it, e.g. "\\prog\\mod\\x" or "x") at an address.
void PAR_StandinDefineSymbol(const char* path, const ParAddress& adr);
void PAR_StandinClearSymbols();
// Makes the device table continue in table (the debugger's own functions come first).
void PAR_StandinSetExtraFunctions(const FunctionEntry* table);
