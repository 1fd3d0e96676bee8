#include "instruments/register.h"

#include "core/module.h"
#include "core/reset.h"
#include "debug/trace_hooks.h"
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
    HOST_RegisterDevice(ESI_Descriptor());
    HOST_RegisterDevice(STG_Descriptor());
    EmuTraceHooks& h = EMU_TraceHooks();
    if (h.programStarts != ProgramStarts) {
        g_traceStarts = h.programStarts;
        g_traceStops = h.targetStopped;
        h.programStarts = ProgramStarts;
        h.targetStopped = TargetStopped;
    }
    HOST_RegisterReset(ZB_ResetForTests);
    HOST_RegisterReset(ESI_ResetForTests);
    HOST_RegisterReset(STG_ResetForTests);
    // The generator's counter, pulse and pattern units join it here: their entries of STG_Units().
}
