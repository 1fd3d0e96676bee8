#include "instruments/register.h"

#include "core/module.h"
#include "core/reset.h"
#include "debug/counter_hooks.h"
#include "debug/regcmds.h"
#include "debug/trace_hooks.h"
#include "instruments/analyzers/probe_method.h"
#include "instruments/counter/counter.h"
#include "instruments/esi/esi.h"
#include "instruments/probe/probe.h"
#include "instruments/pattern/stg_pattern.h"
#include "instruments/pulse/debugger_pulse.h"
#include "instruments/pulse/stg_pulse.h"
#include "instruments/stimuli/stimuli.h"
#include "trace/module_hooks.h"

namespace {

// The instruments arm with the trace layer's analyzer at a program start, stop with it, poll
// with it and reset after it.
EmuTraceHooks g_trace{};

void ProgramStarts() {
    g_trace.programStarts();
    ZB_AutoArmOnGo();
    PROBE_AutoArmOnGo();
}
void TargetStopped() {
    g_trace.targetStopped();
    ZB_AutoStopOnBreak();
    PROBE_AutoStopOnBreak();
}
void PollWhileRunning() {
    g_trace.pollWhileRunning();
    PROBE_PollWhileRunning();
}
// The modules report their state changes before the trace layer forgets the displays' reads.
void StatePolled() {
    PROBE_StatePolled();
    g_trace.statePolled();
}
void Reset() {
    g_trace.reset();
    PROBE_Reset(1);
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
        TraceModuleEntry{PROBE_Group, PROBE_RunCommand, PROBE_SelectSources, PROBE_Present, PROBE_SuspendAutoTest};
    PULSE_RegisterDebuggerGroups();
    HOST_RegisterReset(ZB_ResetForTests);
    HOST_RegisterReset(PROBE_ResetForTests);
    HOST_RegisterReset(CNT_ResetForTests);
    HOST_RegisterReset(PULSE_ResetDebuggerForTests);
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
