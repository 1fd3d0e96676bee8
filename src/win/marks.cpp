// Line marks, cursor ranges, the active selection, tooltips and the character-mode mark highlight.
#include "win/marks.h"

#include <algorithm>
#include <cstring>

#include "win/display/dlist.h"
#include "win/display/protocol.h"
#include "win/display/screen_image.h"
#include "win/display/startup.h"
#include "win/window.h"
#include "win/window_system.h"
#include "win/winmgr.h"

namespace {

// The tooltip last asked for and the change still to be sent. The rectangle is in content columns
// and lines and is converted only on sending, with the scroll position of that moment.
struct Tooltip {
    WindowRecord* window = nullptr;
    std::string text;
    int kind = 0, left = 0, top = 0, right = 0, bottom = 0;
    int change = 0;          // 0 nothing, 1 new, 2 remove the remembered slot's tooltip
    int removedSlot = -1;
};

// Everything the marks remember between calls. WIN_ResetMarks assigns a fresh object, so a new
// field needs an initial value that means "nothing".
struct MarkState {
    WindowRecord* activated = nullptr;
    WinSelection selection;
    bool defaultBufferCoordinates = false;
    int dragColumn = 0, dragLine = 0;
    WindowRecord* dragWindow = nullptr;   // the window the last press began a drag in
    WinMarkHighlight highlight;
    WinItemFinder finder = nullptr;
    Tooltip tooltip;
    // The line mark the display moves: its window, the priority and kind of the request, the
    // screen lines and columns of the move, its state (1 the display moves it) and speed.
    WindowRecord* mover = nullptr;
    // Priority 0 means that no move is asked for. WIN_SetLineMark raises it and
    // WIN_PlanLineMarkMove sets it back.
    int movePriority = 0, moveKind = 0;
    int moveFrom = -1, moveTo = -1, moveFirst = 0, moveLast = -1;
    int moveState = 0, moveSpeed = 0;
};
MarkState g_marks;

// A window the state still names may have gone without a notification (a reset of the records).
bool Alive(const WindowRecord* w) {
    // Only addresses are compared and w is not dereferenced, so a pointer to a record that has
    // gone may be passed in.
    if (!w) return false;
    for (int i = 0; i < WIN_WindowCount(); ++i)
        if (WIN_WindowAt(i) == w) return true;
    return false;
}

bool InBuffer(const WindowRecord* w, int column, int line) {
    return w && w->cells && line >= 0 && line < w->bufferLines && column >= 0 && column < w->bufferColumns;
}

ScreenCell& BufferCell(WindowRecord* w, int column, int line) {
    return w->cells[static_cast<std::size_t>(line) * static_cast<std::size_t>(w->bufferColumns) + static_cast<std::size_t>(column)];
}

// A range of one buffer line, clipped to the buffer (last -1: to its end); false when empty.
bool ClipRange(const WindowRecord* w, int& first, int& last, int line) {
    // Both ends are changed in the caller's variables. With 80 columns, -3..100 becomes 0..79,
    // while 90..100 becomes 90..79 and counts as empty.
    if (!w || !w->cells || line < 0 || line >= w->bufferLines) return false;
    if (last < 0 || last >= w->bufferColumns) last = w->bufferColumns - 1;
    if (first < 0) first = 0;
    return first <= last;
}

// Content column to buffer column.
int BufferColumn(const WindowRecord* w, int column) { return column + w->maxFixedColumns - w->scrollColumn; }
int BufferLine(const WindowRecord* w, int line) { return line + w->maxHeaderLines - w->scrollLine; }

void ResetSelection(WindowRecord* window) {
    g_marks.selection = WinSelection{};
    g_marks.selection.window = window;
    g_marks.selection.bufferCoordinates = g_marks.defaultBufferCoordinates;
}

}  // namespace

