// The PER command group and its windows.
#pragma once

#include <cstdint>

struct CommandEntry;

// The PER group, for the views layer's commands of the debugger.
CommandEntry* PER_CommandTable();
// The address offset given to the PER window being drawn (0 outside a redraw).
std::uint32_t PER_WindowArgument();
void PER_ResetWindowsForTests();
