// Frames, marking and mouse tracking of character mode.
#include "win/charmouse.h"

#include <algorithm>

#include "core/cmdline.h"
#include "win/display/dlist.h"
#include "win/display/screen_image.h"
#include "win/display/screen_state.h"
#include "win/display/startup.h"
#include "win/input_queue.h"
#include "win/marks.h"
#include "win/msgline.h"
#include "win/window.h"
#include "win/winmgr.h"
#include "win/window_system.h"
#include "win/scrollbar_char.h"
#include "win/winmgr_internal.h"

namespace {

// Turns character-mode mouse codes and pending cursor movement into frame moves, resizes,
// scrolling and marks on screen text. A code first passes the current input filter, which may
// rewrite it; the frame, body and marking handlers then act on it according to the window mode and
// the display's frame style. These handlers share one state record, so whoever starts a drag or a
// mark also installs the matching filter, and the end of it puts the default filter back. Window
// changes are made directly in the geometry and announced through change and redraw flags. Marked
// text ends up in the command line, which is then parsed.
constexpr std::uint16_t kNone = 0x6101, kEnter = 0x2200, kCancel = 0x2120;
constexpr int kSoundEnter = 768, kSoundLeave = 769;

// A press on a frame element of frame style, held until the release.
struct FrameDrag {
    // Not owned. The window may be closed while the button is held, so FrameStyleEvent looks it up
    // in the window list before using it.
    WindowRecord* window = nullptr;
    // An element number as WIN_FrameHit returns it; it stays the same for the whole drag even when
    // the pointer leaves the element.
    int hit = 0;
};

struct CharMouseState {
    // Never null: WIN_SetInputFilter replaces a null pointer by the default filter, so the call in
    // WIN_HandleMarkModeKeys needs no test.
    WinInputFilter filter = WIN_DefaultInputFilter;
    FrameDrag drag;
    WinMark mark;
    std::vector<WinNeighbour> neighbours;
    int sounds = 0;
};
CharMouseState g_cm;

// The codes ending in 4 are double presses and count as presses, so a quick second click on a
// frame element acts again.
bool IsFirstPress(std::uint16_t c) { return c == 0x2011 || c == 0x2014; }
bool IsSecondPress(std::uint16_t c) { return c == 0x2021 || c == 0x2024; }
bool IsRelease(std::uint16_t c) { return c == 0x2012 || c == 0x2013 || c == 0x2022 || c == 0x2023; }
bool IsMouse(std::uint16_t c) { return c >= 0x2011 && c <= 0x2036; }

// A cell holds the character in bits 0 to 7, the attribute in bits 8 to 15 and the item tag from
// bit 24 up. Places outside the image read as a blank with attribute and tag 0, so callers may
// probe past an edge: a blank is never a word character and carries no tag.
ScreenCell ImageCell(int column, int line) {
    const WinScreenState& s = WIN_Screen();
    if (column < 0 || line < 0 || column >= s.columns || line >= s.lines || s.image.empty()) return 0x20;
    return s.image[static_cast<std::size_t>(line * s.columns + column)];
}

// Frame and graphic cells start no mark.
bool NoMarkAttribute(std::uint8_t a) {
    return a == 0x2D || a == 0x31 || (a >= 0x64 && a <= 0x67) || (a >= 0xC0 && a <= 0xC3) || a >= 0xF0;
}

// Without enlarge, digits and everything from 0x41 up belong to a word, which includes letters,
// the underscore and bytes above 0x7F but not the point, minus or slash. In "AB.12" the cursor on
// B marks "AB"; with enlarge it marks all five characters, since only blanks and control codes
// stop it.
bool WordChar(std::uint8_t c, bool enlarge) {
    if (c <= ' ') return false;
    return enlarge || (c >= '0' && c <= '9') || c >= 0x41;
}

// The window whose frame (the cells just outside its body rectangle) holds the cell.
WindowRecord* WindowOnFrame(int column, int line) {
    // The list is walked from the front, so the first window that contains the cell decides. A
    // body at column 10 with width 20 has its frame in columns 9 and 30.
    for (int i = 0; i < WIN_WindowCount(); ++i) {
        WindowRecord* w = WIN_WindowAt(i);
        if (!w || w->visibility) continue;
        const WindowGeometry& g = w->geometry;
        const bool inOuter = column >= g.column - 1 && column <= g.column + g.width && line >= g.line - 1 && line <= g.line + g.height;
        const bool inInner = column >= g.column && column < g.column + g.width && line >= g.line && line < g.line + g.height;
        if (inInner) return nullptr;   // a window in front covers it
        if (inOuter) return w;
    }
    return nullptr;
}

void Sound(int code) {
    g_cm.sounds = code;
    WIN_Beep();
}

// Moves or resizes the active window by the mouse movement (modes 1 and 2).
void TrackFrame(WindowRecord* w, int mode, int dx, int dy, int column, int line) {
    WindowGeometry& g = w->geometry;
    const WinScreenState& s = WIN_Screen();
    int dLeft = 0, dTop = 0, dRight = 0, dBottom = 0;
    // The geometry describes the body only; the frame lies one cell outside it on each side.
    const int left = g.column - 1, right = g.column + g.width, top = g.line - 1, bottom = g.line + g.height;
    if (mode == WIN_MODE_MOVE) {
        // On a side frame column the window follows; elsewhere the cursor pushes it.
        int mx = 0, my = 0;
        // Here column is the cursor after the movement and column - dx the one before. With the
        // left frame at 9, a cursor going from 12 to 7 gives mx = -2, so the frame ends up under
        // the cursor instead of jumping by the full 5.
        if (column - dx == left || column - dx == right) mx = dx;
        else if (column < left) mx = column - left;
        else if (column > right) mx = column - right;
        if (line - dy == top || line - dy == bottom) my = dy;
        else if (line < top) my = line - top;
        else if (line > bottom) my = line - bottom;
        // Keeps the frame on the screen as well as the body: the left frame column stays at 0 or
        // more and the right one at columns - 1 or less.
        mx = std::clamp(mx, -(g.column - 1), s.columns - 1 - (g.column + g.width));
        my = std::clamp(my, -(g.line - 1), s.lines - 1 - (g.line + g.height));
        g.column = static_cast<std::int16_t>(g.column + mx);
        g.line = static_cast<std::int16_t>(g.line + my);
        dLeft = dRight = mx;
        dTop = dBottom = my;
        w->changeFlags |= WIN_CH_VISIBILITY;
    } else {
        const int oldColumn = column - dx, oldLine = line - dy;
        // An edge moves when the cursor was on it, or when the cursor is beyond it and still going
        // outward. At most one of left and right, and one of top and bottom, is changed per call,
        // which the correction below relies on.
        if (oldColumn == left || (column < left && dx < 0)) dLeft = dx;
        else if (oldColumn == right || (column > right && dx > 0)) dRight = dx;
        if (oldLine == top || (line < top && dy < 0)) dTop = dy;
        else if (oldLine == bottom || (line > bottom && dy > 0)) dBottom = dy;
        // A width or height below zero is not reached.
        if (g.width - dLeft + dRight < 1) (dLeft ? dLeft : dRight) = dLeft ? g.width - 1 : 1 - g.width;
        if (g.height - dTop + dBottom < 1) (dTop ? dTop : dBottom) = dTop ? g.height - 1 : 1 - g.height;
        // Moving the left edge changes the column and the width by opposite amounts, so the right
        // edge stays where it is; the same holds for top and bottom.
        g.column = static_cast<std::int16_t>(g.column + dLeft);
        g.width = static_cast<std::int16_t>(g.width - dLeft + dRight);
        g.line = static_cast<std::int16_t>(g.line + dTop);
        g.height = static_cast<std::int16_t>(g.height - dTop + dBottom);
        w->changeFlags |= WIN_CH_REDRAW;
    }
    WIN_SetRedrawFlags(WIN_RF_FRAMES);
    if (WIN_NeighboursFollow()) WIN_MoveNeighbourEdges(w, dLeft, dTop, dRight, dBottom);
}

// The text is read from the screen image before WIN_EndMarking resets the mark. A mark with line
// -1 gives an empty text. Marking ends in every case, but a text of fewer than two characters is
// dropped and the command line stays as it was.
void TakeMarkedText() {
    const WinMark m = g_cm.mark;
    std::string text;
    for (int c = m.first; m.line >= 0 && c <= m.last; ++c) text += static_cast<char>(ImageCell(c, m.line) & 0xFF);
    WIN_EndMarking();
    if (WIN_WindowMode() == WIN_MODE_MARKING) WIN_LeaveWindowMode();
    if (text.size() < 2) return;
    // The blank separates the inserted text from whatever is typed next.
    text += ' ';
    CBF_InsertArgumentText(text.c_str());
    CBF_ParseCommandLine();
}

// While a frame element is held the held-button reports stay events of their own.
int DragFilter(std::uint16_t& code) {
    // Unlike the default filter this leaves 0x2016 alone, and FrameStyleEvent uses these reports
    // to repeat a page or step scroll while the button is down.
    if (code == 0x2013) code = 0x2012;
    else if (code == 0x2014) code = 0x2011;
    return 0;
}

// Compares pointers without following them, so it can be asked about a window that has been
// closed.
bool Listed(const WindowRecord* w) {
    for (int i = 0; i < WIN_WindowCount(); ++i)
        if (WIN_WindowAt(i) == w) return true;
    return false;
}

// Scrolls through the window's own procedure; frozen windows refuse.
void ScrollBy(WindowRecord* w, int dx, int dy) {
    if (w->freeze & 1) {
        WIN_ShowMessageKey("#win_nopan");
        return;
    }
    // The amounts must be stored first: the scroll procedure is called without them and has to
    // find them as the pending scroll.
    WIN_SetPendingScroll(dx, dy);
    if (w->scrollProc) w->scrollProc(w, 1);
    else WIN_ScrollWindowBy(w);
    w->changeFlags |= WIN_CH_REDRAW;
    WIN_SetRedrawFlags(WIN_RF_FRAMES);
}

// What a press (or a held report) on an element does now.
void PressElement(WindowRecord* w, int hit) {
    const WindowGeometry& g = w->geometry;
    // A page is the scrollable part less two cells, so some content stays in view: width 80 with
    // 10 fixed columns scrolls by 68. Very small windows still scroll by 1.
    const int pageX = std::max(1, g.width - g.fixedColumns - 2), pageY = std::max(1, g.height - g.headerLines - 2);
    switch (hit) {
        case 7: ScrollBy(w, -pageX, 0); break;
        case 11: ScrollBy(w, pageX, 0); break;
        case 8: ScrollBy(w, -1, 0); break;
        case 10: ScrollBy(w, 1, 0); break;
        case 14: ScrollBy(w, 0, -pageY); break;
        case 18: ScrollBy(w, 0, pageY); break;
        case 15: ScrollBy(w, 0, -1); break;
        case 17: ScrollBy(w, 0, 1); break;
        // Corners, the frame line and the thumbs wait for movement in DragElement, and the end
        // buttons 12 and 19 wait for the release.
        default: break;
    }
}

// A drag of a corner, the frame line or a thumb by the mouse movement.
void DragElement(WindowRecord* w, int hit, int dx, int dy) {
    WindowGeometry& g = w->geometry;
    auto resize = [&](int dLeft, int dTop, int dRight, int dBottom) {
        // A step that would leave less than one column or line is refused for that direction, not
        // shortened as in TrackFrame: width 5 with dRight -5 keeps its width, while a height
        // change in the same step still applies.
        if (g.width - dLeft + dRight < 1) dLeft = dRight = 0;
        if (g.height - dTop + dBottom < 1) dTop = dBottom = 0;
        g.column = static_cast<std::int16_t>(g.column + dLeft);
        g.width = static_cast<std::int16_t>(g.width - dLeft + dRight);
        g.line = static_cast<std::int16_t>(g.line + dTop);
        g.height = static_cast<std::int16_t>(g.height - dTop + dBottom);
        if (WIN_NeighboursFollow()) WIN_MoveNeighbourEdges(w, dLeft, dTop, dRight, dBottom);
    };
    switch (hit) {
        case 1: resize(0, dy, dx, 0); break;
        case 2: resize(0, 0, dx, dy); break;
        case 3: resize(dx, 0, 0, dy); break;
        case 4: resize(dx, dy, 0, 0); break;
        case 5: {
            const WinScreenState& s = WIN_Screen();
            // The lower bound 1 leaves room for the frame at column 0, the upper one for the frame
            // at the last column.
            const int mx = std::clamp(dx, 1 - g.column, s.columns - 1 - (g.column + g.width));
            const int my = std::clamp(dy, 1 - g.line, s.lines - 1 - (g.line + g.height));
            g.column = static_cast<std::int16_t>(g.column + mx);
            g.line = static_cast<std::int16_t>(g.line + my);
            if (WIN_NeighboursFollow()) WIN_MoveNeighbourEdges(w, mx, my, mx, my);
            break;
        }
        case 9:
        case 16: {
            // The position follows the mouse in proportion to the content.
            const bool horizontal = hit == 9;
            const WinCharScrollBar& b = WIN_CharScrollBar(w, horizontal ? 0 : 1);
            const int moved = horizontal ? dx : dy;
            const int track = std::max(1, b.trackLength);
            const std::int64_t total = horizontal ? w->contentWidth : w->contentHeight;
            // One cell of the track stands for total / track cells of content: 1000 lines on a
            // track of 20 scroll 50 lines per cell. The division truncates, so content shorter
            // than the track may give 0 and then nothing scrolls. The product is formed in 64
            // bits.
            const int step = static_cast<int>(moved * std::max<std::int64_t>(total, 1) / track);
            if (step) ScrollBy(w, horizontal ? step : 0, horizontal ? 0 : step);
            // Leaves before the flags below, because ScrollBy sets its own and the geometry has
            // not changed.
            return;
        }
        default: return;
    }
    w->changeFlags |= WIN_CH_REDRAW | WIN_CH_VISIBILITY;
    WIN_SetRedrawFlags(WIN_RF_FRAMES);
}

// The frame-style share of the frame events: 1 when taken.
int FrameStyleEvent(std::uint16_t code) {
    WinScreenState& s = WIN_Screen();
    FrameDrag& d = g_cm.drag;
    // Must come before any use of the pointer; a drag whose window has gone is forgotten and the
    // code is then judged as a new event.
    if (d.window && !Listed(d.window)) d = FrameDrag{};
    if (d.window) {
        const int dx = WIN_CursorMoveColumns(), dy = WIN_CursorMoveLines();
        if ((dx || dy) && code >= 0xC000) {
            DragElement(d.window, d.hit, dx, dy);
            return 0;   // the cursor follows in the dispatch
        }
        if (code == 0x2016) {
            PressElement(d.window, d.hit);
            return 1;
        }
        if (IsRelease(code)) {
            // The end buttons act only now, on the release, and so scroll once however long the
            // button was held.
            if (d.hit == 12) ScrollBy(d.window, WIN_SCROLL_END, 0);
            else if (d.hit == 19) ScrollBy(d.window, 0, WIN_SCROLL_END);
            d = FrameDrag{};
            g_cm.filter = WIN_DefaultInputFilter;
            return 1;
        }
        return IsMouse(code) ? 1 : 0;
    }
    if (!IsFirstPress(code) || WIN_WindowMode() != WIN_MODE_NONE) return 0;
    WindowRecord* w = WindowOnFrame(s.cursorColumn, s.cursorLine);
    const int hit = w ? WIN_FrameHit(w, s.cursorColumn, s.cursorLine) : 0;
    if (!hit) return 0;
    d.window = w;
    d.hit = hit;
    // Installed after the press has passed the filter step, since WIN_HandleMarkModeKeys puts the
    // default filter back on a press outside marking mode.
    g_cm.filter = DragFilter;
    WIN_BringToFront(w);
    if (WIN_NeighboursFollow()) {
        // WIN_FindNeighbours measures from the active window, or the current one if none is
        // active, so both are set to the pressed window first; otherwise the list would belong to
        // another window.
        WIN_SetCurrentWindow(w);
        WIN_SetActiveWindow(w);
        WIN_FindNeighbours();
    }
    PressElement(w, hit);
    return 1;
}

int MarkingFilter(std::uint16_t& code) {
    // The release after a move keeps its own code here; double presses are presses.
    if (code == 0x2014) code = 0x2011;
    else if (code == 0x2024) code = 0x2021;
    else if (code == 0x2016 || code == 0x2026) code = kNone;
    return 0;
}

}  // namespace

