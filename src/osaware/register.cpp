// The simulation-model layer fills the simulator back end's memory record with the memory map.
#include "osaware/register.h"

#include "core/reset.h"
#include "debug/onchip.h"
#include "link/simmem.h"
#include "osaware/simmodel/memmap.h"

namespace {

// The simulated accesses meet the debugger's data breakpoints.
int MatchAccess(std::uint32_t address, std::uint32_t value, int size, int read) {
    return EMU_MatchAccessBreakpoint(address, value, static_cast<std::uint32_t>(size), read ? 0 : 1);
}

// The map's reset puts its hooks back to an absent unit's: the matcher is wired again after it.
void ResetMemoryMap() {
    SIM_ResetMemoryMapForTests();
    SIM_MemoryHooks().matchAccessBreakpoint = MatchAccess;
}

}  // namespace

void SIMMODEL_Register() {
    LinkSimulatorMemory& m = LINK_SimulatorMemory();
    m.read = SIM_AccessRead;
    m.write = SIM_AccessWrite;
    m.blockRead = SIM_IssRead;
    m.blockWrite = SIM_IssWrite;
    m.onSimulatorReset = SIM_OnSimulatorReset;
    m.rebuildAccessMap = SIM_RebuildAccessMap;
    m.plainPages = SIM_PlainPages;
    SIM_MemoryHooks().matchAccessBreakpoint = MatchAccess;
    HOST_RegisterReset(ResetMemoryMap);
}
