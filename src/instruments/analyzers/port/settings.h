// The port analyzer's settings and their defaults, the rates it can sample at, and the configure
// record they give the controller.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "instruments/analyzers/port/hardware.h"
#include "instruments/analyzers/setup.h"

enum : std::int8_t { PORT_RATE_FIX = 0, PORT_RATE_MUX = 1, PORT_RATE_TRANSIENT = 2 };
enum : std::int8_t { PORT_ENABLE_ALWAYS = 0, PORT_ENABLE_RUNNING = 1 };
enum PortTsource : int {
    PORT_TS_BUSA, PORT_TS_BUSB, PORT_TS_BUSC, PORT_TS_BUSD, PORT_TS_TSYNC, PORT_TS_ASYNC, PORT_TS_TRIGGER,
    PORT_TS_BREAK, PORT_TSOURCES,
};
inline constexpr std::int32_t PORT_CLOCK_ASYNC = 64;
inline constexpr int PORT_TSYNC_LINES = 64, PORT_DIRECT_LINES = 32;
inline constexpr std::uint64_t PORT_QUANTUM = 256;
inline constexpr std::uint64_t PORT_UNITS_PER_SECOND = 12800000000ull;
inline constexpr std::array<std::uint32_t, 8> PORT_RATES{50000000, 25000000, 10000000, 5000000,
                                                         2500000,  1000000,  500000,   250000};

struct PortSettings {
    std::int8_t rateKind = PORT_RATE_TRANSIENT;
    std::uint32_t rate = 50000000;
    std::uint8_t mhz100 = 0, latch = 0;
    std::int8_t enable = PORT_ENABLE_ALWAYS;
    std::vector<std::int32_t> select;            // multiplexed lines (>= 32), at most 32
    std::int32_t clockLine = -1;                 // a line, PORT_CLOCK_ASYNC, or -1
    std::array<std::uint8_t, PORT_TSOURCES> tselect{0, 0, 0, 0, 1, 0, 0, 0};
    std::array<std::uint8_t, 5> tout{};
    AmodDelay preDelay, delay;
    std::uint64_t width = 0;
    std::int32_t count = 0;
    std::vector<AmodTsyncLine> tsync;
    std::int8_t asyncMode = 0;
    std::uint8_t asyncData = 0, asyncDataMask = 0xFF, asyncClock = 0, asyncClockMask = 0xFF;
    std::uint8_t asyncDataPol = 0, asyncClockPol = 1;   // "+" and "-"
    std::uint64_t asyncTime = 0;
};
PortSettings& PORT_Settings();
void PORT_ResetSettings();

// 1 with 100MHZ (two samples a record), else 0; 16 direct lines with 100MHZ or LATCH, else 32.
inline int PORT_Shift(const PortSettings& s) { return s.mhz100 ? 1 : 0; }
inline int PORT_DirectLines(const PortSettings& s) { return s.mhz100 || s.latch ? 16 : 32; }
bool PORT_IsTableRate(std::uint64_t rate);
// The sample bit that records a line: a direct line's own, 32 + its multiplexer slot, or -1 when
// the line is not recorded.
std::int32_t PORT_SampleBit(const PortSettings& s, std::int32_t line);
// Drops what lost its sample bit: TSYNC lines, and the clock line (then none).
void PORT_DropUnrecorded(PortSettings* s);
// The configure record of the settings (slave: the recording follows the bus analyzer); the line
// mask leaves out the lines named as not recorded (`notRecorded` of a line).
PortConfig PORT_MakeConfig(const PortSettings& s, std::int32_t size, bool stack, bool slave,
                           bool (*notRecorded)(std::int32_t line) = nullptr);
// The controller's adjusted values back into the settings.
void PORT_TakeConfig(const PortConfig& c, PortSettings* s);