// ---- Input filters ---------------------------------------------------------------------------

int WIN_DefaultInputFilter(std::uint16_t& code) {
    switch (code) {
        case 0x2013: code = 0x2012; break;
        case 0x2014: code = 0x2011; break;
        case 0x2023: code = 0x2022; break;
        case 0x2024: code = 0x2021; break;
        case 0x2016:
        case 0x2026:
            WIN_SendInputMode();   // the held button is reported back, no event
            code = kNone;
            break;
        default: break;
    }
    return 0;
}

// A null filter means the default one.
void WIN_SetInputFilter(WinInputFilter filter) { g_cm.filter = filter ? filter : WIN_DefaultInputFilter; }

int WIN_HandleMarkModeKeys(std::uint16_t& code) {
    if (code == 0x2011 || code == 0x2021) {
        // In marking mode the press keeps MarkingFilter, which must still see the release that
        // follows.
        if (WIN_WindowMode() != WIN_MODE_MARKING) g_cm.filter = WIN_DefaultInputFilter;
        return 0;
    }
    if (g_cm.mark.marking) {
        if (code == 0x2013) code = 0x2012;
        if (code == 0x2012) {
            WIN_EndMarking();
            return 1;
        }
    }
    return g_cm.filter(code);
}

void WIN_MoveCursorToMouse() {
    WinScreenState& s = WIN_Screen();
    const WinMouseLimits& l = WIN_MouseLimits();
    // One valid direction is enough for all four limits to count: with right equal to left and
    // bottom above top, the column is pinned to left and the line moves freely.
    const bool limited = l.right > l.left || l.bottom > l.top;
    const int left = limited ? l.left : 0, top = limited ? l.top : 0;
    const int right = limited ? l.right : s.columns - 1, bottom = limited ? l.bottom : s.lines - 1;
    // The std::max keeps the bounds in order, as std::clamp requires, when the upper limit lies
    // below the lower one.
    s.cursorColumn = std::clamp(s.cursorColumn + WIN_CursorMoveColumns(), left, std::max(left, right));
    s.cursorLine = std::clamp(s.cursorLine + WIN_CursorMoveLines(), top, std::max(top, bottom));
    WIN_RequestMarkHighlight();
}

