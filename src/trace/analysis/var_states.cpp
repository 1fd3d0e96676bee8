/*
 * Sorts the data accesses of a trace by the variable they reach and follows each variable's value.
 * The walk finds or creates an entry for an access, merges the bytes it carries into that entry's
 * value and logs the change under the record's number; the lookup by activity note later searches
 * that log. All progress lives in the context, so a call that ran out of its time slice is simply
 * repeated and goes on at the next record.
 */
#include "trace/analysis/var_states.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/timing.h"
#include "hll/hll_frame.h"
#include "sym/sym.h"
#include "trace/analysis/nesting.h"

namespace {

constexpr std::uint32_t kSliceMs = 100;
// The clock is read once per batch, so a slice can overrun by the time of 100 records, but each
// unfinished call gets through at least one batch.
constexpr int kBatch = 100;

// The variable an access reaches: the entry whose bytes hold the address, else a new one for the
// data symbol there (typed by its extent of 1, 2, 4 or 8 bytes) or for the address alone.
int VariableOf(StatContext& c, std::uint32_t address, std::int32_t n) {
    for (std::size_t i = 0; i < c.entries.size(); ++i) {
        const StatEntry& e = c.entries[i];
        // An entry of size 0 covers just its own address. At 0x1000 with size 4 it takes 0x1000 to
        // 0x1003. Comparing first keeps the unsigned difference from wrapping.
        if (address >= e.address && address - e.address < std::max<std::uint32_t>(e.varSize, 1)) return static_cast<int>(i);
    }
    if (c.entries.size() >= c.capacity && c.capacity >= STAT_ENTRIES_ACCUMULATE) return -1;
    // The limit doubles on demand up to the ceiling; at the ceiling the -1 above ends the
    // analysis.
    if (c.entries.size() >= c.capacity) c.capacity = std::min(c.capacity * 2, STAT_ENTRIES_ACCUMULATE);
    StatEntry e;
    e.address = address;
    char name[300] = {};
    const SymbolItem* y = SYM_FindDataSymbolBelow(address);
    if (y && y->end >= y->start && address <= y->end) {
        const std::uint32_t size = y->end - y->start + 1;
        e.address = y->start;
        e.varSize = size == 1 || size == 2 || size == 4 || size == 8 ? static_cast<std::uint8_t>(size) : 0;
        // A symbol of another size, say 12 bytes, gets one entry per accessed address: an access 4
        // bytes in is named with "+0x4".
        if (!e.varSize) e.address = address;
        else if (y->kind == SYM_KIND_VARIABLE) e.varType = HLL_SymbolType(y);
        SYM_DisplayName(name, y->name);
        if (!e.varSize && address != y->start) std::snprintf(name + std::strlen(name), sizeof name - std::strlen(name), "+0x%X", address - y->start);
    } else {
        std::snprintf(name, sizeof name, "D:%08X", address);
    }
    e.name = name;
    e.firstRecord = n;
    c.entries.push_back(std::move(e));
    return static_cast<int>(c.entries.size() - 1);
}

// Stores an access's value into the variable's bytes (most significant first); false when the
// value stayed.
bool Store(StatEntry& e, std::uint32_t address, std::uint32_t value, int width) {
    // Bytes no access has shown yet count as zero, while the comparison below still runs against
    // the marker for no value.
    std::uint64_t v = e.varValue == STAT_NO_VALUE ? 0 : e.varValue;
    const std::uint64_t before = e.varValue;
    const int offset = static_cast<int>(address - e.address);
    for (int i = 0; i < width; ++i) {
        const int at = offset + i;
        if (at >= e.varSize) break;
        // A 2-byte access of 0xABCD at offset 2 of a 4-byte variable puts 0xAB at shift 8 and 0xCD
        // at shift 0.
        const int shift = 8 * (e.varSize - 1 - at);
        const std::uint64_t byte = (value >> (8 * (width - 1 - i))) & 0xFF;
        v = (v & ~(std::uint64_t{0xFF} << shift)) | (byte << shift);
    }
    e.varValue = v;
    return v != before;
}

// The variable's value from record n on: the change in its history and in the activity.
void Note(StatContext& c, std::int32_t n, std::uint64_t time, int entry) {
    if (!c.logActivity) return;
    StatEntry& e = c.entries[static_cast<std::size_t>(entry)];
    e.varHistory.emplace_back(n, e.varValue);
    c.activity.push_back(StatActivity{n, time, entry});
}

}  // namespace

std::uint64_t TRACE_VarValueAt(const StatContext& c, const StatActivity& a, int entry) {
    if (entry < 0 || static_cast<std::size_t>(entry) >= c.entries.size()) return STAT_NO_VALUE;
    const auto& h = c.entries[static_cast<std::size_t>(entry)].varHistory;
    // Needs the history in rising record order, which the forward walk gives. With changes at
    // records 10 and 20, a note at 15 gets the value of 10 and one at 5 gets none.
    const auto at = std::partition_point(h.begin(), h.end(), [&](const auto& change) { return change.first <= a.record; });
    return at == h.begin() ? STAT_NO_VALUE : (at - 1)->second;
}

int TRACE_AnalyseVarStates(StatContext& c) {
    TraceSource* s = c.source;
    if (c.closed) return 1;
    const std::int32_t first = *s->firstRecord, last = *s->lastRecord;
    if (c.next == TRACE_NOT_GIVEN) c.next = first;
    TraceRecord r;
    const std::uint32_t began = HOST_GetTickCount();
    for (int k = 0; c.next <= last; ++k, ++c.next) {
        if (k > 0 && k % kBatch == 0 && HOST_GetTickCount() - began >= kSliceMs) return 0;
        const std::int32_t n = c.next;
        s->readRecord(n, &r);
        if (TRACE_IsFetch(r) || (r.cycleClass & TRACE_CYCLE_NO_BUS)) continue;
        if (!c.filter.empty() && !TRACE_MatchTerms(c.filter, s, n, r)) continue;
        ++c.samples;
        const std::size_t before = c.entries.size();
        const int e = VariableOf(c, r.address.offset, n);
        if (e < 0) {
            c.status = STAT_FUNCTION_OVERFLOW;
            c.statusRecord = n;
            break;
        }
        StatEntry& v = c.entries[static_cast<std::size_t>(e)];
        ++v.count;
        // A variable without a type shows its accesses: its count is the value that changes.
        bool changed = true;
        if (v.varSize) changed = Store(v, r.address.offset, TRACE_DataValue(r), std::max<int>(r.width, 1));
        else v.varValue = v.count;
        // A new entry is noted even if its value did not change, so that it has a starting point.
        if (changed || c.entries.size() != before) Note(c, n, TRACE_HasTime(r.time) ? r.time : 0, e);
    }
    // An overflow ends here too: what was collected up to then is closed and sorted like a full
    // result.
    c.next = last + 1;
    c.closed = true;
    TRACE_ReleaseStatClaim(c);
    TRACE_SortStatEntries(c);
    return 1;
}
