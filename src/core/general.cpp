// The general device ("::"): its descriptor, its command table and QUIT.
#include <cstring>

#include "core/args.h"
#include "core/argstack.h"
#include "core/cmd.h"
#include "core/driver.h"
#include "core/error.h"
#include "core/general.h"
#include "core/mainloop.h"
#include "core/module.h"


namespace {

int SelectGeneral(CommandValue) { return CBF_RunModuleCommand(HOST_GeneralDevice()); }

void GeneralStartupDone() { HOST_SetDisplayInterval(100); }

const CommandEntry kReturnCodePrompt[] = {
    {CMD_REMEMBER, nullptr, nullptr, "  <ret>  ", 0, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

int Quit(CommandValue) {
    // The return code is read and checked; the front end's quit path always ends with 0.
    CBF_ReadNumberArg(kReturnCodePrompt);
    if (!CBF_EndOfArguments()) return 0;
    HOST_QuitProgram(0);
}

const CommandEntry kOsTable[] = {
    {CMD_COMMAND, "QUIT", nullptr, "  QUIT   ", 0, Quit, ":quit"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

ModuleDescriptor g_general = {
    0, 0, 0, 0, "::", "::", ":", "", "", "   ::    ",
    nullptr, nullptr, "_logo", nullptr,
    nullptr, nullptr, GeneralStartupDone, nullptr, nullptr,
    SelectGeneral, nullptr, nullptr, 0, "Operation System",
};

}  // namespace

const CommandEntry* CBF_GeneralCommandTable() {
    static const CommandEntry table[] = {
        {CMD_INCLUDE, nullptr, nullptr, " devices ", CBF_TableValue(HOST_DevicesTable()), nullptr, nullptr},
        {CMD_INCLUDE, nullptr, nullptr, "   os    ", CBF_TableValue(kOsTable), nullptr, nullptr},
        {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
    };
    return table;
}

ModuleDescriptor* GEN_GeneralDescriptor() {
    g_general.commandTable = CBF_GeneralCommandTable();
    return &g_general;
}

void HOST_ExitWithHooks(int) {
    HOST_BroadcastExit();
    // The front end's quit path shuts every started driver down from the highest slot and ends
    // the process with 0; the return code does not reach the exit code.
    HOST_ExitProgram();
}

void HOST_QuitProgram(int code) {
    HOST_BroadcastEvent(0);
    HOST_ExitWithHooks(code);
}