// Maps an attribute to its marked form and, for most values, a marked form back: 0x05 gives 0xB5
// and 0xB5 gives 0x05. It is not its own inverse everywhere: 0xC8 gives 0xD8, but 0xD8 gives 0x08.
// Code that takes a mark off must therefore keep the old attribute, as WIN_MarkRangeCells does.
// Values outside the ranges come back unchanged.
std::uint8_t WIN_MarkedAttribute(std::uint8_t a) {
    if (a >= 0x04 && a <= 0x07) return static_cast<std::uint8_t>(a + 0xB0);
    if ((a >= 0x08 && a <= 0x0D) || (a >= 0x10 && a <= 0x1F)) return static_cast<std::uint8_t>(a + 0xD0);
    if (a >= 0xB4 && a <= 0xB7) return static_cast<std::uint8_t>(a - 0xB0);
    if ((a >= 0xD8 && a <= 0xDD) || (a >= 0xE0 && a <= 0xEF)) return static_cast<std::uint8_t>(a - 0xD0);
    if (a >= 0xC4 && a <= 0xCF) return static_cast<std::uint8_t>(a + 0x10);
    if ((a >= 0xD4 && a <= 0xD7) || (a >= 0xDE && a <= 0xDF)) return static_cast<std::uint8_t>(a - 0x10);
    if (a >= 0x20 && a <= 0x2F) return static_cast<std::uint8_t>(a + 0x10);
    if (a >= 0x30 && a <= 0x3F) return static_cast<std::uint8_t>(a - 0x10);
    return a;
}

// ---- Line mark and cursor range ------------------------------------------------------------

void WIN_SetLineMark(int first, int last, int line, int kind, int priority) {
    WindowRecord* w = WIN_CurrentWindow();
    if (!w) return;
    // Kept from before the update: the test at the end compares the new columns with them to see
    // whether only the line changed.
    const std::int32_t oldFirst = w->lineMark[0], oldLast = w->lineMark[1];
    const int bufferLine = BufferLine(w, line);
    // The line is scrolled above the body. A first column of -1 stands for "no mark" wherever
    // lineMark is read.
    if (bufferLine < w->maxHeaderLines) {
        w->lineMark[0] = -1;
        return;
    }
    // A first of -1 starts creatorValue1 columns left of the body; a given column is held at the
    // body's left edge, so that the mark does not run into the fixed columns. A last of -1 is
    // stored as it is and means up to the end.
    int f = first == -1 ? w->maxFixedColumns - w->creatorValue1 : std::max<int>(BufferColumn(w, first), w->maxFixedColumns);
    int l = last == -1 ? -1 : std::max<int>(BufferColumn(w, last), w->maxFixedColumns);
    w->lineMark[0] = f;
    w->lineMark[1] = l;
    w->lineMark[2] = bufferLine;
    w->lineMark[3] = kind;
    w->changeFlags |= WIN_CH_REDRAW;
    // A mark that only changes its line may be moved by the display itself.
    if (priority > g_marks.movePriority && w->coverage != 2 && kind != 0 && w->lineMarkScreen[2] >= 0 && f == oldFirst &&
        l == oldLast && !(WIN_RedrawFlags() & WIN_RF_LIST)) {
        // The comparison is strict, so among equal priorities the earlier request stays, and
        // priority 0 never asks for a move. The mark also needs a place on the screen already,
        // because WIN_ComposeWindowMarks takes that as the start of the move.
        g_marks.mover = w;
        g_marks.movePriority = priority;
        g_marks.moveKind = kind;
    }
}


