#include "instruments/register.h"

#include "core/module.h"
#include "core/reset.h"
#include "debug/counter_hooks.h"
#include "debug/regcmds.h"
#include "debug/trace_hooks.h"
#include "instruments/counter/counter.h"
#include "instruments/esi/esi.h"
#include "instruments/probe/probe.h"
#include "instruments/stimuli/stimuli.h"

namespace {

// The probe arms with the trace layer's analyzer at a program start and stops with it.
void (*g_traceStarts)() = nullptr;
void (*g_traceStops)() = nullptr;

void ProgramStarts() {
    g_traceStarts();
    ZB_AutoArmOnGo();
}
void TargetStopped() {
    g_traceStops();
    ZB_AutoStopOnBreak();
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
        g_traceStarts = h.programStarts;
        g_traceStops = h.targetStopped;
        h.programStarts = ProgramStarts;
        h.targetStopped = TargetStopped;
    }
    EmuCounterHooks& c = EMU_CounterHooks();
    c.dispatchGroup = EMU_CounterDispatch;
    c.checkAdapter = EMU_CounterCheckAdapter;
    c.startOnUp = EMU_CounterStartOnUp;
    c.updateIfActive = EMU_CounterUpdateIfActive;
    c.store = EMU_CounterStore;
    c.out = EMU_CounterOut;
    EMU_SetCounterFunctions(EMU_CounterFunctions());
    HOST_RegisterReset(ZB_ResetForTests);
    HOST_RegisterReset(CNT_ResetForTests);
    HOST_RegisterReset(ESI_ResetForTests);
    HOST_RegisterReset(STG_ResetForTests);
    // The generator's counter, pulse and pattern units join it here: their entries of STG_Units().
    StgUnits& stg = STG_Units();
    stg.countGroup = CNT_StgGroup;
    stg.storeCount = CNT_StoreStg;
    stg.countValue = CNT_StgValue;
    stg.countLevel = CNT_StgLevel;
    stg.resetCount = CNT_ResetStg;
    STG_LockUnits();
}
