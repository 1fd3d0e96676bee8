// The logic probe's pulse output, seen twice: by the probe device "ZB::" (its PULSE group) and by
// the debugger (PULSEP). Both instances send the same settings message 70 and single pulse 71.
#pragma once
#include <cstdint>

#include "core/cmd.h"

// The counts message 70 carries for a width, period and polarity at a sample quantum (the
// settings brought back to what the hardware makes).
struct ZbPulseCounts {
    std::uint32_t w = 0, p = 0, f = 1;
    bool prescaled = false;
};
ZbPulseCounts ZB_PulseCounts(std::uint64_t* width, std::uint64_t* period, bool periodOn, int polarity,
                             std::uint64_t tick);

int ZB_PulseGroup(CommandValue);
void ZB_ResetPulse();
int ZB_StorePulse(CommandValue);
// The polarity bits of the configuration record (the device's instance).
std::uint8_t ZB_PulsePolarityBits();

int PULSEP_Group(CommandValue);
void PULSEP_Reset();
int PULSEP_Store(CommandValue);