// ---- Frames ----------------------------------------------------------------------------------

int WIN_FrameHit(const WindowRecord* w, int column, int line) {
    const WindowGeometry& g = w->geometry;
    const int x0 = g.column - 1, y0 = g.line - 1, x1 = g.column + g.width, y1 = g.line + g.height;
    // The corners are decided first, so the bar tests below can leave them out and no bar element
    // ever claims one.
    if (column == x1 && line == y0) return 1;
    if (column == x1 && line == y1) return 2;
    if (column == x0 && line == y1) return 3;
    if (column == x0 && line == y0) return 4;
    const bool bottom = line == y1 && column > x0 && column < x1;
    const bool right = column == x1 && line > y0 && line < y1;
    if (!bottom && !right && !((line == y0 || line == y1) && column >= x0 && column <= x1) &&
        !((column == x0 || column == x1) && line >= y0 && line <= y1))
        return 0;
    if (bottom || right) {
        const WinCharScrollBar& b = WIN_CharScrollBar(w, bottom ? 0 : 1);
        // Both bars share their numbering by offset from base. With the track at 12, length 20 and
        // the thumb at 15 to 18 on the bottom line, column 11 gives 8, column 13 gives 7, 16 gives
        // 9, 25 gives 11, 32 gives 10 and 33 gives 12.
        const int p = bottom ? column : line, base = bottom ? 7 : 14;
        const int style = WIN_DisplayInfo().frameStyle;
        if (b.trackLength > 0) {
            const bool ends = style >= 1 && style <= 3;
            if (ends && p == b.trackStart - 1) return base + 1;
            if (ends && p == b.trackStart + b.trackLength) return base + 3;
            if (ends && p == b.trackStart + b.trackLength + 1) return base + 5;
            if (p >= b.trackStart && p < b.trackStart + b.trackLength) {
                if (b.range == 0 && p >= b.start && p <= b.end) return base + 2;
                if (b.range == 0) return p < b.start ? base : base + 4;
            }
        }
    }
    return 5;
}

