// The SIM command group of the debugger: load, unload and list models, pass commands to them,
// choose the message area of their prints, reset the model layer.
#pragma once
#include "core/cmd.h"

// The group record of the debugger's table (hidden until the first SIM_Reset on the simulator).
CommandEntry* SIM_CommandTable();
// SIM.RESet, and the system reset with the simulator attached: every model unloaded, message
// area 0, the group shown.
void SIM_Reset();
// The debugger's while-running hook: a relocated bus callback rebuilds the map; a start request
// of another simulator instance starts the target.
void SIM_RunHook();

// Tests: the group hidden again.
void SIM_ResetCommandsForTests();
