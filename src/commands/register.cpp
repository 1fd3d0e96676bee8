// The general commands' registration: their printer drivers join the driver list by name, the
// printing services the window commands ask for are filled, and their commands join the general
// command table (through COM_CommandsTable).
#include "commands/register.h"

#include "commands/diag/diag_commands.h"
#include "commands/intercom/intercom.h"
#include "commands/print/prt_drivers.h"
#include "commands/print/prt_job.h"
#include "commands/print/prt_spool.h"
#include "commands/shell/shell.h"
#include "commands/shell/version.h"
#include "core/cmd.h"
#include "core/reset.h"
#include "script/vlq_io.h"
#include "win/print_hooks.h"

// Connects the general commands and the print code with the layers that call them.
// COM_CommandsTable returns a table whose include rows pull in other command tables and whose
// group row adds PRINTER; a row of zeros ends it. COMMANDS_Register hands the printing functions
// to the window layer and the reset functions to the host, as pointers. The table is static, so
// the returned pointer stays valid after the call.
const CommandEntry* COM_CommandsTable() {
    static const CommandEntry table[] = {
        {CMD_INCLUDE, nullptr, nullptr, "  files  ", CBF_TableValue(COM_FileCommandTable()), nullptr, nullptr},
        {CMD_INCLUDE, nullptr, nullptr, "  shell  ", CBF_TableValue(COM_OsShellCommandTable()), nullptr, nullptr},
        {CMD_INCLUDE, nullptr, nullptr, "   dir   ", CBF_TableValue(COM_DirCommandTable()), nullptr, nullptr},
        {CMD_INCLUDE, nullptr, nullptr, " packers ", CBF_TableValue(COM_PackCommandTable()), nullptr, nullptr},
        {CMD_INCLUDE, nullptr, nullptr, " version ", CBF_TableValue(COM_VersionCommandTable()), nullptr, nullptr},
        {CMD_INCLUDE, nullptr, nullptr, "intercom ", CBF_TableValue(COM_InterComCommandTable()), nullptr, nullptr},
        {CMD_INCLUDE, nullptr, nullptr, "  diag   ", CBF_TableValue(DIAG_CommandTable()), nullptr, nullptr},
        {CMD_GROUP, "PRT", "PRINTER", " PRinTer ", CBF_TableValue(PRT_GroupTable()), PRT_Group, ":prt"},
        {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
    };
    return table;
}

// Only stores pointers and prints nothing itself. It has to run before a window command asks for
// printing.
void COMMANDS_Register() {
    PRT_RegisterDrivers();
    // A reference, not a copy: the assignments must land in the shared record.
    WinPrintServices& print = WIN_PrintServices();
    print.printWindow = PRT_PrintCurrentWindow;
    print.deferWindowPrint = PRT_DeferWindowCommand;
    print.pageSize = PRT_CurrentPageSize;
    print.printWindowPages = PRT_PrintWindowByPages;
    print.fillPrinterRecord = PRT_FillPrinterRecord;
    print.printerDialogAnswer = PRT_OnPrinterDialogAnswer;
    print.emitTextLine = PRT_JobTextCell;
    print.emitGraphicLine = PRT_JobPixelCell;
    print.emitRepeat = PRT_JobGraphicRepeat;
    // Handed over, not called here. A module that gains state to clear between resets needs a
    // function in this list.
    HOST_RegisterReset(PRT_ResetSpool);
    HOST_RegisterReset(PRT_ResetCharDrivers);
    HOST_RegisterReset(PRT_ResetWindowsDriver);
    HOST_RegisterReset(PRT_ResetPrinterDialog);
    HOST_RegisterReset(PRT_InitPrinterSettings);
    HOST_RegisterReset(COM_ResetBars);
    HOST_RegisterReset(COM_ResetInterCom);
    HOST_RegisterReset(DIAG_ResetCommands);
    VLQ_SetPipeWriter(COM_WriteInterComPipe);
}
