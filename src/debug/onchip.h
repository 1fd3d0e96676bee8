// The on-chip break units: the routine of the selected CPU family checks and programs the
// comparators of the on-chip breakpoints the planner chose, and the simulator's routine numbers
// its data breakpoints for the access matcher.
#pragma once
#include <cstdint>

struct BreakpointRecord;
struct BreakpointList;
// (candidates, phase 0 check / 1 program / 2 disarm, stepped flag) → 1 accepted, 2 plan again, -1 refused.
using OnchipRoutine = int (*)(BreakpointRecord** sorted, int mode, int* inOut);

OnchipRoutine EMU_OnchipRoutine();
// Classifies a memory range for the on-chip resources; it never answers an access itself.
void EMU_OnchipClassifyRange(std::uint32_t* offset, std::uint32_t* access, std::uint32_t* length);
OnchipRoutine EMU_HardwareRoutine();
void EMU_OnchipReset();

int EMU_OnchipUnitSingle(BreakpointRecord** sorted, int mode, int* inOut);
int EMU_OnchipUnitTwoAddress(BreakpointRecord** sorted, int mode, int* inOut);
int EMU_OnchipUnitMaskData(BreakpointRecord** sorted, int mode, int* inOut);
int EMU_OnchipUnitMarkers(BreakpointRecord** sorted, int mode, int* inOut);
int EMU_OnchipUnitSimulator(BreakpointRecord** sorted, int mode, int* inOut);

// 1 with the mask of an aligned block (0 for one address); 0 with the mask of the block to widen to.
int EMU_RangeToMask(const BreakpointRecord& record, std::uint32_t* mask);
// Pushes the enabled read and write breakpoints (with their data tests, in address order) and
// the planner's numbered units down to the simulator, which matches its accesses against them.
void EMU_PushAccessBreakRanges();
std::uint32_t EMU_OnchipLastHitAddress();
std::uint32_t EMU_OnchipLastHitUnit();
// TRONCHIP.CONV: ranges a unit cannot serve are converted instead of refused.
int& EMU_OnchipConversion();

// The planner's on-chip list (one record per type).
BreakpointList& EMU_OnchipPlanList();
// Counts the planning passes (each pass a new number).
int EMU_PlanGeneration();

// Tests: a routine used instead of the CPU's.
void EMU_SetOnchipRoutineForTests(OnchipRoutine routine);
void EMU_ResetOnchipForTests();
