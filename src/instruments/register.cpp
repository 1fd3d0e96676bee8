#include "instruments/register.h"

#include <array>
#include <vector>

#include "core/module.h"
#include "core/reset.h"
#include "debug/counter_hooks.h"
#include "debug/regcmds.h"
#include "debug/trace_hooks.h"
#include "core/exprvalue.h"
#include "instruments/analyzers/integrator/group.h"
#include "instruments/analyzers/integrator/hardware.h"
#include "instruments/analyzers/integrator/upload.h"
#include "instruments/analyzers/module.h"
#include "instruments/analyzers/port/functions.h"
#include "instruments/analyzers/port/group.h"
#include "instruments/analyzers/probe_method.h"
#include "instruments/analyzers/timing_lines.h"
#include "instruments/counter/counter.h"
#include "instruments/esi/esi.h"
#include "instruments/probe/probe.h"
#include "instruments/pattern/stg_pattern.h"
#include "instruments/pulse/debugger_pulse.h"
#include "instruments/pulse/stg_pulse.h"
#include "instruments/stimuli/stimuli.h"
#include "link/hostcalls.h"
#include "trace/methods/pod.h"
#include "trace/module_hooks.h"
#include "trace/trace_group.h"

namespace {

// The instruments arm with the trace layer's analyzer at a program start, stop with it, poll
// with it and reset after it.
EmuTraceHooks g_trace{};

// The integrator and the port analyzer, taken anew at each use: a reset of the tests replaces a
// module.
std::array<AmodModule*, 2> Modules() { return {&INTEG_Module(), &PORT_Module()}; }

void ProgramStarts() {
    g_trace.programStarts();
    ZB_AutoArmOnGo();
    PROBE_AutoArmOnGo();
    for (AmodModule* m : Modules()) AMOD_AutoArmOnGo(*m);
}
void TargetStopped() {
    g_trace.targetStopped();
    ZB_AutoStopOnBreak();
    PROBE_AutoStopOnBreak();
    for (AmodModule* m : Modules()) AMOD_AutoStopOnBreak(*m);
}
void PollWhileRunning() {
    g_trace.pollWhileRunning();
    PROBE_PollWhileRunning();
    for (AmodModule* m : Modules()) AMOD_PollWhileRunning(*m);
}
// The modules report their state changes before the trace layer forgets the displays' reads.
void StatePolled() {
    PROBE_StatePolled();
    for (AmodModule* m : Modules()) AMOD_ReportStateChange(*m);
    g_trace.statePolled();
}
void FillLinkHooks();
void Reset() {
    g_trace.reset();
    PROBE_Reset(1);
    FillLinkHooks();
    INTEG_Reset(1);
    PORT_OnAttach();
    // The default method once the probe and the integrator have said whether they are there.
    TRACE_SelectDefaultMethod();
}

void RegisterIntegrator() {
    TraceModuleEntry& e = TRACE_ModuleHooks().integrator;
    e.group = INTEG_Group;
    e.runCommand = INTEG_RunCommand;
    e.selectSources = [] { AMOD_EnterGroup(INTEG_Module()); };
    e.present = [] { return INTEG_Module().state != INTEG_ABSENT ? 1 : 0; };
    e.suspendAutoTest = [] { AMOD_SuspendAutoTest(INTEG_Module()); };
    e.recordingAlone = [] { return 0; };
    e.liveInputs = INTEG_ReadLiveInputs;
    e.reset = [] {
        INTEG_Reset(0);
        AMOD_Init(INTEG_Module());
    };
    EMU_TraceHooks().storeIntegrator = INTEG_StoreSettings;
}

void RegisterPort() {
    TraceModuleEntry& e = TRACE_ModuleHooks().port;
    e.group = PORT_Group;
    e.runCommand = PORT_RunCommand;
    e.selectSources = [] { AMOD_EnterGroup(PORT_Module()); };
    e.present = [] { return PORT_Module().state != PORT_ABSENT ? 1 : 0; };
    e.suspendAutoTest = [] { AMOD_SuspendAutoTest(PORT_Module()); };
    // Its own recording leaves the bus trace's records without the port lines.
    e.recordingAlone = [] { return PORT_Module().state != PORT_SLAVE && PORT_Module().state != PORT_ABSENT ? 1 : 0; };
    e.liveInputs = PORT_ReadLiveInputs;
    EMU_TraceHooks().storePort = PORT_StoreSettings;
    // The debugger links one trace table into its functions: the trace layer's entries, then the
    // port's.
    static std::vector<FunctionEntry> functions;
    if (functions.empty()) {
        for (const FunctionEntry* f = TRACE_Functions(); f->name[0]; ++f) functions.push_back(*f);
        for (const FunctionEntry* f = PORT_Functions(); ; ++f) {
            functions.push_back(*f);
            if (!f->name[0]) break;
        }
    }
    EMU_SetTraceFunctions(functions.data());
}

// The link's unit hooks of the integrator, filled at the start and again by each reset sequence
// (a reset of the link empties them).
void FillLinkHooks() {
    LinkUnitHooks& units = LINK_UnitHooks();
    // The integrator's module space starts at the controller address of its module-bus address.
    units.integReadModuleMemory = [](std::uint32_t address, std::uint8_t* destination, std::uint32_t length) {
        INTEG_ReadModuleMemory(address & 0xFFFF, destination, length);
    };
    units.integWriteModuleMemory = [](std::uint32_t address, const std::uint8_t* data, std::uint32_t length) {
        INTEG_WriteModuleMemory(address & 0xFFFF, data, length);
    };
    // On an integrator system the bus analyzer's trace memory is the integrator's.
    units.anaTransferTraceMemory = INTEG_TransferTraceMemory;
}

}  // namespace

