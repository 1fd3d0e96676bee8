// The PER command group and its windows.
#pragma once

#include <cstdint>

struct CommandEntry;
struct WindowRecord;

// The PER group, for the views layer's commands of the debugger.
CommandEntry* PER_CommandTable();
// The address offset given to the PER window being drawn (0 outside a redraw).
std::uint32_t PER_WindowArgument();
// PER.ARG: that argument; PER.EVAL(index): the address an entry of the current PER window's
// expression table holds (a BASE or a condition's value), 0 outside a PER window or the table.
void PER_ArgFunction(void* result, void* const* args);
void PER_EvalFunction(void* result, void* const* args);
// Selects the element at a content position of a PER window; 1 when one is there.
int PER_SelectAt(WindowRecord* window, int column, int line);
// The value menu's choice: writes the selected bit field (nothing in read-only groups).
void PER_ChooseValue(WindowRecord* window, std::uint64_t value);
void PER_ResetWindowsForTests();
