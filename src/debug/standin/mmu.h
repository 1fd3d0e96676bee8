// Stand-in for the MMU: off; logical and physical addresses are the same.
#pragma once
#include <cstdint>

int EMU_MmuOn();
std::uint32_t EMU_LogicalToPhysical(std::uint32_t* offset, std::uint32_t* access, std::uint32_t* remaining);
std::uint32_t EMU_PhysicalToLogical(std::uint32_t* offset, std::uint32_t* access);
void EMU_MmuReset();
