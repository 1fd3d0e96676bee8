// A clock that moves by a fixed step each time the milliseconds are read, so that loops which
// look at the clock (the simulator's run slices) end in known injected time.
#pragma once
#include "platform/clock.h"

struct SteppingClock final : PlatformClock {
    std::uint64_t us = 0;
    std::uint64_t stepUs = 1000;
    int reads = 0;
    int sleeps = 0;
    std::uint32_t TickMs() override {
        ++reads;
        const auto now = static_cast<std::uint32_t>(us / 1000);
        us += stepUs;
        return now;
    }
    std::uint64_t Microseconds() override { return us; }
    void SleepMs(std::uint32_t ms) override {
        ++sleeps;
        us += std::uint64_t{ms} * 1000;
    }
};
