// Stand-in for the register commands: the reset values of a register set and the swap of the
// current and spare sets.
#pragma once

struct RegisterBlock;

void EMU_InitRegisterBlock(RegisterBlock& block);
void EMU_SwapRegisterSets();
void EMU_SwapBackRegisters();
