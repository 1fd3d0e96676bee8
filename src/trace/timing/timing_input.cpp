// The input side of the Timing and Chart windows: presses set the cursor, drags select a time or
// a value range, carry the cursor time to another window or (after a zoom-in press) move the
// cursor and zoom, the zoom keys and the wheel, the cursor's tooltip, the question whether the
// pointer is on the cursor, dropped texts, line selection, removal and the change-search cells,
// which popup a press offers and an instrument line's popup, and the scroll procedure with its
// jump over stretches without records.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

#include "core/cmd.h"
#include "core/general.h"
#include "core/numformat.h"
#include "debug/address.h"
#include "link/emu_state.h"
#include "trace/display/actions.h"
#include "trace/items.h"
#include "trace/search/search.h"
#include "trace/timing/timing_window.h"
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
    MSG_REMOVE_LINE = 18, MSG_DROPPED = 106, MSG_RENAME_LINE = 108, MSG_LINE_POPUP = 112, MSG_SELECT_FIXED = 113,
};
constexpr int kRangeDrag = 3;         // pixels of a horizontal drag that start a time range
constexpr int kValueRangeDrag = 20;   // pixels of a vertical drag that start a value range
constexpr int kOnCursor = 10;         // pixels around the cursor that count as on it
constexpr int kEdgeCells = 10;        // cells at either edge where a zoom drag scrolls
constexpr int kDragDrop = 3;          // pixels of a vertical drag that carry the cursor time away
constexpr int kWheelSteps = 4;        // zoom steps of one wheel notch

// Where the current press began and the last drag step was (one press at a time).
struct Press {
    int x = 0, y = 0, lastX = 0, lastY = 0;
    bool dragged = false;   // the cursor time was carried away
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

// The cursor's distances stand beside the pointer's row.
void ShowTooltip(WindowRecord* w) {
    constexpr int kWholeRow = 1000, kTooltipKind = 2;
    const std::string text = TRACE_CursorTooltipText(w);
    if (text.empty()) return;
    WIN_SetTooltip(w, text.c_str(), kTooltipKind, 0, w->cursorLine - 1, kWholeRow, w->cursorLine + 1);
}

int Pressed(WindowRecord* w, TimingView& v, int message) {
    v.selectedLine = -1;
    // On the fixed left area the two cells beside the body search the line's next and previous
    // change; the rest of a line's row selects the line.
    if (w->cursorColumn < 0 && message == WIN_MSG_PRESS)
        return w->cursorColumn >= -2 ? ChangeSearchCell(w, v) : SelectLine(w, v);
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
    g_press = Press{x, y, x, y, false};
    if (zoomed) return 0;
    TRACE_SetCursorPixel(v, x);
    v.cursorY = y;
    v.pointerState = message;
    WIN_ActivateWindow(w);
    TRACE_FollowTimingCursor(w);
    w->changeFlags |= WIN_CH_CURSOR;
    if (message != WIN_MSG_SECOND_PRESS) ShowTooltip(w);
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
        TRACE_FollowTimingCursor(w);
    } else {
        for (int i = 0; i < std::abs(dy); ++i) dy > 0 ? TRACE_ZoomTimeOutStep(w) : TRACE_ZoomTimeInStep(w);
    }
    g_press.lastX = x, g_press.lastY = y;
    w->changeFlags |= WIN_CH_CURSOR;
    ShowTooltip(w);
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
        ShowTooltip(w);
    }
    if (v.valueRange) v.cursorY = y;
    // Pulled out of the lines, or on the Timing window up or down (a value chart selects values
    // that way), the cursor's time goes with the pointer to another window: ":TA:" while an
    // address is tracked as well.
    const bool outside = w->cursorLine < 0 || w->cursorLine >= w->geometry.height - w->geometry.headerLines;
    const bool pulled = outside || (v.chartKind == CHART_TIMING && dy >= kDragDrop);
    if (v.pointerState == WIN_MSG_PRESS && !v.timeRange && !v.valueRange && !g_press.dragged && pulled) {
        AddressValue tracked{};
        g_press.dragged = true;
        WIN_StartDragDrop(EMU_TrackDataAddress(&tracked) ? ":TA:" : ":T:");
    }
}

// A text dropped on the window: the time another trace window's cursor carried comes to the
// cursor; a symbol or an address is searched for in the records.
int Dropped(WindowRecord* w, TimingView& v) {
    const std::string text = WIN_SharedText();
    if (text.rfind(":T", 0) == 0) {
        std::int64_t time = 0;
        const WindowRecord* owner = nullptr;
        if (v.scale != TS_RECORDS && TRACE_TrackTime(&time, &owner)) {
            v.cursorRequest = 2;
            v.requestedTime = time;
            w->changeFlags |= WIN_CH_REDRAW | WIN_CH_CURSOR;
        }
        return 1;
    }
    if (text.empty()) return 0;
    // The window goes once to the record the search finds.
    const bool once = v.tracking == 0;
    if (once) v.tracking = 4;
    const std::int32_t before = *v.source->currentRecord;
    // The search is set up as on a list, then run once; Find Next goes on from there.
    if (WIN_RunWindowCommand(TRACE_ActionFindAddress(v.source, text).c_str()))
        WIN_RunWindowCommand((TRACE_SourceCommandPrefix(v.source) + ".F" + TRACE_SourceSuffixes(v.source)).c_str());
    if (once && *v.source->currentRecord == before) v.tracking = 0;
    return 1;
}

