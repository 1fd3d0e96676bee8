// The duration and distance histograms: the time from a start event to an end event (the marks A
// and B, or records a filter selects), or between consecutive events, counted into bins of equal
// width with the sum, minimum and maximum of all intervals.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/cmd.h"
#include "trace/search/search.h"
#include "trace/source.h"

inline constexpr std::uint64_t DUR_DEFAULT_WIDTH = 12800;   // 10 microseconds
inline constexpr int DUR_DEFAULT_BINS = 16, DUR_MAX_BINS = 256;
// Event flags of a record.
inline constexpr std::uint32_t DUR_EVENT_A = 0x10, DUR_EVENT_B = 0x20, DUR_EVENT_ANY = 0x100;

struct HistogramBin {
    std::uint32_t count = 0;
    std::int32_t first = TRACE_NOT_GIVEN;   // the first record that fell into the bin
    std::int32_t longestRecord = TRACE_NOT_GIVEN;
    std::uint64_t longest = 0;
};

struct Histogram {
    TraceSource* source = nullptr;
    int bins = DUR_DEFAULT_BINS;
    bool autoScale = true;
    std::uint32_t startMask = DUR_EVENT_A, endMask = DUR_EVENT_B;
    std::uint64_t origin = 0, width = DUR_DEFAULT_WIDTH;
    std::uint64_t pending = TRACE_NO_TIME;
    std::uint64_t sum = 0, min = 0x7FFFFFFFFFFFFFFFull, max = 0;
    std::uint32_t samples = 0;
    std::int32_t next = TRACE_NOT_GIVEN;
    bool done = false;
    std::vector<SearchTerm> filterA, filterB;
    std::string filterAText, filterBText;   // as typed, for the commands the window builds
    std::vector<HistogramBin> bin;   // bins + 2: below the origin, the bins, beyond
    bool accumulate = false, linear = false;
    SourceStamp stamp;   // the data the results are of
    int picked = -1;     // the bin of the line clicked last

    void Reset(bool full);
};

// The window's menu entries: those that build a command of the source, and the zooms, moves and
// Init, which change the window's scale and compute it anew.
enum HistogramAction : int {
    HA_SETUP, HA_CHART, HA_ZOOM_IN, HA_ZOOM_OUT, HA_PAGE_UP, HA_PAGE_DOWN, HA_INIT, HA_LIST_FIRST, HA_LIST_MAX,
};
// The command of an action; empty where it has none (a bin without such a record, the scale steps).
std::string TRACE_HistogramCommand(const Histogram& h, int action);
void TRACE_HistogramStep(Histogram& h, int action);

// The conditions of a Filter, FilterA or FilterB option, and their text as typed.
void TRACE_ReadFilter(std::vector<SearchTerm>* terms, std::string* text);
// 1 done, 0 the slice is used up.
int TRACE_AnalyseDuration(Histogram& h);
// The window's lines: the bins with their counts and ratios, then the status line.
std::vector<std::string> TRACE_HistogramLines(Histogram& h);
int TRACE_DurationCommand(CommandValue distance);
Histogram* TRACE_LastHistogram();
void TRACE_ResetHistogramsForTests();
