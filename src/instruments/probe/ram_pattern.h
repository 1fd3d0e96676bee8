// The shift-register pattern of the trace-memory tests, shared by the probe and the bus
// integrator.
#pragma once
#include <cstdint>

// The trace-memory test pattern: a shift register fed back from its bits 19 and 16.
struct InstrRamPattern {
    std::uint32_t p = 41;
    std::uint8_t Next() {
        p = p * 2 | (((p >> 19) ^ (p >> 16)) & 1);
        return static_cast<std::uint8_t>(p);
    }
};
