// The Timing window's check and redraw: the header (line names, ruler, status), the body's paint
// state across calls (which columns are done, what the body showed when last painted) and the
// markers.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>

#include "core/numformat.h"
#include "core/timing.h"
#include "expr/genfunc_neighbours.h"
#include "trace/analysis/statistic.h"
#include "trace/cts/cts_calls.h"
#include "trace/list.h"
#include "trace/source.h"
#include "trace/timing/timing_window.h"
#include "trace/timing/timing_options.h"
#include "win/output.h"
#include "win/plot.h"
#include "win/refresh.h"
#include "win/window.h"

namespace {

// Keeps the state of the open Timing and chart windows and redraws them in steps. A redraw checks
// the source, notices a changed recording, applies a waiting zoom and then a cursor request,
// paints the header and finally one span of unpainted columns. While columns remain, the window's
// check asks for another redraw, so a long paint is spread over several calls. What the body last
// showed is remembered, so that a shift by whole cells reuses the painted part. Windows with
// tracking pick up the cursor of others through one shared track time or the source's current
// record.
std::map<const WindowRecord*, TimingView> g_views;

// The same unit as in the time axis code, which turns positions in record mode back into records;
// the two have to agree.
constexpr std::int64_t kRecordUnits = 256;
constexpr int kNameEnd = 13;        // a line's name ends this many columns right of the area's edge
constexpr int kTagWidth = 12;
// A cell holds its character in the low byte and the attribute above it. PutAt merges the two,
// whereas FillRow writes the cell as given.
constexpr std::uint32_t kRuler0 = 0xC400, kRuler1 = 0xCA00, kHeaderFill = 0xCE10, kTitleFill = 0xCC10;
constexpr std::uint32_t kStatus = 0xC800, kTag = 0xC500, kWorking = 0xC900, kMarkerText = 0x0C00;
// These four rows are the header height with which TRACE_CreateTimingWindow creates the window;
// one more row here needs a larger header there.
constexpr int kRulerRow = 0, kTickRow = 1, kStatusRow = 2, kTitleRow = 3;
constexpr std::uint32_t kAttributeToggle = 0x80;

int HeaderRows(const WindowRecord* w) { return w->maxHeaderLines; }
int FixedColumns(const WindowRecord* w) { return w->maxFixedColumns; }
int BodyRows(const WindowRecord* w) { return std::max(0, w->bufferLines - w->maxHeaderLines); }

// The lines with a row in the body: first..last, none when last < first.
void VisibleLines(const WindowRecord* w, const TimingView& v, int* first, int* last) {
    if (v.chartKind != CHART_TIMING) {
        *first = 0;
        *last = BodyRows(w) - 1;
        return;
    }
    *first = w->scrollLine;
    *last = std::min<int>(static_cast<int>(v.lines.size()), w->scrollLine + BodyRows(w)) - 1;
}

// Puts text at a buffer position of the window's cells (header and fixed parts included).
void PutAt(WindowRecord* w, int column, int line, const std::string& text, std::uint32_t attribute) {
    if (line < 0 || line >= w->bufferLines) return;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const int c = column + static_cast<int>(i);
        // Skipped rather than ended, since a text that starts left of column 0 still has
        // characters that fall inside the window.
        if (c < 0 || c >= w->bufferColumns) continue;
        w->cells[static_cast<std::size_t>(line) * static_cast<std::size_t>(w->bufferColumns) + static_cast<std::size_t>(c)] =
            (attribute & 0xFFFFFF00u) | static_cast<std::uint8_t>(text[i]);
    }
}

void FillRow(WindowRecord* w, int line, int from, int to, std::uint32_t cell) {
    // Only the columns are clipped, so line must already be a row of the buffer.
    for (int c = std::max(0, from); c < std::min<int>(to, w->bufferColumns); ++c)
        w->cells[static_cast<std::size_t>(line) * static_cast<std::size_t>(w->bufferColumns) + static_cast<std::size_t>(c)] = cell;
}

TraceRecord ReadAt(TraceSource* s, std::int32_t n) {
    TraceRecord r;
    s->readRecord(n, &r);
    return r;
}

bool HasRecords(const TraceSource* s) { return *s->lastRecord >= *s->firstRecord; }

std::int64_t AxisBase(const TimingView& v) {
    // Record 0's place on an axis that begins at the first record: with first record -1000 it is
    // 256000. This moves as the recording grows backwards, which the redraw uses to keep the view
    // in place.
    if (v.scale == TS_RECORDS) return -static_cast<std::int64_t>(*v.source->firstRecord) * kRecordUnits;
    // Without a zero mark the base stays the one last used, so the redraw sees no difference and
    // leaves the origin alone.
    return TRACE_HasTime(*v.source->zeroTime) ? static_cast<std::int64_t>(*v.source->zeroTime) : v.lastBase;
}

