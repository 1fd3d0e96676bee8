// The graph window's interaction: zooming either axis (keeping one element or one value in
// place), zoom selections made with the mouse, scrolling, the cursor and its tracked address, the
// local menu with Goto and Find, and the status text.
#include <algorithm>
#include <cstdlib>

#include "debug/address.h"
#include "sym/sym.h"
#include "views/data_dialogs.h"
#include "views/graph/graph.h"
#include "win/guievent.h"
#include "win/marks.h"
#include "win/menu.h"
#include "win/numprint.h"
#include "win/output.h"
#include "win/plot.h"
#include "win/window.h"
#include "win/window_alloc.h"
#include "win/winmgr.h"

namespace {

// A sideways drag becomes a selection once it is more than 2 pixels long, a vertical one from 20
// pixels on, so a slight slip during a click selects nothing.
constexpr int kDragPixels = 2, kRowDragPixels = 20;
constexpr int kWheelSteps = 4;
constexpr int kSymbolMax = 4096;   // characters of the symbol shown; names and offsets fit twice over
// xScale counts 1/65536 elements per pixel while positions count 1/256 elements, hence the
// division by 256 wherever a column is multiplied by xScale. At this scale column 10 lies 10 *
// 65536 / 256 = 2560 units, or 10 elements, right of xPosition.
constexpr std::int64_t kOneElementPerPixel = 65536;

// The window can be set while the graph is null, so the commands test the whole object before they
// use either pointer.
struct Current {
    WindowRecord* window = nullptr;
    GraphWindow* graph = nullptr;
    explicit operator bool() const { return graph != nullptr; }
};
Current Cur() {
    WindowRecord* w = WIN_CurrentWindow();
    return {w, w ? DATA_GraphOf(w) : nullptr};
}

// The window whose Goto edit is open, and the leave procedure of the edit it wraps.
struct GotoState {
    // A slot rather than a pointer: the graph may be closed while the edit is open, so EndGoto
    // looks the window up again.
    int slot = -1;
    WinModeLeaveProc chained = nullptr;
};
GotoState g_goto;

bool ShowsCursor(const GraphWindow& d) { return d.cursorColumn >= 0; }

// The element position at a pixel column; none while the window's command is being edited.
bool ElementAt(const GraphWindow& d, int column, std::int64_t* position) {
    if (WIN_WindowMode() == WIN_MODE_COMMAND_EDIT) return false;
    *position = d.xPosition + static_cast<std::int64_t>(column) * d.xScale / 256;
    return true;
}

// The column a zoom step holds still: the cursor's, or the middle of the chart while cursorColumn
// is negative.
int ReferenceColumn(const WindowRecord* w, const GraphWindow& d) {
    return ShowsCursor(d) ? d.cursorColumn : DATA_GraphWidth(w) / 2;
}

// The code and its factor must change together, because steps and limits work on zoom while all
// position arithmetic uses xScale.
void SetZoom(GraphWindow& d, int code) {
    d.zoom = code;
    d.xScale = DATA_ZoomFactor(code);
}

// The smallest code from 32 up whose chart width covers a span of 1/256 elements.
int CodeCovering(const WindowRecord* w, std::int64_t span, int limit) {
    const std::int64_t width = std::max(1, DATA_GraphWidth(w));
    // With 800 columns and a span of 204800 units (800 elements), the search stops at the first
    // code whose factor reaches 65536. If no code below the limit covers the span, the limit
    // itself is returned.
    int z = GRAPH_ZOOM_MIN;
    while (z < limit && width * DATA_ZoomFactor(z) / 256 < span) ++z;
    return z;
}

// The smallest exponent (searched from the top) whose chart height still covers a value span.
int ExponentCovering(const WindowRecord* w, SoftFloat span) {
    // The first and last rows are height - 1 steps apart. With 101 rows a span of 150 gives
    // exponent 1, since 2 * 100 covers it and 1 * 100 does not; a zero span runs down to the
    // lowest exponent.
    const SoftFloat rows = FLOAT_FromInt(std::max(1, DATA_GraphHeight(w) - 1));
    int e = GRAPH_EXPONENT_LIMIT;
    while (e > -GRAPH_EXPONENT_LIMIT && !FLOAT_Less(FLOAT_ScalePower2(e - 1, rows), span)) --e;
    return e;
}

// Keeps scale equal to 2 to the power of exponent; setting either field alone would make them
// disagree.
void SetExponent(GraphWindow& d, int e) {
    d.exponent = e;
    d.scale = FLOAT_ScalePower2(e, FLOAT_ONE);
}

// The value at a pixel row of the chart.
SoftFloat ValueAtRow(const WindowRecord* w, const GraphWindow& d, int row) {
    // Rows count downwards: the bottom row shows offset itself, and each row above it adds 2 to
    // the power of exponent.
    return FLOAT_Add(d.offset, FLOAT_ScalePower2(d.exponent, FLOAT_FromInt(DATA_GraphHeight(w) - 1 - row)));
}

void CancelSelections(GraphWindow& d) { d.xSelecting = d.ySelecting = false; }

// Direction 1 doubles the value step per row, -1 halves it. Without a cursor the offset is
// untouched, so the bottom row keeps its value.
void ZoomY(WindowRecord* w, GraphWindow& d, int direction) {
    const int e = d.exponent + direction;
    if (e < -GRAPH_EXPONENT_LIMIT || e > GRAPH_EXPONENT_LIMIT) return;
    if (ShowsCursor(d)) {
        // The value under the cursor row stays where it is.
        const SoftFloat kept = ValueAtRow(w, d, d.cursorRow);
        // The kept value had to be read first, as ValueAtRow depends on the exponent replaced
        // here.
        SetExponent(d, e);
        // FLOAT_Subtract takes the amount to remove as its first argument, here and in the calls
        // below. With 101 rows, the cursor on row 50, offset 0 and the exponent going from 0 to
        // -1, the kept value is 50 and the new offset 50 - 25 = 25.
        d.offset = FLOAT_Subtract(FLOAT_ScalePower2(e, FLOAT_FromInt(DATA_GraphHeight(w) - 1 - d.cursorRow)), kept);
    } else {
        SetExponent(d, e);
    }
    DATA_DrawRequestFull(w, d);
}

// The start was stored as an element, the end only as a column, so the end is converted before
// SetZoom changes the scale. While a command is being edited the conversion fails and the
// selection stays open.
void CompleteXSelection(WindowRecord* w, GraphWindow& d) {
    std::int64_t a = d.xSelectElement, b = 0;
    if (!ElementAt(d, d.xSelectEnd, &b)) return;
    if (a > b) std::swap(a, b);
    CancelSelections(d);
    // A selection whose two ends coincide counts as one unit wide, which leads to the closest
    // zoom.
    SetZoom(d, CodeCovering(w, std::max<std::int64_t>(1, b - a), GRAPH_ZOOM_FULL_LIMIT));
    // Centres the selection using the new xScale, then stops at element 0 if half a chart to the
    // left would be negative.
    d.xPosition = std::max<std::int64_t>(0, (a + b) / 2 - static_cast<std::int64_t>(DATA_GraphWidth(w) / 2) * d.xScale / 256);
    DATA_DrawRequestFull(w, d);
}

void CompleteYSelection(WindowRecord* w, GraphWindow& d) {
    // The larger row number is lower on the screen and so holds the smaller value, which becomes
    // the new bottom of the chart.
    const int low = std::max(d.ySelectStart, d.ySelectEnd), high = std::min(d.ySelectStart, d.ySelectEnd);
    const SoftFloat bottom = ValueAtRow(w, d, low);
    const SoftFloat span = FLOAT_Subtract(bottom, ValueAtRow(w, d, high));
    CancelSelections(d);
    d.offset = bottom;
    SetExponent(d, ExponentCovering(w, span));
    DATA_DrawRequestFull(w, d);
}

bool Between(int v, int a, int b) { return v >= std::min(a, b) && v <= std::max(a, b); }

int Click(WindowRecord* w, GraphWindow& d) {
    const int x = WIN_CursorPixelX(w), y = WIN_CursorPixelY(w);
    if (x < 0 || x >= DATA_GraphWidth(w)) return 1;
    // The start column itself does not complete the selection. After DATA_DrawZoomWindow puts both
    // ends on one column, a first click elsewhere sets the end, and a second one inside the marked
    // span zooms.
    if (d.xSelecting && x != d.xSelectStart && Between(x, d.xSelectStart, d.xSelectEnd)) {
        CompleteXSelection(w, d);
        return 1;
    }
    if (d.ySelecting && y != d.ySelectStart && Between(y, d.ySelectStart, d.ySelectEnd)) {
        CompleteYSelection(w, d);
        return 1;
    }
    if (d.xSelecting) d.xSelectEnd = x;
    d.cursorColumn = x;
    d.cursorRow = y;
    std::int64_t position = 0;
    // During a command edit the cursor still moves, but the tracked address and the active window
    // stay as they were.
    if (ElementAt(d, x, &position)) {
        d.trackedPosition = position;
        const std::int64_t element = position / GRAPH_ELEMENT_UNIT;
        // The address is taken from the first array: with a stride of 4, element 10 lies 40 bytes
        // past starts[0]. The sum is 32 bits wide and wraps.
        d.trackedAddress = AddressValue{d.starts[0].offset + static_cast<std::uint32_t>(element * d.stride), d.starts[0].access};
        d.ownTrack = d.trackedAddress;
        d.ownTrackSet = true;
        WIN_ActivateWindow(w);
    }
    w->changeFlags |= WIN_CH_REDRAW;
    return 1;
}

void Drag(WindowRecord* w, GraphWindow& d) {
    // A pointer outside the chart is pinned to its edge. The inner max keeps the upper bound from
    // falling below 0 for an empty chart, which std::clamp does not allow.
    const int x = std::clamp(WIN_CursorPixelX(w), 0, std::max(0, DATA_GraphWidth(w) - 1));
    const int y = std::clamp(WIN_CursorPixelY(w), 0, std::max(0, DATA_GraphHeight(w) - 1));
    if (d.xSelecting) {
        d.xSelectEnd = x;
    } else if (d.ySelecting) {
        d.ySelectEnd = y;
    } else if (ShowsCursor(d)) {
        const int dx = std::abs(x - d.cursorColumn), dy = std::abs(y - d.cursorRow);
        std::int64_t position = 0;
        // The axis is chosen once, from the distance to the cursor: 5 across and 2 down selects
        // columns, 5 across and 20 down selects rows. The branches above then keep to that axis
        // until the selection ends.
        if (dx > kDragPixels && dx > dy && ElementAt(d, d.cursorColumn, &position)) {
            d.xSelecting = true;
            d.xSelectStart = d.cursorColumn;
            d.xSelectElement = position;
            d.xSelectEnd = x;
        } else if (dy >= kRowDragPixels) {
            d.ySelecting = true;
            d.ySelectStart = d.cursorRow;
            d.ySelectEnd = y;
        }
    }
    w->changeFlags |= WIN_CH_REDRAW;
}

// The element type's value range for the vertical scroll limits: none for floats, log and the
// widths outside 2..63 bits.
bool TypeRange(const GraphWindow& d, SoftFloat* low, SoftFloat* high) {
    if (d.log || d.bits < 2 || d.bits > 63) return false;
    // The upper end is one past the largest value: signed 8 bits give -128 to 128, unsigned 8 bits
    // 0 to 256.
    const SoftFloat half = FLOAT_ScalePower2(d.bits - 1, FLOAT_ONE);
    *low = d.isSigned ? FLOAT_Negate(half) : FLOAT_ZERO;
    *high = d.isSigned ? half : FLOAT_ScalePower2(d.bits, FLOAT_ONE);
    return true;
}

void ScrollValues(WindowRecord* w, GraphWindow& d, int dy) {
    const SoftFloat chart = FLOAT_ScalePower2(d.exponent, FLOAT_FromInt(DATA_GraphHeight(w)));
    SoftFloat low, high;
    const bool limited = TypeRange(d, &low, &high);
    SoftFloat offset = d.offset;
    if (dy == WIN_SCROLL_END || dy == -WIN_SCROLL_END) {
        // A type without a range has no ends to jump to.
        if (!limited) return;
        offset = dy > 0 ? low : FLOAT_Subtract(chart, high);
    } else {
        const SoftFloat by = FLOAT_ScalePower2(d.exponent, FLOAT_FromInt(dy * WIN_RowsPerCell(w)));
        // Scrolling down, with dy positive, lowers the offset and so brings smaller values into
        // view.
        offset = FLOAT_Subtract(by, offset);
        if (limited) {
            // The top is limited before the bottom, so when the chart is taller than the whole
            // range the lower limit wins and the range sits at the bottom.
            if (FLOAT_Less(high, FLOAT_Add(offset, chart))) offset = FLOAT_Subtract(chart, high);
            if (FLOAT_Less(offset, low)) offset = low;
        }
    }
    if (FLOAT_Equal(offset, d.offset)) return;
    d.offset = offset;
    DATA_DrawRequestFull(w, d);
}

void ScrollElements(WindowRecord* w, GraphWindow& d, int dx) {
    const int width = DATA_GraphWidth(w);
    std::int64_t to = d.xPosition;
    if (dx == WIN_SCROLL_END) {
        // Puts the end of the data in the last column: an extent of 256000 units and 801 columns
        // at one element per pixel give 256000 - 204800 = 51200, or element 200. A negative result
        // means the data already fits, and the view stays put.
        const std::int64_t end = d.xExtent - static_cast<std::int64_t>(width - 1) * d.xScale / 256;
        if (end >= 0) to = end;
    } else if (dx == -WIN_SCROLL_END) {
        to = 0;
    } else {
        to = std::max<std::int64_t>(0, d.xPosition + static_cast<std::int64_t>(dx) * WIN_PixelsPerByte(w) * d.xScale / 256);
    }
    if (to == d.xPosition) return;
    // The columns drawn shift with the view: only the frame and the uncovered columns redraw.
    d.xPosition = to;
    d.frameDue = true;
    w->changeFlags |= WIN_CH_REDRAW;
}

void EndGoto() {
    // The edit's own leave procedure was replaced by this one, so it has to be run from here.
    if (g_goto.chained) g_goto.chained();
    WindowRecord* w = WIN_WindowBySlot(g_goto.slot);
    g_goto = GotoState{};
    GraphWindow* d = w ? DATA_GraphOf(w) : nullptr;
    if (!d) return;
    // Another tracking state, which DATA_DrawGoto left alone, is left alone here too.
    if (d->trackState == GRAPH_TRACK_GOTO) d->trackState = GRAPH_TRACK_NONE;
    d->frameDue = true;
    w->changeFlags |= WIN_CH_REDRAW;
    // WIN_ClearTitleBrackets takes no window, so the graph is made current for the call and the
    // previous window restored afterwards.
    WindowRecord* saved = WIN_CurrentWindow();
    WIN_SetCurrentWindow(w);
    WIN_ClearTitleBrackets();
    WIN_SetCurrentWindow(saved);
}

constexpr std::uint32_t S = CMD_SOFTKEY;
const CommandEntry kLocalMenu[] = {
    {S, "", "", "  Goto   ", 0, DATA_DrawGoto, "[:jumpto]Goto..."},
    {S, "", "", "  Find   ", 0, DATA_DrawFind, "[:find]Find..."},
    {S, "", "", "   In    ", 0, DATA_DrawZoomInX, "[:zoomin]In"},
    {S, "", "", "   Out   ", 0, DATA_DrawZoomOutX, "[:zoomout]Out"},
    {S, "", "", "  Full   ", 0, DATA_DrawZoomFullX, "[:zoomfull]Full"},
    {S, "", "", "  In Y   ", 0, DATA_DrawZoomInY, "[:zoominx]In"},
    {S, "", "", "  Out Y  ", 0, DATA_DrawZoomOutY, "[:zoomoutx]Out"},
    {S, "", "", " Full Y  ", 0, DATA_DrawZoomFullY, "[:zoomfullx]Full"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
const CommandEntry kPopup[] = {
    {S, "", "", " ZoomWin ", 0, DATA_DrawZoomWindow, "Zoom &Window"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
// Shown while a column selection is open; choosing the checked entry then completes that selection
// instead of starting one.
const CommandEntry kPopupChecked[] = {
    {S | WIN_MENU_ENTRY_CHECKED, "", "", " ZoomWin ", 0, DATA_DrawZoomWindow, "Zoom &Window"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

}  // namespace

// Requests no redraw, so callers can take several steps and draw once. A step beyond the limits
// changes nothing, not even an open selection.
void DATA_DrawZoomStep(WindowRecord* w, GraphWindow& d, int direction) {
    const int z = d.zoom + direction;
    if (z < GRAPH_ZOOM_MIN || z > GRAPH_ZOOM_MAX) return;
    CancelSelections(d);
    const int column = ReferenceColumn(w, d);
    std::int64_t reference = 0;
    // The element is read before the scale changes. With column 100 at position 0 and the scale
    // going from 65536 to 32768, the reference is 25600 and the new position 25600 - 12800 =
    // 12800, or element 50.
    const bool kept = ElementAt(d, column, &reference);
    SetZoom(d, z);
    if (kept) d.xPosition = std::max<std::int64_t>(0, reference - static_cast<std::int64_t>(column) * d.xScale / 256);
}

int DATA_DrawZoomInX(CommandValue) {
    Current c = Cur();
    if (!c) return 1;
    // Runs to the next multiple of 16, so code 40 goes to 32 here and to 48 when zooming out. Both
    // zoom limits must be multiples of 16: a refused step leaves the code unchanged and the loop
    // would not end.
    do DATA_DrawZoomStep(c.window, *c.graph, -1);
    while (c.graph->zoom % 16 != 0);
    DATA_DrawRequestFull(c.window, *c.graph);
    return 1;
}

int DATA_DrawZoomOutX(CommandValue) {
    Current c = Cur();
    if (!c) return 1;
    do DATA_DrawZoomStep(c.window, *c.graph, 1);
    while (c.graph->zoom % 16 != 0);
    DATA_DrawRequestFull(c.window, *c.graph);
    return 1;
}

int DATA_DrawZoomFullX(CommandValue) {
    Current c = Cur();
    if (!c) return 1;
    CancelSelections(*c.graph);
    c.graph->xPosition = 0;
    SetZoom(*c.graph, CodeCovering(c.window, c.graph->xExtent, GRAPH_ZOOM_FULL_LIMIT));
    DATA_DrawRequestFull(c.window, *c.graph);
    return 1;
}

int DATA_DrawZoomInY(CommandValue) {
    if (Current c = Cur()) ZoomY(c.window, *c.graph, -1);
    return 1;
}

int DATA_DrawZoomOutY(CommandValue) {
    if (Current c = Cur()) ZoomY(c.window, *c.graph, 1);
    return 1;
}

int DATA_DrawZoomFullY(CommandValue) {
    Current c = Cur();
    if (!c) return 1;
    GraphWindow& d = *c.graph;
    // Without a usable range, with the minimum above the maximum or equal to it, the chart falls
    // back to one unit per row starting at zero.
    if (!FLOAT_Less(d.maximum, d.minimum) && !FLOAT_Equal(d.minimum, d.maximum)) {
        SetExponent(d, ExponentCovering(c.window, FLOAT_Subtract(d.minimum, d.maximum)));
        d.offset = d.minimum;
    } else {
        SetExponent(d, 0);
        d.offset = FLOAT_ZERO;
    }
    DATA_DrawRequestFull(c.window, d);
    return 1;
}

// The first call opens a selection at the reference column, the next one completes it.
int DATA_DrawZoomWindow(CommandValue) {
    Current c = Cur();
    if (!c) return 1;
    GraphWindow& d = *c.graph;
    if (d.xSelecting) {
        CompleteXSelection(c.window, d);
        return 1;
    }
    const int column = ReferenceColumn(c.window, d);
    if (!ElementAt(d, column, &d.xSelectElement)) return 1;
    d.ySelecting = false;
    d.xSelecting = true;
    d.xSelectStart = d.xSelectEnd = column;
    c.window->changeFlags |= WIN_CH_REDRAW;
    return 1;
}

int DATA_DrawGoto(CommandValue) {
    Current c = Cur();
    if (!c) return 1;
    if (c.graph->trackState == GRAPH_TRACK_NONE) c.graph->trackState = GRAPH_TRACK_GOTO;
    c.graph->ownTrackSet = false;
    WIN_SetTitleBrackets();
    if (!WIN_EditCommandText("", "D.GOTO ", -1)) return 1;
    WindowModeFrame* f = WIN_ModeFrame(WIN_ModeDepth() - 1);
    // The present leave procedure is saved before EndGoto takes its place, so that it can still be
    // called.
    g_goto = GotoState{c.window->slotId, f ? f->onLeave : nullptr};
    WIN_SetModeLeaveProc(EndGoto);
    return 1;
}

int DATA_DrawFind(CommandValue) {
    Current c = Cur();
    if (!c) return 1;
    const GraphWindow& d = *c.graph;
    // The end lies one stride past the last whole element of the first array: 100 elements with a
    // stride of 4 end 400 bytes after the start.
    const AddressValue end{d.starts[0].offset + static_cast<std::uint32_t>(d.xExtent / GRAPH_ELEMENT_UNIT * d.stride), d.starts[0].access};
    DATA_OpenFindDialog(&d.starts[0], &end);
    return 1;
}

int DATA_DrawWindowProc(WindowRecord* w, int message) {
    GraphWindow* dp = DATA_GraphOf(w);
    if (!dp) return 0;
    GraphWindow& d = *dp;
    switch (message) {
        case WIN_MSG_CONTEXT:
            w->localMenu = DATA_DrawPopupMenu(d.xSelecting);
            return 0;
        case WIN_MSG_PRESS:
        case 13:
            return Click(w, d);
        case WIN_MSG_DOUBLE:
            // The double-click and its zoom-out counterpart act on the current window, not on w.
            return DATA_DrawZoomInX(0);
        case 15:
            return DATA_DrawZoomOutX(0);
        case WIN_MSG_FOCUS_OUT:
            CancelSelections(d);
            w->changeFlags |= WIN_CH_REDRAW;
            return 1;
        case WIN_MSG_MOVE:
            Drag(w, d);
            return 1;
        case WIN_MSG_CLICKED:
            if (!ShowsCursor(d)) return 1;
            EMU_SetTrackProgramAddress(d.trackedAddress);
            EMU_SetTrackDataAddress(d.trackedAddress);
            return 1;
        case WIN_MSG_WHEEL: {
            // The amount is only looked at here; DATA_DrawScroll is what takes it. A positive one
            // zooms out.
            const int n = WIN_PendingScroll().dy;
            for (int i = 0; i < kWheelSteps * std::abs(n); ++i) DATA_DrawZoomStep(w, d, n > 0 ? 1 : -1);
            DATA_DrawRequestFull(w, d);
            return 1;
        }
        default:
            return 0;
    }
}

void DATA_DrawScroll(WindowRecord* w, int) {
    GraphWindow* d = DATA_GraphOf(w);
    int dx = 0, dy = 0;
    // Taken before the null check, so the pending scroll is consumed even when the window has no
    // graph.
    WIN_TakePendingScroll(&dx, &dy);
    if (!d) return;
    if (dx) ScrollElements(w, *d, dx);
    if (dy) ScrollValues(w, *d, dy);
}

void DATA_DrawStatus(WindowRecord* w) {
    const GraphWindow* d = DATA_GraphOf(w);
    if (!d) return;
    EMU_PrintAddressFixed(d->trackedAddress);
    WIN_PutString("  ");
    static char symbol[2 * kSymbolMax];
    const int n = SYM_FormatAddressSymbol(symbol, d->trackedAddress.offset);
    // The formatter's length is limited before printing, so a negative one prints nothing and a
    // long one stops at 4096 characters.
    WIN_PutChars(symbol, std::clamp(n, 0, kSymbolMax));
    WIN_PutString(" | index: ");
    WIN_PrintDecimalDot(static_cast<std::int32_t>(d->trackedPosition / GRAPH_ELEMENT_UNIT));
    WIN_PutString(" | ");
    // Both branches divide whole numbers: a scale of 16384 prints 4 pixels/entry, 131072 prints 2
    // entries/pixel.
    if (d->xScale < kOneElementPerPixel) {
        WIN_PrintDecimal(static_cast<std::uint32_t>(kOneElementPerPixel / d->xScale));
        WIN_PutString(" pixels/entry");
    } else {
        WIN_PrintDecimal64(static_cast<std::uint64_t>(d->xScale / kOneElementPerPixel));
        WIN_PutString(" entries/pixel");
    }
}

const CommandEntry* DATA_DrawLocalMenu() { return kLocalMenu; }
const CommandEntry* DATA_DrawPopupMenu(bool checked) { return checked ? kPopupChecked : kPopup; }
