// The general commands' registration: their printer drivers join the driver list by name, their
// commands the general command table (through COM_ShellCommandTable).
#include "commands/register.h"

#include "commands/print/prt_drivers.h"
#include "commands/print/prt_spool.h"
#include "commands/shell/shell.h"
#include "core/cmd.h"
#include "core/reset.h"

const CommandEntry* COM_ShellCommandTable() {
    static const CommandEntry table[] = {
        {CMD_INCLUDE, nullptr, nullptr, "  files  ", CBF_TableValue(COM_FileCommandTable()), nullptr, nullptr},
        {CMD_INCLUDE, nullptr, nullptr, " packers ", CBF_TableValue(COM_PackCommandTable()), nullptr, nullptr},
        {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
    };
    return table;
}

void COMMANDS_Register() {
    PRT_RegisterDrivers();
    HOST_RegisterReset(PRT_ResetSpool);
}
