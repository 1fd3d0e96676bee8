// Stand-in for the simulation layer's clocks and simulated time: it keeps the core
// (0) and bus (1) clock frequencies it is given, and the simulated time stays 0.
#pragma once
#include <cstdint>

void SIM_SetClockFrequency(int clock, std::uint64_t hertz);
std::uint64_t SIM_GetClockFrequency(int clock);
std::uint64_t SIM_GetSimTime();   // picoseconds
// Whether SIM_GetSimTime counts: until the simulation layer keeps time, the run-time counter takes
// the host clock for the simulator as it does for kinds without a counter of their own.
bool SIM_HasSimTime();
