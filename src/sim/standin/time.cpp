#include "sim/standin/time.h"

namespace {
std::uint64_t g_now = 0;
}  // namespace

void SIM_AdvanceTime(std::uint32_t cycles) { g_now += cycles; }
std::uint64_t SIM_Now() { return g_now; }
void SIM_ResetTimeForTests() { g_now = 0; }
