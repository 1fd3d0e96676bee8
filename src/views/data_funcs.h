// The memory expression functions of the debugger's function table and the EVAL command.
#pragma once
#include <cstdint>

struct FunctionEntry;

const FunctionEntry* DATA_MemoryFunctions();
int DATA_EvalCommand(std::intptr_t);
// The value and result-type word of the last EVAL (an address stores its offset; other
// non-numeric results store 0).
void DATA_SetEvalResult(std::uint64_t value, std::uint32_t type);
void DATA_GetLastEvalResult(void* destination);   // copies the 8-byte value
