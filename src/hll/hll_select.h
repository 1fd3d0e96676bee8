// The HLL expression under the pointer in a displayed line of cells (a source, disassembly or trace
// row): a name with its members, an indexed element, a call or an operand of a prefix operator.
#pragma once
#include "core/screencell.h"

// Cells of a colour the caller does not show expressions in are never part of one (null: all are).
using HllCellFilter = bool (*)(ScreenCell cell);

// 1 with the first and last column (inclusive) of the expression around `column`, 0 when there is
// none; the scan never passes `lastColumn`.
int HLL_ExpressionAtCursor(const ScreenCell* line, int column, int lastColumn, HllCellFilter filter, int* first, int* last);