int WIN_HandleFrameEvent(std::uint16_t code) {
    if (WIN_DisplayGui()) return 0;
    if (WIN_DisplayInfo().frameStyle) return FrameStyleEvent(code);
    const int mode = WIN_WindowMode();
    WinScreenState& s = WIN_Screen();
    if (mode == WIN_MODE_MOVE || mode == WIN_MODE_CHANGE) {
        WindowRecord* w = WIN_ActiveWindow();
        if (!w) return 0;
        const int dx = WIN_CursorMoveColumns(), dy = WIN_CursorMoveLines();
        if (dx || dy) {
            const int column0 = s.cursorColumn, line0 = s.cursorLine;
            WIN_MoveCursorToMouse();
            // Passes the distance the cursor really went, not the reported one. At a screen edge
            // the cursor stops, and the frame must not run on without it.
            TrackFrame(w, mode, s.cursorColumn - column0, s.cursorLine - line0, s.cursorColumn, s.cursorLine);
            // A release that brings movement is not returned here: the window takes its last step
            // and the code below then leaves the mode.
            if (code >= 0xC000 || (IsMouse(code) && !IsRelease(code))) return 1;
        }
        if (IsFirstPress(code) || IsSecondPress(code)) return 1;
        if (IsRelease(code) || code == 0x2015 || code == 0x2025) {
            Sound(kSoundLeave);
            WIN_LeaveWindowMode();
            return 1;
        }
        return 0;
    }
    if (mode != WIN_MODE_NONE || !(IsFirstPress(code) || IsSecondPress(code))) return 0;
    WindowRecord* w = WindowOnFrame(s.cursorColumn, s.cursorLine);
    if (!w) return 0;
    WIN_SetCurrentWindow(w);
    Sound(kSoundEnter);
    CBF_SetHelpTopic("_win_boxes");
    WIN_EnterWindowMode(0, IsFirstPress(code) ? WIN_MODE_CHANGE : WIN_MODE_MOVE);
    if (WIN_NeighboursFollow()) WIN_FindNeighbours();
    else WIN_ClearNeighbours();
    return 1;
}

