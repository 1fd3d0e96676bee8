// Stand-in for the mapper: the region table is empty unless a test gives regions, and there are
// no emulation-memory modules.
#pragma once
#include <cstdint>
#include <vector>

struct LinkMessage;

struct MapRegion {
    std::uint32_t start;
    std::uint32_t end;       // inclusive
    std::uint32_t flags;     // 0x40000000 no memory; 0x100 on-chip breakpoints; background flags
};

// The flags of the region holding the address and the bytes from it to the region's end (0 when
// no region holds it: then the flags are 0).
std::uint32_t EMU_MapRegionLookup(std::uint32_t offset, std::uint32_t access, std::uint32_t* remaining);
int EMU_SelectMapperModule(int linkMode);
std::uint32_t EMU_TranslateAddress(std::uint32_t* offset, std::uint32_t* access, std::uint32_t* remaining);
void EMU_SendMemoryToModules(LinkMessage* message);
int EMU_MemoryModulesConfigured();
int EMU_DetectEmulationMemory();
void EMU_MapperReset();

// Tests.
void EMU_StandinSetMapRegions(const std::vector<MapRegion>& regions);