// Turns the window's line mark and cursor range from buffer into screen positions and marks them
// there. The line mark's place is also kept in lineMarkScreen, which WIN_SetLineMark and
// WIN_PlanLineMarkMove read later; the cursor range leaves no such record.
void WIN_ComposeWindowMarks(WindowRecord* w) {
    const WindowGeometry& g = w->geometry;
    // Buffer to screen: the visible part starts that much further in as fewer fixed parts show.
    const int column0 = w->maxFixedColumns - g.fixedColumns, line0 = w->maxHeaderLines - g.headerLines;
    auto toScreen = [&](int first, int last, int line, int* sf, int* sl, int* sline) {
        if (first < 0 || line < line0 || line - line0 >= g.height) return false;
        const int right = last < 0 ? column0 + g.width - 1 : std::min(last, column0 + g.width - 1);
        const int left = std::max(first, column0);
        if (left > right) return false;
        *sf = g.column + left - column0;
        *sl = g.column + right - column0;
        *sline = g.line + line - line0;
        return true;
    };
    int sf, sl, sline;
    // Has to come before the next line, which wipes the old screen line the move starts from.
    if (w == g_marks.mover) g_marks.moveFrom = w->lineMarkScreen[2];
    // Stays -1 when the mark turns out not to be visible, which rules out a move now and at the
    // next WIN_SetLineMark.
    w->lineMarkScreen[2] = -1;
    if (toScreen(w->lineMark[0], w->lineMark[1], w->lineMark[2], &sf, &sl, &sline)) {
        WIN_MarkScreenRange(sf, sl, sline);
        w->lineMarkScreen[0] = sf;
        w->lineMarkScreen[1] = sl;
        w->lineMarkScreen[2] = sline;
    }
    if (toScreen(w->cursorRange[0], w->cursorRange[1], w->cursorRange[2], &sf, &sl, &sline)) WIN_MarkScreenRange(sf, sl, sline);
}

// Decides whether the requested move can be left to the display and how fast it runs. It needs the
// new screen line, so it comes after WIN_ComposeWindowMarks and before WIN_EmitLineMarkMove. The
// request is cleared at the top, so each early return drops it and the next WIN_SetLineMark starts
// from priority 0.
void WIN_PlanLineMarkMove() {
    MarkState& m = g_marks;
    WindowRecord* w = Alive(m.mover) ? m.mover : nullptr;
    m.mover = nullptr;
    m.movePriority = 0;
    m.moveState = 0;
    if (!w || m.moveFrom < 0 || w->lineMarkScreen[2] < 0 || w->lineMarkScreen[2] == m.moveFrom) return;
    const int barMode = WIN_Screen().barMode;
    if (!barMode || (WIN_RedrawFlags() & WIN_RF_LIST)) return;
    const int distance = std::abs(w->lineMarkScreen[2] - m.moveFrom);
    const int cell = WIN_Screen().cellHeight;
    int speed;
    // A positive kind scales the speed in sixteenths: 3 lines of cell height 16 give 3 * 16 * 5 =
    // 240, and kind 8 halves that to 120. Kind -1 takes the full 240, kind -2 a fixed 64.
    switch (m.moveKind) {
        case -1: speed = distance * cell * 5; break;
        case -2: speed = 64; break;
        default: speed = distance * cell * 5 * m.moveKind / 16; break;
    }
    // Lifts very small speeds: 1 line of cell height 8 with kind 1 gives 40 / 16 = 2, and since 1
    // * 2 is below 64 the speed becomes 64.
    if (distance * speed < 64) speed = 64 * distance;
    // Must follow the minimum above, which would otherwise raise the 0 again. Speed 0 also leaves
    // out the 0x80 bit when the move is written.
    if (barMode == 2) speed = 0;
    m.moveState = 1;
    m.moveSpeed = std::clamp(speed, 0, 0xFFFF);
    m.moveTo = w->lineMarkScreen[2];
    m.moveFirst = w->lineMarkScreen[0];
    m.moveLast = w->lineMarkScreen[1];
}

void WIN_EmitLineMarkMove() {
    MarkState& m = g_marks;
    if (m.moveState != 1) return;
    // Cleared at once, so a planned move is written a single time.
    m.moveState = 0;
    WIN_ListPut8(DL_CHAR_LINE_MARK);
    WIN_ListPut8((m.moveTo > m.moveFrom ? 2 : 8) + (m.moveSpeed ? 0x80 : 0));
    WIN_ListPut8(m.moveLast);
    WIN_ListPut8(m.moveFrom);
    WIN_ListPut8(m.moveFirst);
    WIN_ListPut8(m.moveTo);
    WIN_ListPut16(m.moveSpeed);
    // The display changes these cells itself: the shadow follows, so they are not sent again.
    WinScreenState& s = WIN_Screen();
    // The loop below uses the image's line and column layout on the shadow, so a shadow of another
    // size is left alone.
    if (s.shadow.size() != s.image.size()) return;
    for (int line : {m.moveFrom, m.moveTo}) {
        if (line < 0 || line >= s.lines) continue;
        ScreenCell* row = s.shadow.data() + static_cast<std::size_t>(line * s.columns);
        // The same xor serves both lines, the one the mark leaves and the one it reaches. Columns
        // are cut to the screen.
        for (int c = std::max(0, m.moveFirst); c <= m.moveLast && c < s.columns; ++c) row[c] ^= 0x100;
    }
}

