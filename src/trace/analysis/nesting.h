// The function nesting engine: walks a source's records in slices, recognises function entries,
// exits and interrupts from their marks, and fills a statistic context with the calls, their
// times and the time spent in called functions and in interrupts.
#pragma once
#include <cstdint>
#include <string>

#include "trace/analysis/stat_context.h"

// 1 done, 0 the slice of 100 ms is used up (call again). Only one context analyses at a time: a
// call for another returns 1 at once unless forced.
int TRACE_AnalyseNesting(StatContext& c, bool forced);
// One slice of the context's engine (the nesting engine forced): 1 done, 0 call again.
int TRACE_AnalyseStep(StatContext& c);
// Runs the context's engine in slices until done or a user break ("interrupted", the results so
// far kept).
void TRACE_AnalyseFully(StatContext& c);
// The settings all statistics share.
struct StatSettings {
    std::uint8_t sortMode = 0;      // 0 OFF, 1 Address, 2 sYmbol, 3 Ratio, 4 Count
    std::string pattern;            // the sort pattern list, empty for none
    std::uint8_t prefetch = 0;      // PreFetch ON
    std::uint8_t prefetchCycles = 0;
};
StatSettings& TRACE_StatSettings();
// The display order by the sort settings (tree kinds depth first).
void TRACE_SortStatEntries(StatContext& c);
void TRACE_ReleaseStatClaim(const StatContext& c);
