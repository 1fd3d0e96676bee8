// Stand-in for the software single step and the stop classification: every step is a hardware
// step, and a stop is classified as a test says (hit kind 0 by default).
#pragma once
#include <cstdint>

void EMU_SoftwareStep(std::uint32_t flags);
void EMU_ClassifyStop(int reason);
int EMU_OnchipStepMoved();   // the instruction was moved to scratch RAM (never here)

// Tests: the hit kind the next classification reports.
void EMU_StandinSetStopKind(int hitKind);