// The position the ruler and the status line count from. A mark that holds no time counts as 0.
std::int64_t RulerZero(const TimingView& v) {
    const TraceSource* s = v.source;
    switch (v.scale) {
        case TS_RECORDS: return 0;
        case TS_REF: return TRACE_HasTime(*s->refTime) ? static_cast<std::int64_t>(*s->refTime) : 0;
        case TS_ZERO: return 0;
        default: return TRACE_HasTime(*s->zeroTime) ? static_cast<std::int64_t>(*s->zeroTime) : 0;
    }
}

// A cleared cell keeps its column's ruler tick: the last byte of a waveform cell.
void ClearCell(std::uint8_t* c, int size, std::uint8_t grid) {
    std::memset(c, 0, static_cast<std::size_t>(size));
    // Chart cells have another size and keep no tick.
    if (size == TIMING_CELL) c[TIMING_CELL - 1] = grid;
}

void ClearColumns(WindowRecord* w, TimingView& v, int from, int to) {
    for (int row = 0; row < BodyRows(w); ++row)
        for (int c = from; c < to; ++c)
            if (std::uint8_t* cell = TRACE_TimingCell(w, row + w->scrollLine, c))
                    ClearCell(cell, w->graphicCellSize, v.columnGrid[static_cast<std::size_t>(c)]);
    // The done flags are cleared together with the cells, otherwise NextSpan would pass over the
    // blank columns and they would stay empty.
    for (int c = from; c < to; ++c) v.done[static_cast<std::size_t>(c)] = 0;
}

void ResetPaint(WindowRecord* w, TimingView& v) {
    ClearColumns(w, v, 0, TRACE_BodyColumns(w));
    v.completion = 0;
    // The extremes start crossed, minimum above maximum, which marks them as not yet taken from a
    // value.
    v.valueMinimum = 1e300;
    v.valueMaximum = -1e300;
}

// Shifts the painted body d cells to the left (right for negative d); the vacated columns are
// to be painted again.
void ShiftBody(WindowRecord* w, TimingView& v, int d) {
    // Needs d between -columns and columns, both excluded, or the sizes below turn negative;
    // PrepareBody checks this. With 100 columns and d = 3, cells 3 to 99 move to 0 to 96 and 97 to
    // 99 are cleared. Source and target overlap, hence memmove.
    const int columns = TRACE_BodyColumns(w), size = w->graphicCellSize;
    for (int row = 0; row < BodyRows(w); ++row) {
        std::uint8_t* base = TRACE_TimingCell(w, row + w->scrollLine, 0);
        if (!base) continue;
        if (d > 0) std::memmove(base, base + d * size, static_cast<std::size_t>((columns - d) * size));
        else std::memmove(base - d * size, base, static_cast<std::size_t>((columns + d) * size));
    }
    // The flags move with their columns, so a column that was still unpainted before the shift
    // remains so at its new place.
    if (d > 0) std::memmove(v.done.data(), v.done.data() + d, static_cast<std::size_t>(columns - d));
    else std::memmove(v.done.data() - d, v.done.data(), static_cast<std::size_t>(columns + d));
    if (d > 0) ClearColumns(w, v, columns - d, columns);
    else ClearColumns(w, v, 0, -d);
}

// Compares what the body showed with what it is to show now, keeping what can be kept.
void PrepareBody(WindowRecord* w, TimingView& v, bool full) {
    const int columns = TRACE_BodyColumns(w);
    const int lines = static_cast<int>(v.lines.size());
    const std::int64_t cellTime = static_cast<std::int64_t>(TRACE_CellPixels(w)) * v.timePerPixel;
    // The zoom stands for the time per pixel here, as one follows from the other. A vertical
    // scroll also resets, since shifting works on columns alone.
    bool reset = full || v.paintedZoom != v.zoom || v.paintedLines != lines || v.paintedColumns != columns ||
                 v.paintedLine != w->scrollLine;
    if (!reset && v.paintedOrigin != v.origin) {
        const std::int64_t diff = v.origin - v.paintedOrigin;
        const std::int64_t d = cellTime ? diff / cellTime : 0;
        // With 80 units per cell, a move of 240 shifts the body by 3 cells and paints those again,
        // while a move of 200 falls between cells and repaints it all. A shift as wide as the body
        // would keep nothing.
        if (v.horizontalReuse && cellTime && diff % cellTime == 0 && d > -columns && d < columns) ShiftBody(w, v, static_cast<int>(d));
        else reset = true;
    }
    if (reset) ResetPaint(w, v);
    v.paintedZoom = v.zoom;
    v.paintedLines = lines;
    v.paintedColumns = columns;
    v.paintedLine = w->scrollLine;
    v.paintedOrigin = v.origin;
}

