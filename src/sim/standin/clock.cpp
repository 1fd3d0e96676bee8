#include "sim/standin/clock.h"

namespace {
std::uint64_t g_clocks[2] = {0, 0};
}

void SIM_SetClockFrequency(int clock, std::uint64_t hertz) {
    if (clock == 0 || clock == 1) g_clocks[clock] = hertz;
}
std::uint64_t SIM_GetClockFrequency(int clock) { return clock == 0 || clock == 1 ? g_clocks[clock] : 0; }
std::uint64_t SIM_GetSimTime() { return 0; }
bool SIM_HasSimTime() { return false; }
