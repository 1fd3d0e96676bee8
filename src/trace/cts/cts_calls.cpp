#include "trace/cts/cts_calls.h"

#include <algorithm>
#include <vector>

#include "core/timing.h"
#include "sym/sym.h"
#include "trace/cts/cts_internal.h"

namespace {

constexpr std::uint32_t kSliceMs = 100;   // what one call may spend processing

// The calls of the trace they were collected for.
struct Calls {
    const TraceSource* source = nullptr;
    SourceStamp identity;
    std::vector<cts::BlockItem> items;
    // The record the context showed when a slice had to leave it hidden: shown again once the
    // processing can reach it.
    std::int32_t hiddenGoal = TRACE_NOT_GIVEN;
};
Calls g_calls;

// The calls are known while the state still covers the whole trace they were collected from.
bool Processed(const TraceSource* source) {
    const cts::State* s = cts::Current();
    return s && s->source == source && s->identity == g_calls.identity && g_calls.source == source &&
           cts::Whole(*s) && !s->snapshots.empty() && s->snapshots.back() &&
           s->identity == TRACE_SourceStamp(const_cast<TraceSource*>(source));
}

// Whether the state can show the record without processing what is still to do: its block has
// its snapshot.
bool Reachable(const cts::State& s, std::int32_t record) {
    if (record < s.start || record > s.end || s.stage != 0) return false;
    const auto block = static_cast<std::size_t>((record - s.start) / cts::kBlockRecords);
    return block < s.snapshots.size() && s.snapshots[block];
}

}  // namespace

int CTS_ProcessTrace(const TraceSource* source) {
    if (Processed(source)) return 1;
    // The context shown on another trace stays there.
    const cts::State* s = cts::Current();
    if (cts::NeedsStoppedTarget() || (s && s->source && s->source != source && cts::Shown())) return -1;
    // A run of the context is under way further up (a window redrawn while it polls).
    if (cts::EngineBusy()) return 0;
    // The record to go back to: the one shown now, or the one an earlier slice left hidden.
    std::int32_t goal = cts::Shown() && s ? s->record : TRACE_NOT_GIVEN;
    if (!cts::Shown() && g_calls.hiddenGoal != TRACE_NOT_GIVEN) goal = g_calls.hiddenGoal;
    g_calls.hiddenGoal = TRACE_NOT_GIVEN;
    cts::Deactivate(false);
    const bool done =
        cts::StartRun(source, cts::RUN_GOTO, cts::kTraceEnd, cts::WINDOW_WHOLE, HOST_GetTickCount() + kSliceMs) == 1;
    if (done) {
        g_calls.items = cts::CollectItems();
        g_calls.source = cts::Current()->source;
        g_calls.identity = cts::Current()->identity;
    }
    if (goal != TRACE_NOT_GIVEN) {
        if (done || Reachable(*cts::Current(), goal)) {
            cts::StartRun(source, cts::RUN_GOTO, goal, cts::WINDOW_KEEP, 0);
            cts::Activate();
        } else {
            g_calls.hiddenGoal = goal;
        }
    }
    if (!done) return 0;
    return g_calls.source == source ? 1 : 0;
}

namespace cts {
const std::vector<BlockItem>& ProcessedCalls() { return g_calls.items; }
void ForgetViewsGoal() { g_calls.hiddenGoal = TRACE_NOT_GIVEN; }
}  // namespace cts

bool CTS_Busy() { return cts::EngineBusy(); }

int CTS_WalkCalls(TraceRecord* buffer, std::int32_t* records, std::int32_t* next, std::int32_t first,
                  std::int32_t last, int maximum, bool all) {
    const TraceSource* source = g_calls.source;
    const std::vector<cts::BlockItem>& items = g_calls.items;
    auto it = std::lower_bound(items.begin(), items.end(), first,
                               [](const cts::BlockItem& item, std::int32_t n) { return item.record < n; });
    int count = 0;
    std::int32_t n = first;
    for (; n <= last && count < maximum; ++n) {
        const bool marked = it != items.end() && it->record == n;
        if (!marked && !all) {
            // Straight on to the next record that has calls.
            if (it == items.end() || it->record > last) {
                n = last + 1;
                break;
            }
            n = it->record - 1;
            continue;
        }
        TraceRecord r;
        source->readRecord(n, &r);
        r.status[TRACE_FLAG_BYTE] = static_cast<std::uint8_t>(r.status[TRACE_FLAG_BYTE] & ~TRACE_MARKS);
        if (!marked) {
            buffer[count] = r;
            records[count++] = n;
            continue;
        }
        // One copy per call at the record; a record whose copies do not all fit waits for the
        // next call.
        const auto end = std::find_if(it, items.end(), [n](const cts::BlockItem& item) { return item.record != n; });
        if (count > 0 && count + (end - it) > maximum) break;
        for (; it != end && count < maximum; ++it) {
            TraceRecord copy = r;
            copy.status[TRACE_FLAG_BYTE] |= static_cast<std::uint8_t>(((it->kind & cts::ITEM_ENTRY) ? TRACE_MARK_A : 0) |
                                                                     ((it->kind & cts::ITEM_EXIT) ? TRACE_MARK_B : 0) |
                                                                     ((it->kind & cts::ITEM_EXCEPTION) ? TRACE_MARK_C : 0));
            const FunctionRecord* f = SYM_FindFunction(it->address);
            copy.address.offset = f ? f->start : it->address;
            buffer[count] = copy;
            records[count++] = n;
        }
        it = end;
    }
    *next = n;
    return count;
}