void PaintRuler(WindowRecord* w, TimingView& v) {
    // Runs before the body is prepared, because clearing a column copies its tick from columnGrid,
    // which is filled here.
    const int x = FixedColumns(w), columns = TRACE_BodyColumns(w);
    FillRow(w, kRulerRow, 0, w->bufferColumns, kRuler0 | ' ');
    FillRow(w, kTickRow, 0, w->bufferColumns, kRuler1 | ' ');
    // The fill stops one column short of the body, so the column beside it keeps the ruler's
    // colour.
    FillRow(w, kRulerRow, 0, x - 1, kHeaderFill);
    FillRow(w, kTickRow, 0, x - 1, kHeaderFill);
    WinRuler ruler;
    const bool time = v.scale != TS_RECORDS;
    // The record at the left edge: first record -1000 and origin 2560 give -990. The time origin
    // is passed next to it, and the last argument tells which of the two kinds of label is wanted.
    const std::int64_t recordOffset = *v.source->firstRecord + v.origin / kRecordUnits;
    WIN_FormatTimeScale(w, recordOffset, v.origin - v.rulerZero, v.timePerPixel, v.zoom, 0, ruler, time);
    // Kept for the status line and the status text, which both show it as the scale.
    v.rulerStep = ruler.majorStep;
    PutAt(w, x, kRulerRow, ruler.labels.substr(0, static_cast<std::size_t>(columns)), kRuler0);
    for (int c = 0; c < columns; ++c) {
        const std::size_t i = static_cast<std::size_t>(c);
        // A column beyond the ruler's text gets 0, so no tick from an earlier, wider ruler is left
        // behind.
        v.columnGrid[i] = i < ruler.text.size() ? static_cast<std::uint8_t>(ruler.text[i]) : 0;
        if (i < ruler.cells.size() && ruler.cells[i] != 0x20) FillRow(w, kTickRow, x + c, x + c + 1, ruler.cells[i]);
    }
}

// The result is two characters wide in each case: 1 or 0 with a blank for a single signal, two hex
// digits for one byte, blanks for wider lines or a cursor outside the recording.
std::string CursorValue(const TimingView& v, const TimingLine& l) {
    const TraceSource* s = v.source;
    if (v.cursorRecord < *s->firstRecord || v.cursorRecord > *s->lastRecord) return "  ";
    const std::uint32_t value = TRACE_TimingLineValue(l, ReadAt(v.source, v.cursorRecord));
    if (!l.bytes) return value ? "1 " : "0 ";
    if (l.bytes == 1) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "%02X", value & 0xFF);
        return buf;
    }
    return "  ";
}

void PaintNames(WindowRecord* w, const TimingView& v) {
    int first = 0, last = -1;
    VisibleLines(w, v, &first, &last);
    // Values show while the cursor is being worked with. A selected line, a waiting zoom or a
    // statistic chart brings the trigger marks back.
    const bool values = w->selected && v.selectedLine < 0 && v.pendingZoom == 0 && !v.statChart;
    const int nameEnd = v.nameEnd ? v.nameEnd : kNameEnd;
    for (int row = 0; row < BodyRows(w); ++row) {
        const int line = HeaderRows(w) + row;
        FillRow(w, line, 0, FixedColumns(w), WIN_PLAIN_TEXT | ' ');
        const int n = first + row;
        // Rows below the last line have been blanked above, which removes names left there from a
        // longer list.
        if (n > last) continue;
        const TimingLine& l = v.lines[static_cast<std::size_t>(n)];
        // The first two cells: the value at the cursor while the window is worked in, else the
        // trigger condition the line's instrument has set on it.
        PutAt(w, 0, line, values ? CursorValue(v, l) : TRACE_TimingMarkerText(v, l), kMarkerText);
        // Two cells at the left belong to the value or mark. With the name ending at column 13, 11
        // characters remain, and a name of 3 starts at column 10.
        std::string name = l.name.substr(0, static_cast<std::size_t>(std::max(nameEnd - 2, 0)));
        PutAt(w, nameEnd - static_cast<int>(name.size()), line, name, WIN_PLAIN_TEXT);
    }
}

void PaintStatus(WindowRecord* w, const TimingView& v, const std::string& tag, std::uint32_t tagAttribute) {
    const int x = FixedColumns(w);
    if (w->bufferLines > kStatusRow) {
        FillRow(w, kStatusRow, 0, w->bufferColumns, WIN_PLAIN_TEXT | ' ');
        if (w->selected && v.selectedLine < 0) {
            char buf[32];
            // Sign and leading zeros give a fixed width: record 42 appears as +00000042.
            std::snprintf(buf, sizeof buf, "%+09d  ", v.cursorRecord);
            std::int64_t t = v.cursorTime;
            if (v.scale == TS_RECORDS) {
                // In record mode cursorTime counts record units, so the time to show is read from
                // the record itself.
                const TraceRecord r = ReadAt(v.source, v.cursorRecord);
                t = TRACE_HasTime(r.time) ? static_cast<std::int64_t>(r.time) : 0;
            }
            std::string text = std::string(buf) + TRACE_TimingTimeText(t - v.rulerZero);
            if (v.scale != TS_RECORDS) text += "  scale:" + TRACE_TimingTimeText(v.rulerStep);
            PutAt(w, x, kStatusRow, text, kStatus);
        }
        // Without a tag the field is blank in the ruler's colours, not a bar in the tag's.
        std::string padded = tag;
        // Resizing pads a short tag and cuts a long one to 12 cells, so a tag overwrites the one
        // before it completely.
        padded.resize(kTagWidth, ' ');
        PutAt(w, x - kNameEnd, kStatusRow, padded, tag.empty() ? kRuler0 : tagAttribute);
    }
    if (w->bufferLines > kTitleRow) {
        FillRow(w, kTitleRow, 0, w->bufferColumns, kTitleFill);
        // A title set in the view goes first, then one by the kind of chart; a drawing takes the
        // name of its first line if it has one.
        const std::string title = v.title                       ? v.title
                                  : v.chartKind == CHART_RATE ? " events/s"
                                  : v.chartKind == CHART_DISTANCE || v.chartKind == CHART_DURATION ? "     time"
                                  : v.chartKind == CHART_DRAW && !v.lines.empty() ? v.lines[0].name
                                                                                  : "line";
        PutAt(w, x - 1 - static_cast<int>(title.size()), kTitleRow, title, kStatus);
    }
}

