// Flag memory of the VOTH emulator: per target byte a read and a write flag that the emulator
// sets on every access in the regions MAP.Flag gave flag memory. The Flag group sets and clears
// the flags and stores them as a script; its list windows belong to the views above (reached
// through the view hooks). Also the internal region classes of the VOTH emulator, which split
// an access at the borders of the CPU's internal ROM, RAM and I/O areas.
#pragma once
#include <cstdint>

#include "debug/address.h"

// The internal areas of the VOTH CPU (ends inclusive; a start above its end is empty).
struct VothRegionBounds {
    std::uint32_t internalLimit = 0;
    std::uint32_t region1Start = 0xFFFFFFFFu, region1End = 0;
    std::uint32_t region2Start = 0xFFFFFFFFu, region2End = 0;
};
VothRegionBounds& EMU_VothRegionBounds();
inline constexpr std::uint32_t VOTH_CLASS_ROM = 0x80010000u;
inline constexpr std::uint32_t VOTH_CLASS_RAM = 0x80020000u;
// Refines an internal class by the area the address lies in and clips the length at its border.
int EMU_ClipFlagRange(AddressValue* address, std::uint32_t* length);
// The same for the memory paths: only internal classes (bit 31) on the VOTH emulator.
void EMU_ClassifyAccessRange(AddressValue* address, std::uint32_t* length);

// Flag values and masks of the flag-write message.
inline constexpr std::uint8_t FLAG_READ = 1, FLAG_WRITE = 2, FLAG_BOTH = 0xFF;
// Writes value under mask over [start, end]; a user break ends it with the break message.
void EMU_FlagWriteRange(std::uint8_t value, std::uint8_t mask, AddressValue start, AddressValue end);
// Writes value under mask over every region the map gave flag memory.
void EMU_FlagWriteMapped(std::uint8_t value, std::uint8_t mask);
// Other groups clear the read (kind even) or write (kind odd) flags of a range list: 0 done,
// -1 when there is no flag memory or the argument is not a range list.
int EMU_FlagSetRanges(int kind, std::uint32_t argumentType, const void* ranges);
void EMU_FlagLockGroup();
int EMU_FlagGroup(std::intptr_t value);
int EMU_FlagStore(std::intptr_t value);
void EMU_FlagReset();
