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
    std::uint32_t first = 0xFFFFFFFFu;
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
    std::vector<HistogramBin> bin;   // bins + 2: below the origin, the bins, beyond

    void Reset(bool full);
};

// 1 done, 0 the slice is used up.
int TRACE_AnalyseDuration(Histogram& h);
// The window's lines: the bins with their counts and ratios, then the status line.
std::vector<std::string> TRACE_HistogramLines(Histogram& h);
int TRACE_DurationCommand(CommandValue distance);
Histogram* TRACE_LastHistogram();
void TRACE_ResetHistogramsForTests();
