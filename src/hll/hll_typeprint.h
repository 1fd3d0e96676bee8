// The type printer: a type described in words after its name.
#pragma once
#include <string>

#include "sym/sym.h"

// Prints the description at the output position; a member list stays on one line and stops past
// column `limit` at a depth below 1, else one member a line. Returns the column reached.
int HLL_PrintType(HllType* type, int limit, int depth);
// The description on one line under the default display format, as a text: what the symbol
// windows show after a type's name.
std::string HLL_TypeDescription(HllType* type);
