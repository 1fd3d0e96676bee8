// The generator's built-in PLD image: a packed record ("ZQ7\0", the unpacked length, LZW codes).
// The image belongs to the generator hardware and is not part of this source tree: the build
// packs a placeholder of its unpacked length (pld.cmake), so that an attach sends what a type-28
// generator takes.
#pragma once
#include <cstddef>
#include <cstdint>

struct StgPldRecord {
    const std::uint8_t* data;
    std::size_t size;
};
const StgPldRecord& STG_BuiltinPldRecord();
