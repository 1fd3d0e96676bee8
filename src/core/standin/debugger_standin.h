// Stand-in for the debugger device ("B::", help prefix "emu:") until the debugger core exists: its
// descriptor with hooks that only record their calls (standin_log.h) and a tiny command table
// (the SYStem group with UP and its default TYPE record) so that prefixes and groups can be used.
#pragma once

struct ModuleDescriptor;

ModuleDescriptor* EMU_DebuggerDescriptor();
// Tests: the value the event hook returns (0: not taken).
void EMU_StandinSetEventResult(int result);
