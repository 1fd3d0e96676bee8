// Line steps and run-to operations built from the go and step primitives: the code of the
// current line or function is decoded, temporary breakpoints go where control can leave it, the
// target runs, and where the code cannot be followed the step falls back to single steps.
#pragma once
#include <cstdint>
#include <vector>

#include "debug/address.h"

// One decoded instruction: its length, flow flags (0x01 unconditional, 0x02 conditional,
// 0x04 no known target, 0x10 return, 0x40 call, 0x80 not an instruction) and its direct target.
struct InstructionFlow {
    std::uint32_t length;
    std::uint32_t flow;
    std::uint32_t target;
};
// 1 when the bytes at the address could be read and decoded.
int EMU_DecodeFlow(AddressValue address, InstructionFlow* out);

struct ExitList {
    std::vector<AddressValue> exits;        // temporary breakpoints go here
    std::vector<AddressValue> singleSteps;  // flow that cannot be followed: stepped
    int calls = 0;
    AddressValue fallThrough{};
};
// Walks the range start..end (inclusive); mode 1 line step, 2 step over (calls are passed over).
// 1, or -1 when the code cannot be followed.
int EMU_CollectRangeExits(AddressValue start, std::uint32_t end, int mode, ExitList& list);

void EMU_StepLineAtPc();
void EMU_StepLine(AddressValue address);
void EMU_StepOverCall();
void EMU_GoUntilReturn();
int EMU_StepOverLineByExits();
void EMU_GoReturn();
void EMU_GoNext();
void EMU_GoUp(int levels, const AddressValue* function);
