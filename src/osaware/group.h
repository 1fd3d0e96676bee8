// The TASK group of the debugger and the task functions TASK.F1 to TASK.F4.
#pragma once
#include "core/cmd.h"

// The debugger's groups of task awareness (a table of group records).
CommandEntry* TASK_CommandGroups();
// Gives the four task functions their handlers.
void TASK_InstallFunctions();