int WIN_TrackMoveResize(std::uint16_t code) {
    const int mode = WIN_WindowMode();
    if (WIN_DisplayGui() || WIN_DisplayInfo().frameStyle || (mode != WIN_MODE_TEXT && mode != WIN_MODE_SCALE)) return 0;
    const int dx = WIN_CursorMoveColumns(), dy = WIN_CursorMoveLines();
    if (!dx && !dy) return 0;
    WindowRecord* w = WIN_ActiveWindow();
    if (!w) return 0;
    WinScreenState& s = WIN_Screen();
    WindowGeometry& g = w->geometry;
    if (mode == WIN_MODE_TEXT) {
        int scrollX = 0, scrollY = 0;
        if (WIN_PanByMouse()) {
            scrollX = dx;
            scrollY = dy;
        } else {
            const int left = g.column + g.fixedColumns, top = g.line + g.headerLines;
            const int right = g.column + g.width - 1, bottom = g.line + g.height - 1;
            const int column = s.cursorColumn + dx, line = s.cursorLine + dy;
            // The cursor stays in the scrollable part, to the right of the fixed columns and below
            // the header lines. What the clamp cuts off becomes the scroll: last body column 29,
            // cursor 28 and dx 5 give cursor 29 and scrollX 4.
            s.cursorColumn = std::clamp(column, left, std::max(left, right));
            s.cursorLine = std::clamp(line, top, std::max(top, bottom));
            scrollX = column - s.cursorColumn;   // the overflow past the body's edge
            scrollY = line - s.cursorLine;
        }
        if (scrollX || scrollY) {
            if (w->freeze & 1) {
                WIN_ShowMessageKey("#win_nopan");
            } else {
                WIN_SetPendingScroll(scrollX, scrollY);
                if (w->scrollProc) w->scrollProc(w, 1);
                else WIN_ScrollWindowBy(w);
                w->changeFlags |= WIN_CH_REDRAW;
            }
        }
    } else {
        s.cursorColumn = std::clamp(s.cursorColumn + dx, static_cast<int>(g.column), g.column + g.width - 1);
        s.cursorLine = std::clamp(s.cursorLine + dy, static_cast<int>(g.line), g.line + g.height - 1);
        // Inside the fixed parts the split follows the cursor.
        const int column = s.cursorColumn - g.column, line = s.cursorLine - g.line;
        // The split shrinks when the cursor enters the fixed part and grows while it moves within
        // the allowed maximum. With 5 fixed columns and a maximum of 12, moving to 3 sets 3,
        // moving to 8 sets 8, and moving to 20 changes nothing.
        if (column < g.fixedColumns || (dx && column <= w->maxFixedColumns))
            g.fixedColumns = static_cast<std::int16_t>(std::min<int>(column, w->maxFixedColumns));
        if (line < g.headerLines || (dy && line <= w->maxHeaderLines))
            g.headerLines = static_cast<std::int16_t>(std::min<int>(line, w->maxHeaderLines));
        w->changeFlags |= WIN_CH_FIXED_PARTS | WIN_CH_REDRAW;
    }
    WIN_SetRedrawFlags(WIN_RF_FRAMES);
    WIN_RequestMarkHighlight();
    // Other codes, such as keys that arrive together with movement, are passed on so that they
    // still take effect.
    return IsMouse(code) || code >= 0xC000 ? 1 : 0;
}

