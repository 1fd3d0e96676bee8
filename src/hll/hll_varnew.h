// Var.NEW: variables of the debugger itself, kept in host memory under a script macro whose name
// starts with "\", usable in HLL expressions by that name while the symbol database they were made
// for is loaded.
#pragma once
#include <cstdint>

#include "core/cmd.h"

struct HllType;
struct HllValue;

int HLL_CmdNew(CommandValue);
// The id of the debugger variable of that name, 0 when none is known or it is out of date.
std::uint32_t HLL_FindDebuggerVariable(const char* name, int length);
// The type of a variable (null when the id is gone).
HllType* HLL_DebuggerVariableType(std::uint32_t id);
// A host value of the variable's bytes; raises when the id is gone.
HllValue* HLL_DebuggerVariableValue(std::uint32_t id);
// Writes bytes into the variable at the offset; false when they do not fit or the id is gone.
bool HLL_WriteDebuggerVariable(std::uint32_t id, std::int32_t offset, const std::uint8_t* bytes, int length);
void HLL_ResetDebuggerVariables();
