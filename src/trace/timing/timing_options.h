// The display options Timing and the charts share: one global set, each command resetting the
// words it uses before it reads its options, and the arguments both read.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "core/cmd.h"
#include "trace/search/search.h"
#include "trace/timing/timing_window.h"

// Draw styles of a value chart; Color ORs in 1.
enum : int { TIMING_POINTS = 0, TIMING_VECTOR = 2, TIMING_STEPS = 0xA, TIMING_IMPULSES = 0x10, TIMING_MINMAX = 4 };

struct TimingFilters {
    std::vector<SearchTerm> a, b;
};

struct TimingOptions {
    int tracking = 0;
    int scale = TS_TIME;
    int cts = 0;
    int fill = 0;   // bit 0 FILL, bit 1 FillFirst, bit 2 DECODE
    std::array<std::uint32_t, 8> cycles{};
    int drawStyle = TIMING_VECTOR;
    int log = 0;
    std::uint32_t firstLane = 0;
    int interval = -1;   // -1 none, 0 ATOA, 1 ATOB, 2 BTOA, 3 BTOB
    TimingFilters filters;
};

struct TimingArgs {
    std::int32_t first = TRACE_NOT_GIVEN, last = TRACE_NOT_GIVEN;
    std::vector<TimingLine> lines;
    std::int64_t scale = 0;   // time per pixel column; 0 none
    std::vector<double> values;   // the numbers after the scale: value per pixel row, bottom value
};
TimingLine TRACE_AddressLine();
// A display item as a line: a single line by its level, a word by its value; false for the time
// columns and the items without a value.
bool TRACE_ItemTimingLine(const TraceItem& item, TimingLine* line);

TimingOptions& TRACE_TimingOptions();
CommandEntry* TRACE_TimingOptionTable();
void TRACE_ResetTimingOptions();
// Locks CTS and every option from FILL on, then unlocks the keywords given.
void TRACE_LockTimingOptions(const std::vector<const char*>& unlocked);
// The record range, lines (when asked for) and the time per pixel column up to the options.
TimingArgs TRACE_ReadTimingArgs(bool withItems);

// The instrument whose records Timing and the charts show: how its arguments are read, whether it
// is there, and how its automatic test stops for a display. Outside a scope: the simulator's
// Analyzer, with the port lines, words and record fields of TRACE_ReadTimingArgs.
struct TimingInstrument {
    TimingArgs (*readArgs)(int chart);   // CHART_TIMING for Timing, else the chart's kind
    bool (*present)();
    void (*stopAutoTest)();
    const char* (*waitTag)();            // the status tag while its source cannot be read; null: none
    const TimingLineHooks* lineHooks;    // its lines' markers and popup; null: those of the source's kind
};
struct TimingInstrumentScope {
    explicit TimingInstrumentScope(const TimingInstrument* instrument);
    ~TimingInstrumentScope();
    TimingInstrumentScope(const TimingInstrumentScope&) = delete;
    TimingInstrumentScope& operator=(const TimingInstrumentScope&) = delete;
    const TimingInstrument* before;
};
TimingArgs TRACE_ReadInstrumentArgs(int chart);
bool TRACE_InstrumentPresent();
void TRACE_StopInstrumentAutoTest();
// The instrument's wait tag (null outside a scope or without one).
const char* (*TRACE_InstrumentWaitTag())();
const TimingLineHooks* TRACE_InstrumentLineHooks();
