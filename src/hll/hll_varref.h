// The names of the variables a piece of source text refers to, for Var.Ref and the trace tools.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The identifiers from the source line of the address on that resolve as variables, in the order
// found, each once: at most 20, for at most 100 ms. "return" counts unless dropped.
std::vector<std::string> HLL_ScanReferencedNames(std::uint32_t address, bool dropReturn);
