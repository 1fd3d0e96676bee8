// The runtime core's registrations: its resets and its STOre item.
#include "core/register.h"

#include "core/args.h"
#include "core/argstack.h"
#include "core/cmd.h"
#include "core/cmdline.h"
#include "core/config.h"
#include "core/driver.h"
#include "core/error.h"
#include "core/files/file.h"
#include "core/files/filedriver.h"
#include "core/files/hostconv.h"
#include "core/files/packed.h"
#include "core/general.h"
#include "core/help/help.h"
#include "core/history.h"
#include "core/hostcalls.h"
#include "core/log.h"
#include "core/cmdend.h"
#include "core/memory.h"
#include "core/module.h"
#include "core/numformat.h"
#include "core/reset.h"
#include "core/store.h"
#include "core/timing.h"

namespace {
void FreeTemporaries() {
    MEM_FreeTemp();
    MEM_SetFailAfter(-1);
}
}  // namespace

void CORE_Register() {
    for (HostResetFn fn : {CBF_ResetInterpreter, CBF_ResetArgumentStacks, CBF_ResetArguments,
                           CBF_ResetArgumentReaders, CBF_ResetErrorState, HOST_ResetModules,
                           HOST_ResetLoopSettings, COM_ResetLog, COM_ResetHistory, COM_ResetHistoryCursor,
                           COM_ResetStore, GEN_ResetGeneral, CBF_ResetCommandLine, HOST_ResetConfig,
                           HOST_ResetHostDriver, HOST_ResetHostCallbacks, HOST_ResetTiming, HOST_ResetSpinner, HELP_Reset,
                           WIN_ResetNumberPrinters, FreeTemporaries})
        HOST_RegisterReset(fn);
    COM_RegisterStoreItem(30, CommandEntry{CMD_KEYWORD, "HIST", "HISTORY", " HISTory ", 0, COM_StoreHistory, ":sto"});
}