// The wheel zooms the time axis, a notch four steps, away from the user out.
int Wheel(WindowRecord* w) {
    const int n = WIN_PendingScroll().dy * kWheelSteps;
    for (int i = 0; i < std::abs(n); ++i) n > 0 ? TRACE_ZoomTimeOutStep(w) : TRACE_ZoomTimeInStep(w);
    ShowTooltip(w);
    w->changeFlags |= WIN_CH_CURSOR;
    return 1;
}

// Made the active window: the addresses other windows track go, and its cursor becomes what the
// other trace windows follow.
void Activated(WindowRecord* w, TimingView& v) {
    EMU_ClearTrackAddresses();
    if (v.cursorX < 0) return;   // no cursor yet: nothing for the others to follow
    v.followedRecord = v.cursorRecord;
    TRACE_SetCurrentRecord(v.source, v.cursorRecord);
    if (v.scale != TS_RECORDS) {
        v.followedTime = v.cursorTime;
        TRACE_SetTrackTime(w, v.cursorTime);
    }
}

// 1 when the pointer is on the cursor or inside a selected range, -1 otherwise.
int OnCursor(const WindowRecord* w, const TimingView& v) {
    const int x = WIN_CursorPixelX(w), y = WIN_CursorPixelY(w);
    if (x < 0 || x >= BodyPixels(w)) return -1;
    if (InTimeRange(v, x) || InValueRange(v, y)) return 1;
    return v.cursorX >= 0 && std::abs(x - v.cursorX) < kOnCursor ? 1 : -1;
}

// The command prefix of the window's instrument, else of its source's kind by kind number.
const char* Prefix(const TimingView& v) {
    if (v.lineHooks && v.lineHooks->commandPrefix) return v.lineHooks->commandPrefix;
    static const char* const kPrefix[] = {"A.", "P.", "SNOOP.", "L.", "ONCHIP.", "I.", "P."};
    return v.source->kind < std::size(kPrefix) ? kPrefix[v.source->kind] : kPrefix[0];
}

int RenameLine(CommandValue) {
    TRACE_RenameTimingLine(WIN_CurrentWindow());
    return 1;
}
int RemoveLine(CommandValue) { return TRACE_RemoveTimingLine(WIN_CurrentWindow()); }

constexpr std::uint32_t S = CMD_SOFTKEY;

