/*
 * Sorts the records of a trace source into classes and adds up the time spent in each.
 * TRACE_AnalyseDistribution walks the records, asks ClassOf for the entry of each one it keeps,
 * and credits the time since the last noted point to an entry through Credit. Position, current
 * class and last time stay in the StatContext, so a walk cut off by the time slice resumes on the
 * next call; the caller repeats until it gets 1. Finish then closes the context and computes
 * ratios and order. The protocol kind is handed on to its own analysis.
 */
#include "trace/analysis/distribution.h"

#include <algorithm>
#include <cstdio>

#include "core/timing.h"
#include "sym/sym.h"
#include "trace/analysis/nesting.h"

namespace {

constexpr std::uint32_t kSliceMs = 100;
constexpr int kBatch = 100;
constexpr std::uint32_t kOtherAddress = 0xFFFFFFFFu;
constexpr char kOther[] = "(other)";

// An instrument's item is named by its label, the fixed classes by their keywords.
std::string ItemKeyword(const SearchTerm& t) {
    switch (t.item) {
        case SI_DATA: return "Data";
        case SI_CYCLE: return "CYcle";
        case SI_ITEM: return TRACE_ItemKeywordLabel(t.traced->front());
        default: return "Address";
    }
}

// Widths are in bytes, with 0 standing for a single bit: width 1 takes 255 but not 256, width 0
// takes 0 and 1. Width 4 is tested apart because shifting a 32-bit value by 32 is undefined; wider
// items never fit.
bool Fits(std::uint32_t v, std::uint8_t width) {
    if (width == 0) return v <= 1;
    if (width < 4) return v < (1u << (8 * width));
    return width == 4;
}

// The catch-all class, current before any record has a class of its own.
int OtherClass(StatContext& c) {
    // A negative result means that no entry could be had, so the name is set only after the check.
    // The address kind keeps the name its entry came with.
    const int e = TRACE_NewStatEntry(c, kOtherAddress, 0, -1);
    if (e >= 0 && c.distKind != DIST_ADDRESS) c.entries[static_cast<std::size_t>(e)].name = kOther;
    return e;
}

// The class of a record: its entry, -2 when the record keeps the current class, -1 when the
// table is full.
int ClassOf(StatContext& c, const TraceRecord& r) {
    if (c.distKind == DIST_ITEMS) {
        std::vector<std::uint32_t> values;
        for (const SearchTerm& t : c.items) values.push_back(TRACE_TermValue(t, r));
        // The catch-all entry is told apart by its address, so a record whose values happen to
        // equal those stored there still gets a class of its own.
        for (std::size_t i = 0; i < c.entries.size(); ++i)
            if (c.entries[i].values == values && c.entries[i].address != kOtherAddress) return static_cast<int>(i);
        // The limit is tested before the doubling: a full table grows until its capacity reaches
        // STAT_ENTRIES_ACCUMULATE, and only then does a new combination of values report overflow.
        if (c.entries.size() >= c.capacity && c.capacity >= STAT_ENTRIES_ACCUMULATE) return -1;
        if (c.entries.size() >= c.capacity) c.capacity = std::min(c.capacity * 2, STAT_ENTRIES_ACCUMULATE);
        StatEntry e;
        // Item classes have no address, so the entry's number at its creation fills the field and
        // differs from entry to entry.
        e.address = static_cast<std::uint32_t>(c.entries.size());
        e.values = values;
        e.name = TRACE_ItemClassName(c.items, c.itemWidths, values, c.fits);
        c.entries.push_back(std::move(e));
        return static_cast<int>(c.entries.size() - 1);
    }
    if (!TRACE_IsFetch(r)) return -2;   // only program fetches have a class
    const std::uint32_t a = r.address.offset;
    if (c.distKind == DIST_ADDRESS) {
        // An address class is named by its symbol and offset, as the list's symbol column shows it,
        // not by the function around it.
        const std::size_t known = c.entries.size();
        const int e = TRACE_NewStatEntry(c, a, r.address.access, -1);
        // The symbol is looked up only when the call above has added an entry; a known address
        // keeps the name it was given first.
        if (e >= 0 && c.entries.size() > known) {
            char buf[300] = {};
            SYM_FormatAccessSymbol(buf, a, 1, 0);
            if (buf[0]) c.entries[static_cast<std::size_t>(e)].name = buf;
        }
        return e;
    }
    if (c.distKind == DIST_SYMBOL) {
        // The class is keyed by the start of the function or, outside functions, of the nearest
        // symbol below. Fetches at 0x1004 and 0x1010 in a function starting at 0x1000 thus share
        // the entry for 0x1000.
        const FunctionRecord* f = SYM_FindFunction(a);
        const SymbolItem* y = f ? f : SYM_FindSymbolBelow(a);
        if (!y) return OtherClass(c);
        return TRACE_NewStatEntry(c, y->start, r.address.access, -1);
    }
    int count = 0;
    const LineRecord* line = SYM_FindLine(a, &count, 1);
    if (!line) return OtherClass(c);
    const int e = TRACE_NewStatEntry(c, line->start, r.address.access, -1);
    if (e >= 0) {
        char buf[300] = {};
        SYM_FormatLineReference(buf, line->start);
        c.entries[static_cast<std::size_t>(e)].name = buf;
    }
    return e;
}

// The last argument marks an interval cut by the start or end of the trace. It still counts in
// sum, minimum, maximum and count, and in addition raises the incomplete count.
void Credit(StatEntry& e, std::uint64_t interval, bool first) {
    e.sum += interval;
    e.min = std::min(e.min, interval);
    e.max = std::max(e.max, interval);
    e.count += 1;
    if (first) e.incomplete += 1;
}

// Setting closed makes later calls of the analysis return at once, so the interval at the end is
// not credited twice.
void Finish(StatContext& c) {
    c.closed = true;
    TRACE_ReleaseStatClaim(c);
    TRACE_ComputeStatRatios(c);
    TRACE_SortStatEntries(c);
}

}  // namespace

