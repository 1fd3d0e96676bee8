// Stand-ins for the STOre routines of the debugger's groups that later work builds (names,
// VCO, tasks, SYnch, exception lines, TrOnchip, the pods, pulse generators, analyzer and
// performance, ports, snoop, logger, on-chip trace, integrator, probe, flag memory, source
// paths, counters). Each writes nothing and records its call, so that the order shows.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

int EMU_StandinStoreGroup(std::intptr_t group);   // the group's name as a const char*
const std::vector<std::string>& EMU_StandinStoreCalls();
void EMU_StandinResetStoreCalls();
