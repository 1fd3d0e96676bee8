// A single step of an instruction whose flash is not programmed yet: the instruction, as the
// debugger's memory path reads it (with the data still waiting for flash), runs from a slot of a
// scratch area in RAM, and the program counter goes on behind the original afterwards.
#pragma once
#include <cstdint>

#include "debug/address.h"

// Copies the instruction at the PC into the next slot of the scratch area and points the PC at it
// (one that changes the flow runs on the host's interpreter, and the slot holds a NOP): 1, or 0
// when the instruction cannot be stepped so.
int EMU_RelocateStepToScratch(AddressValue scratch, std::uint32_t scratchSize);
// After the step: the PC behind the slot goes on behind the original, and the slot's RAM is back.
void EMU_UndoScratchStep();
void EMU_ResetScratchStepForTests();
