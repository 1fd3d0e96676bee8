// The queries on a decoded context: item text, list stepping, the statistic values, Find and
// EXPORT.
#include "core/error.h"
#include "core/timing.h"
#include "trace/export_vhdl.h"
#include "trace/protocol/engine.h"
#include "trace/protocol/output.h"
#include "win/display/startup.h"

namespace {

constexpr int kProgressSteps = 200;

// Scales to 0..kProgressSteps: event 50 of 400 gives 200 * 50 / 400 = 25. The product is formed in
// 64 bits so that a long event list can't overflow it, and an empty list gives 0 instead of
// dividing by zero.
int ProgressOf(std::size_t done, std::size_t count) {
    return count ? static_cast<int>(kProgressSteps * static_cast<std::int64_t>(done) / static_cast<std::int64_t>(count)) : 0;
}

// Signed, because the walks below step an index down to -1 and compare it with this count.
std::int32_t EventCount(const ProtocolContext* c) { return static_cast<std::int32_t>(c->events.size()); }

}  // namespace

// Keeps displayLevel within 0..passCount, both ends included, so repeated calls at either end
// change nothing.
void PROTO_MoreLess(ProtocolContext* c, bool more) {
    if (more) c->displayLevel = std::min(c->displayLevel + 1, c->passCount);
    else c->displayLevel = std::max(c->displayLevel - 1, 0);
}

// Captures what the level's printer writes: the text buffer is opened, the printer runs, and the
// buffer is taken and flattened to strings. The calls must stay in this order, and a level without
// a printer only contributes what the control code put there.
std::vector<std::string> PROTO_ItemLines(ProtocolContext* c, int level, std::int32_t item) {
    const ProtocolPass& p = c->passes[level & PROTO_LEVELS];
    PROTO_BeginItemText(c->passCount, level);
    PROTO_OutputControlCode(&c->head, level);
    if (p.printer) p.printer(&c->head, PROTO_ItemAt(c, level, item), p.printerData);
    std::vector<std::string> out;
    for (const ProtoTextLine& line : PROTO_TakeItemText()) {
        std::string s;
        // Only the low byte of a cell is the character; the bits above it are dropped here.
        for (std::uint32_t cell : line.cells) s += static_cast<char>(cell & 0xFF);
        out.push_back(s);
    }
    return out;
}

// Needs the events sorted by record. With events at records 10, 10 and 20, a backward search for
// 15 gives index 1 and for 5 gives -1. A forward search for 10 gives 0, the first of the equals,
// for 15 gives 1, the event before it, for 5 gives 0 and for 25 gives -1.
std::int32_t PROTO_FindEvent(const ProtocolContext* c, std::int32_t record, bool backwards) {
    const std::int32_t n = EventCount(c);
    if (n == 0) return -1;
    if (backwards) {
        std::int32_t i = -1;
        for (std::int32_t k = 0; k < n && c->events[static_cast<std::size_t>(k)].record <= record; ++k) i = k;
        return i;
    }
    for (std::int32_t i = 0; i < n; ++i)
        if (c->events[static_cast<std::size_t>(i)].record == record) return i;
    // Before the first event that event covers the record, also when it is the only one.
    if (record < c->events.front().record) return 0;
    for (std::int32_t i = 0; i + 1 < n; ++i)
        if (c->events[static_cast<std::size_t>(i) + 1].record > record) return i;
    return -1;
}

// Steps one event back from the cursor. A positive result is the number of text lines of the event
// put in level and item. When no event is left at the current record, the result is 0, level and
// item stay untouched and only the record moves, so the caller calls again to go on.
int PROTO_PrevEvent(ProtocolContext* c, std::int32_t* cursor, std::int32_t* record, int minimumLevel, int* level,
                    std::int32_t* item) {
    for (;;) {
        // The clamp lets a cursor beyond the end start at the last event, and an empty list turns
        // into -1.
        std::int32_t i = std::min(*cursor, EventCount(c) - 1);
        while (i >= 0 && c->events[static_cast<std::size_t>(i)].record > *record) --i;
        *cursor = i;
        if (i < 0 || c->events[static_cast<std::size_t>(i)].record != *record) {
            // At minimum level 0 every record is visited, so the step is one record. Otherwise it
            // jumps straight to the nearest earlier event, or to one before the first record when
            // there is none.
            if (minimumLevel == 0) *record -= 1;
            else *record = i >= 0 ? c->events[static_cast<std::size_t>(i)].record : c->first - 1;
            return 0;
        }
        *cursor = i - 1;
        const ProtocolEvent& e = c->events[static_cast<std::size_t>(i)];
        // The cursor has already moved past this event, so the loop looks at the next one and
        // can't hang on a level that is too low.
        if (e.level < minimumLevel) continue;
        *level = e.level;
        *item = e.item;
        return static_cast<int>(PROTO_ItemLines(c, e.level, e.item).size());
    }
}

