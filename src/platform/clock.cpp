#include "platform/clock.h"

#include <ctime>

namespace {

struct SystemClock final : PlatformClock {
    std::uint64_t Microseconds() override {
        timespec ts{};
        clock_gettime(CLOCK_MONOTONIC, &ts);
        return std::uint64_t(ts.tv_sec) * 1000000u + std::uint64_t(ts.tv_nsec) / 1000u;
    }
    std::uint32_t TickMs() override { return static_cast<std::uint32_t>(Microseconds() / 1000); }
    void SleepMs(std::uint32_t ms) override {
        timespec ts{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
        while (nanosleep(&ts, &ts) != 0) {
        }
    }
};

SystemClock g_system;
PlatformClock* g_clock = &g_system;

}  // namespace

PlatformClock& PLAT_Clock() { return *g_clock; }
void PLAT_SetClock(PlatformClock* clock) { g_clock = clock ? clock : &g_system; }
