// The emulator link's registrations: its resets (the hooks of later link units included).
#include "link/register.h"

#include "core/reset.h"
#include "core/services.h"
#include <arpa/inet.h>

#include "link/backend.h"
#include "link/drivers/comports.h"
#include "link/drivers/ifconfig.h"
#include "link/drivers/netassist.h"
#include "link/drivers/netlink.h"
#include "link/transport/adapter_driver.h"
#include "link/transport/sockets.h"
#include "win/profile.h"
#include "win/remote_answer.h"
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
#include "link/simmodules/counter/counter_model.h"
#include "link/simmodules/esi/esi_model.h"
#include "link/simmodules/integrator/integrator_model.h"
#include "link/simmodules/probe/probe_model.h"
#include "link/simmodules/stimuli/stimuli_model.h"
#include "link/simmodules/tracemodule/tracemodule_model.h"
#include "link/simmodules/trpod/trpod_model.h"

// Connects the link to the rest of the program in three steps: its reset functions, its simulated
// modules, and the function table that HOST_Link() hands out. Nothing here opens a connection; the
// functions are only stored or registered for later calls.
void LINK_Register() {
    // A link unit that keeps global state needs its reset in this list, or that state survives
    // from one reset to the next. The loop runs over a braced list, so all the names must have the
    // very same function type; one with a parameter or another return type does not compile.
    for (HostResetFn fn : {LINK_ResetForTests, LINK_ResetTargetForTests, LINK_ResetRegistersForTests,
                           LINK_ResetDebuggerHooks, LINK_ResetBackEndForTests, EMU_ResetStateForTests,
                           LINK_ResetAdapterForTests, LINK_ResetScanForTests, LINK_ResetBootForTests,
                           ISS_ResetBackEndForTests, LINK_ResetLinkOptionsForTests, LINK_ResetUnitHooks,
                           LINK_ResetHostCallbacksForTests, LINK_ResetServicesForTests, EMU_ResetModulesForTests,
                           LINK_CloseMonitorLine, LINK_UnloadDriverDll, LINK_ResetUdpForTests, LINK_ResetNetlinkForTests,
                           LINK_ResetComPortsForTests, LINK_ResetAssistForTests, LINK_ResetIfconfigForTests, LINK_ResetProbeModel, LINK_ResetEsiModel,
                           LINK_ResetStimuliModel, LINK_ResetIntegratorModel, LINK_ResetCounterModel, LINK_ResetTraceModel, LINK_ResetTrPodModel})
        HOST_RegisterReset(fn);
    LINK_RegisterProbeModel();
    LINK_RegisterEsiModel();
    LINK_RegisterStimuliModel();
    LINK_RegisterIntegratorModel();
    LINK_RegisterTraceModel();
    LINK_RegisterTrPodModel();
    // Each slot holds one function, so assigning a slot again replaces the earlier function rather
    // than adding to it.
    HOST_Link().parseLinkOptions = LINK_ParseLinkOptions;
    HOST_Link().openAdapter = LINK_AdapterDriver;
    HOST_Link().netLinkDriver = LINK_NetlinkDriver;
    HOST_Link().netAssistDriver = LINK_AssistDriver;
    HOST_Link().assistSend = LINK_AssistSend;
    HOST_Link().assistReceive = LINK_AssistReceive;
    HOST_Link().interComSend = LINK_InterComSend;
    HOST_Link().assistSendNotify = LINK_AssistSendNotify;
    HOST_Link().sendRemoteMessage = WIN_SendRemoteMessage;
    HOST_Link().assistSetModeNotify = LINK_AssistSetModeNotify;
    HOST_Link().assistSetModeDirect = LINK_AssistSetModeDirect;
    HOST_Link().assistSetModeMerge = LINK_AssistSetModeMerge;
    // The PROfile charts of the link's statistics read the debug interface's counters.
    PRO_SetCounterSource(ProfileCounterSource{LINK_ReadInterfaceStatistics, [](int statistic) {
        return LINK_InterfaceStatistic(statistic);
    }});
    HOST_Link().comPortIo = LINK_ComPortIo;
    // The second parameter is left unnamed because the result goes back only as the return value;
    // the caller's buffer is not written.
    HOST_Link().resolveNodeAddress = [](const char* name, std::uint8_t*) {
        // The address in the order of its bytes on the wire, as the Host driver stores it.
        const std::uint32_t a = LINK_ResolveNodeAddress(name, nullptr);
        // The resolver's 0xFFFFFFFF is passed on as -1. Otherwise htonl puts the bytes in wire
        // order: 0x01020304 is stored in memory as 01 02 03 04 on any host, so the returned number
        // itself differs between little-endian and big-endian machines.
        return a == 0xFFFFFFFFu ? std::int32_t{-1} : static_cast<std::int32_t>(htonl(a));
    };
    // Both states are read at each call, so the answer follows a target that starts or stops and a
    // change of the system kind. A running target on real hardware gives false.
    HOST_Link().targetRunsHere = [] { return EMU_State().runState != 0 && (LINK_SystemKind() & SK_SIMULATOR) != 0; };
    HOST_Link().sendInterfaceFirmware = LINK_SendInterfaceFirmware;
}