void WIN_ClearLineMark() {
    if (WindowRecord* w = WIN_CurrentWindow()) w->lineMark[0] = -1;
}

// Sets the range given in content coordinates, unless w is selected and owns the active selection:
// then the selection's columns, and its line if it has one, replace the arguments. Callers can
// thus pass their default range on each repaint without losing what the user selected.
WindowRecord* WIN_SetCursorRange(WindowRecord* w, int first, int last, int line) {
    if (!w) return w;
    WIN_SetRedrawFlags(WIN_RF_FRAMES);
    const WinSelection& s = g_marks.selection;
    if (s.window == w && w->selected) {
        first = s.first;
        last = s.last;
        if (s.line != WIN_NO_SELECTION_LINE) line = s.line;
        // Buffer coordinates are stored without the scroll conversion; any negative value becomes
        // -1.
        if (s.bufferCoordinates) {
            w->cursorRange[0] = first < 0 ? -1 : first;
            w->cursorRange[1] = last < 0 ? -1 : last;
            w->cursorRange[2] = line < 0 ? -1 : line;
            return w;
        }
    }
    // The last visible body column in buffer terms: with 4 fixed columns in the buffer, 2 of them
    // showing and a width of 80, it is 4 + 80 - 2 - 1 = 81.
    const int bodyLast = w->maxFixedColumns + w->geometry.width - w->geometry.fixedColumns - 1;
    const int f = first == -1 || first == WIN_UNKNOWN_SIZE ? w->maxFixedColumns - w->creatorValue1
                                                           : std::max<int>(BufferColumn(w, first), w->maxFixedColumns);
    const int l = last == WIN_UNKNOWN_SIZE ? bodyLast : BufferColumn(w, last);
    const int bl = BufferLine(w, line);
    // The range goes when its line is scrolled above the body or its end lies left of the visible
    // part. On this path a last of -1 does not mean "to the end", WIN_UNKNOWN_SIZE does: without
    // fixed columns and scrolling, -1 stays -1, is below 0 and switches the range off.
    if (bl < w->maxHeaderLines || l < w->maxFixedColumns - w->geometry.fixedColumns) {
        w->cursorRange[0] = -1;
        return w;
    }
    w->cursorRange[0] = f;
    w->cursorRange[1] = l;
    w->cursorRange[2] = bl;
    return w;
}

void WIN_ClearCursorRange(WindowRecord* w) { WIN_ClearWindowSelection(w); }

// Returns null when w owned the active selection and w itself otherwise, so the caller can tell
// the two apart. dragWindow is not touched, so a drag begun in w can still go on.
WindowRecord* WIN_ClearWindowSelection(WindowRecord* w) {
    if (!w) return w;
    w->cursorRange[0] = -1;
    if (g_marks.selection.window == w) {
        g_marks.selection.window = nullptr;
        g_marks.selection.dragging = false;
        return nullptr;
    }
    return w;
}

int WIN_CursorInRange(WindowRecord* w) {
    if (!w) return 0;
    if (WIN_GuiMode() && w->selected == 3 && (WIN_InputFlags() & 0x100)) return 1;
    if (w->cursorRange[0] < 0) return 0;
    // No scroll offset is added: the cursor position is relative to the visible body and
    // cursorRange is in buffer coordinates, so only the fixed columns and header lines separate
    // them.
    const int column = w->cursorColumn + w->maxFixedColumns, line = w->cursorLine + w->maxHeaderLines;
    const int last = w->cursorRange[1] < 0 ? w->bufferColumns - 1 : w->cursorRange[1];
    return line == w->cursorRange[2] && column >= w->cursorRange[0] && column <= last ? 1 : 0;
}