// The popup of a line of an instrument's recording; the instrument's own entries follow these.
const CommandEntry kLinePopup[] = {
    {S, "", "", " NameNew ", 0, RenameLine, "[:namenew]Change Name"},
    {S, "", "", " Remove  ", 0, RemoveLine, "[:remove]Remove Channel"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

// The sources whose lines are an instrument's own: the port analyzer, the integrator, the probe.
bool InstrumentLines(const TraceSource* s) {
    return s->kind == TRACE_KIND_PORT || s->kind == TRACE_KIND_INTEGRATOR || s->kind == TRACE_KIND_PROBE;
}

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
            // A double click on the selected line's name renames an instrument's line.
            if (w->cursorColumn < 0) {
                if (v->selectedLine >= 0 && InstrumentLines(v->source)) TRACE_RenameTimingLine(w);
                return 1;
            }
            WIN_ClearTooltip();
            TRACE_ZoomTimeIn(w);
            v->pointerState = MSG_ZOOM_PRESS;
            return 1;
        case MSG_ZOOM_OUT:
            WIN_ClearTooltip();
            TRACE_ZoomTimeOut(w);
            return 1;
        case MSG_LEAVE_MODE: v->timeRange = v->valueRange = false; return 0;
        case MSG_REMOVE_LINE: return TRACE_RemoveTimingLine(w);
        case WIN_MSG_CONTEXT:
            // On a line the popup its instrument gives it (or the plain one of an instrument's
            // line), on the body the record popup; the window system adds the menu bar's entries.
            WIN_ClearTooltip();
            if (w->cursorColumn < 0) SelectLine(w, *v);
            if (const CommandEntry* line = TRACE_TimingLinePopup(w)) {
                w->localMenu = line;
                return 0;
            }
            if (w->cursorColumn < 0 && TRACE_PrepareLinePopup(w)) return 0;
            w->localMenu = TRACE_TimingRecordPopup(*v);
            return 0;
        case MSG_LINE_POPUP:
            if (const CommandEntry* line = TRACE_TimingLinePopup(w)) {
                w->localMenu = line;
                return 1;
            }
            return TRACE_PrepareLinePopup(w);
        case MSG_RENAME_LINE:
            if (v->selectedLine >= 0 && InstrumentLines(v->source)) TRACE_RenameTimingLine(w);
            return 1;
        case MSG_DROPPED: return Dropped(w, *v);
        case WIN_MSG_WHEEL: return Wheel(w);
        case WIN_MSG_HEADER_RELEASED: return ChangeSearchCell(w, *v);
        case WIN_MSG_HEADER_PRESS:
        case MSG_SELECT_FIXED: return SelectLine(w, *v);
        case WIN_MSG_CLICKED: Activated(w, *v); return 0;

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
    const char letter = "VLT"[what >= 0 && what < 3 ? what : 0];
    // A device's windows run its own commands: its group, the letter and the record, without ALL.
    if (v->instrumentScope && v->lineHooks->commandPrefix)
        return std::string(Prefix(*v)) + letter + " " + std::to_string(v->cursorRecord) + "." + TRACE_FileSuffix(v->source);
    return TRACE_ActionOpenView(v->source, v->cursorRecord, letter);
}

std::string TRACE_TimingCtsCommand(const WindowRecord* w) {
    const TimingView* v = TRACE_TimingViewOf(w);
    if (!v) return "";
    if (v->cursorX < 0) return TRACE_SourceCommandPrefix(v->source) + ".CTS.ON";
    return TRACE_ActionCommand(TA_SET_CTS, v->source, v->cursorRecord);
}

std::string TRACE_CursorTooltipText(WindowRecord* w) {
    TimingView* v = TRACE_TimingViewOf(w);
    if (!v || v->scale == TS_RECORDS || v->source->queryState(0) == -1) return "";
    TraceSource* s = v->source;
    TRACE_UpdateTimeMarks(s);
    auto time = [](std::int64_t d) {
        char buf[48] = {};
        const int n = WIN_FormatTime(buf, d);
        return std::string(buf, static_cast<std::size_t>(std::max(n, 0)));
    };
    auto mark = [](const std::uint64_t* m) { return TRACE_HasTime(*m) ? static_cast<std::int64_t>(*m) : 0; };
    const std::int64_t t = v->cursorTime;
    std::string text;
    if (v->timeRange) text = "C-W: " + time(t - v->anchorTime) + "\n";
    else if (TRACE_HasTime(*s->refTime)) text = "C-R: " + time(t - mark(s->refTime)) + "\n";
    text += "C-Z:" + time(t - COM_ZeroPoint()) + "\n";
    text += "C-T: " + time(t - mark(s->zeroTime)) + "\n";
    return text + "scale:" + time(v->rulerStep);
}

void TRACE_FollowTimingCursor(WindowRecord* w) {
    TimingView* v = TRACE_TimingViewOf(w);
    if (!v || v->pointerState != MSG_ZOOM_PRESS) return;
    v->cursorY = WIN_CursorPixelY(w);
    v->followedRecord = v->cursorRecord;
    TRACE_SetCurrentRecord(v->source, v->cursorRecord);
    if (v->scale != TS_RECORDS) {
        v->followedTime = v->cursorTime;
        TRACE_SetTrackTime(w, v->cursorTime);
    }
    // The trace context shown goes to the record under the cursor.
    if (EMU_CtsActive() && v->cursorRecord >= *v->source->firstRecord && v->cursorRecord <= *v->source->lastRecord)
        WIN_RunWindowCommand(TRACE_ActionCommand(TA_SET_CTS, v->source, v->cursorRecord).c_str());
}

void TRACE_RenameTimingLine(WindowRecord* w) {
    TimingView* v = TRACE_TimingViewOf(w);
    if (!v || v->selectedLine < 0 || v->selectedLine >= static_cast<int>(v->lines.size())) return;
    const TimingLine& l = v->lines[static_cast<std::size_t>(v->selectedLine)];
    // The definition's label: an instrument's item, or the port line; the name shown may carry
    // the inversion mark behind it.
    std::string label = l.kind == TL_ITEM && l.item ? std::string(l.item->label, strnlen(l.item->label, sizeof l.item->label))
                        : l.kind == TL_PORT    ? "p." + std::to_string(l.index)
                                               : l.name;
    label.erase(0, std::min(label.find_first_not_of(' '), label.size()));
    label = label.substr(0, label.find(' '));
    WIN_DeselectAllWindows();
    WIN_RunWindowCommand(("NAME.S " + label).c_str());
}

int TRACE_PrepareLinePopup(WindowRecord* w) {
    TimingView* v = TRACE_TimingViewOf(w);
    if (!v || v->selectedLine < 0 || v->source->origin == 0 || !InstrumentLines(v->source)) return 0;
    w->localMenu = kLinePopup;
    return 1;
}