// The body cells take the body attribute, changed at every paint so that the display sends them.
void PaintBodyCells(WindowRecord* w, TimingView& v) {
    // Flipping one bit makes the cells differ from the last paint even when their attribute would
    // be the same.
    v.bodyAttribute ^= kAttributeToggle;
    const int columns = TRACE_BodyColumns(w);
    for (int row = 0; row < BodyRows(w); ++row)
        FillRow(w, HeaderRows(w) + row, FixedColumns(w), FixedColumns(w) + columns, v.bodyAttribute);
}

void SetMarkers(WindowRecord* w, TimingView& v) {
    WIN_ClearMarkers(w);
    const int rows = BodyRows(w);
    const std::int64_t pixels = static_cast<std::int64_t>(TRACE_BodyColumns(w)) * TRACE_CellPixels(w);
    auto mark = [&](std::int64_t x) {
        // Marks outside the body are dropped, so callers can pass clamped or negative pixels.
        if (x >= 0 && x < pixels) WIN_PlotMarkerColumn(w, static_cast<int>(x), rows, 0, true);
    };
    const TraceSource* s = v.source;
    // One marker stands at the axis base and one at the end of the recording; the cursor's comes
    // on top while no line is selected in a selected window.
    mark(TRACE_TimeToPixel(v, AxisBase(v)));
    if (HasRecords(s)) {
        const std::int64_t end = v.scale == TS_RECORDS ? (static_cast<std::int64_t>(*s->lastRecord) - *s->firstRecord) * kRecordUnits
                                                       : static_cast<std::int64_t>(*s->lastTime);
        mark(TRACE_TimeToPixel(v, end));
    }
    if (w->selected && v.selectedLine < 0 && v.cursorX >= 0) mark(v.cursorX);
    if (v.timeRange && v.cursorX >= 0) {
        // A range replaces the single markers. An anchor scrolled out of the body is pulled to its
        // nearer edge, so the part still in view stays marked.
        WIN_ClearMarkers(w);
        const int a = static_cast<int>(std::clamp<std::int64_t>(TRACE_TimeToPixel(v, v.anchorTime), 0, pixels - 1));
        WIN_PlotMarkerRange(w, std::min(a, v.cursorX), 0, std::max(a, v.cursorX), rows - 1);
    }
}

// Zooms as the view asks: to the whole recording when it has moved out of the body.
void ApplyPendingZoom(WindowRecord* w, TimingView& v) {
    TraceSource* s = v.source;
    const std::int64_t pixels = static_cast<std::int64_t>(TRACE_BodyColumns(w)) * TRACE_CellPixels(w);
    // A changed recording that now lies wholly outside the body turns into a zoom to all of it. In
    // record mode this is not tested.
    if (v.recompute && v.pendingZoom == 0 && HasRecords(s) && v.scale != TS_RECORDS) {
        const auto firstTime = static_cast<std::int64_t>(*s->firstTime), lastTime = static_cast<std::int64_t>(*s->lastTime);
        if (lastTime < v.origin || firstTime >= v.origin + pixels * v.timePerPixel) v.pendingZoom = 2;
    }
    v.recompute = false;
    // A zoom to the whole recording keeps waiting while there are no records and is carried out
    // once some arrive.
    if (v.pendingZoom == 0 || (v.pendingZoom == 2 && !HasRecords(s))) return;
    if (v.pendingZoom == 2) {
        if (v.scale == TS_RECORDS) TRACE_ZoomToRange(v, 0, (static_cast<std::int64_t>(*s->lastRecord) - *s->firstRecord) * kRecordUnits, static_cast<int>(pixels));
        else TRACE_ZoomToRange(v, static_cast<std::int64_t>(*s->firstTime), static_cast<std::int64_t>(*s->lastTime), static_cast<int>(pixels));
    } else {
        // A time per column given spans the body as it is shown now.
        if (v.requestedScale > 0) v.requestedEnd = v.requestedStart + pixels * v.requestedScale;
        TRACE_ZoomToRange(v, v.requestedStart, v.requestedEnd, static_cast<int>(pixels));
    }
    // The zoom has placed the origin for the current base. Without this the next redraw would
    // shift it again by the difference.
    v.lastBase = AxisBase(v);
    v.pendingZoom = 0;
}