// ---- Activation and selection ----------------------------------------------------------------

void WIN_DeselectAllWindows() {
    for (int i = 0; i < WIN_WindowCount(); ++i) {
        WindowRecord* w = WIN_WindowAt(i);
        if (w && w->selected) {
            w->selected = 0;
            w->changeFlags |= WIN_CH_CURSOR;
        }
    }
    // In GUI mode the status bar's information line goes back to the default line.
    if (WIN_GuiMode()) WIN_SetInfoLineWindow(nullptr);
}

// Deselecting comes first, as it would otherwise undo the selection of w and reset the information
// line set here. Outside GUI mode the other windows keep their selected state.
void WIN_ActivateWindow(WindowRecord* w) {
    g_marks.activated = w;
    if (WIN_GuiMode()) WIN_DeselectAllWindows();
    if (w) {
        w->selected = 1;
        w->changeFlags |= WIN_CH_CURSOR;
        // In GUI mode the status bar's information line is printed by the activated window.
        if (WIN_GuiMode()) WIN_SetInfoLineWindow(w);
    }
    // Activation alone leaves no selection, so a caller that wants one must fill it in afterwards.
    ResetSelection(nullptr);
}

// The order matters: WIN_ActivateWindow wipes the selection, so the fields are set after it, and
// WIN_SetCursorRange reads them back, so it comes last. Whether they count as buffer or content
// coordinates follows defaultBufferCoordinates, which the reset copied in.
void WIN_ActivateWindowRange(WindowRecord* w, int first, int last, int line) {
    WIN_ActivateWindow(w);
    g_marks.selection.window = w;
    g_marks.selection.first = first;
    g_marks.selection.last = last;
    g_marks.selection.line = line;
    if (w) WIN_SetCursorRange(w, first, last, line);
}

void WIN_ActivateWindowNoRange(WindowRecord* w) { WIN_ActivateWindowRange(w, 0, -1, WIN_NO_SELECTION_LINE); }

void WIN_ActivateWindowRangeReset(WindowRecord* w, int first, int last, int line) {
    g_marks.defaultBufferCoordinates = false;
    WIN_ActivateWindowRange(w, first, last, line);
}

void WIN_NoActivateHook(WindowRecord*) {}
WindowRecord* WIN_ActivatedWindow() { return Alive(g_marks.activated) ? g_marks.activated : nullptr; }
const WinSelection& WIN_ActiveSelection() { return g_marks.selection; }

// Remembers the press in content coordinates, so scrolling during the drag does not shift its
// starting point. The dragging flag is set after the activation, which replaces the whole
// selection.
void WIN_StartSelectionDrag(WindowRecord* w) {
    if (!w) return;
    g_marks.dragColumn = w->scrollColumn + w->cursorColumn;
    g_marks.dragLine = w->scrollLine + w->cursorLine;
    WIN_ActivateWindowNoRange(w);
    g_marks.selection.dragging = true;
    g_marks.dragWindow = w;
}

void WIN_ExtendSelectionDrag(WindowRecord* w) {
    // The window's own press handling may have activated it afresh, which leaves no selection: the
    // drag goes on then; a range the press chose itself ends it.
    const WinSelection& s = g_marks.selection;
    const bool going = s.window == w ? s.dragging : !s.window && g_marks.dragWindow == w;
    if (!Alive(w) || !going) return;
    const int column = w->scrollColumn + w->cursorColumn;
    // Small movements do not start a selection: from column 10, column 12 is ignored and 13
    // selects 10..13. Once a range exists, each move counts, so going back to 11 gives 10..11.
    if (std::abs(column - g_marks.dragColumn) <= 2 && g_marks.selection.last < 0) return;
    const int first = std::min(column, g_marks.dragColumn), last = std::max(column, g_marks.dragColumn);
    // The range stays on the line of the press, wherever the cursor is now. The call builds a new
    // selection, hence the dragging flag is set again below.
    WIN_ActivateWindowRange(w, first, last, g_marks.dragLine);
    g_marks.selection.dragging = true;
}

