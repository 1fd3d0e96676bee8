// Stand-in for the mapper's module translation: no address becomes a module's, and no emulation
// memory is detected.
#pragma once
#include <cstdint>

std::uint32_t EMU_TranslateAddress(std::uint32_t* offset, std::uint32_t* access, std::uint32_t* remaining);
int EMU_DetectEmulationMemory();
