// The protocol statistic: each decoded item of the statistic level is a visit of the class its
// text names, which holds the time from it to the next item (to the trace's end for the last).
#include <algorithm>

#include "core/timing.h"
#include "trace/analysis/distribution.h"
#include "trace/analysis/nesting.h"
#include "trace/protocol/engine.h"
#include "trace/timing/timing_window.h"

namespace {

constexpr std::uint32_t kSliceMs = 100;
constexpr int kBatch = 100;
constexpr char kOther[] = "(other)";

// The class of a text: its entry, made when new; -1 when the table is full.
int ClassOf(StatContext& c, const char* text) {
    for (std::size_t i = 0; i < c.entries.size(); ++i)
        if (c.entries[i].name == text) return static_cast<int>(i);
    if (c.entries.size() >= c.capacity && c.capacity >= STAT_ENTRIES_ACCUMULATE) return -1;
    if (c.entries.size() >= c.capacity) c.capacity = std::min(c.capacity * 2, STAT_ENTRIES_ACCUMULATE);
    StatEntry e;
    e.address = static_cast<std::uint32_t>(c.entries.size());
    e.name = text;
    c.entries.push_back(std::move(e));
    return static_cast<int>(c.entries.size() - 1);
}

// The first record at or after a time.
std::int32_t RecordAt(TraceSource* s, std::int64_t time) {
    std::int32_t n = std::max(TRACE_SearchRecordTime(s, time), *s->firstRecord);
    TraceRecord r{};
    s->readRecord(n, &r);
    if (TRACE_HasTime(r.time) && static_cast<std::int64_t>(r.time) < time && n < *s->lastRecord) ++n;
    return n;
}

void Credit(StatEntry& e, std::uint64_t interval, bool first) {
    e.sum += interval;
    e.min = std::min(e.min, interval);
    e.max = std::max(e.max, interval);
    e.count += 1;
    if (first) e.incomplete += 1;
}

}  // namespace

int TRACE_AnalyseProtocolClasses(StatContext& c) {
    TraceSource* s = c.source;
    ProtocolContext* p = c.protocol.get();
    const std::int32_t first = *s->firstRecord, last = *s->lastRecord;
    TraceRecord r{};
    if (c.next == TRACE_NOT_GIVEN) {
        c.next = 0;   // here: the next item
        if (first <= last) s->readRecord(first, &r);
        const std::uint64_t start = first <= last && TRACE_HasTime(r.time) ? r.time : 0;
        c.frames[1].entryTime = start;
        if (c.current < 0) c.current = ClassOf(c, kOther);
        c.lastTime = start;
        TRACE_NoteStatActivity(c, first, start, c.current);
    }
    const std::int32_t items = p ? PROTO_StatItemCount(p) : 0;
    const std::uint32_t began = HOST_GetTickCount();
    for (int k = 0; c.next < items; ++k, ++c.next) {
        if (k > 0 && k % kBatch == 0 && HOST_GetTickCount() - began >= kSliceMs) return 0;
        std::int64_t at = 0;
        const char* text = PROTO_GetItemValue(p, c.next, &at);
        if (!text) continue;
        ++c.samples;
        const int cls = ClassOf(c, text);
        if (cls < 0) {
            c.status = STAT_FUNCTION_OVERFLOW;
            c.statusRecord = RecordAt(s, at);
            break;
        }
        StatEntry& e = c.entries[static_cast<std::size_t>(cls)];
        if (e.firstRecord == TRACE_NOT_GIVEN) e.firstRecord = RecordAt(s, at);
        const std::uint64_t time = static_cast<std::uint64_t>(std::max<std::int64_t>(at, 0));
        const int to = c.before ? cls : c.current;
        Credit(c.entries[static_cast<std::size_t>(to)], STAT_TimeFrom(c.lastTime, time), c.next == 0);
        c.lastTime = time;
        if (c.logActivity) TRACE_NoteStatActivity(c, RecordAt(s, at), time, cls);
        c.current = cls;
    }
    c.next = items;
    // The last item's class runs to the trace's end.
    if (c.status == STAT_OK && first <= last && c.current >= 0) {
        s->readRecord(last, &r);
        const std::uint64_t end = TRACE_HasTime(r.time) ? r.time : c.lastTime;
        Credit(c.entries[static_cast<std::size_t>(c.before ? 0 : c.current)], STAT_TimeFrom(c.lastTime, end), true);
        if (const std::uint64_t span = STAT_TimeFrom(c.frames[1].entryTime, end)) c.analysed = span;
    }
    c.closed = true;
    TRACE_ReleaseStatClaim(c);
    TRACE_ComputeStatRatios(c);
    TRACE_SortStatEntries(c);
    return 1;
}
