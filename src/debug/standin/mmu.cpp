#include "debug/standin/mmu.h"

int EMU_MmuOn() { return 0; }
std::uint32_t EMU_LogicalToPhysical(std::uint32_t*, std::uint32_t* access, std::uint32_t* remaining) {
    *remaining = 0;
    return *access;
}
std::uint32_t EMU_PhysicalToLogical(std::uint32_t*, std::uint32_t* access) { return *access; }
void EMU_MmuReset() {}
