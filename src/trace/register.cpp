#include "trace/register.h"

#include "core/reset.h"
#include "debug/trace_hooks.h"
#include "link/hostcalls.h"
#include "trace/analyzer.h"
#include "trace/file.h"
#include "trace/list.h"
#include "trace/names.h"
#include "trace/source.h"
#include "trace/trace_group.h"

namespace {

void ResetSequence() {
    TRACE_SelectDefaultMethod();
    ANA_ResetAnalyzer();
    NAME_Reset();
}

void ResetForTests() {
    TRACE_ResetListsForTests();
    NAME_ResetForTests();
    ANA_ResetForTests();
    ANA_ResetFileForTests();
    TRACE_ResetMethodForTests();
    TRACE_ResetSourcesForTests();
}

}  // namespace

void TRACE_Register() {
    EmuTraceHooks& h = EMU_TraceHooks();
    h.beforeGo = ANA_AutoInitBeforeGo;
    h.programStarts = ANA_AutoArmOnGo;
    h.pollWhileRunning = ANA_PollWhileRunning;
    h.targetStopped = ANA_AutoStopOnBreak;
    h.reset = ResetSequence;
    h.storeAnalyzer = ANA_StoreSettings;
    h.storeNames = NAME_StoreSettings;
    LINK_UnitHooks().anaConfigureTrace = ANA_ConfigureTrace;
    EMU_SetTraceCommands(TRACE_CommandTable());
    EMU_SetTraceFunctions(TRACE_Functions());
    HOST_RegisterReset(ResetForTests);
}
