// The DORORur's hardware sampling: the emulator samples by itself; the host sends the settings,
// reads the sampler's status and uploads the samples in blocks of 128 records.
#pragma once
#include <cstdint>
#include <vector>

#include "debug/address.h"

struct SnoopHwObject {
    AddressValue address{0, 0};
    std::uint8_t width = 1;
    bool trigger = false;
    std::uint64_t value = 0, mask = 0;
};
struct SnoopHwSettings {
    std::uint8_t tout = 0, mode = 0;   // mode: the LINK_SNOOP_* bits
    std::uint32_t tdelay = 0, size = 0, rate = 1;
    std::vector<SnoopHwObject> objects;
};
struct SnoopHwStatus {
    std::uint32_t count = 0;
    std::uint8_t state = 0;
    std::int32_t trigger = -1;     // counted from the newest record, -1 none
    std::uint64_t maxGap = 0;      // the largest interval between samples (time units)
};
struct SnoopHwSample {
    std::uint64_t value = 0, time = 0;
    std::uint8_t object = 0;
};

// Whether the emulator samples (a controller-linked system).
bool SNOOP_HardwareSampling();
// Message 91: the settings (request configure) or a request; false with the emulator error set.
bool SNOOP_HwProgram(std::uint8_t request, const SnoopHwSettings* settings);
bool SNOOP_HwStatus(SnoopHwStatus* status);
// The sample of an upload index (0 the oldest kept), its block uploaded when not yet loaded.
bool SNOOP_HwSample(std::uint32_t index, SnoopHwSample* sample);
// New samples: the loaded blocks are stale.
void SNOOP_HwForgetBlocks();
