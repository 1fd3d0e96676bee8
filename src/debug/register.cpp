// The debugger core's registrations: the debugger device and its resets.
#include "debug/register.h"

#include "core/module.h"
#include "core/reset.h"
#include "core/store.h"
#include "debug/address.h"
#include "debug/breakopts.h"
#include "debug/asm_commands.h"
#include "debug/breakpoints.h"
#include "debug/mapper.h"
#include "debug/onchip.h"
#include "debug/regcmds.h"
#include "debug/setup.h"
#include "debug/softstep.h"
#include "debug/trbus.h"
#include "debug/device.h"
#include "debug/empty.h"
#include "debug/go.h"
#include "debug/system.h"
#include "sim/hooks.h"
#include "standin/link/debug/mapper.h"

void EMU_Register() {
    HOST_RegisterDevice(EMU_DebuggerDescriptor());
    SIM_Hooks().littleEndian = EMU_IsLittleEndian;
    for (HostResetFn fn : {EMU_ResetAssemblerCommands, EMU_ResetAddressForTests, EMU_ResetBreakpointsForTests, EMU_ResetGoForTests,
                           EMU_ResetSystemForTests, EMU_ResetDeviceForTests, EMU_MapperReset, EMU_ResetEmptyForTests,
                           EMU_ResetBreakOptionsForTests, EMU_ResetRegisterCommandsForTests,
                           EMU_ResetMapForTests, EMU_ResetSetupForTests,
                           EMU_ResetSoftStepForTests, EMU_ResetOnchipForTests,
                           EMU_ResetTrBusForTests})
        HOST_RegisterReset(fn);
    COM_RegisterStoreItem(40, CommandEntry{CMD_KEYWORD, "SYS", "SYSTEM", " SYStem  ", 0, EMU_StoreSystem, ":sto"});
}
