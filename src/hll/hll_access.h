// Access paths: the text variable.member[3].field that names the element an address falls into,
// and the expression functions built on it and on the value printer (Y.VARNAME, V.STRING).
#pragma once
#include <cstdint>
#include <string>

#include "core/exprvalue.h"

// The short form for an address: the variable's path and "+0x" and the offset beyond the element's
// start; the length, 0 when no data symbol lies at or below the address.
int HLL_FormatDataAddressShort(char* buffer, int size, int width, std::uint32_t address);

// The VAR display of an address: at an element's first byte its path, " = " and its value; a
// blank and the marker of its last byte (0x0C) or of a byte inside it (0x0A) elsewhere in it; two
// blanks outside a variable.
std::string HLL_VariableAtAddressText(std::uint32_t address);
inline constexpr char HLL_MARK_LAST_BYTE = 0x0C, HLL_MARK_INSIDE = 0x0A;

void HLL_FnVarName(void* result, void* const* args);   // Y.VARNAME(address)
void HLL_FnString(void* result, void* const* args);    // V.STRING(expression)
