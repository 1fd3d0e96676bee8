// The program-loading layer's registration: its commands join the debugger's Data group and its
// state gets a reset.
#include "core/cmd.h"
#include "core/reset.h"
#include "debug/device.h"
#include "load/coff/coff.h"
#include "load/flash/flash.h"
#include "load/load_internal.h"

namespace {
const CommandEntry kDataCommands[] = {
    {CMD_HEADER, nullptr, nullptr, "[ok]", 0, nullptr, nullptr},
    {CMD_COMMAND | CMD_DISABLED, nullptr, nullptr, nullptr, 0, nullptr, "emu:d"},
    {CMD_COMMAND, "LOAD", nullptr, "  LOAD   ", 0, LOAD_LoadCommand, "emu:d.load"},
    {CMD_COMMAND, "SAVE", nullptr, "  SAVE   ", 0, LOAD_SaveCommand, "emu:d.save"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
}  // namespace

const CommandEntry* LOAD_DataCommands() { return kDataCommands; }

void LOAD_Register() {
    EMU_SetDataCommands(kDataCommands);
    HOST_RegisterReset(LOAD_ResetForTests);
    FLASH_Register();
    COFF_Register();
}
