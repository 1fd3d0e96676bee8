// The one clock of the program. Every timeout and interval is read through it, so tests can
// drive time instead of waiting.
#pragma once
#include <cstdint>

struct PlatformClock {
    virtual ~PlatformClock() = default;
    virtual std::uint32_t TickMs() = 0;          // milliseconds, wrapping; compare differences only
    virtual std::uint64_t Microseconds() = 0;    // monotonic microseconds
    virtual void SleepMs(std::uint32_t ms) = 0;
};

PlatformClock& PLAT_Clock();
// Installs a clock (tests); null restores the real one.
void PLAT_SetClock(PlatformClock* clock);

// A clock that moves only when told to; sleeping advances it.
struct ManualClock final : PlatformClock {
    std::uint64_t us = 0;
    std::uint32_t TickMs() override { return static_cast<std::uint32_t>(us / 1000); }
    std::uint64_t Microseconds() override { return us; }
    void SleepMs(std::uint32_t ms) override { us += std::uint64_t{ms} * 1000; }
    void AdvanceMs(std::uint32_t ms) { us += std::uint64_t{ms} * 1000; }
};
