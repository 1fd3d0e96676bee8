// The software single step: the address of the instruction that runs next is computed from the
// decoded instruction and the registers, a break instruction goes there, the target runs, and the
// program's code is restored. Also the classification of every stop.
#pragma once
#include <cstdint>

#include "debug/go.h"

struct RegisterBlock;

// Reads `width` (2 or 4) bytes big-endian at the data address; 1 on success.
using StepMemoryReader = int (*)(std::uint32_t address, int width, std::uint32_t* value);
// The next address after the instruction `code` (at least 10 bytes) at `pc` for the registers, or
// -1 when the instruction's flow cannot be followed. addressWidth 2 (normal) or 4 (advanced).
std::int64_t EMU_NextInstructionAddress(const std::uint8_t* code, std::uint32_t pc, const RegisterBlock& registers,
                                        int addressWidth, StepMemoryReader read);

// Steps one instruction for the request (RunKind::Step or SoftwareStep): by the link's step where the
// link steps, else as a go to a break code behind the instruction.
void EMU_SoftwareStep(RunRequest request);
// 1 when the stop was a program breakpoint (the PC then stands on it).
int EMU_ClassifyStop(int reason);
int EMU_OnchipStepMoved();   // the instruction was moved to scratch RAM (never here)

// A break instruction left at an address by a step that timed out (0 when none).
std::uint32_t EMU_PendingStepBreak();

// Tests: the hit kind the next classification reports (0: by the PC).
void EMU_SetStopKindForTests(int hitKind);
void EMU_ResetSoftStepForTests();
