#include "core/standin/debugger_standin.h"

#include <string>

#include "core/cmd.h"
#include "core/module.h"
#include "core/standin/standin_log.h"

namespace {

int g_eventResult = 0;

int SystemType(CommandValue) {
    if (CBF_ExecuteMode()) STANDIN_Note("emu SYStem");
    return 1;
}

int SystemUp(CommandValue) {
    if (CBF_ExecuteMode()) STANDIN_Note("emu SYStem.Up");
    return 1;
}

void AfterCommand(int completed) { STANDIN_Note("emu after-command " + std::to_string(completed)); }
void Cleanup() { STANDIN_Note("emu cleanup"); }
void StartupDone() { STANDIN_Note("emu startup-done"); }
void ExitHook() { STANDIN_Note("emu exit"); }
int EventHook(int code) {
    STANDIN_Note("emu event " + std::to_string(code));
    return g_eventResult;
}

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
    AfterCommand, Cleanup, StartupDone, ExitHook, EventHook,
    HOST_SelectByPrefixValue, kDebuggerTable, nullptr, 0, "Debugger",
};

}  // namespace

ModuleDescriptor* EMU_DebuggerDescriptor() { return &g_debugger; }
void EMU_StandinSetEventResult(int result) { g_eventResult = result; }
