// The parse entry of HLL expressions, the scan for an expression's end in a command line, and the
// C/C++ lexer and grammar.
#pragma once
#include "hll/hll_code.h"

// The code of the whole text (macros expanded; text after the expression is refused).
HllCode* HLL_ParseExpression(const char* text);
// The code of the expression at the cursor; the cursor moves to where the lexer stopped.
HllCode* HLL_ParseExpr(const char** cursor);
// The length of the HLL expression at the command line's argument cursor, the cursor left behind it
// and blanks after it skipped.
int HLL_ScanExprEnd(const char** start);
// The same scan over a text: the length of the expression at its start (%SPaces: blanks never end it);
// `walked` gets the length of the text the scan went over, with the blanks and the assignment
// operator at its end that the expression leaves out.
int HLL_ExpressionLength(const char* text, bool spaces, int* walked = nullptr);
// One character of a character constant or string at the cursor, escapes decoded.
int HLL_ReadEscape(const char** cursor);
