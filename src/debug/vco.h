// The target clock: the VCO group that sets and shows the frequency the emulator's clock
// generator or the simulated clocks supply, the VCO() function and the group's STOre lines; and
// the JTAG group's pin window.
#pragma once
#include <cstdint>

struct VcoState {
    std::int64_t frequency = 0, lower = 0, upper = 0;
    std::int32_t ratio = 1;
};
const VcoState& EMU_Vco();

// 0 sets the default frequency, 1 and -1 step up and down.
void EMU_VcoSetFrequency(std::int64_t value);
void EMU_VcoReset();
int EMU_VcoGroup(std::intptr_t value);
int EMU_VcoStore(std::intptr_t value);
void EMU_FnVco(void* result, void* const* args);

void EMU_ResetVcoForTests();   // both groups locked again, no frequency

void EMU_JtagReset();   // unlocks the group for the kinds that have the pins
int EMU_JtagGroup(std::intptr_t value);
