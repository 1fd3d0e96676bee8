// Stand-in for the on-chip break units: no routine is installed, so on-chip breakpoints are
// not available; the classification of a range changes nothing.
#pragma once
#include <cstdint>

struct BreakpointRecord;
using OnchipRoutine = int (*)(BreakpointRecord** sorted, int mode, int* inOut);

OnchipRoutine EMU_OnchipRoutine();
// Classifies a memory range for the on-chip resources (may move a background class to the
// flag-memory class and clip the length); it never answers an access itself.
void EMU_OnchipClassifyRange(std::uint32_t* offset, std::uint32_t* access, std::uint32_t* length);
OnchipRoutine EMU_HardwareRoutine();
void EMU_OnchipReset();

// Tests: a routine the planner calls.
void EMU_StandinSetOnchipRoutine(OnchipRoutine routine);