// Selects the neighbouring cells of the cursor's line that share the tag in the top byte of the
// cell under the cursor. Returns 0 and changes nothing when the cursor is outside the buffer or
// the tag is 0.
std::uint32_t WIN_SelectTaggedRun(WindowRecord* w) {
    const int column = w->cursorColumn + w->maxFixedColumns, line = w->cursorLine + w->maxHeaderLines;
    if (!InBuffer(w, column, line)) return 0;
    const ScreenCell cell = BufferCell(w, column, line);
    const std::uint32_t tag = cell >> 24;
    if (!tag) return 0;
    int first = column, last = column;
    while (first > 0 && (BufferCell(w, first - 1, line) >> 24) == tag) --first;
    while (last + 1 < w->bufferColumns && (BufferCell(w, last + 1, line) >> 24) == tag) ++last;
    // The reverse of BufferColumn: with 4 fixed columns and scrollColumn 10, buffer column 6 is
    // content column 12.
    const int toContent = w->scrollColumn - w->maxFixedColumns;
    WIN_ActivateWindowRange(w, first + toContent, last + toContent, line - w->maxHeaderLines + w->scrollLine);
    // The tag together with the byte below it: a cell 0x03021741 gives 0x0302. As the tag is not 0
    // here, the result cannot be mistaken for "nothing found".
    return cell >> 16;
}

// Returns 0 with the text and 1 when there is none; the string is emptied first in either case.
int WIN_GetSelectedText(WindowRecord* w, std::string& text) {
    text.clear();
    if (!w || !w->cells) return 1;
    int first, last, line;
    const WinSelection& s = g_marks.selection;
    // Without a selection of its own that names a line, the window's cursor range serves, which is
    // already in buffer coordinates.
    if (s.window != w || s.line == WIN_NO_SELECTION_LINE) {
        if (w->cursorRange[0] < 0) return 1;
        first = w->cursorRange[0];
        last = w->cursorRange[1];
        line = w->cursorRange[2];
    } else if (s.bufferCoordinates) {
        first = s.first;
        last = s.last;
        line = s.line;
    } else {
        first = BufferColumn(w, s.first);
        last = BufferColumn(w, s.last);
        line = BufferLine(w, s.line);
        // The buffer holds the scrolled part of the content, so a selection whose line or start
        // has scrolled out of the body cannot be read from it.
        if (line < w->maxHeaderLines || first < w->maxFixedColumns) return 1;
    }
    if (!ClipRange(w, first, last, line)) return 1;
    for (int c = first; c <= last; ++c) text += static_cast<char>(BufferCell(w, c, line) & 0xFF);
    return 0;
}

std::string WIN_SelectionString() {
    // The first selected window decides: if it has no text the answer is empty, and later windows
    // are not asked.
    for (int i = 0; i < WIN_WindowCount(); ++i) {
        WindowRecord* w = WIN_WindowAt(i);
        if (!w || !w->selected) continue;
        // A form without cells (a dialog) has no text to give.
        if ((w->creationFlags & WIN_CF_FORM) && !(w->creationFlags & 0x68)) return "";
        std::string text;
        if (WIN_GetSelectedText(w, text) == 0) return text;
        return "";
    }
    return "";
}

// ---- Applying the marks ----------------------------------------------------------------------

void WIN_ToggleCursorRangeCells(WindowRecord* w, int first, int last, int line) {
    if (!ClipRange(w, first, last, line)) return;
    for (int c = first; c <= last; ++c) BufferCell(w, c, line) ^= 0x100;
}

void WIN_MarkRangeCells(WindowRecord* w, int first, int last, int line) {
    if (!ClipRange(w, first, last, line)) return;
    for (int c = first; c <= last; ++c) {
        ScreenCell& cell = BufferCell(w, c, line);
        const std::uint8_t a = static_cast<std::uint8_t>(cell >> 8);
        // The cell is saved with its index before it changes, because the marked attribute does
        // not always lead back to the old one.
        w->markedCells.emplace_back(line * w->bufferColumns + c, cell);
        // Only bits 8 to 15 are replaced: 0x00000541 becomes 0x0000B541, while character and tag
        // stay.
        cell = (cell & ~0xFF00u) | (static_cast<ScreenCell>(WIN_MarkedAttribute(a)) << 8);
    }
}