// A cursor request centres the view on its time, moving by whole cells so that the painted body
// can be kept, and puts the cursor there.
void ApplyCursorRequest(WindowRecord* w, TimingView& v) {
    if (!v.cursorRequest) return;
    const std::int64_t pixels = static_cast<std::int64_t>(TRACE_BodyColumns(w)) * TRACE_CellPixels(w);
    const std::int64_t cellTime = static_cast<std::int64_t>(TRACE_CellPixels(w)) * v.timePerPixel;
    // The requested time goes to the middle pixel. With 80 units per cell and the target 250
    // ahead, the origin moves 3 cells, or 240, and the time ends up within a cell of the middle.
    const std::int64_t target = v.requestedTime - pixels / 2 * v.timePerPixel;
    const std::int64_t cells = cellTime ? (target - v.origin) / cellTime : 0;
    // A jump wider than any body leaves nothing to reuse, so the origin goes straight to the
    // target.
    if (cells > TIMING_MAX_COLUMNS || cells < -TIMING_MAX_COLUMNS) v.origin = target;
    else v.origin += cells * cellTime;
    v.origin = std::max<std::int64_t>(v.origin, 0);
    w->selected = 1;
    const std::int64_t x = TRACE_TimeToPixel(v, v.requestedTime);
    // The cursor counts as outside the body until its time is found to lie within; pixel, time and
    // record are then set together.
    v.cursorX = -1;
    if (x >= 0 && x < pixels) {
        v.cursorX = static_cast<int>(x);
        v.cursorTime = v.requestedTime;
        // Request 3 names its record, which matters where several records share one time and a
        // search by time would give the last of them. Other requests search by time.
        v.cursorRecord = v.cursorRequest == 3 ? v.requestedRecord : TRACE_RecordAtViewTime(v, v.requestedTime);
    }
    v.cursorRequest = 0;
}

// A span of columns not painted yet: [start, end); false when all are done.
bool NextSpan(const TimingView& v, int columns, int* start, int* end) {
    // With done flags 1, 1, 0, 0, 1 the span is [2, 4). Painted columns can lie on both sides of
    // it after a shift.
    int c = 0;
    while (c < columns && v.done[static_cast<std::size_t>(c)]) ++c;
    if (c >= columns) return false;
    *start = c;
    while (c < columns && !v.done[static_cast<std::size_t>(c)]) ++c;
    *end = c;
    return true;
}

// A window with /Track goes to the cursor of another trace window: the time another Timing
// window's cursor was last put to, or the source's current record that a list, a search or a
// change search chose.
void FollowOthers(WindowRecord* w, TimingView& v) {
    // Track times are real times and have no place on a record axis.
    if (v.scale == TS_RECORDS) return;
    TraceSource* s = v.source;
    std::int64_t time = 0;
    const WindowRecord* owner = nullptr;
    const std::int32_t current = *s->currentRecord;
    // A record already followed is not followed again, so the user can move this cursor away
    // without it being pulled back at the next check.
    const bool record = current != v.followedRecord && current >= *s->firstRecord && current <= *s->lastRecord &&
                        s->queryState(0) != -1;
    // Another Timing window's cursor puts both; its time is the exact one.
    if (TRACE_TrackTime(&time, &owner) && owner != w && time != v.followedTime) {
        v.cursorRequest = 2;
        v.requestedTime = time;
    } else if (record) {
        v.cursorRequest = 3;
        v.requestedRecord = current;
        v.requestedTime = static_cast<std::int64_t>(ReadAt(s, current).time);
    } else {
        return;
    }
    // Noted in both cases: a window that sets the track time and the current record together would
    // otherwise be followed a second time through the record.
    v.followedRecord = current;
    v.followedTime = v.requestedTime;
    // The request is carried out by the redraw that this asks for, where the body's width is at
    // hand.
    w->changeFlags |= WIN_CH_REDRAW | WIN_CH_CURSOR;
    // A window that follows once has done so.
    if (v.tracking == 4) v.tracking = 0;
}

// What the recording held when the body was last painted; another one repaints everything.
struct Seen {
    std::int32_t first, last;
    std::uint64_t firstTime;
};
// Apart from the view, keyed by the same window. Both entries are dropped when the window goes, so
// a later one at the same address starts afresh.
std::map<const WindowRecord*, Seen> g_seen;

}  // namespace

std::string TRACE_TimingTimeText(std::int64_t t) {
    char buf[48];
    const int n = WIN_FormatTimeTrimmed(buf, t);
    // A negative length from the formatter gives an empty text.
    return std::string(buf, static_cast<std::size_t>(std::max(n, 0)));
}

// Null for a window that is not one of these, which the functions here use as their test. Map
// entries do not move, so the pointer stays good until the window is destroyed or the map is
// cleared.
TimingView* TRACE_TimingViewOf(const WindowRecord* w) {
    const auto it = g_views.find(w);
    return it == g_views.end() ? nullptr : &it->second;
}