WinFrameElements WIN_ComputeFrameElements(const WindowRecord* w) {
    WinFrameElements e;
    const WindowGeometry& g = w->geometry;
    const bool wide = WIN_DisplayInfo().frameStyle > 1;
    auto bar = [&](int cells, int content, int visible, int position, bool horizontal) {
        WinFrameBar b;
        const int pageMin = wide ? (horizontal ? 5 : 3) : (horizontal ? 6 : 4);
        const int thumbMin = wide ? (horizontal ? 5 : 3) : (horizontal ? 10 : 7);
        b.pageAreas = cells > pageMin;
        b.arrows = cells >= (horizontal ? 5 : 3);
        b.thumb = cells >= thumbMin;
        if (b.thumb) {
            const int track = std::max(1, cells - (b.arrows ? 2 : 0));
            // The total is at least the visible part, so the thumb never outgrows its track. For
            // 22 cells with arrows the track is 20; content of 100 at position 50 gives extent 4
            // and position 10.
            const long long total = std::max<long long>(std::max(content, visible), 1);
            b.thumbExtent = static_cast<int>(std::clamp<long long>(track * static_cast<long long>(visible) / total, 1, track));
            b.thumbPosition = static_cast<int>(std::clamp<long long>(track * static_cast<long long>(position) / total, 0, track - b.thumbExtent));
        }
        return b;
    };
    const int columns = g.width - g.fixedColumns, lines = g.height - g.headerLines;
    // Content of unknown size is taken to fit exactly, which yields a thumb filling the whole
    // track at position 0.
    e.horizontal = bar(columns, w->contentWidth == WIN_UNKNOWN_SIZE ? columns : w->contentWidth, columns, w->scrollColumn, true);
    e.vertical = bar(lines, w->contentHeight == WIN_UNKNOWN_SIZE ? lines : w->contentHeight, lines, w->scrollLine, false);
    e.splitColumns = w->maxFixedColumns > 0;
    e.splitLines = w->maxHeaderLines > 0;
    e.endButtons = columns >= 3 || lines >= 3;
    return e;
}