std::string TRACE_ItemClassName(const std::vector<SearchTerm>& items, const std::vector<std::uint8_t>& widths,
                                const std::vector<std::uint32_t>& values, bool (*fits)(std::uint32_t, std::uint8_t)) {
    std::string name;
    for (std::size_t i = 0; i < items.size() && i < values.size(); ++i) {
        char buf[32];
        if ((fits ? fits : Fits)(values[i], i < widths.size() ? widths[i] : 4)) std::snprintf(buf, sizeof buf, "0x%X", values[i]);
        else std::snprintf(buf, sizeof buf, "??");
        name += (name.empty() ? "" : " ") + ItemKeyword(items[i]) + "=" + buf;
    }
    return name;
}

int TRACE_AnalyseDistribution(StatContext& c) {
    TraceSource* s = c.source;
    if (c.closed) return 1;
    if (c.distKind == DIST_PROTOCOL) return TRACE_AnalyseProtocolClasses(c);
    const std::int32_t first = *s->firstRecord, last = *s->lastRecord;
    TraceRecord r;
    // Only the first call passes here. The start time is kept in frames[1].entryTime because the
    // analysed span is computed from it at the end, possibly several calls later.
    if (c.next == TRACE_NOT_GIVEN) {
        c.next = first;
        if (first <= last) s->readRecord(first, &r);
        const std::uint64_t start = first <= last && TRACE_HasTime(r.time) ? r.time : 0;
        c.frames[1].entryTime = start;
        // Item classes without BEFORE start with no catch-all entry; the other cases need a
        // current class before the first record is classified.
        if (!(c.distKind == DIST_ITEMS && !c.before) && c.current < 0) {
            c.current = OtherClass(c);
            c.lastTime = start;
            TRACE_NoteStatActivity(c, first, start, c.current);
        }
    }
    // Classes of the bus cycle's fields take the bus cycles only; classes of a unit's lines every
    // sample, with or without a cycle decoded from it.
    const bool cyclesOnly = c.distKind != DIST_ITEMS || c.items.empty() ||
                            std::any_of(c.items.begin(), c.items.end(), [](const SearchTerm& t) { return t.item != SI_ITEM; });
    const std::uint32_t began = HOST_GetTickCount();
    for (int k = 0; c.next <= last; ++k, ++c.next) {
        // The clock is read once per 100 records, and never before the first one of a call, so
        // each call makes progress. c.next still names the unread record when the slice ends.
        if (k > 0 && k % kBatch == 0 && HOST_GetTickCount() - began >= kSliceMs) return 0;
        const std::int32_t n = c.next;
        s->readRecord(n, &r);
        // A filter alone decides which records count; the bus cycle test applies only without one.
        if (!c.filter.empty() && !TRACE_MatchTerms(c.filter, s, n, r)) continue;
        if (c.filter.empty() && cyclesOnly && (r.cycleClass & TRACE_CYCLE_NO_BUS)) continue;
        ++c.samples;
        const int cls = ClassOf(c, r);
        if (cls == -2) continue;
        // After an overflow the walk ends for good: the status keeps the time at the end from
        // being credited, but Finish still evaluates what was collected.
        if (cls < 0) {
            c.status = STAT_FUNCTION_OVERFLOW;
            c.statusRecord = n;
            break;
        }
        // Lines and symbols are counted by visits: consecutive records of one class form one
        // interval. With A at 100 and 140 and B at 200, A gets a single interval of 100. Addresses
        // and items get an interval per timed record.
        const bool visit = c.distKind == DIST_LINE || c.distKind == DIST_SYMBOL;
        if ((!visit || cls != c.current) && c.lastTime != TRACE_NO_TIME && TRACE_HasTime(r.time)) {
            // With BEFORE the interval goes to the class of the record that ends it, otherwise to
            // the class that was current until then.
            const int to = c.before || c.current < 0 ? cls : c.current;
            const std::uint64_t interval = STAT_TimeFrom(c.lastTime, r.time);
            Credit(c.entries[static_cast<std::size_t>(to)], interval, n == first);
        }
        // For visits the time moves on only at a change of class; moving it at each record would
        // lose the earlier part of the visit.
        if ((!visit || cls != c.current) && TRACE_HasTime(r.time)) c.lastTime = r.time;
        TRACE_NoteStatActivity(c, n, TRACE_HasTime(r.time) ? r.time : c.lastTime, cls);
        c.current = cls;
    }
    c.next = last + 1;
    const std::uint64_t start = c.frames[1].entryTime;
    // The time from the last change to the end belongs to the class running then (BEFORE: to the
    // table's first), as a call that did not end.
    if (c.status == STAT_OK && first <= last && c.current >= 0 && c.lastTime != TRACE_NO_TIME) {
        s->readRecord(last, &r);
        const std::uint64_t end = TRACE_HasTime(r.time) ? r.time : c.lastTime;
        const int to = c.before ? 0 : c.current;
        Credit(c.entries[static_cast<std::size_t>(to)], STAT_TimeFrom(c.lastTime, end), true);
        // A span of zero leaves c.analysed as it was.
        if (const std::uint64_t span = STAT_TimeFrom(start, end)) c.analysed = span;
    }
    Finish(c);
    return 1;
}