void INSTR_Register() {
    HOST_RegisterDevice(ZB_Descriptor());
    CNT_JoinEsiFunctions(ESI_Descriptor());
    HOST_RegisterDevice(ESI_Descriptor());
    HOST_RegisterDevice(STG_Descriptor());
    ESI_SetCountGroup(CNT_EsiGroup, CNT_ResetEsi);
    EmuTraceHooks& h = EMU_TraceHooks();
    if (h.programStarts != ProgramStarts) {
        g_trace = h;
        h.programStarts = ProgramStarts;
        h.targetStopped = TargetStopped;
        h.pollWhileRunning = PollWhileRunning;
        h.statePolled = StatePolled;
        h.reset = Reset;
    }
    EmuCounterHooks& c = EMU_CounterHooks();
    c.dispatchGroup = EMU_CounterDispatch;
    c.checkAdapter = EMU_CounterCheckAdapter;
    c.startOnUp = EMU_CounterStartOnUp;
    c.updateIfActive = EMU_CounterUpdateIfActive;
    c.store = EMU_CounterStore;
    c.out = EMU_CounterOut;
    EMU_SetCounterFunctions(EMU_CounterFunctions());
    h.storeProbe = PROBE_Store;
    TRACE_ModuleHooks().probe =
        TraceModuleEntry{PROBE_Group, PROBE_RunCommand, PROBE_SelectSources, PROBE_Present, PROBE_SuspendAutoTest, [] { return 0; },
                         PROBE_ReadLiveInputs, [] {}};
    POD_Units().probeLive = PROBE_ReadLiveInputs;
    POD_Units().integratorLive = INTEG_ReadLiveInputs;
    PULSE_RegisterDebuggerGroups();
    RegisterIntegrator();
    RegisterPort();
    AMOD_RegisterTimingLines();
    FillLinkHooks();
    HOST_RegisterReset(ZB_ResetForTests);
    HOST_RegisterReset(PROBE_ResetForTests);
    HOST_RegisterReset(CNT_ResetForTests);
    HOST_RegisterReset(PULSE_ResetDebuggerForTests);
    HOST_RegisterReset(INTEG_ResetForTests);
    HOST_RegisterReset(PORT_ResetForTests);
    HOST_RegisterReset(ESI_ResetForTests);
    HOST_RegisterReset(STG_ResetForTests);
    // The generator's counter, pulse and pattern units join it here: their entries of STG_Units().
    StgUnits& stg = STG_Units();
    stg.countGroup = CNT_StgGroup;
    stg.storeCount = CNT_StoreStg;
    stg.countValue = CNT_StgValue;
    stg.countLevel = CNT_StgLevel;
    stg.resetCount = CNT_ResetStg;
    STG_RegisterPulse();
    STG_RegisterPattern();
    STG_LockUnits();
}
