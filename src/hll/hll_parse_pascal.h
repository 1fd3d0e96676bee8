// The Pascal/Modula-2 and PL/M grammars beside the C grammar of the parse entry.
#pragma once
#include "hll/hll_code.h"

// The language flags that choose them: PL/M, and the Pascal-like languages (Ada, CHILL, Pascal,
// Modula-2).
inline constexpr std::uint32_t HLL_LANG_PLM = 0x10;
inline constexpr std::uint32_t HLL_LANG_PASCAL_GRAMMAR = 0x20 | 0x80 | 0x08 | 0x04;

// The code of the expression at the cursor in the Pascal/Modula-2 (plm false) or PL/M notation;
// the cursor moves to where the lexer stopped.
HllCode* HLL_ParsePascalExpr(const char** cursor, bool plm);
