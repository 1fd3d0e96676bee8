// A debugger-like expression-function table for the parser's tests: _SYMBOL resolves paths from a
// small table that tests fill, _ACCESS carries the H8 address descriptor, _SEGMENT knows no
// segment.
#pragma once

#include "expr/expr.h"

const FunctionEntry* TEST_DebuggerFunctionTable();
// Defines a symbol path (as the parser joins it, e.g. "\\prog\\mod\\x" or "x") at an address.
void TEST_DefineSymbol(const char* path, const ParAddress& adr);
void TEST_ClearSymbols();
// Makes the device table continue in table (the debugger's own functions come first).
void TEST_SetExtraFunctions(const FunctionEntry* table);
