// Var.DUMP's expressions: read with the dump's options between them, evaluated again at every
// redraw of the dump window, whose address is the first one's value.
#pragma once
#include <cstdint>

void* HLL_ParseDumpExpressions(void (*readOptions)(), int* count, std::uint64_t* address);
int HLL_EvaluateExpressionList(void* entries, int count, std::uint32_t* values, std::uint64_t* address);
void HLL_ReleaseDumpExpressions(void* entries);