void WIN_FindNeighbours() {
    g_cm.neighbours.clear();
    WindowRecord* w = WIN_ActiveWindow() ? WIN_ActiveWindow() : WIN_CurrentWindow();
    if (!w) return;
    const WindowGeometry& g = w->geometry;
    const int frame = WIN_DisplayInfo().frameStyle ? 1 : 1;   // the frame column and line count as touching
    for (int i = 0; i < WIN_WindowCount(); ++i) {
        WindowRecord* o = WIN_WindowAt(i);
        if (!o || o == w || o->visibility) continue;
        const WindowGeometry& h = o->geometry;
        int edges = 0;
        const bool rowsOverlap = h.line <= g.line + g.height && h.line + h.height >= g.line;
        const bool columnsOverlap = h.column <= g.column + g.width && h.column + h.width >= g.column;
        // Touching means sharing one frame line: a body at column 10 with width 20 has its right
        // frame at 30, and a neighbour whose body starts at 31 has its left frame there too.
        if (rowsOverlap && std::abs(h.column - (g.column + g.width + frame)) <= 0) edges |= 4;      // its left at our right
        if (rowsOverlap && std::abs(h.column + h.width + frame - g.column) <= 0) edges |= 1;        // its right at our left
        if (columnsOverlap && std::abs(h.line - (g.line + g.height + frame)) <= 0) edges |= 8;      // its top at our bottom
        if (columnsOverlap && std::abs(h.line + h.height + frame - g.line) <= 0) edges |= 2;        // its bottom at our top
        if (edges) g_cm.neighbours.push_back({o, edges});
    }
}

void WIN_ClearNeighbours() { g_cm.neighbours.clear(); }
const std::vector<WinNeighbour>& WIN_Neighbours() { return g_cm.neighbours; }

void WIN_MoveNeighbourEdges(WindowRecord* moved, int dLeft, int dTop, int dRight, int dBottom) {
    for (const WinNeighbour& n : g_cm.neighbours) {
        bool listed = false;
        // The list keeps plain pointers from the time of WIN_FindNeighbours, so each is checked
        // against the present windows before it is followed.
        for (int i = 0; i < WIN_WindowCount() && !listed; ++i) listed = WIN_WindowAt(i) == n.window;
        if (n.window == moved || !listed) continue;
        WindowGeometry& h = n.window->geometry;
        if ((n.edges & 4) && dRight) {   // our right edge moved: its left edge follows
            h.column = static_cast<std::int16_t>(h.column + dRight);
            // The neighbour's far edge stays put: column 31 and width 20 with dRight 3 become 34
            // and 17. The width never drops below 1.
            h.width = static_cast<std::int16_t>(std::max(1, h.width - dRight));
        }
        if ((n.edges & 1) && dLeft) h.width = static_cast<std::int16_t>(std::max(1, h.width + dLeft));
        if ((n.edges & 8) && dBottom) {
            h.line = static_cast<std::int16_t>(h.line + dBottom);
            h.height = static_cast<std::int16_t>(std::max(1, h.height - dBottom));
        }
        if ((n.edges & 2) && dTop) h.height = static_cast<std::int16_t>(std::max(1, h.height + dTop));
        n.window->changeFlags |= WIN_CH_REDRAW;
    }
    WIN_SetRedrawFlags(WIN_RF_FRAMES);
}

// ---- Marking ---------------------------------------------------------------------------------

void WIN_EnterMarkMode(const char* /*prompt*/) {
    if (WIN_DisplayGui() || WIN_WindowMode() == WIN_MODE_MARKING) return;
    WIN_EnterWindowMode(0, WIN_MODE_MARKING);
    g_cm.mark.first = g_cm.mark.last = g_cm.mark.line = -1;
    g_cm.mark.resize = 0;
    g_cm.mark.enlarge = false;
    g_cm.filter = MarkingFilter;
}

// Only raises the flag and clears the mark; window mode and filter stay as they are.
// WIN_HandleMarkModeKeys ends this kind of marking at the next first-button release.
void WIN_StartMarking() {
    g_cm.mark.marking = true;
    g_cm.mark.first = g_cm.mark.last = g_cm.mark.line = -1;
    WIN_SetMessageLineState(nullptr, WIN_ML_PROMPT, "");
}

// Leaves the window mode and the enlarge setting untouched, so a caller in marking mode has to
// call WIN_LeaveWindowMode as well.
void WIN_EndMarking() {
    g_cm.mark.marking = false;
    g_cm.mark.first = g_cm.mark.last = g_cm.mark.line = -1;
    g_cm.mark.resize = 0;
    g_cm.filter = WIN_DefaultInputFilter;
}

void WIN_CancelMarking() {
    WIN_EndMarking();
    WIN_ClearMessageLine(WIN_ML_PROMPT);
}

