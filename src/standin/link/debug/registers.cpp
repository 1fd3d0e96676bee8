/*
 * Rebuilds register sets at their reset values and exchanges the sets numbered 0 and -2.
 */
#include "standin/link/debug/registers.h"

#include <cstring>
#include <utility>

#include "link/target.h"

void EMU_InitRegisterBlock(RegisterBlock& block) {
    // Read before the memset, or the class words would be lost; a zero class becomes its default,
    // a nonzero one survives.
    std::uint32_t pclass = block.w[REG_PCLASS] ? block.w[REG_PCLASS] : 0x11000000u;
    std::uint32_t dclass = block.w[REG_DCLASS] ? block.w[REG_DCLASS] : 0x21000000u;
    std::uint32_t valid = block.w[REG_VALID];
    std::memset(block.w, 0, sizeof block.w);
    block.w[REG_CCR] = 0x80;   // interrupts masked out of reset
    block.w[REG_EXR] = 0x07;
    block.w[REG_PCLASS] = pclass;
    block.w[REG_DCLASS] = dclass;
    block.w[REG_VALID] = valid;
}

void EMU_SwapRegisterSets() { std::swap(LINK_Registers(0), LINK_Registers(-2)); }
void EMU_SwapBackRegisters() {}
