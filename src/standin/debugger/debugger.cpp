// Stand-in for the debugger device ("B::", help prefix "emu:") until the debugger core exists: its
// descriptor with hooks that do nothing and a tiny command table (the SYStem group with UP and its
// default TYPE record) so that prefixes and groups can be used.
#include "app/pending_services.h"

#include "core/cmd.h"
#include "core/module.h"

namespace {

int SystemType(CommandValue) { return 1; }
int SystemUp(CommandValue) { return 1; }

const CommandEntry kSystemTable[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {CMD_SUBCOMMAND, "", "TYPE", "  type   ", 0, SystemType, "emu:sys"},
    {CMD_SUBCOMMAND, "U", "UP", "   Up    ", 0, SystemUp, "emu:sys.up"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

const CommandEntry kDebuggerTable[] = {
    {CMD_GROUP, "SYS", "SYSTEM", " SYStem  ", CBF_TableValue(kSystemTable), CBF_DispatchGroup, "emu:sys"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

ModuleDescriptor g_debugger = {
    0, 0x1000, 0x7FFF, 0, "B::", "B::", "emu:", "B", "B", "    B    ",
    nullptr, nullptr, "_emu_stateline", nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr,
    HOST_SelectByPrefixValue, kDebuggerTable, nullptr, 0, "Debugger",
};

}  // namespace

void EMU_Register() { HOST_RegisterDevice(&g_debugger); }
