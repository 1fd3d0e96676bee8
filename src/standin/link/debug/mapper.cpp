#include "standin/link/debug/mapper.h"

#include "link/message.h"

namespace {
std::vector<MapRegion> g_regions;
}

std::uint32_t EMU_MapRegionLookup(std::uint32_t offset, std::uint32_t, std::uint32_t* remaining) {
    for (const MapRegion& r : g_regions) {
        if (offset >= r.start && offset <= r.end) {
            *remaining = r.end - offset + 1;
            return r.flags;
        }
    }
    *remaining = 0;
    return 0;
}

int EMU_SelectMapperModule(int) { return 0; }
std::uint32_t EMU_TranslateAddress(std::uint32_t*, std::uint32_t*, std::uint32_t* remaining) {
    *remaining = 0;
    return 0;
}
void EMU_SendMemoryToModules(LinkMessage* m) { m->bytes[LM_STATUS] = 22; }
int EMU_MemoryModulesConfigured() { return 0; }
int EMU_DetectEmulationMemory() { return 0; }
void EMU_MapperReset() {}
void EMU_StandinSetMapRegions(const std::vector<MapRegion>& regions) { g_regions = regions; }