void WIN_UpdateMark() {
    if (WIN_WindowMode() != WIN_MODE_MARKING) return;
    WinMark& m = g_cm.mark;
    const WinScreenState& s = WIN_Screen();
    const int column = s.cursorColumn, line = s.cursorLine;
    // Resizing works only on the mark's own line; on another line the word under the cursor is
    // chosen afresh.
    if (m.resize && m.line == line && m.first >= 0) {
        // The moving end follows the cursor and changes sides when the cursor passes the other.
        if (m.resize == 1) {
            if (column < m.first) {
                // For a mark 5 to 9 and the cursor at 3, the old start becomes the end: the mark
                // is 3 to 5 and the start now follows the cursor. This keeps first at or below
                // last.
                m.last = m.first;
                m.first = column;
                m.resize = 2;
            } else {
                m.last = column;
            }
        } else if (column > m.last) {
            m.first = m.last;
            m.last = column;
            m.resize = 1;
        } else {
            m.first = column;
        }
        return;
    }
    const ScreenCell cell = ImageCell(column, line);
    const std::uint8_t attribute = static_cast<std::uint8_t>(cell >> 8);
    if (NoMarkAttribute(attribute) || !WordChar(static_cast<std::uint8_t>(cell), m.enlarge)) {
        m.first = m.last = m.line = -1;
        return;
    }
    // The attribute must match too, so a word ends where the colouring changes even without a
    // blank between.
    auto same = [&](int c) {
        const ScreenCell x = ImageCell(c, line);
        return ((x >> 8) & 0xFF) == attribute && WordChar(static_cast<std::uint8_t>(x), m.enlarge);
    };
    int first = column, last = column;
    while (first > 0 && same(first - 1)) --first;
    while (last + 1 < s.columns && same(last + 1)) ++last;
    m.first = first;
    m.last = last;
    m.line = line;
}

void WIN_MarkToggleEnlarge() {
    g_cm.mark.enlarge = !g_cm.mark.enlarge;
    // Clearing the mark also makes WIN_UpdateMark skip its resize branch, so the word is found
    // again under the new rule.
    g_cm.mark.first = g_cm.mark.last = g_cm.mark.line = -1;
    WIN_UpdateMark();
}

void WIN_MarkToggleResize() {
    WinMark& m = g_cm.mark;
    if (m.resize) {
        m.resize = 0;
        return;
    }
    // Without a mark the word under the cursor is taken first; if there is none, resizing stays
    // off.
    if (m.first < 0) WIN_UpdateMark();
    if (m.first >= 0) m.resize = 1;
}

int WIN_MarkOk() {
    TakeMarkedText();
    return 1;
}

int WIN_HandleModeMouseEvent(std::uint16_t code) {
    if (WIN_WindowMode() != WIN_MODE_MARKING) return 0;
    // Movement is applied before the code is judged, so a release takes the mark at its final
    // place.
    if (WIN_CursorMoveColumns() || WIN_CursorMoveLines()) {
        WIN_MoveCursorToMouse();
        WIN_UpdateMark();
    }
    switch (code) {
        case 0x2011:
            if (!g_cm.mark.resize) WIN_UpdateMark();
            return 1;
        case 0x2012:
            TakeMarkedText();
            return 1;
        // Reaches this point because MarkingFilter does not turn it into 0x2012; it ends the
        // marking without taking the text.
        case 0x2013:
            WIN_EndMarking();
            WIN_LeaveWindowMode();
            return 1;
        case 0x2021:
            WIN_MarkToggleResize();
            return 1;
        case 0x2022:
            return 1;
        case kEnter:
        case kCancel:
            WIN_EndMarking();
            WIN_LeaveWindowMode();
            return 1;
        default:
            return IsMouse(code) || code >= 0xC000 ? 1 : 0;
    }
}

const WinMark& WIN_CurrentMark() { return g_cm.mark; }

void WIN_ToggleScreenMarks() {
    WinScreenState& s = WIN_Screen();
    const WinMark& m = g_cm.mark;
    if (m.line >= 0) WIN_MarkScreenRange(m.first, m.last, m.line);
    const WinMarkHighlight& h = WIN_MarkHighlightState();
    // The row pointer is formed only for a line inside a filled image, which is stored line by
    // line with s.columns cells each.
    if (h.state == 1 && h.line >= 0 && h.line < s.lines && !s.image.empty())
        WIN_ComposeMarkHighlight(s.image.data() + static_cast<std::size_t>(h.line * s.columns), s.columns, h.line);
}

int WIN_GetCellTagAtCursor() {
    const WinScreenState& s = WIN_Screen();
    return static_cast<int>(ImageCell(s.cursorColumn, s.cursorLine) >> 24);
}

// Also brings back the default filter and forgets a held frame element and the neighbours; the
// window mode is not changed.
void WIN_ResetCharMouse() { g_cm = CharMouseState{}; }
