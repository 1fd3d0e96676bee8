// The PROtocol group of the trace commands: List, STATistic, Chart, Find and EXPORT decode the lines
// of the current trace source through a decoder and show, chart, search or write its events.
#include "trace/protocol/commands.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>

#include "core/args.h"
#include "core/error.h"
#include "core/services.h"
#include "expr/genfunc_neighbours.h"
#include "trace/analysis/statistic.h"
#include "trace/display/actions.h"
#include "trace/list.h"
#include "trace/protocol/engine.h"
#include "trace/protocol/output.h"
#include "trace/search/search.h"
#include "trace/timing/timing_window.h"
#include "win/msgline.h"
#include "win/output.h"
#include "win/window.h"

namespace {

// Ten right-aligned characters for the record number and one blank; continuation lines fill the
// same width with blanks so that their text stays aligned.
constexpr int kRecordColumn = 11;

const CommandEntry kOptions[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {CMD_KEYWORD, "FILE", nullptr, "  FILE   ", 0, TRACE_FileSourceOption, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

// PROTO_Setup copies both pointers into the new context, so a list opened inside a
// ProtoReadersScope keeps reading through that scope's readers after the scope has ended.
ProtoLineReader g_lines = PROTO_ReadTraceLine;
ProtoSampleReader g_samples = PROTO_ReadTraceSample;

}  // namespace

// The initialisers save the readers in force before the body replaces them. Scopes can therefore
// nest, provided that they end in reverse order.
ProtoReadersScope::ProtoReadersScope(ProtoLineReader l, ProtoSampleReader s) : lines(g_lines), samples(g_samples) {
    g_lines = l;
    g_samples = s;
}
ProtoReadersScope::~ProtoReadersScope() {
    g_lines = lines;
    g_samples = samples;
}

// Both ends are inclusive here, while PROTO_Decode takes an exclusive end: first -10, last -1 and
// margin 17 give end 0 and a size hint of 27. The margin enlarges only the hint, so a caller that
// wants more records decoded must raise last itself. The key is the constant 0, so a second call
// on the same context returns without decoding, whatever its range.
void PROTO_DecodeCurrentSource(ProtocolContext* c, std::int32_t first, std::int32_t last, std::int64_t margin) {
    TraceSource* s = TRACE_CurrentSource();
    const std::uint32_t mask = TRACE_DecodeMask();
    // The mask is replaced for the decode alone and put back before the result is tested, so a
    // failed decode restores it too.
    TRACE_DecodeMask() = 2;
    const int result = PROTO_Decode(c, s, 0, static_cast<std::int64_t>(last) - first + 1 + margin, first, last + 1);
    TRACE_DecodeMask() = mask;
    if (result < 0) CBF_StopQuietly();
}

// Reads the decoder with its arguments, then the options, then insists on the end of the line. In
// check mode it returns null before the source is touched and leaves *first and *last unwritten,
// so callers test the pointer before using them.
std::unique_ptr<ProtocolContext> PROTO_SetupAndDecode(int mode, std::int32_t* first, std::int32_t* last) {
    auto c = PROTO_Setup(g_lines, g_samples, mode);
    CBF_ReadOptions(kOptions);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return nullptr;
    TraceSource* s = TRACE_CurrentSource();
    TRACE_CheckReadable(s);
    s->queryState(0);
    *first = *last = TRACE_NOT_GIVEN;
    // Defaults come before clamping, because the clamp needs real record numbers and both ends
    // still hold TRACE_NOT_GIVEN here.
    TRACE_DefaultRecordRange(s, first, last);
    TRACE_ClampRecordRange(s, first, last);
    PROTO_DecodeCurrentSource(c.get(), *first, *last, 0);
    return c;
}

namespace {

// ---- The list window ----------------------------------------------------------------------

struct ListRow {
    std::int32_t record;
    std::int32_t event;   // -1: the record's own line
    std::int32_t line;    // the line of the event's text
};

// The rows hold indices into the context's events, so the two belong together: whatever changes
// the display level has to rebuild the rows as well.
struct ProtoListWindow {
    std::unique_ptr<ProtocolContext> context;
    std::vector<ListRow> rows;
    std::string command;   // the window's own command line
};
// Owns the state of the open lists. Having an entry here is also what marks a window as a protocol
// list for the redraw, More and Less and the two lookups at the end.
std::map<const WindowRecord*, std::unique_ptr<ProtoListWindow>> g_lists;

// The rows the display level shows: the events of that level and above, and at level 0 every
// record after its events.
void BuildRows(ProtoListWindow& w) {
    ProtocolContext* c = w.context.get();
    w.rows.clear();
    // Event levels start at 1, so display level 0 also filters from 1 and keeps all events;
    // display level 2 drops those of level 1.
    const int minimum = std::max(c->displayLevel, 1);
    auto addEvent = [&](std::size_t e) {
        const ProtocolEvent& ev = c->events[e];
        if (ev.level < minimum) return;
        const int n = static_cast<int>(PROTO_ItemLines(c, ev.level, ev.item).size());
        for (int l = 0; l < n; ++l) w.rows.push_back(ListRow{ev.record, static_cast<std::int32_t>(e), l});
    };
    if (c->displayLevel != 0) {
        for (std::size_t e = 0; e < c->events.size(); ++e) addEvent(e);
        return;
    }
    // One cursor is enough because BuildEvents stores the events in ascending record order.
    // One-line events at records 5, 5 and 7 within records 5 to 7 give the rows event, event,
    // record 5, record 6, event, record 7.
    std::size_t e = 0;
    for (std::int32_t r = c->first; r < c->end; ++r) {
        for (; e < c->events.size() && c->events[e].record == r; ++e) addEvent(e);
        w.rows.push_back(ListRow{r, -1, 0});
    }
}

// Applies no level filter, unlike BuildRows, and adds the lines of the event as a whole.
void AddEventRows(ProtocolContext* c, std::int32_t e, std::vector<ListRow>& out) {
    const ProtocolEvent& ev = c->events[static_cast<std::size_t>(e)];
    const int n = static_cast<int>(PROTO_ItemLines(c, ev.level, ev.item).size());
    for (int l = 0; l < n; ++l) out.push_back(ListRow{ev.record, e, l});
}

// The events before a row (the row's own event when the row continues it) and after it.
std::int32_t EventBefore(const ProtocolContext* c, const ListRow& row) {
    // A continuation line has the first line of its own event above it, so that event itself
    // counts as lying before the row. For the first line of event 0 the result is -1.
    if (row.event >= 0) return row.line > 0 ? row.event : row.event - 1;
    return PROTO_FindEvent(c, row.record, true);
}
std::int32_t EventAfter(const ProtocolContext* c, const ListRow& row) {
    return row.event >= 0 ? row.event + 1 : PROTO_FindEvent(c, row.record, true) + 1;
}

// The lines a window of `count` lines shows from row `top` on: the events that enclose the rows
// above them, even when they lie far before, the rows that fit, and below them the events of the
// higher levels that follow.
std::vector<ListRow> ShownRows(ProtoListWindow& lw, std::size_t top, int count) {
    ProtocolContext* c = lw.context.get();
    const std::vector<ListRow>& rows = lw.rows;
    std::vector<ListRow> head, tail;
    if (top > 0 && top < rows.size()) {
        const std::vector<std::int32_t> found = PROTO_EnclosingEvents(c, EventBefore(c, rows[top]), false);
        for (auto it = found.rbegin(); it != found.rend(); ++it) AddEventRows(c, *it, head);
    }
    // Enclosing events that would fill the whole window are dropped together, since otherwise the
    // row at top could not be shown.
    if (static_cast<int>(head.size()) >= count) head.clear();
    // The rows shown decide which events follow them, and those the room left for rows.
    int body = count - static_cast<int>(head.size());
    // Body and tail depend on each other: the last body row decides the tail, and the tail's size
    // decides the last body row. With 20 lines and a head of 2 the body starts at 18; a tail of 3
    // cuts it to 15, and the tail is then sought again from the new last row. The sizes may
    // alternate without settling, hence the fixed number of rounds.
    constexpr int kSettle = 4;
    for (int k = 0; k < kSettle; ++k) {
        tail.clear();
        const std::size_t last = top + static_cast<std::size_t>(body) - 1;
        if (body <= 0 || last + 1 >= rows.size()) break;
        for (std::int32_t e : PROTO_EnclosingEvents(c, EventAfter(c, rows[last]), true)) AddEventRows(c, e, tail);
        const int fitted = count - static_cast<int>(head.size() + tail.size());
        if (fitted == body || fitted <= 0) break;
        body = fitted;
    }
    // When the parts do not fit together, the tail is given up and the body takes the room below
    // the head, so the result never outgrows the window.
    if (body <= 0 || static_cast<int>(head.size() + tail.size()) + body > count) {
        tail.clear();
        body = count - static_cast<int>(head.size());
    }
    std::vector<ListRow> shown = std::move(head);
    for (std::size_t i = top; i < rows.size() && i < top + static_cast<std::size_t>(body); ++i) shown.push_back(rows[i]);
    shown.insert(shown.end(), tail.begin(), tail.end());
    return shown;
}

// Both forms are kRecordColumn characters wide: record -5 comes out as eight blanks, the number
// and one blank.
void PutRecordNumber(std::int32_t record, bool first) {
    char text[32];
    if (first) std::snprintf(text, sizeof text, "%*d ", kRecordColumn - 1, record);
    else std::snprintf(text, sizeof text, "%*s", kRecordColumn, "");
    WIN_PutText(text);
}

int ListRedraw(WindowRecord* w) {
    auto it = g_lists.find(w);
    // Until ListCommand has stored the state of a new window, a redraw ends here without output.
    if (it == g_lists.end()) return 0;
    ProtoListWindow& lw = *it->second;
    ProtocolContext* c = lw.context.get();
    WIN_SelectOutputArea(3);
    WIN_ClearArea();
    // The body's positions are content lines: the rows from the window's top line down; within
    // the window's view the rows it shows with their enclosing events.
    const OutputDevice& out = WIN_Output();
    const int top = w->scrollLine, count = w->geometry.height - w->geometry.headerLines;
    const bool inView = out.clipTop >= top && out.clipBottom < top + count;
    const std::vector<ListRow> shown = inView ? ShownRows(lw, static_cast<std::size_t>(top), count) : std::vector<ListRow>{};
    for (int line = std::max(0, out.clipTop); line <= out.clipBottom; ++line) {
        const std::size_t at = static_cast<std::size_t>(inView ? line - top : line);
        const std::vector<ListRow>& from = inView ? shown : lw.rows;
        if (at >= from.size()) break;
        const ListRow& row = from[at];
        WIN_SetPosition(0, line);
        PutRecordNumber(row.record, row.line == 0);
        if (row.event < 0) {
            // BuildRows gives a record exactly one row, so only the first line of its listing is
            // used.
            const std::vector<std::string> text = TRACE_ListLines(TRACE_DefaultItems(), row.record, row.record);
            if (!text.empty()) WIN_PutText(text.front());
            WIN_FillToEndOfLine(WIN_BlankCell());
            continue;
        }
        const ProtocolEvent& e = c->events[static_cast<std::size_t>(row.event)];
        // The printer writes the complete item into a text buffer, from which the one line
        // belonging to this row is taken. The buffer is begun before the printer runs and taken
        // after it, and an item of three lines is printed anew for each of its rows.
        PROTO_BeginItemText(c->passCount, e.level);
        PROTO_OutputControlCode(&c->head, e.level);
        const ProtocolPass& p = c->passes[e.level];
        p.printer(&c->head, PROTO_ItemAt(c, e.level, e.item), p.printerData);
        const std::vector<ProtoTextLine> text = PROTO_TakeItemText();
        if (static_cast<std::size_t>(row.line) < text.size()) {
            const ProtoTextLine& t = text[static_cast<std::size_t>(row.line)];
            for (std::uint32_t cell : t.cells) WIN_PutCell(cell | WIN_PLAIN_TEXT);
            WIN_FillToEndOfLine(t.fill | WIN_PLAIN_TEXT);
        }
    }
    // Only the rows count towards the height; the enclosing events borrow lines of the view and do
    // not lengthen the list. An empty list still has height 1.
    w->contentHeight = std::max<std::int32_t>(1, static_cast<std::int32_t>(lw.rows.size()));
    return 1;
}

// Erasing the entry destroys the context too, and with it the pass buffers and a loaded decoder
// library.
void ListDestroyed(WindowRecord* w) { g_lists.erase(w); }

int ListCommand(CommandValue) {
    std::int32_t first = 0, last = 0;
    auto c = PROTO_SetupAndDecode(PROTO_MODE_LIST, &first, &last);
    if (!c) return 0;
    auto lw = std::make_unique<ProtoListWindow>();
    lw->context = std::move(c);
    lw->command = CBF_LineStart();
    BuildRows(*lw);
    TraceSource* s = TRACE_CurrentSource();
    // The port analyzers' protocol lists have the short bar.
    const bool port = s->kind == TRACE_KIND_PORT || s->kind == TRACE_KIND_DORORUR;
    // If no window is opened, lw still owns the state and releases it on return.
    if (WindowRecord* w = TRACE_OpenTextWindow("Analyzer.PROtocol.List", 0, 0, 120, ListRedraw, ListDestroyed,
                                               TRACE_ButtonBar(port ? TRACE_BAR_SHORT : TRACE_BAR_LIST))) {
        TRACE_SelectActionRecord(w, s, *s->currentRecord);
        g_lists[w] = std::move(lw);
    }
    return 1;
}

// ---- STATistic ----------------------------------------------------------------------------

// The distribution statistic of the items' texts, in the analysis's window.
int StatisticCommand(CommandValue) {
    std::int32_t first = 0, last = 0;
    auto c = PROTO_SetupAndDecode(PROTO_MODE_STATISTIC, &first, &last);
    if (!c) return 0;
    // The statistic takes over the context, which carries the decoded range itself; first and last
    // are therefore not passed on.
    TRACE_OpenProtocolStatistic(std::move(c));
    return 1;
}

}  // namespace

// Uses the statistic's mode for the set-up, so a decoder is set up as it is for STATistic.
int PROTO_ChartCommand(CommandValue) {
    std::int32_t first = 0, last = 0;
    auto c = PROTO_SetupAndDecode(PROTO_MODE_STATISTIC, &first, &last);
    if (!c) return 0;
    TRACE_OpenStatChart(STATCHART_PROTOCOL, std::shared_ptr<ProtocolContext>(std::move(c)));
    return 1;
}

namespace {

// ---- Find and EXPORT ----------------------------------------------------------------------

int FindCommand(CommandValue) {
    // Nothing is decoded here: the prepared context goes to the search, which owns it from then
    // on.
    return TRACE_SetupProtocolFind(PROTO_Setup(g_lines, g_samples, PROTO_MODE_FIND));
}

int ExportCommand(CommandValue) {
    auto c = PROTO_Setup(g_lines, g_samples, PROTO_MODE_EXPORT);
    char name[4096] = {};
    CBF_ReadFileArg(name, CBF_FILE_REQUIRED);
    std::int32_t first = TRACE_NOT_GIVEN, last = TRACE_NOT_GIVEN;
    CBF_SkipBlanks();
    // The record range is optional, so it is parsed only if something other than an option follows
    // the file name.
    if (!CBF_AtArgumentEnd() && *CBF_Cursor() != '/') TRACE_ParseRecordRange(PAR_BIT_RANGE | PAR_BITS_INTCLASS, &first, &last);
    CBF_ReadOptions(kOptions);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    TraceSource* s = TRACE_CurrentSource();
    TRACE_CheckReadable(s);
    s->queryState(0);
    // Has to be noted before the defaults are filled in, after which a typed range can no longer
    // be told from a missing one.
    const bool whole = first == TRACE_NOT_GIVEN && last == TRACE_NOT_GIVEN;
    TRACE_DefaultRecordRange(s, &first, &last);
    TRACE_ClampRecordRange(s, &first, &last);
    // A margin behind the range lets the items that its last records open close.
    constexpr std::int64_t kMargin = 17;
    // The sum is formed in 64 bits and stops at the last record: with last record -1, last -100
    // gives -83, while last -5 gives -1 instead of 12.
    const std::int32_t end = static_cast<std::int32_t>(std::min<std::int64_t>(static_cast<std::int64_t>(last) + kMargin, *s->lastRecord));
    PROTO_DecodeCurrentSource(c.get(), first, end, kMargin);
    if (whole) PROTO_Export(c.get(), first, first, name);
    else PROTO_Export(c.get(), first, last, name);
    return 1;
}

constexpr std::uint32_t S = CMD_SUBCOMMAND;
CommandEntry kProtocolTable[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {S, "L", "LIST", "  List   ", 0, ListCommand, "emu:a.proto.l"},
    {S, "STAT", "STATISTIC", "STATistic", 0, StatisticCommand, "emu:a.proto.stat"},
    {S, "C", "CHART", "  Chart  ", 0, PROTO_ChartCommand, "emu:a.proto.c"},
    {S, "F", "FIND", "  Find   ", 0, FindCommand, "emu:a.proto.f"},
    {S, "EXPORT", nullptr, " EXPORT  ", 0, ExportCommand, "emu:a.proto.export"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

}  // namespace

int PROTO_Group(CommandValue) { return CBF_DispatchGroup(CBF_TableValue(kProtocolTable)); }

bool PROTO_ListMoreLess(bool less) {
    WindowRecord* w = WIN_CurrentWindow();
    auto it = g_lists.find(w);
    if (it == g_lists.end()) return false;
    // The engine's flag means more, hence the negation. The decoded items stay as they are; only
    // the rows are chosen anew.
    PROTO_MoreLess(it->second->context.get(), !less);
    BuildRows(*it->second);
    w->changeFlags |= WIN_CH_REDRAW;
    return true;
}

const std::string* PROTO_ListCommandText(const WindowRecord* w) {
    auto it = g_lists.find(w);
    return it == g_lists.end() ? nullptr : &it->second->command;
}

const ProtocolContext* PROTO_ListContext(const WindowRecord* w) {
    auto it = g_lists.find(w);
    return it == g_lists.end() ? nullptr : it->second->context.get();
}

void PROTO_ResetWindowsForTests() { g_lists.clear(); }
