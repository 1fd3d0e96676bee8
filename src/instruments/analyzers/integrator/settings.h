// The bus integrator's set-up: its settings and their defaults, what is derived from them, and
// the configuration record they give the hardware.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "instruments/analyzers/setup.h"

enum : std::int8_t { INTEG_RATE_FIX = 0, INTEG_RATE_TRANSIENT = 1 };
enum : std::int8_t { INTEG_SYNC = 0, INTEG_250MHZ = 1, INTEG_500MHZ = 2 };
enum IntegSource : int { INTEG_SRC_TSYNC, INTEG_SRC_BUSA, INTEG_SRC_PROGRAM, INTEG_SOURCES };

// The lines: data bits 0-255 (data byte n / 8), then the status word's 16 bits.
inline constexpr int INTEG_DATA_LINES = 256, INTEG_LINES = 272;
inline constexpr int INTEG_PODS = 16, INTEG_CHANNELS = 8;
inline constexpr std::uint64_t INTEG_UNITS_PER_SECOND = 12800000000ull;
inline constexpr std::uint32_t INTEG_QUANTUM = 12800 / 250;

struct IntegSettings {
    std::int8_t rateKind = INTEG_RATE_TRANSIENT;
    std::uint32_t rate = 100000000;
    std::uint64_t period = INTEG_UNITS_PER_SECOND / 100000000;
    std::int8_t sampling = INTEG_250MHZ;
    std::array<std::uint8_t, INTEG_SOURCES> sources{1, 0, 0};
    std::uint8_t toutBusA = 0;
    std::int32_t clockLine = -1;
    std::vector<AmodTsyncLine> tsync;
    AmodDelay preDelay, delay;
    std::uint64_t width = 0;
    std::int32_t count = 0;
    std::array<std::uint8_t, 5> syncEdges{};    // SCLK0-3 and WORD: kept for the state window only
    std::uint8_t syncWord = 0, syncWordMask = 0x0F;
    std::array<std::uint8_t, INTEG_PODS> podCodes{};
    std::array<std::uint8_t, INTEG_CHANNELS> channels{1, 1, 1, 1, 1, 1, 1, 1};
    std::uint8_t layout = 0x41;
};
IntegSettings& INTEG_Settings();
// Back to the defaults (the pod codes stay with the POD group).
void INTEG_ResetSettings();

// The double-sampling flag is the sample shift: records hold two samples in 500MHZ.
inline int INTEG_Shift(const IntegSettings& s) { return s.sampling == INTEG_500MHZ ? 1 : 0; }
// In Fix rate the rate becomes what the 125 MHz divider gives, and the period follows.
void INTEG_ApplyFixRate(IntegSettings* s);

// What the configuration record needs beyond the settings.
struct IntegRecordState {
    std::int32_t size = 0;        // records
    bool stack = false, selfTest = false, doubleFlag = false;
};
// The 248-byte configuration record.
void INTEG_BuildConfig(const IntegSettings& s, const IntegRecordState& r, std::uint8_t* out);
// The Stack pre-fill of a state command.
std::uint32_t INTEG_StackPrefill(std::uint32_t depth, std::int32_t size, bool stack);
// A TPreDelay or TDelay in tens of records.
std::uint32_t INTEG_DelayTens(const AmodDelay& d, std::int32_t size, std::uint64_t period);
// The code of a pod threshold level in volts: 0 when out of range (the caller's error).
int INTEG_PodCode(double level);