int TRACE_CellPixels(const WindowRecord* w) { return WIN_PixelsPerByte(w); }

int TRACE_BodyColumns(const WindowRecord* w) {
    // The smaller of what is visible and what the buffer holds beside the fixed columns; an
    // override can narrow it further. The clamp keeps loops over columns from running negative on
    // a tiny window.
    int n = std::min<int>(w->geometry.width - w->geometry.fixedColumns, w->bufferColumns - w->maxFixedColumns);
    const TimingView* v = TRACE_TimingViewOf(w);
    if (v && v->bodyColumnsOverride) n = std::min(n, v->bodyColumnsOverride);
    return std::clamp(n, 0, TIMING_MAX_COLUMNS);
}

std::uint8_t* TRACE_TimingCell(WindowRecord* w, int line, int column) {
    // The line is counted from the top of the content, not of the body, so callers add scrollLine
    // to a body row. Lines scrolled out give null.
    const int row = line - w->scrollLine;
    if (row < 0 || row >= BodyRows(w) || column < 0 || column >= TRACE_BodyColumns(w)) return nullptr;
    const auto size = static_cast<std::size_t>(w->graphicCellSize);
    const std::size_t at = (static_cast<std::size_t>(row) * static_cast<std::size_t>(w->bufferColumns) +
                            static_cast<std::size_t>(column)) * size;
    // Cells lie row after row in a buffer as wide as the text buffer. The end of the cell is
    // checked, not just its start, and a cell size of 0 gives null.
    return size && at + size <= w->graphicBuffer.size() ? &w->graphicBuffer[at] : nullptr;
}

int TRACE_CheckTimingWindow(WindowRecord* w) {
    TimingView* v = TRACE_TimingViewOf(w);
    if (!v) return 1;
    // This keeps a stepwise paint going: completion is 1 when no column is left, and any other
    // value asks for the next redraw.
    if (v->completion != 1) w->changeFlags |= WIN_CH_REDRAW;
    if (v->tracking) FollowOthers(w, *v);
    return 1;
}

// Returns 0 without a view, -1 when the source cannot be read, 2 when the body is complete and 3
// when more is to come. The early returns leave the body as it was, with a tag that tells why.
int TRACE_RedrawTimingWindow(WindowRecord* w) {
    TimingView* view = TRACE_TimingViewOf(w);
    if (!view) return 0;
    TimingView& v = *view;
    TraceSource* s = v.source;
    const TraceSourceScope drawn(s);
    TRACE_DecodeMask() = v.decodeRequest;
    if (s->queryState(1) == -1) {
        PaintStatus(w, v, v.waitTag ? v.waitTag() : "", kTag);
        return -1;
    }
    TRACE_UpdateTimeMarks(s);
    Seen& seen = g_seen[w];
    bool full = false;
    // Compared by the record limits and the first time, so a new recording with the same number of
    // records is still noticed if it starts at another time.
    if (seen.first != *s->firstRecord || seen.last != *s->lastRecord || seen.firstTime != *s->firstTime) {
        seen = Seen{*s->firstRecord, *s->lastRecord, *s->firstTime};
        v.recompute = full = true;
        // Done before names, scroll range and visible lines are worked out, since it can replace
        // the list they index.
        TRACE_FollowDefaultLines(v);
    }
    if (HasRecords(s)) {
        const std::int64_t base = AxisBase(v);
        if (base != v.lastBase) {
            // Keeps the same stretch in view when the base moves. If the first record goes from
            // -1000 to -2000, the base goes from 256000 to 512000, record -500 from 128000 to
            // 384000, and the origin follows by 256000.
            v.origin += base - v.lastBase;
            v.lastBase = base;
        }
    }
    const int pendingBefore = v.pendingZoom;
    ApplyPendingZoom(w, v);
    // A chart over the trace context waits until the context has gone through the recording;
    // while a run of the context is under way it goes on without it.
    const bool ctsBusy = CTS_Busy();
    if (v.ctsOption && HasRecords(s) && !ctsBusy && CTS_ProcessTrace(s) <= 0) {
        PaintStatus(w, v, " WORKING  ", kWorking);
        // Leaves before the cursor request is applied, so that request is still waiting at the
        // next redraw.
        return 3;
    }
    ApplyCursorRequest(w, v);
    full = full || pendingBefore != v.pendingZoom;
    v.rulerZero = RulerZero(v);
    w->contentHeight = v.chartKind == CHART_TIMING ? static_cast<std::int32_t>(v.lines.size()) : BodyRows(w);
    w->contentWidth = TRACE_BodyColumns(w);
    // The scroll range call names no window and works on the current one, so this has to come
    // first.
    WIN_SetCurrentWindow(w);
    if (v.chartKind == CHART_TIMING) WIN_SetVScrollRange(static_cast<std::int32_t>(v.lines.size()), w->scrollLine, BodyRows(w));
    PaintRuler(w, v);
    if (v.chartKind == CHART_TIMING) {
        PaintNames(w, v);
    } else {
        TRACE_UpdateValueScrollBar(w);
        TRACE_PaintValueScale(w);
    }
    // The mask is read again after the source has been queried: its tracking bit means there is
    // nothing to paint yet.
    const std::uint32_t decode = TRACE_DecodeMask();
    if (decode & TRACE_DECODE_TRACKING) {
        PaintStatus(w, v, (decode & TRACE_DECODE_NOACCESS) ? "  NOACCESS  " : "  TRACKING  ", kTag);
        return 3;
    }
    // The bus trace serves the performance analysis while it samples from it.
    PaintStatus(w, v, TRACE_AnalyzerQueries().performanceInUse() ? "performance " : ctsBusy ? "  CTS BUSY  " : "", kTag);
    PrepareBody(w, v, full);
    const int columns = TRACE_BodyColumns(w);
    int start = 0, end = 0, first = 0, last = -1;
    VisibleLines(w, v, &first, &last);
    // One span per call. Columns on the far side of a painted part wait for the next redraw.
    if (NextSpan(v, columns, &start, &end)) {
        // The painters report how many columns from start they finished, which may be fewer than
        // asked. With no line in view the whole span counts as finished, or the window would ask
        // for redraws for ever.
        const int finished = v.statChart                    ? TRACE_PaintStatChart(w, end, last, start, first)
                             : v.chartKind != CHART_TIMING ? TRACE_PaintChart(w, end, start)
                             : last >= first                ? TRACE_PaintTimingLines(w, end, last, start, first)
                                                            : end - start;
        // The bound at end keeps a painter's count from marking columns beyond the span it was
        // given.
        for (int c = start; c < std::min(end, start + finished); ++c) v.done[static_cast<std::size_t>(c)] = 1;
    }
    v.completion = NextSpan(v, columns, &start, &end) ? 255 : 1;
    // The cells are touched and the markers set after the painting, once per call, even when no
    // column was left.
    PaintBodyCells(w, v);
    SetMarkers(w, v);
    return v.completion == 1 ? 2 : 3;
}

