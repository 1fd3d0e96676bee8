// The emulator link's registrations: its resets (the hooks of later link units included).
#include "link/register.h"

#include "core/reset.h"
#include "core/services.h"
#include "link/backend.h"
#include "link/backends/dll.h"
#include "link/backends/monitor.h"
#include "link/transport/udp.h"
#include "link/emu_state.h"
#include "link/hooks.h"
#include "link/hostcalls.h"
#include "link/iss_backend.h"
#include "link/message.h"
#include "link/modules.h"
#include "link/options.h"
#include "link/target.h"
#include "link/adapter.h"
#include "link/boot.h"
#include "link/scan.h"
#include "link/services.h"

void LINK_Register() {
    for (HostResetFn fn : {LINK_ResetForTests, LINK_ResetTargetForTests, LINK_ResetRegistersForTests,
                           LINK_ResetDebuggerHooks, LINK_ResetBackEndForTests, EMU_ResetStateForTests,
                           LINK_ResetAdapterForTests, LINK_ResetScanForTests, LINK_ResetBootForTests,
                           ISS_ResetBackEndForTests, LINK_ResetLinkOptionsForTests, LINK_ResetUnitHooks,
                           LINK_ResetHostCallbacksForTests, LINK_ResetServicesForTests, EMU_ResetModulesForTests,
                           LINK_CloseMonitorLine, LINK_UnloadDriverDll, LINK_ResetUdpForTests})
        HOST_RegisterReset(fn);
    HOST_Link().parseLinkOptions = LINK_ParseLinkOptions;
    HOST_Link().openAdapter = LINK_AdapterDriver;
    HOST_Link().targetRunsHere = [] { return EMU_State().runState != 0 && (LINK_SystemKind() & SK_SIMULATOR) != 0; };
}
