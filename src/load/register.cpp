// The program-loading layer's registration: its commands join the debugger's Data group, FLASH
// programming takes the debugger's memory accesses to FLASH, and its state gets resets.
#include "core/cmd.h"
#include "core/reset.h"
#include "debug/access.h"
#include "debug/device.h"
#include "load/asap2/asap2.h"
#include "load/coff/coff.h"
#include "load/flash/flash.h"
#include "load/hp64000/hp64000.h"
#include "load/ieee695/ieee695.h"
#include "load/listing/listing.h"
#include "load/load_internal.h"
#include "load/sysrof/sysrof.h"
#include "load/ubrof/ubrof.h"

namespace {
const CommandEntry kDataCommands[] = {
    {CMD_HEADER, nullptr, nullptr, "[ok]", 0, nullptr, nullptr},
    {CMD_COMMAND | CMD_DISABLED, nullptr, nullptr, nullptr, 0, nullptr, "emu:d"},
    {CMD_COMMAND, "LOAD", nullptr, "  LOAD   ", 0, LOAD_LoadCommand, "emu:d.load"},
    {CMD_COMMAND, "SAVE", nullptr, "  SAVE   ", 0, LOAD_SaveCommand, "emu:d.save"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
}  // namespace

void LOAD_Register() {
    EMU_AddDataCommands(EMU_DATA_LOADERS, kDataCommands);
    HOST_RegisterReset(LOAD_ResetForTests);
    EmuFlashHooks& flash = EMU_FlashHooks();
    flash.write = FLASH_WriteThroughBuffers;
    flash.read = FLASH_ReadThroughBuffers;
    flash.beforeStart = FLASH_UpdateAuto;
    flash.reset = FLASH_Reset;
    flash.autoActive = [] { return FLASH_Mode() == 2; };
    flash.rangeHasPending = FLASH_RangeHasPending;
    flash.prepareStep = FLASH_PrepareGo;
    HOST_RegisterReset(FLASH_ResetForTests);
    COFF_Register();
    IEEE_Register();
    UBROF_Register();
    HP_Register();
    SYSROF_Register();
    LISTING_Register();
    ASAP_Register();
}