void WIN_ApplyPendingMarks(WindowRecord* w) {
    if (!w || !w->cells) return;
    // marksApplied picks the direction: one call saves and recolours the line mark's cells, the
    // next restores them from markedCells. The list is emptied each time, so that no old entry is
    // restored later.
    if (!w->marksApplied) {
        w->markedCells.clear();
        if (w->lineMark[0] >= 0) WIN_MarkRangeCells(w, w->lineMark[0], w->lineMark[1], w->lineMark[2]);
    } else {
        // The cells marked go back to what they were: the attributes that share a marked form
        // (0x08-0x0D and 0xC8-0xCD) return each to its own.
        for (const auto& [index, cell] : w->markedCells)
            if (index >= 0 && index < static_cast<int>(w->bufferColumns) * w->bufferLines) w->cells[index] = (w->cells[index] & ~0xFF00u) | (cell & 0xFF00u);
        w->markedCells.clear();
    }
    if (w->cursorRange[0] >= 0) WIN_ToggleCursorRangeCells(w, w->cursorRange[0], w->cursorRange[1], w->cursorRange[2]);
    w->marksApplied = !w->marksApplied;
}

// ---- Character-mode mark highlight -----------------------------------------------------------

void WIN_RequestMarkHighlight() { g_marks.highlight.requested = true; }
void WIN_CancelMarkHighlight() { g_marks.highlight = WinMarkHighlight{}; }
// Leaves `requested` alone; state 1 is what makes WIN_ComposeMarkHighlight act.
void WIN_SetMarkHighlight(int first, int last, int line) {
    g_marks.highlight.state = 1;
    g_marks.highlight.first = first;
    g_marks.highlight.last = last;
    g_marks.highlight.line = line;
}
void WIN_SetItemFinder(WinItemFinder finder) { g_marks.finder = finder; }
const WinMarkHighlight& WIN_MarkHighlightState() { return g_marks.highlight; }

// Works on a single row of cells and picks the range to highlight under the cursor. The old
// highlight is dropped first, so each early return leaves none.
void WIN_ComputeMarkHighlight(const ScreenCell* cells, int columns, int cursorColumn, int cursorLine) {
    g_marks.highlight.requested = false;
    g_marks.highlight.state = 0;
    if (WIN_WindowMode() == WIN_MODE_NONE || !cells || cursorColumn < 0 || cursorColumn >= columns) return;
    const ScreenCell cell = cells[cursorColumn];
    int first = cursorColumn, last = cursorColumn;
    // The finder goes first and may widen the range, which starts as the cursor's own column. If
    // it declines, the run of equal tags counts: for tags 0 5 5 5 0 and the cursor in column 2,
    // that is 1..3.
    if (g_marks.finder && g_marks.finder(cell, &first, &last)) {
        WIN_SetMarkHighlight(first, last, cursorLine);
        return;
    }
    const std::uint32_t tag = cell >> 24;
    if (!tag) return;
    while (first > 0 && (cells[first - 1] >> 24) == tag) --first;
    while (last + 1 < columns && (cells[last + 1] >> 24) == tag) ++last;
    WIN_SetMarkHighlight(first, last, cursorLine);
}

void WIN_ComposeMarkHighlight(ScreenCell* cells, int columns, int line) {
    const WinMarkHighlight& h = g_marks.highlight;
    if (h.state != 1 || h.line != line || !cells) return;
    // Flips the bit in the caller's row, so it must run once for each freshly composed row; a
    // second run would take the highlight off.
    for (int c = std::max(0, h.first); c <= h.last && c < columns; ++c) cells[c] ^= 0x100;
}

void WIN_HighlightSelection(ScreenCell* cells, int first, int last) {
    if (!cells) return;
    // The two masks cover the whole attribute byte between them, so each cell ends with attribute
    // 0xA0 whatever it had before. The range is not clipped here; the caller keeps it inside the
    // row.
    for (int c = first; c <= last; ++c) cells[c] = (cells[c] & ~0x5F00u) | 0xA000u;
}

