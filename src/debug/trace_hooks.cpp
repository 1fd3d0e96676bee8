#include "debug/trace_hooks.h"

#include "debug/standin/store_groups.h"

namespace {

void Nothing() {}
void SameClass(AddressValue*) {}
int NoSample(AddressValue*) { return 0; }
int NoCode() { return -1; }
int StoreNoAnalyzer(std::intptr_t) { return EMU_StandinStoreGroup(reinterpret_cast<std::intptr_t>("ANALYZER")); }
int StoreNoNames(std::intptr_t) { return EMU_StandinStoreGroup(reinterpret_cast<std::intptr_t>("NAME")); }
int StoreNoPerf(std::intptr_t) { return EMU_StandinStoreGroup(reinterpret_cast<std::intptr_t>("PERF")); }
int StoreNoSnoop(std::intptr_t) { return EMU_StandinStoreGroup(reinterpret_cast<std::intptr_t>("SNOOP")); }
int StoreNoPod(std::intptr_t) { return EMU_StandinStoreGroup(reinterpret_cast<std::intptr_t>("POD")); }
int StoreNoTrPod(std::intptr_t) { return EMU_StandinStoreGroup(reinterpret_cast<std::intptr_t>("TRPOD")); }
int StoreNoPort(std::intptr_t) { return EMU_StandinStoreGroup(reinterpret_cast<std::intptr_t>("PORT")); }
int StoreNoIntegrator(std::intptr_t) { return EMU_StandinStoreGroup(reinterpret_cast<std::intptr_t>("INTEGRATOR")); }
int StoreNoProbe(std::intptr_t) { return EMU_StandinStoreGroup(reinterpret_cast<std::intptr_t>("PROBE")); }

EmuTraceHooks Absent() {
    return EmuTraceHooks{Nothing,      Nothing,     Nothing,     Nothing,   Nothing,     StoreNoAnalyzer,
                         StoreNoNames, StoreNoPerf, StoreNoSnoop, StoreNoPod, StoreNoTrPod,
                         Nothing,      StoreNoPort, StoreNoIntegrator, StoreNoProbe, SameClass, NoSample, NoCode};
}
EmuTraceHooks g_trace = Absent();

}  // namespace

EmuTraceHooks& EMU_TraceHooks() { return g_trace; }
void EMU_ResetTraceHooks() { g_trace = Absent(); }
