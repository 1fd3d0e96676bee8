#include "sim/standin/bus_cycles.h"

namespace {
std::vector<SimBusCycle>* g_into = nullptr;
}  // namespace

int SIM_RecordingBusCycles() { return g_into ? 1 : 0; }
void SIM_RecordBusCycle(const SimBusCycle& cycle) {
    if (g_into) g_into->push_back(cycle);
}
void SIM_RecordBusCyclesForTests(std::vector<SimBusCycle>* into) { g_into = into; }
