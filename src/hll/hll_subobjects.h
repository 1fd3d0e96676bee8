// The sub-objects of a variable for sYmbol.ForEach: its members, the value its pointer points to
// and its array's elements, each as an expression on the variable's text.
#pragma once

#include <string>
#include <vector>

struct SymbolItem;

// Appends to `out` the expressions of the variable's sub-objects of the kinds asked for
// (SYM_SUBOBJECT_* bits).
void HLL_ListSubObjects(const SymbolItem* variable, const std::string& expression, int kinds, std::vector<std::string>* out);
