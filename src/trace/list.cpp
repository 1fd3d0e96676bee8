#include "trace/list.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <memory>

#include "core/args.h"
#include "core/error.h"
#include "core/exprvalue.h"
#include "core/general.h"
#include "core/numformat.h"
#include "trace/analysis/nesting.h"
#include "trace/analysis/stat_context.h"
#include "trace/cts/cts_calls.h"
#include "trace/cts/cts_format.h"
#include "trace/cts/cts_nesting.h"
#include "trace/display/actions.h"
#include "trace/items.h"
#include "trace/item_ops.h"
#include "trace/list_flow.h"
#include "trace/list_layout.h"
#include "trace/list_marks.h"
#include "trace/names.h"
#include "trace/search/search.h"
#include "trace/source.h"
#include "trace/timing/timing_window.h"
#include "views/list.h"
#include "win/guievent.h"
#include "win/output.h"
#include "win/refresh.h"
#include "win/window.h"
#include "win/winmgr.h"

namespace {

constexpr std::size_t kRecordWidth = TRACE_RECORD_COLUMNS;
// The column labels stand on the second header line: the GUI shows its button bar in place of the first.
constexpr int kHeaderLines = 2;

struct ListWindow {
    TraceSource* source = nullptr;
    std::vector<TraceItem> items;
    std::int32_t first = TRACE_NOT_GIVEN, last = TRACE_NOT_GIVEN;
    bool track = false;
    std::int32_t tracked = TRACE_NOT_GIVEN;   // the source's current record last moved to
    std::vector<TraceItem> marks;             // the /Mark search items, OR between groups
    std::int32_t middle = TRACE_NOT_GIVEN;    // a start record alone: shown in the middle at the first redraw
    MarkIndex markIndex;                      // for the time-to-mark columns
    // What each body line of the last redraw shows: the record it belongs to (TRACE_NOT_GIVEN
    // none) and, for instruction and source lines, the instruction's address.
    std::vector<std::pair<std::int32_t, std::uint32_t>> shown;
    std::uint32_t modes = 0;   // the list modes, which More and Less step
    bool retry = false;        // the source could not be read at the last redraw
    // The position at the last redraw, and the one a re-created list takes over.
    ListPosition bottom, takeOver;
    // What the next layout applies: a start record for the top line (a range given), the thumb's
    // top record (from the list's top) and a move to the end (1) or start (-1).
    std::int32_t startTop = TRACE_NOT_GIVEN;
    std::int32_t thumbTop = TRACE_NOT_GIVEN;
    int toEnd = 0;
    // The function nesting its FUNC and ti.FUNC columns print, of the data stamped.
    std::shared_ptr<StatContext> nesting;
    SourceStamp stamp;
    // The CPU-state list: its lines are the trace context's nested display, placed by the record
    // of its top line and the lines of that record above the window; the lines on show.
    bool cpuState = false;
    ListPosition nestedTop;
    std::vector<cts::DisplayLine> nested;
    int rightMarksColumn = 0;   // where the timed lines' marks stand, for presses on them
};

// Whether an item is one of the columns of the function nesting.
bool NestingColumn(const TraceItem& item) {
    const std::string k = TRACE_ItemKeywordLabel(item);
    return k == "func" || k == "funcr" || k == "funcvar" || k == "ti.func" || k == "ti.funcin" || k == "ti.funcex";
}

// Goes on analysing the nesting of the list's source for one slice, anew for new data; true when
// it is done (or the list has no nesting columns).
bool AnalyseNesting(ListWindow& lw) {
    if (!lw.nesting) return true;
    if (TRACE_SourceStamp(lw.source) != lw.stamp) {
        TRACE_ResetStatContext(*lw.nesting, true);
        lw.stamp = TRACE_SourceStamp(lw.source);
    }
    return lw.nesting->closed || (TRACE_AnalyseNesting(*lw.nesting, true) && lw.nesting->closed);
}

// The analysed nesting is the list's statistic while it draws.
struct NestingScope {
    explicit NestingScope(const ListWindow& lw) {
        if (lw.nesting) TRACE_ListedStatistic() = lw.nesting.get();
    }
    ~NestingScope() { TRACE_ListedStatistic() = nullptr; }
    NestingScope(const NestingScope&) = delete;
    NestingScope& operator=(const NestingScope&) = delete;
};
std::map<const WindowRecord*, ListWindow> g_windows;
ListWindow g_options;   // what the options of the List command being read set

constexpr std::size_t kMarkTerms = 10;
constexpr std::uint32_t kReferenceMark = WIN_PLAIN_TEXT | 0x6600;   // the column ends of the reference record's line
constexpr int kDrop = 106;   // the window message of a text dropped on the window

TraceRecord Read(std::int32_t n) {
    TraceRecord r;
    TRACE_CurrentSource()->readRecord(n, &r);
    return r;
}


// The row of one record: what its neighbours are, for the items that print differences.
ItemRow RowOf(std::int32_t n, TraceRecord& r, TraceRecord& before, TraceRecord& after) {
    const TraceSource* s = TRACE_CurrentSource();
    r = Read(n);
    const bool hasBefore = n > *s->firstRecord, hasAfter = n < *s->lastRecord;
    if (hasBefore) before = Read(n - 1);
    if (hasAfter) after = Read(n + 1);
    return ItemRow{s, n, &r, hasBefore ? &before : nullptr, hasAfter ? &after : nullptr};
}

std::string Column(const TraceItem& item, const ItemRow& row) {
    std::string c = item.print(item, row);
    c.resize(static_cast<std::size_t>(std::max(0, item.width)), ' ');
    return " " + c;
}

bool Shown(const TraceItem& item) { return !(item.flags & TI_LIST_MODE) && item.print; }

std::string TrimRight(std::string line) {
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
}

// A record's line; with a right edge given its columns end there.
std::string LineText(const std::vector<TraceItem>& items, std::int32_t n, int rightEdge = 0) {
    TraceRecord r, before{}, after{};
    const ItemRow row = RowOf(n, r, before, after);
    std::string columns;
    for (const TraceItem& item : items)
        if (Shown(item)) columns += Column(item, row);
    std::string line = TRACE_PrintRecordNumber(n, static_cast<int>(kRecordWidth));
    const int gap = rightEdge - static_cast<int>(line.size() + columns.size());
    if (gap > 0) line.append(static_cast<std::size_t>(gap), ' ');
    return TrimRight(line + columns);
}

// The cells that end the columns of a record's line: the separators behind the record number and
// behind each column, where the reference record's line carries its marks.
std::vector<int> ColumnEnds(const std::vector<TraceItem>& items, int rightEdge) {
    int end = static_cast<int>(kRecordWidth), columns = 0;
    for (const TraceItem& item : items)
        if (Shown(item)) columns += 1 + std::max(0, item.width);
    const int gap = std::max(0, rightEdge - end - columns);
    std::vector<int> ends = {end};
    end += gap;
    for (const TraceItem& item : items)
        if (Shown(item)) ends.push_back(end += 1 + std::max(0, item.width));
    return ends;
}

// A list of time columns alone shows them at the window's right edge.
bool TimeColumnsOnly(const std::vector<TraceItem>& items) {
    return std::all_of(items.begin(), items.end(), [](const TraceItem& i) {
        return !Shown(i) || ((i.flags & TI_TIME) && (i.flags & TI_NUMERIC));
    });
}

// A flow line, with the time columns of its record when the list shows them (TIme).
std::string FlowText(const std::vector<TraceItem>& items, const FlowLine& f) {
    if (f.timeRecord == TRACE_NOT_GIVEN) return f.text;
    TraceRecord r, before{}, after{};
    const ItemRow row = RowOf(f.timeRecord, r, before, after);
    std::string line = f.text;
    for (const TraceItem& item : items)
        if (Shown(item) && (item.flags & TI_TIME)) line += Column(item, row);
    return TrimRight(line);
}

// The rows of a record: the flow lines in front of it, then its own line.
std::vector<std::string> Rows(const std::vector<TraceItem>& items, std::int32_t n, const std::vector<FlowLine>& flow) {
    std::vector<std::string> rows;
    for (const FlowLine& f : flow) rows.push_back(FlowText(items, f));
    rows.push_back(LineText(items, n));
    return rows;
}

constexpr const char* kStatusRecord = "     record";
constexpr const char* kStatusProcessing = "  PROCESSING";
constexpr const char* kStatusWorking = "  WORKING   ";
// The corner's texts that say why the body is empty or incomplete: their wide form, and without
// their blanks where the labels leave less room (when that fits eight characters).
constexpr const char *kStatusNoAccess = "  NOACCESS  ", *kStatusTracking = "  TRACKING  ", *kStatusPerformance = "performance ";
constexpr std::size_t kWideCorner = 12, kNarrowCorner = 8;

// The header line: the column labels over their columns, and at the right the status corner.
void DrawHeader(WindowRecord* w, const std::vector<TraceItem>& items, const char* status = kStatusRecord) {
    WIN_SelectOutputArea(1);
    WIN_ClearArea();
    WIN_SetPosition(0, w->maxHeaderLines - 1);
    const std::string labels = TRACE_ListHeader(items);
    WIN_PutText(labels);
    // The right edge of what the window shows.
    const int right = w->scrollColumn + std::min<int>(w->geometry.width - w->geometry.fixedColumns, w->contentWidth);
    std::string text = status;
    const int room = right - static_cast<int>(labels.size()) - 1;
    if (text.size() == kWideCorner && room < static_cast<int>(kWideCorner)) {
        const std::size_t from = text.find_first_not_of(' '), to = text.find_last_not_of(' ');
        if (to - from + 1 <= kNarrowCorner) text = text.substr(from, to - from + 1);
    }
    const int corner = static_cast<int>(text.size());
    WIN_SetPosition(std::max(static_cast<int>(labels.size()) + 1, right - corner), w->maxHeaderLines - 1);
    WIN_PutText(text);
}

// The corner of a readable list: the performance analysis may hold the bus trace meanwhile.
const char* IdleStatus() { return TRACE_AnalyzerQueries().performanceInUse() ? kStatusPerformance : kStatusRecord; }
constexpr int kMarkSliceMs = 100;   // indexing the marks: what one redraw may spend

bool UsesMarks(const std::vector<TraceItem>& items) {
    return std::any_of(items.begin(), items.end(), [](const TraceItem& i) { return TRACE_IsMarkTimeItem(i); });
}

// The mark index the printers read while a list draws.
struct DrawnMarks {
    explicit DrawnMarks(const MarkIndex* m) : before(TRACE_DrawnMarkIndex()) { TRACE_DrawnMarkIndex() = m; }
    ~DrawnMarks() { TRACE_DrawnMarkIndex() = before; }
    DrawnMarks(const DrawnMarks&) = delete;
    DrawnMarks& operator=(const DrawnMarks&) = delete;
    const MarkIndex* before;
};

constexpr std::int32_t kFixedCell = static_cast<std::int32_t>(0x80000000u);

// The header's cells: the record-number column and each shown item's column, one wider than the
// column for its separator; only the columns "LEN" applies to can be resized.
std::vector<std::int32_t> HeaderCells(const std::vector<TraceItem>& items) {
    std::vector<std::int32_t> cells = {static_cast<std::int32_t>(kRecordWidth + 1) | kFixedCell};
    for (const TraceItem& item : items)
        if (Shown(item)) cells.push_back((item.width + 1) | ((item.flags & TI_LEN) ? 0 : kFixedCell));
    cells.push_back(-1);
    return cells;
}

// The widths the user gave the resizable cells become their columns' widths.
void TakeCellWidths(const WindowRecord* w, std::vector<TraceItem>& items) {
    std::size_t cell = 1;
    for (TraceItem& item : items) {
        if (!Shown(item)) continue;
        if (cell >= w->columnLayout.size() || w->columnLayout[cell] == -1) return;
        const std::int32_t c = w->columnLayout[cell++];
        if (!(c & kFixedCell)) item.width = std::max(0, c - 1);
    }
}

// The lines of the body the records take: the last visible one is the status line's.
int BodyRows(const WindowRecord* w) { return std::max(1, w->geometry.height - w->geometry.headerLines - 1); }

// The records the list shows now, with the lines that mark the source's start and end when it
// reaches them; false when the source cannot be read.
bool ExtentOf(const ListWindow& lw, ListExtent* e) {
    const TraceSource* s = lw.source;
    if (!s || s->queryState(0) == -1) return false;
    std::int32_t first = lw.first, last = lw.last;
    TRACE_DefaultRecordRange(s, &first, &last);
    TRACE_ClampRecordRange(s, &first, &last);
    *e = ListExtent{first, last, first == *s->firstRecord, last == *s->lastRecord};
    return true;
}

// The list laid out where it stands, moved by `move` lines: first the placements asked for (a
// list re-created, a range's or a lone start record, the thumb, an end, the tracked record).
ListLayout LayOut(ListWindow& lw, const ListExtent& e, int rows, int move) {
    ListPosition at = lw.bottom;
    const auto atTop = [&](std::int64_t record) {
        at = ListPosition{static_cast<std::int32_t>(std::clamp<std::int64_t>(record, e.Top(), e.Bottom())), 0};
        move = rows - 1;
    };
    const bool asked = lw.takeOver.anchor != TRACE_NOT_GIVEN || lw.startTop != TRACE_NOT_GIVEN || lw.middle != TRACE_NOT_GIVEN;
    if (lw.takeOver.anchor != TRACE_NOT_GIVEN) {
        at = lw.takeOver;
        lw.takeOver = ListPosition{};
        lw.middle = lw.startTop = TRACE_NOT_GIVEN;
    }
    if (at.anchor == TRACE_NOT_GIVEN) atTop(lw.startTop != TRACE_NOT_GIVEN ? lw.startTop : e.Top());
    lw.startTop = TRACE_NOT_GIVEN;
    if (lw.middle != TRACE_NOT_GIVEN) {
        at = ListPosition{std::clamp(lw.middle, e.first, std::max(e.first, e.last)), 0};
        move = rows / 2;
        lw.middle = TRACE_NOT_GIVEN;
    }
    if (lw.thumbTop != TRACE_NOT_GIVEN) atTop(std::int64_t{e.Top()} + lw.thumbTop);
    if (lw.toEnd > 0) at = ListPosition{e.Bottom(), std::numeric_limits<int>::max()};
    if (lw.toEnd < 0) atTop(e.Top());
    lw.thumbTop = TRACE_NOT_GIVEN;
    lw.toEnd = 0;
    // Tracking: a new current record of the source comes to the top. The place the command
    // asked for goes first: the record current then counts as followed.
    const TraceSource* s = lw.source;
    const std::int32_t current = s->currentRecord ? *s->currentRecord : TRACE_NOT_GIVEN;
    if (asked) lw.tracked = current;
    if (lw.track && (!s->currentSet || *s->currentSet) && current >= e.first && current <= e.last && current != lw.tracked) {
        atTop(current);
        lw.tracked = current;
    }
    return ListLayout(lw.modes, e, at, move, rows);
}

constexpr int kNotFinished = 3;   // a redraw that an analysis still holds up
constexpr int kMoreBelow = 2;     // a redraw whose lines go on below the window
constexpr std::int32_t kScrollLineLimit = 0x40000000;   // a scroll line counter that never overflows

// The status corner's texts while the list has nothing to show, or is not ready to.
int DrawNothing(WindowRecord* w, ListWindow& lw, const char* status) {
    DrawHeader(w, lw.items, status);
    WIN_SelectOutputArea(3);
    WIN_ClearArea();
    return 1;
}

// The time columns of a nested line: the first one the time to the record the line's time runs
// to (an entry's from its function's entry: none at the entry), the others as for its record.
std::string NestedTimes(const std::vector<TraceItem>& items, const cts::DisplayLine& l) {
    static const std::vector<TraceItem> fore = TRACE_ItemsOf("ti.Fore");
    TraceRecord r, before{}, after{}, to{};
    ItemRow row = RowOf(l.record, r, before, after);
    std::string columns;
    bool first = true;
    for (const TraceItem& item : items) {
        if (!Shown(item) || !(item.flags & TI_TIME)) continue;
        if (!first || fore.empty()) {
            columns += Column(item, row);
            continue;
        }
        first = false;
        TraceItem head = fore.front();
        head.width = item.width;
        ItemRow own = row;
        own.next = nullptr;
        if (l.timeTo != cts::kNoTimeTo) {
            TRACE_CurrentSource()->readRecord(l.timeTo, &to);
            own.next = &to;
        }
        if (cts::IsEntry(l.kind)) {
            char text[64] = {};
            if (TRACE_HasTime(r.time)) WIN_FormatTimeTrimmed(text, 0);
            std::string c = text;
            c.resize(static_cast<std::size_t>(std::max(0, item.width)), ' ');
            columns += " " + c;
        } else {
            columns += Column(head, own);
        }
    }
    return columns;
}

// The marks' column of the timed lines in a line `width` columns wide: near its right end, where
// they stay clear of the text, when there is room; else behind the record number as elsewhere.
constexpr int kRightMarksInset = 8;
constexpr std::size_t kMarkCells = 4;
int RightMarksColumn(int width) { return width > kRightMarksInset ? width - kRightMarksInset : static_cast<int>(kRecordWidth) + 1; }

// A line of the nested display: the record lines with the list's columns, the others behind the
// record-number column (the record number on a record's first line and a line's end, a source
// line's number), the tree marks and the indentation of their call depth, the timed ones with
// their time columns and their marks at the column `RightMarksColumn` gives for `width`.
std::string NestedText(const std::vector<TraceItem>& items, const cts::DisplayLine& l, int width) {
    if (l.kind == cts::LINE_RECORD) return LineText(items, l.record);
    if (l.kind == cts::LINE_REPEATED) return TrimRight(std::string(kRecordWidth, ' ') + LineText(items, l.record).substr(kRecordWidth));
    std::string head(kRecordWidth, ' ');
    const bool timed = cts::TimedToNext(l.kind) || cts::IsEntry(l.kind);
    const std::string text =
        l.kind == cts::LINE_INSTRUCTION ? TRACE_InstructionLine(l.record, TRACE_ListModes(items)) : l.text;
    if ((l.kind & cts::LINE_NUMBERED) || l.kind == cts::LINE_LINE_END) head = TRACE_PrintRecordNumber(l.record, static_cast<int>(kRecordWidth));
    else if (l.kind == cts::LINE_SOURCE && l.lineNumber > 0) {
        const std::string number = std::to_string(l.lineNumber);
        head.replace(kRecordWidth - std::min(kRecordWidth, number.size()), std::string::npos, number);
    }
    const bool rightMarks = cts::TimedToNext(l.kind) && width > kRightMarksInset;
    const std::string leftMarks = rightMarks ? std::string(kMarkCells, ' ') : l.marks;
    std::string line = head + " " + leftMarks + " " + std::string(2 * static_cast<std::size_t>(std::max(0, l.depth)), ' ') + text;
    if (timed) {
        // Under the header's time columns where the text leaves room.
        std::size_t column = kRecordWidth;
        for (const TraceItem& item : items) {
            if (!Shown(item)) continue;
            if (item.flags & TI_TIME) break;
            column += 1 + static_cast<std::size_t>(std::max(0, item.width));
        }
        if (line.size() < column) line.resize(column, ' ');
        line += NestedTimes(items, l);
    }
    if (rightMarks) {
        const std::size_t at = static_cast<std::size_t>(RightMarksColumn(width));
        if (line.size() < at + kMarkCells) line.resize(at + kMarkCells, ' ');
        line.replace(at, kMarkCells, l.marks, 0, kMarkCells);
    }
    return TrimRight(line);
}

// The nested display's top line moved by `lines` (up when negative), within the display's lines;
// how far it went to `moved`.
ListPosition MoveNested(const ListExtent& e, ListPosition top, int lines, int* moved = nullptr) {
    const cts::DisplayLines d =
        cts::FormatNestingLines(top.anchor, lines < 0 ? -lines : 0, top.below + std::max(lines, 0) + 1, e.last);
    if (moved) *moved = 0;
    if (d.lines.empty()) return top;
    const std::int64_t from = static_cast<std::int64_t>(d.anchor) + top.below;
    const std::int64_t at = std::clamp<std::int64_t>(from + lines, 0, static_cast<std::int64_t>(d.lines.size()) - 1);
    if (moved) *moved = static_cast<int>(at - from);
    std::size_t i = static_cast<std::size_t>(at);
    const std::int32_t record = d.lines[i].record;
    int below = 0;
    while (i > 0 && d.lines[i - 1].record == record) --i, ++below;
    return ListPosition{record, below};
}

// Where the nested display starts: the placements the command asked for, the tracked record.
void PlaceNested(ListWindow& lw, const ListExtent& e, int rows) {
    ListPosition& top = lw.nestedTop;
    const std::int32_t asked = lw.takeOver.anchor != TRACE_NOT_GIVEN ? lw.takeOver.anchor
                               : lw.startTop != TRACE_NOT_GIVEN     ? lw.startTop
                               : lw.middle != TRACE_NOT_GIVEN       ? lw.middle
                                                                    : TRACE_NOT_GIVEN;
    if (asked != TRACE_NOT_GIVEN) top = ListPosition{std::clamp(asked, e.first, std::max(e.first, e.last)), 0};
    if (lw.middle != TRACE_NOT_GIVEN && lw.takeOver.anchor == TRACE_NOT_GIVEN) top = MoveNested(e, top, -(rows / 2));
    lw.takeOver = ListPosition{};
    lw.middle = lw.startTop = TRACE_NOT_GIVEN;
    if (top.anchor == TRACE_NOT_GIVEN) top = ListPosition{e.first, 0};
    const TraceSource* s = lw.source;
    const std::int32_t current = s->currentRecord ? *s->currentRecord : TRACE_NOT_GIVEN;
    if (asked != TRACE_NOT_GIVEN) lw.tracked = current;
    if (lw.track && (!s->currentSet || *s->currentSet) && current >= e.first && current <= e.last && current != lw.tracked) {
        top = ListPosition{current, 0};
        lw.tracked = current;
    }
}

// The CPU-state list: once the trace context has processed the trace, the lines its nested
// display shows from the top line on. Lines that the formatting's deadline left out come at a
// later redraw.
int RedrawNested(WindowRecord* w, ListWindow& lw, const ListExtent& extent) {
    if (CTS_ProcessTrace(lw.source) <= 0) {
        lw.retry = true;
        DrawNothing(w, lw, kStatusWorking);
        return kNotFinished;
    }
    DrawHeader(w, lw.items, IdleStatus());
    WIN_SelectOutputArea(3);
    WIN_ClearArea();
    const int rows = BodyRows(w);
    PlaceNested(lw, extent, rows);
    // One line more than fit: whether a printed page goes on.
    const cts::DisplayLines d = cts::FormatNestingLines(lw.nestedTop.anchor, 0, lw.nestedTop.below + rows + 2, extent.last);
    lw.retry = d.incomplete;
    lw.shown.clear();
    lw.nested.clear();
    // The line the status line covers only on a printed page.
    const int lines = rows < w->bufferLines - w->maxHeaderLines ? rows + 1 : rows;
    std::int32_t widest = 0;
    lw.rightMarksColumn = RightMarksColumn(w->geometry.width);
    std::size_t i = d.anchor + static_cast<std::size_t>(lw.nestedTop.below);
    for (; i < d.lines.size() && static_cast<int>(lw.nested.size()) < lines; ++i) {
        const cts::DisplayLine& l = d.lines[i];
        const std::string text = NestedText(lw.items, l, w->geometry.width);
        widest = std::max(widest, static_cast<std::int32_t>(text.size()));
        WIN_SetPosition(0, w->scrollLine + static_cast<int>(lw.nested.size()));
        WIN_PutText(text, WIN_PLAIN_TEXT);
        WIN_FillToEndOfLine(WIN_BlankCell());
        lw.shown.emplace_back(l.record, l.kind == cts::LINE_SOURCE ? l.address : 0);
        lw.nested.push_back(l);
    }
    w->contentHeight = WIN_UNKNOWN_SIZE;
    w->contentWidth = widest;
    const std::int32_t shownRecords = lw.nested.empty() ? 0 : lw.nested.back().record - lw.nested.front().record + 1;
    WIN_SetVScrollRange(extent.last - extent.first + 1, lw.nestedTop.anchor - extent.first, shownRecords);
    WIN_SetHScrollRange(widest, w->scrollColumn, w->geometry.width - w->geometry.fixedColumns);
    if (d.incomplete) return kNotFinished;
    return i < d.lines.size() ? kMoreBelow : 1;
}

int Redraw(WindowRecord* w) {
    auto it = g_windows.find(w);
    if (it == g_windows.end()) return 0;
    ListWindow& lw = it->second;
    TakeCellWidths(w, lw.items);
    TraceSource* s = lw.source;
    const TraceSourceScope listed(s);
    TRACE_DecodeMask() &= ~(TRACE_DECODE_TRACKING | TRACE_DECODE_NOACCESS);
    ListExtent extent;
    const bool readable = ExtentOf(lw, &extent);
    // The source could not be read now: the corner says why, and a later redraw tries again.
    if (const std::uint32_t decode = TRACE_DecodeMask(); readable && (decode & TRACE_DECODE_TRACKING)) {
        lw.retry = true;
        return DrawNothing(w, lw, (decode & TRACE_DECODE_NOACCESS) ? kStatusNoAccess : kStatusTracking);
    }
    lw.retry = false;
    if (!readable) return DrawNothing(w, lw, kStatusRecord);
    // The time-to-mark columns need the marks of the whole trace, the nesting columns its calls:
    // both analysed in slices first, one a redraw (the check procedure asks for the next).
    if ((UsesMarks(lw.items) && !TRACE_AdvanceMarkIndex(lw.markIndex, s, kMarkSliceMs)) || !AnalyseNesting(lw)) {
        DrawNothing(w, lw, kStatusProcessing);
        return kNotFinished;
    }
    if (lw.cpuState) {
        const NestingScope nesting(lw);
        return RedrawNested(w, lw, extent);
    }
    DrawHeader(w, lw.items, IdleStatus());
    WIN_SelectOutputArea(3);
    WIN_ClearArea();
    const DrawnMarks marks(UsesMarks(lw.items) ? &lw.markIndex : nullptr);
    const int rows = BodyRows(w);
    const ListLayout layout = LayOut(lw, extent, rows, 0);
    lw.bottom = layout.Bottom();
    const std::vector<TraceItem>& items = lw.items;
    const NestingScope nesting(lw);
    const int rightEdge = TimeColumnsOnly(items) ? w->scrollColumn + w->geometry.width - w->geometry.fixedColumns : 0;
    // The body's lines stand from the scroll line, which only counts the lines scrolled.
    const int origin = w->scrollLine;
    int line = 0;
    // The scroll range: the header's cells, or the widest line drawn.
    std::int32_t widest = 0;
    for (std::int32_t c : w->columnLayout)
        if (c != -1) widest += c & ~kFixedCell;
    lw.shown.clear();
    auto put = [&](const std::string& text, std::uint32_t attribute, std::int32_t record = TRACE_NOT_GIVEN,
                   std::uint32_t address = 0) {
        widest = std::max(widest, static_cast<std::int32_t>(text.size()));
        lw.shown.emplace_back(record, address);
        WIN_SetPosition(0, origin + line++);
        WIN_PutText(text, attribute);
        WIN_FillToEndOfLine(WIN_BlankCell());
    };
    auto draw = [&](const ListLine& l) {
        if (l.flow) {
            // A line behind a record stands in front of the next, whose record a click selects.
            const std::int32_t n = std::min(l.anchor + 1, extent.last);
            std::string text = FlowText(items, *l.flow);
            // With the nesting columns the instructions are indented by the nesting depth.
            if (lw.nesting && l.flow->instruction)
                text.insert(TRACE_FlowTextStart(), 2 * static_cast<std::size_t>(std::max(0, TRACE_NestingDepth(*lw.nesting, n) - 1)), ' ');
            put(text, WIN_PLAIN_TEXT, n, l.flow->address);
            return;
        }
        if (l.anchor < extent.first || l.anchor > extent.last) {
            put((l.anchor < extent.first ? "-" : "+") + std::string(kRecordWidth - 1, '*'), WIN_PLAIN_TEXT);
            return;
        }
        // The record's own line, marked when it meets the /Mark items.
        const std::int32_t n = l.anchor;
        const bool marked = !lw.marks.empty() && TRACE_ItemsMatch(lw.marks, Read(n), s, n);
        put(LineText(items, n, rightEdge), marked ? LIST_MarkedAttribute() : WIN_PLAIN_TEXT, n);
        if (n == *s->refRecord)
            for (int end : ColumnEnds(items, rightEdge)) {
                WIN_SetPosition(end, origin + line - 1);
                WIN_PutText(" ", kReferenceMark);
            }
    };
    for (const ListLine& l : layout.Shown()) draw(l);
    // The line the status line covers: a printed page shows it, and the next page goes on behind it.
    if (layout.Next() && rows < w->bufferLines - w->maxHeaderLines) draw(*layout.Next());
    // The window system scrolls nothing itself; the bars tell which anchors are on show.
    w->contentHeight = WIN_UNKNOWN_SIZE;
    w->contentWidth = widest;
    const std::vector<ListLine>& shown = layout.Shown();
    const std::int32_t topAnchor = shown.empty() ? extent.Top() : shown.front().anchor;
    const std::int32_t anchors = shown.empty() ? 0 : shown.back().anchor - topAnchor + 1;
    WIN_SetVScrollRange(extent.Bottom() - extent.Top() + 1, topAnchor - extent.Top(), anchors);
    WIN_SetHScrollRange(widest, w->scrollColumn, w->geometry.width - w->geometry.fixedColumns);
    return layout.Next() ? kMoreBelow : 1;
}

// A scroll: lines walk the list's lines, the thumb and the ends place it anew. The scroll line
// counts the lines moved, so the body keeps its place in the window's cells.
void Scroll(WindowRecord* w, int) {
    const auto it = g_windows.find(w);
    if (it == g_windows.end()) return;
    ListWindow& lw = it->second;
    int dx = 0, dy = 0;
    WIN_TakePendingScroll(&dx, &dy);
    const int columns = WIN_ClampHScroll(w, dx);
    w->scrollColumn += columns;
    if (columns) w->changeFlags |= WIN_CH_REDRAW;
    // The vertical thumb held: its position, whatever the delta it gave.
    const bool thumb = w->thumbPosition[1] >= 0 && !dx;
    ListExtent extent;
    const TraceSourceScope listed(lw.source);
    if ((!dy && !thumb) || !ExtentOf(lw, &extent)) return;
    const int rows = BodyRows(w);
    // The nested display moves only over a trace the context has processed.
    if (lw.cpuState && CTS_ProcessTrace(lw.source) == 1) {
        ListPosition& top = lw.nestedTop;
        if (top.anchor == TRACE_NOT_GIVEN) top = ListPosition{extent.first, 0};
        if (dy == -WIN_SCROLL_END) top = ListPosition{extent.first, 0};
        else if (dy == WIN_SCROLL_END) top = MoveNested(extent, ListPosition{extent.last, 0}, -(rows - 1));
        else if (thumb) {
            const std::int64_t at = std::int64_t{extent.first} + (std::int64_t{w->thumbPosition[1]} << WIN_ScrollShift(w, 1));
            top = ListPosition{static_cast<std::int32_t>(std::clamp<std::int64_t>(at, extent.first, std::max(extent.first, extent.last))), 0};
        }
        else {
            int moved = 0;
            top = MoveNested(extent, top, dy, &moved);
            w->scrollLine = std::clamp(w->scrollLine + moved, 0, kScrollLineLimit);
        }
        w->changeFlags |= WIN_CH_REDRAW;
        return;
    }
    if (lw.cpuState) return;
    // Where the window stands now, its placements done.
    lw.bottom = LayOut(lw, extent, rows, 0).Bottom();
    if (dy == WIN_SCROLL_END || dy == -WIN_SCROLL_END) lw.toEnd = dy > 0 ? 1 : -1;
    else if (thumb) lw.thumbTop = w->thumbPosition[1] << WIN_ScrollShift(w, 1);
    const bool placed = lw.toEnd || lw.thumbTop != TRACE_NOT_GIVEN;
    const ListLayout moved = LayOut(lw, extent, rows, placed ? 0 : dy);
    lw.bottom = moved.Bottom();
    w->scrollLine = static_cast<std::int32_t>(std::clamp<std::int64_t>(std::int64_t{w->scrollLine} + moved.Moved(), 0, kScrollLineLimit));
    w->changeFlags |= WIN_CH_REDRAW;
}

void Destroyed(WindowRecord* w) { g_windows.erase(w); }

// A list re-created from its edited command keeps the old one's place in the same source: its
// position and the column offset. Its modes are the edited command's. The window takes
// the old one's place while it is being shown, before the list knows it.
struct TakeOver {
    const WindowRecord* created = nullptr;
    const TraceSource* source = nullptr;
    ListPosition bottom;
    std::int32_t column = 0;
} g_takeOver;

void EditFinished(WindowRecord* created, WindowRecord* old) {
    const auto before = g_windows.find(old);
    if (before == g_windows.end()) return;
    g_takeOver = TakeOver{created, before->second.source, before->second.bottom, old->scrollColumn};
}

// The status line: where the source's current record stands.
void Footer(WindowRecord* w) {
    const auto it = g_windows.find(w);
    if (it == g_windows.end() || !it->second.source) return;
    const TraceSource* s = it->second.source;
    if (s->queryState(0) == -1 || !s->currentRecord || (s->currentSet && !*s->currentSet)) return;
    const std::int32_t n = *s->currentRecord;
    if (n < *s->firstRecord || n > *s->lastRecord) return;
    WIN_PutText(TRACE_ListStatusText(n, s, w->geometry.width - w->geometry.fixedColumns));
}

// A press selects the line's record: it becomes the source's current record and the one the
// window's actions act on, whose local menu the context click opens. The open action on an
// instruction or source line lists the program at its address; a symbol dropped on the list
// sets up its search.
int WindowProc(WindowRecord* w, int message) {
    const auto it = g_windows.find(w);
    if (it == g_windows.end()) return 0;
    ListWindow& lw = it->second;
    if (message == kDrop) return TRACE_DropOnList(lw.source, WIN_SharedText());
    const int row = w->cursorLine;   // the body's line under the mouse, from the window's top
    if (row < 0 || row >= static_cast<int>(lw.shown.size())) return 0;
    const auto [record, address] = lw.shown[static_cast<std::size_t>(row)];
    // In the CPU-state list an entry's or a source line's tree marks fold it, and its local menu
    // holds the folds.
    if (lw.cpuState && static_cast<std::size_t>(row) < lw.nested.size() && CTS_ProcessTrace(lw.source) == 1) {
        const std::uint16_t kind = lw.nested[static_cast<std::size_t>(row)].kind;
        // A line's end carries the marks of its source line.
        const bool call = kind == cts::LINE_ENTRY, line = kind == cts::LINE_SOURCE || kind == cts::LINE_LINE_END;
        const int marks = cts::TimedToNext(kind) ? lw.rightMarksColumn : static_cast<int>(kRecordWidth) + 1;
        if ((call || line) && message == WIN_MSG_CONTEXT) {
            TRACE_SelectActionRecord(w, lw.source, record);
            w->localMenu = cts::FoldMenu(call, record);
            return 0;
        }
        if ((call || line) && message == WIN_MSG_PRESS && w->cursorColumn >= marks &&
            w->cursorColumn < marks + static_cast<int>(kMarkCells)) {
            cts::NestingQuery(record, call ? 0 : 1, 0);
            w->changeFlags |= WIN_CH_REDRAW;
            return 1;
        }
    }
    switch (message) {
        case WIN_MSG_CONTEXT:
        case WIN_MSG_PRESS:
            if (record == TRACE_NOT_GIVEN) return 0;
            TRACE_SelectActionRecord(w, lw.source, record);
            w->localMenu = TRACE_ListLocalMenu(TRACE_IsRecordMarked(lw.source, record) == 1);
            if (message == WIN_MSG_CONTEXT) return 0;   // the pop-up is the window system's to open
            TRACE_SetCurrentRecord(lw.source, record);
            return 1;
        case WIN_MSG_DOUBLE: {
            if (!address) return 0;
            char text[32];
            std::snprintf(text, sizeof text, "Data.List 0x%X", address);
            WIN_RunWindowCommand(text);
            return 1;
        }
        default: return 0;
    }
}

// Before each refresh: a mark index or a nesting still being analysed, or a source that could not
// be read, wants another redraw.
int Check(WindowRecord* w) {
    const auto it = g_windows.find(w);
    if (it == g_windows.end()) return 1;
    const ListWindow& lw = it->second;
    if (lw.retry || (UsesMarks(lw.items) && !lw.markIndex.done) || (lw.nesting && !lw.nesting->closed)) w->changeFlags |= WIN_CH_REDRAW;
    return 1;
}

constexpr std::uint32_t K = CMD_KEYWORD;
int TrackOption(CommandValue) {
    g_options.track = true;
    return 1;
}
// Up to ten search items with their operands, OR between the groups, to the next option.
int MarkOption(CommandValue) {
    std::vector<TraceItem>& marks = g_options.marks;
    marks.clear();
    std::size_t count = 0;
    for (;;) {
        CBF_SkipBlanks();
        if (CBF_AtArgumentEnd() || *CBF_Cursor() == '/') break;
        const std::vector<TraceItem> items = TRACE_ReadItemAtCursor(TIP_SEARCH);
        if (items.empty()) CBF_RaiseError("##cbf_invcomm");
        if (++count > kMarkTerms) CBF_RaiseError("##cbf_nomorearg");
        marks.insert(marks.end(), items.begin(), items.end());
    }
    if (marks.empty()) CBF_RaiseError("##cbf_invcomm");
    return 1;
}
// The source option FILE: the method's file source for this command.
int FileOption(CommandValue) {
    TRACE_CurrentSource() = TRACE_MethodFileSource();
    return 1;
}
const CommandEntry kOptions[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {K, "TRACK", nullptr, "  Track  ", 0, TrackOption, nullptr},
    {K, "FILE", nullptr, "  FILE   ", 0, FileOption, nullptr},
    {K, "M", "MARK", "  Mark   ", 0, MarkOption, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

}  // namespace

std::vector<TraceItem> TRACE_DefaultItems() { return TRACE_ItemsOf("DEFault"); }

std::string TRACE_PrintRecordNumber(std::int32_t n, int width) {
    char buf[16];
    if (n == 0) std::snprintf(buf, sizeof buf, "T0000000000");
    else std::snprintf(buf, sizeof buf, "%c%010lld", n < 0 ? '-' : '+', static_cast<long long>(n < 0 ? -static_cast<std::int64_t>(n) : n));
    // A narrower column keeps the sign (or T) and the low digits.
    const std::string s = buf;
    if (width < 1 || width >= static_cast<int>(s.size())) return s;
    return s.substr(0, 1) + s.substr(s.size() - static_cast<std::size_t>(width - 1));
}

namespace {
// A signed time in the automatic form of the time columns.
std::string SignedTime(std::int64_t units, bool plus) {
    char buf[48];
    std::snprintf(buf, sizeof buf, plus ? "%+.3fus" : "%.3fus",
                  static_cast<double>(units) * 1e6 / static_cast<double>(TRACE_UNITS_PER_SECOND));
    return buf;
}
constexpr int kNarrowStatus = 60, kNarrowRecord = 7, kRoomForReference = 17;
}  // namespace

std::string TRACE_ListStatusText(std::int32_t n, const TraceSource* s, int width) {
    TraceSource* source = const_cast<TraceSource*>(s);
    TRACE_UpdateTimeMarks(source);
    TraceRecord r;
    s->readRecord(n, &r);
    const bool timed = TRACE_HasTime(r.time);
    const auto t = static_cast<std::int64_t>(r.time);
    std::string text = "C-T: " + TRACE_PrintRecordNumber(n, width < kNarrowStatus ? kNarrowRecord : static_cast<int>(kRecordWidth));
    if (timed && TRACE_HasTime(*s->zeroTime)) text += "  " + SignedTime(t - static_cast<std::int64_t>(*s->zeroTime), false);
    const std::int32_t ref = *s->refRecord;
    const auto room = [&] { return width - static_cast<int>(text.size()) >= kRoomForReference; };
    if (ref >= *s->firstRecord && ref <= *s->lastRecord && room()) {
        const std::int64_t records = std::int64_t{n} - ref;
        text += "  |  C-R: " + std::string(records > 0 ? "+" : "") + std::to_string(records);
        if (timed && TRACE_HasTime(*s->refTime)) text += "  " + SignedTime(t - static_cast<std::int64_t>(*s->refTime), true);
    }
    if (timed && room()) text += "  |  C-Z: " + SignedTime(t - COM_ZeroPoint(), false);
    return text;
}

std::string TRACE_ListHeader(const std::vector<TraceItem>& items) {
    std::string line(kRecordWidth, ' ');
    for (const TraceItem& item : items) {
        if (!Shown(item)) continue;
        std::string label(item.label, strnlen(item.label, TI_LABEL_SIZE));
        label.resize(static_cast<std::size_t>(std::max(0, item.width)), ' ');
        line += " " + label;
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
}

std::vector<std::string> TRACE_ListLines(const std::vector<TraceItem>& items, std::int32_t first, std::int32_t last) {
    std::vector<std::string> out;
    if (last < first) return out;
    MarkIndex index;
    if (UsesMarks(items)) TRACE_AdvanceMarkIndex(index, TRACE_CurrentSource(), 0);
    const DrawnMarks marks(UsesMarks(items) ? &index : nullptr);
    const FlowLines flow = TRACE_FlowLines(TRACE_ListModes(items), first, last);
    for (std::int32_t n = first; n <= last; ++n) {
        const std::vector<std::string> rows = Rows(items, n, flow.before[static_cast<std::size_t>(n - first)]);
        out.insert(out.end(), rows.begin(), rows.end());
    }
    for (const FlowLine& f : flow.after) out.push_back(FlowText(items, f));
    return out;
}

int TRACE_ListCommand(CommandValue kind) {
    const bool cpuState = kind == TRACE_LIST_CPU_STATE;
    ListWindow lw;
    TraceItemList items;
    TraceDisplayArgs& args = TRACE_DisplayArgs();
    args.items = &items;
    args.mode = TIP_LIST;
    TRACE_ParseDisplayArgs(1);
    lw.first = args.first, lw.last = args.last;
    // A start record alone: the whole trace, that record in the middle.
    if (args.first != TRACE_NOT_GIVEN && args.last == TRACE_NOT_GIVEN) lw.middle = args.first, lw.first = TRACE_NOT_GIVEN;
    // A range: its first record on the top line.
    else lw.startTop = args.first;
    g_options = ListWindow{};
    CBF_ReadOptions(kOptions);
    lw.track = g_options.track;
    lw.marks = std::move(g_options.marks);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    lw.source = TRACE_CurrentSource();
    // The other methods' sources list without the analyzer (the DORORur on an emulator).
    if (!TRACE_SourcePresent(lw.source)) CBF_RaiseError("!!no Analyzer");
    if (items.slots.empty()) TRACE_DefaultItemList();
    lw.items = items.slots;
    lw.modes = TRACE_ListModes(lw.items);
    // The CPU-state list's FUNC columns count the calls the trace context found.
    lw.cpuState = cpuState;
    if (std::any_of(lw.items.begin(), lw.items.end(), NestingColumn)) {
        lw.nesting = std::make_shared<StatContext>();
        TRACE_InitStatContext(*lw.nesting, lw.source, STAT_FUNC, false);
        lw.nesting->logEvents = true;
        lw.nesting->cts = cpuState;
    }
    if (!lw.source->origin) TRACE_CheckReadable(lw.source);
    TRACE_AnalyzerQueries().breakAutoTest();
    if (WindowRecord* w = TRACE_OpenTextWindow(cpuState ? "Trace.ListCts" : "Trace.List", 0, kHeaderLines, 120, Redraw, Destroyed,
                                               cpuState ? TRACE_ButtonBar(TRACE_BAR_CPU_STATE) : TRACE_ListButtonBar(lw.source))) {
        w->columnLayout = HeaderCells(lw.items);
        w->checkProc = Check;
        w->footerProc = Footer;
        w->windowProc = WindowProc;
        w->editFinished = EditFinished;
        w->scrollProc = Scroll;
        w->localMenu = TRACE_ListLocalMenu(false);
        w->changeFlags |= WIN_CH_COLUMN_LAYOUT;
        if (g_takeOver.created == w && g_takeOver.source == lw.source) {
            lw.takeOver = g_takeOver.bottom;
            w->scrollColumn = g_takeOver.column;
        }
        g_windows[w] = lw;
    }
    g_takeOver = TakeOver{};
    return 1;
}

void TRACE_ListMoreLess(bool less) {
    WindowRecord* w = WIN_CurrentWindow();
    auto it = g_windows.find(w);
    if (it == g_windows.end()) return;
    // The CPU-state list opens or folds the levels of its calls.
    if (it->second.cpuState) cts::NestingEnds(less ? 1 : 0);
    else it->second.modes = TRACE_StepListDetail(it->second.modes, less);
    w->changeFlags |= WIN_CH_REDRAW;
}

std::uint32_t TRACE_ListWindowModes(const WindowRecord* w) {
    auto it = g_windows.find(w);
    return it == g_windows.end() ? 0 : it->second.modes;
}

namespace {
const char* g_titleGroup = nullptr;
}  // namespace

TraceTitleScope::TraceTitleScope(const char* group) : before(g_titleGroup) { g_titleGroup = group; }
TraceTitleScope::~TraceTitleScope() { g_titleGroup = before; }

std::string TRACE_WindowTitle(const std::string& title) {
    if (!g_titleGroup) return title;
    for (const std::string owner : {"Trace.", "Analyzer."})
        if (title.rfind(owner, 0) == 0) return g_titleGroup + title.substr(owner.size() - 1);
    return title;
}

WindowRecord* TRACE_OpenTextWindow(const char* title, int fixedColumns, int headerLines, int width,
                                   int (*redraw)(WindowRecord*), void (*destroyed)(WindowRecord*),
                                   const CommandEntry* buttons) {
    WindowRecord* w = WIN_CreateWindow(0x80008, fixedColumns, headerLines, 0, 0, 0);
    if (!w) return nullptr;
    w->title = TRACE_WindowTitle(title);
    w->contentWidth = width;
    w->contentHeight = WIN_UNKNOWN_SIZE;
    w->redraw = redraw;
    w->destroyNotify = destroyed;
    w->buttonMenu = buttons;
    WIN_ShowNewWindow();
    return w;
}

void TRACE_MarkListsForUpdate() {
    for (auto& [w, lw] : g_windows) const_cast<WindowRecord*>(w)->changeFlags |= WIN_CH_REDRAW;
    TRACE_MarkTimingForUpdate();
}

void TRACE_ClearRecordCaches() {
    for (auto& [w, lw] : g_windows) lw.markIndex = MarkIndex{};
}

void TRACE_ResetListsForTests() {
    g_windows.clear();
    g_takeOver = TakeOver{};
    TRACE_SelectActionRecord(nullptr, nullptr, 0);
}
