/*
 * Collects the function entries and exits of a trace once and hands them out in portions as marked
 * copies of the trace records. CTS_ProcessTrace fills the shared list and must have returned 1
 * before CTS_WalkCalls, which reads records through the source kept with that list. The walk needs
 * the items in ascending record order.
 */
#include "trace/cts/cts_calls.h"

#include <algorithm>
#include <vector>

#include "sym/sym.h"
#include "trace/cts/cts_internal.h"

namespace {

// The calls of the trace they were collected for.
struct Calls {
    const TraceSource* source = nullptr;
    // Tells a changed trace from the one collected, even when the source pointer is the same.
    SourceStamp identity;
    std::vector<cts::BlockItem> items;
};
Calls g_calls;

}  // namespace

int CTS_ProcessTrace(const TraceSource* source) {
    const cts::State* s = cts::Current();
    if (s && s->source == source && s->identity == g_calls.identity && g_calls.source == source &&
        s->identity == TRACE_SourceStamp(const_cast<TraceSource*>(source)))
        return 1;
    // Not now (the caller asks again): the target runs, or a run of the context is under way.
    if (cts::NeedsStoppedTarget() || cts::EngineBusy()) return 0;
    // Noted before the run below moves the context, so that it can be put back afterwards.
    const bool shown = cts::Shown();
    const std::int32_t record = s ? s->record : TRACE_NOT_GIVEN;
    if (!cts::GotoRecordKind(cts::RUN_GOTO, cts::kTraceEnd, 0, true)) return 0;
    // Reached only when the run got to the trace's end, so an unfinished run leaves the old list
    // in place.
    g_calls.items = cts::CollectItems();
    // Asks for the current state again, because the run may have replaced the one s points to.
    g_calls.source = cts::Current()->source;
    g_calls.identity = cts::Current()->identity;
    if (shown && record != TRACE_NOT_GIVEN) cts::GotoRecordKind(cts::RUN_GOTO, record, 0, true);
    else if (!shown) cts::Deactivate(false);
    return g_calls.source == source ? 1 : 0;
}

bool CTS_Busy() { return cts::EngineBusy(); }

// With items at records 10, 10 and 25, a walk from 10 to 30 without all and with room for 8 gives
// three copies and 31 as next; with room for 2 it gives both copies of 10 and 11 as next.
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
            // One less, because the loop's increment follows.
            n = it->record - 1;
            continue;
        }
        TraceRecord r;
        source->readRecord(n, &r);
        // Marks the record brought along would otherwise pass for calls.
        r.status[TRACE_FLAG_BYTE] = static_cast<std::uint8_t>(r.status[TRACE_FLAG_BYTE] & ~TRACE_MARKS);
        if (!marked) {
            buffer[count] = r;
            records[count++] = n;
            continue;
        }
        // One copy per call at the record; a record whose copies do not all fit waits for the
        // next call.
        const auto end = std::find_if(it, items.end(), [n](const cts::BlockItem& item) { return item.record != n; });
        // An empty buffer takes the record even when it has more calls than fit, filling up with
        // the first of them; waiting would bring the caller back to the same record forever.
        if (count > 0 && count + (end - it) > maximum) break;
        for (; it != end && count < maximum; ++it) {
            TraceRecord copy = r;
            copy.status[TRACE_FLAG_BYTE] |= static_cast<std::uint8_t>(((it->kind & cts::ITEM_ENTRY) ? TRACE_MARK_A : 0) |
                                                                     ((it->kind & cts::ITEM_EXIT) ? TRACE_MARK_B : 0) |
                                                                     ((it->kind & cts::ITEM_EXCEPTION) ? TRACE_MARK_C : 0));
            // Entries and exits anywhere in a function get its start address, so they can be
            // matched; without a known function the item's own address stays.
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
