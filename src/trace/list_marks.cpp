/*
 * Indexes the marked records of a trace by kind, slice by slice, and finds the mark nearest to a
 * record by binary search. The index grows in ascending record order, which the search relies on,
 * and m.next carries the progress from one call to the next.
 */
#include "trace/list_marks.h"

#include <algorithm>
#include <chrono>

namespace {
constexpr int kCheckEvery = 1024;   // records between looks at the clock
const MarkIndex* g_drawn = nullptr;
}  // namespace

bool TRACE_AdvanceMarkIndex(MarkIndex& m, const TraceSource* s, int budgetMs) {
    if (m.source != s || m.first != *s->firstRecord || m.last != *s->lastRecord) {
        m = MarkIndex{};
        m.source = s;
        m.first = *s->firstRecord;
        m.last = *s->lastRecord;
        m.next = m.first;
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(budgetMs);
    for (int k = 0; m.next <= m.last; ++m.next, ++k) {
        // The clock is first read before a call's 1024th record, so even a tiny budget indexes
        // 1023. Returning ahead of the read leaves m.next on a record still to be done.
        if (budgetMs && k % kCheckEvery == kCheckEvery - 1 && std::chrono::steady_clock::now() >= until) return false;
        TraceRecord r;
        s->readRecord(m.next, &r);
        const std::uint8_t flags = r.status[TRACE_FLAG_BYTE];
        for (int kind = 0; kind < TRACE_MARK_KINDS; ++kind)
            if (flags & (TRACE_MARK_A << kind)) {
                m.records[kind].push_back(m.next);
                m.times[kind].push_back(r.time);
            }
    }
    m.done = true;
    return true;
}

const MarkIndex*& TRACE_DrawnMarkIndex() { return g_drawn; }

std::int32_t TRACE_NearestMark(const MarkIndex& m, int kind, std::int32_t n, bool after, std::uint64_t* time) {
    const std::vector<std::int32_t>& r = m.records[kind];
    // Record n itself does not count: with marks 5 and 9 and n = 9, before gives 5 and after gives
    // none.
    auto it = after ? std::upper_bound(r.begin(), r.end(), n) : std::lower_bound(r.begin(), r.end(), n);
    if (!after) {
        if (it == r.begin()) return TRACE_NOT_GIVEN;
        --it;
    } else if (it == r.end()) {
        return TRACE_NOT_GIVEN;
    }
    const std::size_t at = static_cast<std::size_t>(it - r.begin());
    *time = m.times[kind][at];
    return *it;
}
