// The marks of a source's records (the marker breakpoints Alpha to D), indexed for the time
// columns that measure to the previous or the following mark of a kind. The list builds the
// index over the whole trace in slices and publishes it to the printers while it draws.
#pragma once
#include <cstdint>
#include <vector>

#include "trace/source.h"

inline constexpr int TRACE_MARK_KINDS = 4;

struct MarkIndex {
    const TraceSource* source = nullptr;
    std::int32_t first = TRACE_NOT_GIVEN, last = TRACE_NOT_GIVEN, next = TRACE_NOT_GIVEN;
    bool done = false;
    std::vector<std::int32_t> records[TRACE_MARK_KINDS];
    std::vector<std::uint64_t> times[TRACE_MARK_KINDS];
};

// Goes on indexing the source's records for up to `budgetMs` (0: to the end); true when the
// index covers the source's records as they are now. A source whose range moved starts over.
bool TRACE_AdvanceMarkIndex(MarkIndex& m, const TraceSource* s, int budgetMs);
// The index the time-to-mark printers read; null outside a list that has one.
const MarkIndex*& TRACE_DrawnMarkIndex();
// The record of the nearest mark of a kind before (or after) record n, TRACE_NOT_GIVEN if none,
// and its time.
std::int32_t TRACE_NearestMark(const MarkIndex& m, int kind, std::int32_t n, bool after, std::uint64_t* time);
