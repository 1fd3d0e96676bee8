// The absent answer of the STOre entries in the debugger's records of higher units (the trace
// layer's groups, the pods, ports, the integrator, the probe, the adapter counter): while a unit
// is not filled in, its entry writes nothing and notes the group's name, so that the order of a
// STOre run can be seen.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

int EMU_AbsentStoreGroup(const char* group);   // writes nothing; 1
const std::vector<std::string>& EMU_AbsentStoreCalls();
void EMU_ResetAbsentStoreCalls();
