// The input side of the Timing and Chart windows: presses set the cursor, drags select a time or
// a value range or (after a zoom-in press) move the cursor and zoom, the zoom keys, the question
// whether the pointer is on the cursor, line selection, removal and the change-search cells, the
// record popup, and the scroll procedure with its jump over stretches without records.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "core/cmd.h"
#include "core/numformat.h"
#include "trace/search/search.h"
#include "trace/timing/timing.h"
#include "win/guievent.h"
#include "win/msgline.h"
#include "win/plot.h"
#include "win/marks.h"
#include "win/window.h"
#include "win/window_alloc.h"
#include "win/winmgr.h"

namespace {

// Window messages of the Timing window beyond the common pointer ones.
enum : int {
    MSG_ZOOM_IN = 4, MSG_LEAVE_MODE = 7, MSG_ZOOM_PRESS = 13, MSG_ZOOM_RELEASE = 14, MSG_ZOOM_OUT = 15,
    MSG_REMOVE_LINE = 18, MSG_SELECT_FIXED = 113,
};
constexpr int kRangeDrag = 3;         // pixels of a horizontal drag that start a time range
constexpr int kValueRangeDrag = 20;   // pixels of a vertical drag that start a value range
constexpr int kOnCursor = 10;         // pixels around the cursor that count as on it
constexpr int kEdgeCells = 10;        // cells at either edge where a zoom drag scrolls

// Where the current press began and the last drag step was (one press at a time).
struct Press {
    int x = 0, y = 0, lastX = 0, lastY = 0;
};
Press g_press;

int BodyPixels(const WindowRecord* w) { return TRACE_BodyColumns(w) * TRACE_CellPixels(w); }

bool InTimeRange(const TimingView& v, int x) {
    if (!v.timeRange || v.timePerPixel <= 0) return false;
    const std::int64_t anchor = (v.anchorTime - v.origin) / v.timePerPixel;
    return (x >= v.cursorX && x <= anchor) || (x <= v.cursorX && x >= anchor);
}
bool InValueRange(const TimingView& v, int y) {
    return v.valueRange && ((y >= v.cursorY && y <= v.anchorRow) || (y <= v.cursorY && y >= v.anchorRow));
}

int Pressed(WindowRecord* w, TimingView& v, int message) {
    v.selectedLine = -1;
    const int x = WIN_CursorPixelX(w), y = WIN_CursorPixelY(w);
    if (x < 0 || x >= BodyPixels(w)) return 0;
    bool zoomed = false;
    if (message == WIN_MSG_PRESS && InTimeRange(v, x)) {
        TRACE_ZoomWindowSelect(w);
        zoomed = true;
    } else if (message == WIN_MSG_PRESS && InValueRange(v, y)) {
        TRACE_ToggleValueRange(w);
        zoomed = true;
    }
    v.timeRange = v.valueRange = false;
    g_press = Press{x, y, x, y};
    if (zoomed) return 0;
    TRACE_SetCursorPixel(v, x);
    v.cursorY = y;
    v.pointerState = message;
    w->changeFlags |= WIN_CH_CURSOR;
    return 1;
}

// A drag after a zoom-in press: sideways the cursor follows (scrolling at the edges), up and down
// the time axis zooms in and out.
void ZoomDrag(WindowRecord* w, TimingView& v, int x, int y) {
    const int dx = x - g_press.lastX, dy = y - g_press.lastY;
    if (std::abs(dx) > std::abs(dy)) {
        const int h = TRACE_CellPixels(w), cells = TRACE_BodyColumns(w);
        if (x > (cells - kEdgeCells) * h) TRACE_ScrollTimingWindow(w, (x - (cells - kEdgeCells) * h) / h);
        else if (x < kEdgeCells * h) TRACE_ScrollTimingWindow(w, -((kEdgeCells * h - x) / h));
        TRACE_SetCursorPixel(v, std::clamp(x, 0, BodyPixels(w) - 1));
    } else {
        for (int i = 0; i < std::abs(dy); ++i) dy > 0 ? TRACE_ZoomTimeOutStep(w) : TRACE_ZoomTimeInStep(w);
    }
    g_press.lastX = x, g_press.lastY = y;
    w->changeFlags |= WIN_CH_CURSOR;
}

void Dragged(WindowRecord* w, TimingView& v) {
    if (v.selectedLine != -1) return;
    const int x = WIN_CursorPixelX(w), y = WIN_CursorPixelY(w);
    if (v.pointerState == MSG_ZOOM_PRESS) return ZoomDrag(w, v, x, y);
    const int dx = std::abs(x - g_press.x), dy = std::abs(y - g_press.y);
    if (dx >= kRangeDrag && dx > dy && !v.timeRange) TRACE_ZoomWindowSelect(w);
    if (v.chartKind != CHART_TIMING && dy >= kValueRangeDrag && !v.valueRange) TRACE_ToggleValueRange(w);
    if (v.timeRange) {
        TRACE_SetCursorPixel(v, std::clamp(x, 0, BodyPixels(w) - 1));
        w->changeFlags |= WIN_CH_CURSOR;
    }
    if (v.valueRange) v.cursorY = y;
}

// 1 when the pointer is on the cursor or inside a selected range, -1 otherwise.
int OnCursor(const WindowRecord* w, const TimingView& v) {
    const int x = WIN_CursorPixelX(w), y = WIN_CursorPixelY(w);
    if (x < 0 || x >= BodyPixels(w)) return -1;
    if (InTimeRange(v, x) || InValueRange(v, y)) return 1;
    return v.cursorX >= 0 && std::abs(x - v.cursorX) < kOnCursor ? 1 : -1;
}

// The two cells left of the body on a line's row search that line's next change, the nearer
// one forwards, the other backwards.
int ChangeSearchCell(WindowRecord* w, TimingView& v) {
    const int line = w->cursorLine + w->scrollLine;
    if (v.chartKind != CHART_TIMING || v.selectedLine != -1 || line < 0 || line >= static_cast<int>(v.lines.size())) return 0;
    WIN_DeselectAllWindows();
    if (w->cursorColumn == -1 || w->cursorColumn == -2) TRACE_SearchChange(w, line, w->cursorColumn == -2);
    return 1;
}

// A press on a line's name selects the line (for its popup and its removal); on the two search
// cells only those cells.
int SelectLine(WindowRecord* w, TimingView& v) {
    const int line = w->cursorLine + w->scrollLine;
    if (v.chartKind != CHART_TIMING || line < 0 || line >= static_cast<int>(v.lines.size())) return 0;
    v.timeRange = false;
    const int fixed = w->geometry.fixedColumns;
    if (w->cursorColumn == -1 || w->cursorColumn == -2) {
        v.selectedLine = -2;
        WIN_ActivateWindowRange(w, fixed + w->cursorColumn, fixed + w->cursorColumn, line);
    } else {
        v.selectedLine = line;
        WIN_ActivateWindowRange(w, 0, fixed - 3, line);
    }
    return 1;
}

// The command prefix of the window's instrument, else of its source's kind by kind number.
const char* Prefix(const TimingView& v) {
    if (v.lineHooks && v.lineHooks->commandPrefix) return v.lineHooks->commandPrefix;
    static const char* const kPrefix[] = {"A.", "P.", "SNOOP.", "L.", "ONCHIP.", "I.", "P."};
    return v.source->kind < std::size(kPrefix) ? kPrefix[v.source->kind] : kPrefix[0];
}

int ZoomWindow(CommandValue) {
    TRACE_ZoomWindowSelect(WIN_CurrentWindow());
    return 1;
}
int SetRefOrZero(CommandValue zero) {
    TRACE_TimingSetRefOrZero(WIN_CurrentWindow(), zero != 0);
    return 1;
}
int OpenAtCursor(CommandValue what) {
    WindowRecord* w = WIN_CurrentWindow();
    if (TimingView* v = TRACE_TimingViewOf(w)) v->timeRange = false;
    WIN_RunWindowCommand(TRACE_TimingOpenCommand(w, static_cast<int>(what)).c_str());
    return 1;
}

// The record popup; "Zoom Window" is offered only while a time range is selected.
constexpr std::uint32_t S = CMD_SOFTKEY;
const CommandEntry kPopupRange[] = {
    {S, "", "", " ZoomWin ", 0, ZoomWindow, "Zoom Window"},
    {S, "", "", " SetRef  ", 0, SetRefOrZero, "[:setref]Set Ref"},
    {S, "", "", " SetZero ", 1, SetRefOrZero, "[:setzero]Set Zero"},
    {S, "", "", "  View   ", 0, OpenAtCursor, "[:aview]View"},
    {S, "", "", "  List   ", 1, OpenAtCursor, "[:alist]List"},
    {S, "", "", " Timing  ", 2, OpenAtCursor, "[:atiming]Timing"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
const CommandEntry kPopup[] = {
    {S | CMD_LOCKED, "", "", " ZoomWin ", 0, ZoomWindow, "Zoom Window"},
    {S, "", "", " SetRef  ", 0, SetRefOrZero, "[:setref]Set Ref"},
    {S, "", "", " SetZero ", 1, SetRefOrZero, "[:setzero]Set Zero"},
    {S, "", "", "  View   ", 0, OpenAtCursor, "[:aview]View"},
    {S, "", "", "  List   ", 1, OpenAtCursor, "[:alist]List"},
    {S, "", "", " Timing  ", 2, OpenAtCursor, "[:atiming]Timing"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

}  // namespace

int TRACE_TimingWindowProc(WindowRecord* w, int message) {
    TimingView* v = TRACE_TimingViewOf(w);
    if (!v) return 0;
    switch (message) {
        case WIN_MSG_PRESS:
        case WIN_MSG_SECOND_PRESS:
        case MSG_ZOOM_PRESS: return Pressed(w, *v, message);
        case WIN_MSG_MOVE: Dragged(w, *v); return 1;
        case WIN_MSG_RELEASE:
        case MSG_ZOOM_RELEASE: v->pointerState = -1; return 0;
        case MSG_ZOOM_IN:
            TRACE_ZoomTimeIn(w);
            v->pointerState = MSG_ZOOM_PRESS;
            return 1;
        case MSG_ZOOM_OUT: TRACE_ZoomTimeOut(w); return 1;
        case MSG_LEAVE_MODE: v->timeRange = v->valueRange = false; return 0;
        case MSG_REMOVE_LINE: return TRACE_RemoveTimingLine(w);
        case WIN_MSG_CONTEXT:
            if (const CommandEntry* line = TRACE_TimingLinePopup(w)) w->buttonMenu = line;
            else w->buttonMenu = v->timeRange ? kPopupRange : kPopup;
            return 0;
        case WIN_MSG_HEADER_RELEASED: return ChangeSearchCell(w, *v);
        case WIN_MSG_HEADER_PRESS:
        case MSG_SELECT_FIXED: return SelectLine(w, *v);
        // Made the active window: its cursor record becomes the source's current one.
        case WIN_MSG_CLICKED: TRACE_SetCurrentRecord(v->source, v->cursorRecord); return 0;

        case WIN_MSG_SECOND_QUERY: return OnCursor(w, *v);
        default: return 0;
    }
}

void TRACE_ToggleValueRange(WindowRecord* w) {
    TimingView* v = TRACE_TimingViewOf(w);
    if (!v) return;
    if (!v->valueRange) {
        v->valueRange = true;
        v->anchorRow = v->cursorY;
        w->changeFlags |= WIN_CH_CURSOR;
        return;
    }
    v->valueRange = false;
    TRACE_ZoomValueRange(w, std::min(v->anchorRow, v->cursorY), std::max(v->anchorRow, v->cursorY));
    WIN_DeselectAllWindows();
}

void TRACE_ZoomValueRange(WindowRecord* w, int a, int b) {
    TimingView* v = TRACE_TimingViewOf(w);
    if (!v) return;
    constexpr int kTopExponent = 56;
    const int height = TRACE_ChartRows(w);
    const double span = (b - a) * v->valueScale, bottom = (height - b - 1) * v->valueScale;
    v->valueExponent = kTopExponent;
    v->valueScale = std::ldexp(1.0, kTopExponent);
    while (v->valueExponent > -kTopExponent && height * v->valueScale * 0.5 >= span) {
        --v->valueExponent;
        v->valueScale *= 0.5;
    }
    v->valueBase += bottom;
    w->changeFlags |= WIN_CH_REDRAW | 0x8000;
}

int TRACE_RemoveTimingLine(WindowRecord* w) {
    TimingView* v = TRACE_TimingViewOf(w);
    if (!v || v->selectedLine < 0 || v->selectedLine >= static_cast<int>(v->lines.size())) return 0;
    v->lines.erase(v->lines.begin() + v->selectedLine);
    v->followDefaults = false;
    if (v->lines.empty()) WIN_DeselectAllWindows();
    else if (v->selectedLine == static_cast<int>(v->lines.size())) --v->selectedLine;
    w->changeFlags |= WIN_CH_REDRAW | 0x8000;
    return 1;
}

int TRACE_JumpToNextRecord(WindowRecord* w, int delta) {
    TimingView* v = TRACE_TimingViewOf(w);
    if (!v) return 0;
    TraceSource* s = v->source;
    // A source that cannot be read takes the step as done: nothing moves.
    if (s->queryState(0) == -1 || *s->lastRecord < *s->firstRecord) return 1;
    const std::int32_t first = *s->firstRecord, last = *s->lastRecord;
    const std::int64_t width = BodyPixels(w);
    auto record = [&](std::int32_t n) {
        TraceRecord r;
        s->readRecord(n, &r);
        return r;
    };
    auto pixel = [&](std::int32_t n) { return TRACE_RecordPixel(*v, n, record(n)); };
    std::int32_t r = TRACE_RecordAtViewTime(*v, v->origin);
    bool jump = false;
    if (r > last) {
        r = last, jump = true;
    } else if (r < first) {
        r = first;
        jump = TRACE_RecordAtViewTime(*v, v->origin + (width - 1) * v->timePerPixel) < first;
    }
    if (!jump) {
        std::int64_t p = pixel(r);
        if (p >= 0 && r > first) p = pixel(--r);
        const std::int64_t p2 = pixel(r < last ? r + 1 : r);
        // A record edge in view: the scroll goes on as usual.
        if (p >= 0 || p2 < width) return 0;
        if (delta >= 0 && r < last) ++r;
    }
    WIN_PrintWarning("jumping to next record");
    v->origin = std::max<std::int64_t>(0, TRACE_RecordPosition(*v, r, record(r)) - width / 2 * v->timePerPixel);
    w->changeFlags |= WIN_CH_REDRAW | 0x8000;
    return 1;
}

std::string TRACE_TimingRefCommand(const WindowRecord* w, bool zero) {
    const TimingView* v = TRACE_TimingViewOf(w);
    if (!v) return "";
    constexpr std::size_t kCommandLimit = 80;
    const TraceSource* s = v->source;
    std::string text = zero ? "ZERO " : std::string(Prefix(*v)) + "REF ";
    if (v->scale == TS_RECORDS) {
        text += std::to_string(v->cursorRecord) + ".";
    } else {
        char buf[40] = {};
        const std::int64_t base = TRACE_HasTime(*s->zeroTime) ? static_cast<std::int64_t>(*s->zeroTime) : 0;
        const int n = WIN_FormatTimeLong(buf, v->cursorTime - base);
        std::string t(buf, static_cast<std::size_t>(std::max(n, 0)));
        text += t.substr(std::min(t.find_first_not_of(' '), t.size()));
    }
    if (!zero && s->origin == 0) text += " /FILE";
    return text.substr(0, kCommandLimit);
}

void TRACE_TimingSetRefOrZero(WindowRecord* w, bool zero) {
    TimingView* v = TRACE_TimingViewOf(w);
    if (!v) return;
    v->timeRange = false;
    WIN_RunWindowCommand(TRACE_TimingRefCommand(w, zero).c_str());
}

void TRACE_TimingScroll(WindowRecord* w, int step) {
    int dx = 0, dy = 0;
    WIN_TakePendingScroll(&dx, &dy);
    TimingView* v = TRACE_TimingViewOf(w);
    if (!v) return;
    const bool valueChart = v->chartKind != CHART_TIMING;
    if (dx || (dy && valueChart)) WIN_DeselectAllWindows();
    constexpr std::int32_t kToStart = static_cast<std::int32_t>(0xEFFFF000u);
    TraceSource* s = v->source;
    const bool records = *s->lastRecord >= *s->firstRecord && s->queryState(0) != -1;
    auto position = [&](std::int32_t n) {
        TraceRecord r;
        s->readRecord(n, &r);
        return TRACE_RecordPosition(*v, n, r);
    };
    if (dx == WIN_SCROLL_END || dx == kToStart) {
        if (records) {
            if (dx == kToStart) v->origin = position(*s->firstRecord);
            else if (const std::int64_t o = position(*s->lastRecord) - (BodyPixels(w) - 1) * v->timePerPixel; o >= 0) v->origin = o;
        }
        w->changeFlags |= WIN_CH_REDRAW | 0x8000;
    } else if (dx) {
        TRACE_ScrollTimingWindow(w, dx, step != 0);
    }
    if (!dy) return;
    if (!valueChart) {
        w->scrollLine += WIN_ClampVScroll(w, dy);
        return;
    }
    // The value axis: a row of cells moves the base by its pixel rows; a bounded axis stays in range.
    const double span = TRACE_ChartRows(w) * v->valueScale;
    double lower = 0, upper = 0;
    const bool bounded = v->valueBits > 1 && v->valueBits < 64 && !v->valueLog;
    if (bounded) {
        const double full = std::ldexp(1.0, v->valueBits);
        lower = v->valueSigned ? -full / 2 : 0;
        upper = v->valueSigned ? full / 2 : full;
    }
    if (dy == WIN_SCROLL_END) v->valueBase = lower;
    else if (dy == kToStart) v->valueBase = upper - span;
    else v->valueBase -= static_cast<double>(dy) * WIN_RowsPerCell(w) * v->valueScale;
    if (bounded) v->valueBase = std::clamp(v->valueBase, lower, std::max(lower, upper - span));
    w->changeFlags |= WIN_CH_REDRAW | 0x8000;
}

std::string TRACE_TimingOpenCommand(const WindowRecord* w, int what) {
    const TimingView* v = TRACE_TimingViewOf(w);
    if (!v) return "";
    static const char* const kWhat[] = {"View ", "List ", "Timing "};
    return std::string(Prefix(*v)) + kWhat[what >= 0 && what < 3 ? what : 0] + std::to_string(v->cursorRecord) + ".";
}
