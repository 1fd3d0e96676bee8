// Builder services for the object loaders with debug information.
#pragma once
#include <cstdint>

// Widens the current program's address range to cover [start, end] and sets its access class.
void SYM_WidenProgram(std::uint32_t start, std::uint32_t end, std::uint32_t accessClass);
// Stores the last elements of the current program's statics and module lists as their tails
// (for readers that link items in without updating them).
void SYM_RepairListTails();
