// The debugger's memory map: the address space as contiguous regions with attribute bits, the
// MAP group that edits it, its list rows and its STOre lines.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Region flags.
inline constexpr std::uint32_t MAPF_BUS = 0x7, MAPF_ROM = 0x8, MAPF_WORD = 0x10, MAPF_PAGE = 0x20,
                               MAPF_FRAG = 0x40, MAPF_GAP = 0x80, MAPF_BONCHIP = 0x100, MAPF_RAM = 0x200,
                               MAPF_INTERN = 0x400, MAPF_DMUX = 0x1000, MAPF_READFLAG = 0x2000,
                               MAPF_WRITEFLAG = 0x4000, MAPF_INTERNAL = 0x80000, MAPF_MONITOR = 0x100000,
                               MAPF_VOLATILE = 0x400000, MAPF_PROTECT = 0x800000, MAPF_ONCHIP = 0x1000000,
                               MAPF_SHADOW = 0x2000000, MAPF_POOL = 0x8000000, MAPF_XBUS = 0x10000000,
                               MAPF_CONST = 0x20000000, MAPF_DENY = 0x40000000, MAPF_LE = 0x80000000;

struct MapTableRegion {
    std::uint32_t start;
    std::uint32_t end;   // inclusive
    std::uint32_t flags;
    std::uint32_t moduleBase;
    std::uint32_t addressDelay;
    std::uint32_t waits;
    std::int32_t group;
    std::uint32_t bank;
    std::uint32_t changed = 0;   // flag bits changed since the hardware mapper was last programmed
    // The emulation-memory modules serving an emulation-ROM region: how many entries from the
    // first (1-based, 0 none), their size index (64 + bank bits for page modules) and type word.
    std::uint32_t moduleCount = 0, sizeIndex = 0, moduleType = 0, firstModule = 0;
};

// The regions in address order; together they cover 0 to the address mask.
const std::vector<MapTableRegion>& EMU_MapRegions();
const MapTableRegion* EMU_MapFindRegion(std::uint32_t offset);
// The flags of the region holding the address and the bytes from it to the region's end
// (at most 0x40000000); 0 and 0 while the map has not been set up.
std::uint32_t EMU_MapRegionLookup(std::uint32_t offset, std::uint32_t access, std::uint32_t* remaining);
// The region engine's cuts and joins, which the EPROM simulator's map shares: a region starts at
// `at` (the piece above keeps its module offset in step), and neighbours of equal attributes
// become one.
void EMU_MapSplitAt(std::vector<MapTableRegion>& regions, std::uint32_t at);
void EMU_MapMergeNeighbours(std::vector<MapTableRegion>& regions);
// The debugger's reset: the map back to one unmapped region.
void EMU_MapperReset();
// Applies (flags & ~mask) | value over start..end (whole: the address space); 1 or an error code.
int EMU_MapApply(int whole, std::uint32_t start, std::uint32_t end, std::uint32_t mask, std::uint32_t value);
void EMU_MapInit();
void EMU_MapSetOnchipRange(std::uint32_t start, std::uint32_t end, int kind);
// The module address of an emulation-ROM address (bit 0 of the result; bit 1: the region is
// BOnchip) and the bytes from it that stay in the same module window (at most 0x40000000).
std::uint32_t EMU_TranslateAddress(std::uint32_t* offset, std::uint32_t* access, std::uint32_t* remaining);
// Scans the emulation-memory modules; 1 when any was found.
int EMU_DetectEmulationMemory();

// Whether the emulator has flag memory (the flag column of MAP.List).
bool EMU_MapHasFlagMemory();
int EMU_MapGroup(std::intptr_t value);
int EMU_MapStore(std::intptr_t);
// MAP.ROMSIZE(): the emulation memory of all modules in bytes (each module counted by its L half).
std::uint64_t EMU_MapRomSize();
void EMU_FnMapRomSize(void* result, void* const* args);

void EMU_ResetMapForTests();