// The mirror of PROTO_PrevEvent: the cursor moves up, and running out of events with a minimum
// level set puts the record at c->end + 1.
int PROTO_NextEvent(ProtocolContext* c, std::int32_t* cursor, std::int32_t* record, int minimumLevel, int* level,
                    std::int32_t* item) {
    for (;;) {
        const std::int32_t n = EventCount(c);
        std::int32_t i = std::max(*cursor, 0);
        while (i < n && c->events[static_cast<std::size_t>(i)].record < *record) ++i;
        *cursor = i;
        if (i >= n || c->events[static_cast<std::size_t>(i)].record != *record) {
            if (minimumLevel == 0) *record += 1;
            else *record = i < n ? c->events[static_cast<std::size_t>(i)].record : c->end + 1;
            return 0;
        }
        *cursor = i + 1;
        const ProtocolEvent& e = c->events[static_cast<std::size_t>(i)];
        if (e.level < minimumLevel) continue;
        *level = e.level;
        *item = e.item;
        return static_cast<int>(PROTO_ItemLines(c, e.level, e.item).size());
    }
}

// Collects at most one event per level, each of a higher level than the one before. From display
// level 1 with 3 passes, events of levels 1, 1, 2, 1, 3 give the first, third and fifth.
std::vector<std::int32_t> PROTO_EnclosingEvents(const ProtocolContext* c, std::int32_t from, bool forwards) {
    std::vector<std::int32_t> out;
    int level = std::max(c->displayLevel, 1);
    for (std::int32_t i = from; level <= c->passCount && i >= 0 && i < EventCount(c); i += forwards ? 1 : -1) {
        const ProtocolEvent& e = c->events[static_cast<std::size_t>(i)];
        if (e.level < level) continue;
        out.push_back(i);
        level = e.level + 1;
    }
    return out;
}

// Returns null for a missing statistic function or an index out of range, and then leaves position
// unset. PROTO_StatItemCount gives the bound for index.
const char* PROTO_GetItemValue(ProtocolContext* c, std::int32_t index, std::int64_t* position) {
    if (!c->statistic.fn) return nullptr;
    const int level = c->statistic.level & PROTO_LEVELS;
    if (index < 0 || index >= c->passes[level].count) return nullptr;
    const std::uint8_t* item = PROTO_ItemAt(c, level, index);
    *position = PROTO_ItemTime(item);
    return c->statistic.fn(&c->head, item, c->statistic.data);
}

std::int32_t PROTO_StatItemCount(const ProtocolContext* c) {
    return c->statistic.fn ? c->passes[c->statistic.level & PROTO_LEVELS].count : 0;
}

// Returns 1 with record moved to the hit, 0 for no hit and -1 after a break; record changes only
// on a hit. The search starts one record beyond the current one, so repeating it doesn't find the
// same place again. The limit itself is still searched.
int PROTO_Find(ProtocolContext* c, std::int32_t* record, std::int32_t limit, bool backwards) {
    HOST_ShowBusyMessage(0, "Searching...");
    const int level = c->find.level & PROTO_LEVELS;
    const std::int32_t stepped = *record + (backwards ? -1 : 1);
    std::int32_t i = PROTO_FindEvent(c, stepped, backwards);
    if (i < 0 || !c->find.fn) return 0;
    const std::int32_t n = EventCount(c);
    for (; i >= 0 && i < n; i += backwards ? -1 : 1) {
        const ProtocolEvent& e = c->events[static_cast<std::size_t>(i)];
        if (backwards ? e.record < limit : e.record > limit) return 0;
        // A forward PROTO_FindEvent may return the event before the starting record; this test
        // keeps that one from counting as a hit.
        const bool inRange = backwards ? e.record <= stepped : e.record >= stepped;
        if (e.level == level && inRange && c->find.fn(&c->head, PROTO_ItemAt(c, level, e.item), c->find.data)) {
            *record = e.record;
            return 1;
        }
        WIN_ShowProgress(ProgressOf(static_cast<std::size_t>(backwards ? n - i : i), static_cast<std::size_t>(n)), "Searching...");
        if (HOST_CheckBreak(0)) {
            HOST_ReportInterrupted();
            return -1;
        }
    }
    return 0;
}

// Equal first and last mean the whole list, not a single record. Otherwise the walk starts at the
// event that covers first, which may lie before it, and ends after last.
void PROTO_Export(ProtocolContext* c, std::int32_t first, std::int32_t last, const std::string& name) {
    // The whole text first: a break or a failed write leaves the file that was there.
    struct Screen {
        // Puts the output back on the screen on the early return after a break as well.
        ~Screen() { PROTO_OutputToScreen(); }
    } screen;
    HOST_ShowBusyMessage(0, "Exporting...");
    const int level = c->exporter.level & PROTO_LEVELS;
    std::string text;
    PROTO_OutputToExport(&text);
    const std::int32_t n = EventCount(c);
    for (std::int32_t i = first == last ? 0 : PROTO_FindEvent(c, first, false); i >= 0 && i < n; ++i) {
        const ProtocolEvent& e = c->events[static_cast<std::size_t>(i)];
        if (first != last && e.record > last) break;
        if (c->exporter.fn && e.level == level) c->exporter.fn(&c->head, PROTO_ItemAt(c, level, e.item), c->exporter.data);
        WIN_ShowProgress(ProgressOf(static_cast<std::size_t>(i), static_cast<std::size_t>(n)), "Exporting...");
        if (HOST_CheckBreak(0)) {
            HOST_ReportInterrupted();
            return;
        }
    }
    PROTO_OutputToScreen();
    ANA_WriteTextFile(name, text);
}