void TRACE_ScrollTimingWindow(WindowRecord* w, int cells, bool overGaps) {
    TimingView* v = TRACE_TimingViewOf(w);
    // A jump that succeeds has moved the view itself, so the plain scroll is skipped.
    if (!v || (overGaps && TRACE_JumpToNextRecord(w, cells))) return;
    // Whole cells are moved so that PrepareBody can shift the painted body instead of painting it
    // again.
    v->origin = std::max<std::int64_t>(0, v->origin + static_cast<std::int64_t>(cells) * TRACE_CellPixels(w) * v->timePerPixel);
    w->changeFlags |= WIN_CH_REDRAW;
}

namespace {

void Destroyed(WindowRecord* w) {
    g_views.erase(w);
    g_seen.erase(w);
    const WindowRecord* owner = nullptr;
    std::int64_t time = 0;
    // The owner is taken out because its window is going, but the time stays valid, so tracking
    // windows can still follow it.
    if (TRACE_TrackTime(&time, &owner) && owner == w) TRACE_SetTrackTime(nullptr, time);
}

// The finer results of the redraw are folded to 0 for a source that cannot be read and 1 for the
// rest.
int Redraw(WindowRecord* w) { return TRACE_RedrawTimingWindow(w) < 0 ? 0 : 1; }
void PrintStatusText(WindowRecord* w) { WIN_PutText(TRACE_TimingStatusText(w)); }

}  // namespace

