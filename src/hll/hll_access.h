// Access paths: the text variable.member[3].field that names the element an address falls into,
// and the expression functions built on it and on the value printer (Y.VARNAME, V.STRING).
#pragma once
#include <cstdint>

#include "core/exprvalue.h"

// The short form for an address: the variable's path and "+0x" and the offset beyond the element's
// start; the length, 0 when no data symbol lies at or below the address.
int HLL_FormatDataAddressShort(char* buffer, int size, int width, std::uint32_t address);

void HLL_FnVarName(void* result, void* const* args);   // Y.VARNAME(address)
void HLL_FnString(void* result, void* const* args);    // V.STRING(expression)
