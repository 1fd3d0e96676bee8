// Stand-in for simulated time: clock-0 cycles added up, no clocks, timers or cycle table yet.
#pragma once
#include <cstdint>

void SIM_AdvanceTime(std::uint32_t cycles);
std::uint64_t SIM_Now();
void SIM_ResetTimeForTests();
