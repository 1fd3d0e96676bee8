// The debugger's command groups besides SYStem: Break, Mode, Step, Go, Register, MAP, SETUP, ON
// and the debugger's own STOre commands.
#pragma once

struct CommandEntry;

CommandEntry* EMU_DebuggerCommands();
CommandEntry* EMU_DebuggerStoreItems();