// ---- Tooltips --------------------------------------------------------------------------------

void WIN_SetTooltip(WindowRecord* w, const char* text, int kind, int left, int top, int right, int bottom) {
    Tooltip& t = g_marks.tooltip;
    t.window = w;
    t.text = text ? std::string(text).substr(0, 256) : "";
    t.kind = kind;
    t.left = left;
    t.top = top;
    t.right = right;
    t.bottom = bottom;
    // A removal still waiting (2) is not overwritten, so the old slot's tooltip is taken down
    // before the new one is written.
    if (!t.change) t.change = 1;
}

void WIN_ClearTooltip() {
    Tooltip& t = g_marks.tooltip;
    if (!t.window) return;
    // The slot number is copied while the record can still be read, since the window may be gone
    // by the time the removal is sent.
    t.removedSlot = t.window->slotId;
    t.window = nullptr;
    t.text.clear();
    t.kind = t.left = t.top = t.right = t.bottom = 0;
    t.change = 2;
}

void WIN_SendTooltipChanges() {
    Tooltip& t = g_marks.tooltip;
    // Has to come before the next line, which reads the record. A tooltip whose window is no
    // longer selected turns into a removal there.
    if (t.window && !Alive(t.window)) t.window = nullptr;
    if (t.window && !t.window->selected) WIN_ClearTooltip();
    if (!t.change) return;
    if (WIN_ListNearlyFull(t.text.size() + 16)) WIN_SendUpdate(2);
    if (t.change == 2 && t.removedSlot >= 0) {
        // A temporary record carries just the slot number, and the empty text takes the tooltip
        // down. If a new tooltip was set since, it follows below in the same call.
        WindowRecord slot;
        slot.slotId = t.removedSlot;
        WIN_WriteTooltip(&slot, 0, 0, 0, 0, 0, "");
    }
    if (WindowRecord* w = t.window) {
        // Content to window columns, held within a byte's range: column 15 with 4 fixed columns
        // and scrollColumn 10 gives 9, and a column scrolled off to the left gives 0.
        auto column = [&](int c) { return std::clamp(c + w->geometry.fixedColumns - w->scrollColumn, 0, 255); };
        auto line = [&](int l) { return std::clamp(l + w->geometry.headerLines - w->scrollLine, 0, 255); };
        WIN_WriteTooltip(w, t.kind, column(t.left), line(t.top), column(t.right), line(t.bottom), t.text.c_str());
    }
    t.change = 0;
    t.removedSlot = -1;
}

void WIN_StartDragDrop(const char* text) {
    // No tooltip stands over the windows while the text travels.
    WIN_ClearTooltip();
    WIN_SendDragText(0, text ? text : "");
}

// Fills exactly count cells: "ab" with count 4 gives a, b and two spaces, and null gives spaces
// throughout. Nothing is read past the terminating 0. The attribute is or-ed in as it is, so its
// low byte must be 0.
void WIN_FillCellsFromText(ScreenCell* cells, const char* text, std::uint32_t attribute, int count) {
    bool ended = !text;
    for (int i = 0; i < count; ++i) {
        const char c = ended ? ' ' : text[i];
        if (!c) ended = true;
        cells[i] = attribute | static_cast<std::uint8_t>(ended ? ' ' : c);
    }
}

// Call it while the record still exists, as clearing the tooltip reads its slot number. A pending
// line mark move is not dropped here; WIN_PlanLineMarkMove checks its window with Alive.
void WIN_ForgetWindowSelection(const WindowRecord* w) {
    if (g_marks.activated == w) g_marks.activated = nullptr;
    if (g_marks.selection.window == w) ResetSelection(nullptr);
    if (g_marks.tooltip.window == w) WIN_ClearTooltip();
}

// Also forgets the item finder and a tooltip removal not yet sent, so a finder has to be set again
// afterwards.
void WIN_ResetMarks() { g_marks = MarkState{}; }
