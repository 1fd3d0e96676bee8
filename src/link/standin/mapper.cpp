#include "link/standin/mapper.h"

std::uint32_t EMU_TranslateAddress(std::uint32_t*, std::uint32_t*, std::uint32_t* remaining) {
    *remaining = 0;
    return 0;
}
int EMU_DetectEmulationMemory() { return 0; }
