#include "debug/trace_hooks.h"

#include "debug/store_absent.h"

namespace {

void Nothing() {}
void SameClass(AddressValue*) {}
int NoSample(AddressValue*) { return 0; }
int NoCode() { return -1; }
bool NoHardware() { return false; }
int StoreNoAnalyzer(std::intptr_t) { return EMU_AbsentStoreGroup("ANALYZER"); }
int StoreNoNames(std::intptr_t) { return EMU_AbsentStoreGroup("NAME"); }
int StoreNoPerf(std::intptr_t) { return EMU_AbsentStoreGroup("PERF"); }
int StoreNoSnoop(std::intptr_t) { return EMU_AbsentStoreGroup("SNOOP"); }
int StoreNoPod(std::intptr_t) { return EMU_AbsentStoreGroup("POD"); }
int StoreNoTrPod(std::intptr_t) { return EMU_AbsentStoreGroup("TRPOD"); }
int StoreNoPort(std::intptr_t) { return EMU_AbsentStoreGroup("PORT"); }
int StoreNoIntegrator(std::intptr_t) { return EMU_AbsentStoreGroup("INTEGRATOR"); }
int StoreNoProbe(std::intptr_t) { return EMU_AbsentStoreGroup("PROBE"); }

EmuTraceHooks Absent() {
    return EmuTraceHooks{
        .beforeGo = Nothing,
        .programStarts = Nothing,
        .pollWhileRunning = Nothing,
        .targetStopped = Nothing,
        .reset = Nothing,
        .storeAnalyzer = StoreNoAnalyzer,
        .storeNames = StoreNoNames,
        .storePerf = StoreNoPerf,
        .storeSnoop = StoreNoSnoop,
        .storePod = StoreNoPod,
        .storeTrPod = StoreNoTrPod,
        .statePolled = Nothing,
        .storePort = StoreNoPort,
        .storeIntegrator = StoreNoIntegrator,
        .storeProbe = StoreNoProbe,
        .applyAccessClass = SameClass,
        .samplePc = NoSample,
        .traceHardwareCode = NoCode,
        .traceHardwareFound = NoHardware,
    };
}
EmuTraceHooks g_trace = Absent();

}  // namespace

EmuTraceHooks& EMU_TraceHooks() { return g_trace; }
void EMU_ResetTraceHooks() { g_trace = Absent(); }
