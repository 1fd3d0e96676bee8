// Stand-in for the on-chip break units: no routine is installed, so on-chip breakpoints are
// not available; the classification of a range changes nothing.
#pragma once
#include <cstdint>

struct BreakpointRecord;
using OnchipRoutine = int (*)(BreakpointRecord** sorted, int mode, int* inOut);

OnchipRoutine EMU_OnchipRoutine();
OnchipRoutine EMU_HardwareRoutine();
void EMU_OnchipReset();

// Tests: a routine the planner calls.
void EMU_StandinSetOnchipRoutine(OnchipRoutine routine);