WindowRecord* TRACE_CreateTimingWindow(TraceSource* s, std::int32_t first, std::int32_t last, std::vector<TimingLine> lines,
                                       int tracking, int scale, std::int64_t timePerPixel, const ChartRequest& chart) {
    constexpr std::uint32_t kTimingFlags = WIN_CF_GRAPHIC12 | WIN_CF_REUSE | WIN_CF_SCROLLBAR_OPT1;
    constexpr std::uint32_t kChartFlags = WIN_CF_GRAPHIC28 | WIN_CF_REUSE | WIN_CF_SCROLLBAR_OPT1 | WIN_CF_SCROLLBAR_OPT2;
    constexpr int kHeader = 4;
    const bool value = chart.kind != CHART_TIMING;
    const int fixed = value ? 16 : chart.statMode ? TRACE_StatChartColumns() : 17;
    TRACE_DecodeMask() = 15;
    WindowRecord* w = WIN_CreateWindow(value ? kChartFlags : kTimingFlags, fixed, kHeader, fixed, 2, 0);
    // Nothing has been stored for the window at this point, so a failed creation leaves no view
    // behind.
    if (!w) return nullptr;
    TimingView& v = g_views[w] = TimingView{};
    g_seen.erase(w);
    v.source = s;
    v.waitTag = TRACE_InstrumentWaitTag();
    // The lines go in before the hooks are taken, as that step compares them with the instrument's
    // default lines. Hooks and wait tag come from the instrument scope in force now, so the window
    // has to be created inside it.
    v.lines = std::move(lines);
    TRACE_TakeLineHooks(v);
    v.tracking = tracking;
    if (value) TRACE_SetUpValueAxis(w, v, chart);
    v.filters = chart.filters;
    v.fill = chart.fill;
    v.cycles = chart.cycles;
    v.ctsOption = chart.cts;
    // Filters and durations read the records' marks and fields beyond the lines.
    constexpr std::uint32_t kLinesOnly = 14, kWholeRecord = 15;
    v.decodeRequest = chart.kind == CHART_DURATION || v.filters ? kWholeRecord : kLinesOnly;
    if (chart.statMode) TRACE_SetUpStatChart(w, v, chart);
    // A source without time stamps is shown by records, whatever scale was asked for.
    v.scale = TRACE_HasTimeStamps(s) ? scale : TS_RECORDS;
    TRACE_ResetZoom(v);
    bool valid = s->queryState(1) != -1 && *s->lastRecord >= *s->firstRecord;
    std::int64_t start = static_cast<std::int64_t>(HOST_GetTickCount()) * 12800000, end = start;
    if (valid) {
        TRACE_UpdateTimeMarks(s);
        auto position = [&](std::int32_t n, std::uint64_t mark) {
            // A record outside the recording makes the range invalid, and the mark passed in
            // stands in for its position.
            if (n < *s->firstRecord || n > *s->lastRecord) {
                valid = false;
                return static_cast<std::int64_t>(mark);
            }
            return v.scale == TS_RECORDS ? (static_cast<std::int64_t>(n) - *s->firstRecord) * kRecordUnits
                                         : static_cast<std::int64_t>(ReadAt(s, n).time);
        };
        start = position(first, *s->firstTime);
        // The comma expression clears valid and still gives a time: an empty or reversed range
        // thus leads to a view of the whole recording.
        end = last >= first ? position(last, *s->lastTime) : (valid = false, static_cast<std::int64_t>(*s->lastTime));
    }
    if (timePerPixel > 0) {
        // With a scale given, the range's end is worked out at the first redraw, so a range that
        // failed above no longer matters and just the start counts.
        v.requestedScale = timePerPixel;
        valid = true;
    }
    // 1 asks for the requested range and 2 for the whole recording. The zoom itself waits for the
    // first redraw, when the body's size is known.
    v.pendingZoom = valid ? 1 : 2;
    v.requestedStart = start;
    v.requestedEnd = end;
    v.lastBase = !valid ? start : v.scale == TS_RECORDS ? -static_cast<std::int64_t>(*s->firstRecord) * kRecordUnits
                                                        : static_cast<std::int64_t>(*s->zeroTime);
    v.bodyAttribute = static_cast<std::uint32_t>(w->slotId & 0xFF) + (value ? 0xF800 : 0xF000);
    w->title = TRACE_WindowTitle(value || chart.statMode ? "Trace.Chart" : "Trace.Timing");
    // PrepareBody then paints a value chart in full whenever its origin moves, instead of shifting
    // what is there.
    if (value) v.horizontalReuse = false;
    w->redraw = Redraw;
    w->checkProc = TRACE_CheckTimingWindow;
    w->windowProc = TRACE_TimingWindowProc;
    w->scrollProc = TRACE_TimingScroll;
    w->destroyNotify = Destroyed;
    w->leaveEdit = TRACE_TimingLeaveMode;
    w->infoPrinter = PrintStatusText;
    // The menu depends on the view's chart kind and hooks, so it is chosen after both are set up.
    w->buttonMenu = TRACE_TimingMenu(v);
    // The cursor time of another Timing window and symbols are dropped on it.
    w->displayOption = WIN_OPTION_ACCEPTS_DROPS;
    w->contentHeight = static_cast<std::int32_t>(v.lines.size());
    WIN_ShowNewWindow();
    return w;
}

void TRACE_MarkTimingForUpdate() {
    // Asks for a redraw without a reset: columns already painted stay unless the redraw finds that
    // the recording or the view has changed. The cast is needed because the map's keys are
    // pointers to const.
    for (auto& [w, v] : g_views) const_cast<WindowRecord*>(w)->changeFlags |= WIN_CH_REDRAW;
}

void TRACE_ResetTimingForTests() {
    g_views.clear();
    g_seen.clear();
    TRACE_ClearTrackTime();
}

namespace {

struct TrackState {
    // Tells an unset track time from a time of 0.
    bool valid = false;
    std::int64_t time = 0;
    const WindowRecord* owner = nullptr;
};
TrackState g_track;

}  // namespace

void TRACE_SetTrackTime(const WindowRecord* owner, std::int64_t time) {
    g_track = TrackState{true, time, owner};
    // The time is also handed to the expression functions, which get it without the owner.
    PAR_Neighbours().trackTime = time;
}

bool TRACE_TrackTime(std::int64_t* time, const WindowRecord** owner) {
    *time = g_track.time;
    *owner = g_track.owner;
    // Both outputs are written in any case, so a caller has to test the result before using them.
    return g_track.valid;
}

void TRACE_ClearTrackTime() { g_track = TrackState{}; }
