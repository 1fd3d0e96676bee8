// The composition root's wiring: each layer registers itself, lowest first; a new subsystem adds
// its registration call here.
#include "app/app.h"

#include "app/mainloop.h"
#include "commands/register.h"
#include "core/general.h"
#include "core/register.h"
#include "core/reset.h"
#include "expr/genfunc.h"
#include "expr/register.h"
#include "script/register.h"
#include "sim/register.h"
#include "debug/register.h"
#include "debug/remote.h"
#include "debug/remote_service.h"
#include "commands/intercom/intercom.h"
#include "link/drivers/netassist.h"
#include "hll/register.h"
#include "instruments/register.h"
#include "sym/register.h"
#include "link/register.h"
#include "load/elf/elf.h"
#include "load/load.h"
#include "osaware/ppcsim/ppcsim.h"
#include "osaware/register.h"
#include "trace/register.h"
#include "trigger/register.h"
#include "views/register.h"
#include "win/register.h"
#include "win/remote_answer.h"

void APP_Wire() {
    static bool wired = false;
    if (wired) return;
    wired = true;
    // The general device's tables first: the device table keeps its pristine copy from here on.
    CBF_SetGeneralCommandTable(APP_GeneralCommandTable());
    GEN_SetGeneralFunctionTable(PAR_GeneralFunctions());
    CORE_Register();
    PAR_Register();
    VLQ_Register();
    WIN_Register();
    SIM_Register();
    LINK_Register();
    EMU_Register();
    // Remote-control requests (event kind 0x74) are the debugger's.
    HOST_SetRemoteRequestHandler(EMU_DispatchRemoteRequest);
    // Their stop notifications go to the clients through the Host driver.
    EMU_SetRemoteNotifier(WIN_SendRemoteNotification);
    // InterCom requests of class 0x10 too; the extension debug stub waits in the host's events.
    HOST_SetRemoteHandler(EMU_RemoteServiceHandler);
    PPCSIM_SetStubPump([](volatile std::uint32_t* waiting, int timeoutMs) {
        HOST_WaitForClear(waiting, static_cast<std::uint32_t>(timeoutMs), 1);
    });
    // InterCom names ("node:port.subport") are the link's.
    COM_InterComNames().resolve = LINK_InterComResolve;
    SYM_Register();
    HLL_Register();
    LOAD_Register();
    ELF_Register();
    VIEWS_Register();
    TRACE_Register();
    TRIG_Register();
    TASK_Register();
    INSTR_Register();
    COMMANDS_Register();
    HostLoopServices& loop = HOST_Loop();
    loop.mainLoop = HOST_MainLoop;
    loop.serveInterComRequests = HOST_ServeInterComRequests;
    loop.serveInterComAhead = HOST_ServeInterComAhead;
    HOST_RegisterReset(HOST_ResetMainLoop);
}
