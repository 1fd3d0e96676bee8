// The memory views' registration in the debugger.
#pragma once

struct CommandEntry;

// The memory views' top-level debugger commands (EVAL), included by the views layer's table.
CommandEntry* DATA_DebuggerCommands();
void DATA_RegisterViews();
