// Sizing, placement and showing of a new window, and output areas of the current window.
#include <algorithm>

#include "platform/clock.h"
#include "win/display/dlist.h"
#include "win/display/screen_state.h"
#include "win/window_internal.h"
#include "win/winmgr.h"

namespace {

// Sizes and places a new window, and directs output into parts of a window's cell buffer. The show
// step turns requested or content sizes into a geometry, then either takes over a re-created
// window's place, centres the window or has it placed in free space. Placement splits the screen
// area around the windows in the list and falls back to a staggered position. The steps work on
// the current window and the shared module state, so that window must be set first. The pending
// placement is read before it is reset, and the view copies are taken once the geometry is final.
bool Unknown(std::int32_t size) { return size <= 0 || size == WIN_UNKNOWN_SIZE; }

struct Search {
    WinRect fit, fallback;
    // A fitScore of -1 means no fit yet. The fallback score starts at 1000, so a 10 by 10
    // rectangle (score 1000) is refused and an 11 by 9 one (1089) is taken.
    long long fitScore = -1, fallbackScore = 1000;
    int width, height, minWidth, minHeight;
    std::uint32_t start;
    const WindowRecord* self;
};

// Width counts twice, so wide areas win over tall ones of equal size: 20 by 5 scores 2000, 5 by 20
// only 500.
long long Score(const WinRect& r) { return static_cast<long long>(r.width) * r.height * r.width; }

// The recursion can branch four ways per window. After 250 ms each further call returns at once
// and the best results so far stand.
bool TimeUp(const Search& s) { return PLAT_Clock().TickMs() - s.start > 250; }

void SearchRect(Search& s, WinRect r, int from) {
    if (r.width < s.minWidth || r.height < s.minHeight || TimeUp(s)) return;
    const WinState& g = WIN_State();
    for (int i = from; i < g.count; ++i) {
        const WindowRecord* w = g.list[i];
        if (w == s.self) continue;
        // Ends the scan, so this window and those behind it count as free space. The result
        // therefore depends on the list order.
        if ((w->visibility & 2) || w->backFlag) break;
        if (w->visibility) continue;
        const WindowGeometry& b = w->geometry;
        const int r0 = r.column + r.width, b0 = r.line + r.height;
        const int wr = b.column + b.width, wb = b.line + b.height;
        if (b.column >= r0 || wr <= r.column || b.line >= b0 || wb <= r.line) continue;
        if (b.line > r.line) SearchRect(s, {r.column, r.line, r.width, b.line - r.line}, i + 1);
        if (wb < b0) SearchRect(s, {r.column, wb, r.width, b0 - wb}, i + 1);
        if (b.column > r.column) SearchRect(s, {r.column, r.line, b.column - r.column, r.height}, i + 1);
        if (wr < r0) SearchRect(s, {wr, r.line, r0 - wr, r.height}, i + 1);
        return;
    }
    const long long score = Score(r);
    if (score > s.fallbackScore) {
        s.fallbackScore = score;
        s.fallback = r;
    }
    // The fit is the smallest rectangle that holds the wanted size, which keeps larger gaps free;
    // the fallback above is the largest one.
    if (r.width >= s.width && r.height >= s.height && (s.fitScore < 0 || score < s.fitScore)) {
        s.fitScore = score;
        s.fit = r;
    }
}

// The size is cut before the position is moved, so the right and bottom corrections cannot push
// the window past the left or top edge. With 80 columns from 0, column 5 and width 90 become
// column 0 and width 80.
void KeepInsideArea(WindowGeometry& g) {
    const WinScreenArea& a = WIN_ScreenArea();
    if (g.width > a.columns) g.width = static_cast<std::int16_t>(a.columns);
    if (g.height > a.lines) g.height = static_cast<std::int16_t>(a.lines);
    if (g.column + g.width > a.column + a.columns) g.column = static_cast<std::int16_t>(a.column + a.columns - g.width);
    if (g.line + g.height > a.line + a.lines) g.line = static_cast<std::int16_t>(a.line + a.lines - g.height);
    if (g.column < a.column) g.column = static_cast<std::int16_t>(a.column);
    if (g.line < a.line) g.line = static_cast<std::int16_t>(a.line);
}

// When hi is below lo the result is lo.
std::int16_t Clamp16(int v, int lo, int hi) { return static_cast<std::int16_t>(std::max(lo, std::min(v, hi))); }

}  // namespace

// Returns whether the full size fits. A result that was not found is an empty rectangle, and
// either pointer may be null. The current window does not count as an obstacle.
bool WIN_FindFreeArea(int width, int height, int minWidth, int minHeight, WinRect* fit, WinRect* fallback) {
    const WinScreenArea& a = WIN_ScreenArea();
    Search s{{}, {}, -1, 1000, width, height, minWidth, minHeight, PLAT_Clock().TickMs(), WIN_CurrentWindow()};
    SearchRect(s, {a.column, a.line, a.columns, a.lines}, 0);
    if (fit) *fit = s.fitScore >= 0 ? s.fit : WinRect{};
    if (fallback) *fallback = s.fallbackScore > 1000 ? s.fallback : WinRect{};
    return s.fitScore >= 0;
}

void WIN_PlaceWindow(int width, int height, int minWidth, int minHeight, bool search) {
    WindowRecord* w = WIN_CurrentWindow();
    if (!w) return;
    WindowGeometry& g = w->geometry;
    if (WIN_DisplayGui()) {
        g.width = static_cast<std::int16_t>(width);
        g.height = static_cast<std::int16_t>(height);
        return;
    }
    // A large size is cut only if the content is unknown or would not fit anyway: width 120
    // becomes 90 for 200 content columns but stays 120 for 110.
    if (width > 90 && (Unknown(w->contentWidth) || w->contentWidth > width)) width = 90;
    if (height > 30 && (Unknown(w->contentHeight) || w->contentHeight > height)) height = 30;
    const bool frames = WIN_DisplayInfo().frameStyle != 0;
    if (frames) {
        width += 4, minWidth += 4;
        height += 2, minHeight += 2;
    }
    WinRect fit, fallback;
    const bool found = WIN_FindFreeArea(width, height, minWidth, minHeight, &fit, &fallback);
    if (found || (search && fallback.width > 0)) {
        const WinRect& r = found ? fit : fallback;
        g.column = static_cast<std::int16_t>(r.column);
        g.line = static_cast<std::int16_t>(r.line);
        g.width = static_cast<std::int16_t>(std::min(width, r.width));
        g.height = static_cast<std::int16_t>(std::min(height, r.height));
    } else {
        const WinState& s = WIN_State();
        int column = s.area.column, line = s.area.line;
        // Staggers the window from the area's corner, going from back to front. Windows at 0,0 and
        // then 1,1 lead to 2,2. Column and line advance independently.
        for (int i = s.count - 1; i >= 1; --i) {
            const WindowRecord* o = s.list[i];
            if (o == w || o->visibility || o->backFlag) continue;
            if (o->geometry.column == column) ++column;
            if (o->geometry.line == line) ++line;
        }
        g.column = static_cast<std::int16_t>(column);
        g.line = static_cast<std::int16_t>(line);
        g.width = static_cast<std::int16_t>(width);
        g.height = static_cast<std::int16_t>(height);
        KeepInsideArea(g);
    }
    if (frames) {
        // The frame takes two columns and one line on each side.
        g.column = static_cast<std::int16_t>(g.column + 2);
        g.line = static_cast<std::int16_t>(g.line + 1);
        g.width = static_cast<std::int16_t>(std::max(1, g.width - 4));
        g.height = static_cast<std::int16_t>(std::max(1, g.height - 2));
    }
}

void WIN_SaveWindowView(const WindowRecord* w, WindowSavedGeometry& to) {
    to.geometry = w->geometry;
    to.scrollColumn = w->scrollColumn;
    to.scrollLine = w->scrollLine;
    to.creatorPosition[0] = w->creatorPosition[0];
    to.creatorPosition[1] = w->creatorPosition[1];
    std::copy(std::begin(w->creatorWords), std::end(w->creatorWords), to.creatorWords);
}

// Unlike saving, this changes what is on screen, so the window and the frames are marked for
// redraw.
void WIN_RestoreWindowView(WindowRecord* w, const WindowSavedGeometry& from) {
    w->geometry = from.geometry;
    w->scrollColumn = from.scrollColumn;
    w->scrollLine = from.scrollLine;
    w->creatorPosition[0] = from.creatorPosition[0];
    w->creatorPosition[1] = from.creatorPosition[1];
    std::copy(std::begin(from.creatorWords), std::end(from.creatorWords), w->creatorWords);
    w->changeFlags |= WIN_CH_REDRAW | WIN_CH_FIXED_PARTS;
    WIN_State().redrawFlags |= WIN_RF_FRAMES;
}

void WIN_ShowNewWindow() {
    WinState& s = WIN_State();
    WindowRecord* w = s.current;
    if (!w) return;
    const bool gui = WIN_DisplayGui();
    const bool form = (w->creationFlags & WIN_CF_FORM) != 0;
    const bool graphicKinds = (w->creationFlags & 0x78) != 0;
    if (form && !w->form) {
        w->form = reinterpret_cast<void*>(static_cast<std::intptr_t>(w->creatorPosition[0]));
        w->formParameter = w->creatorPosition[1];
    }
    if (w->next) w->device = w->next->device;

    WindowGeometry& g = w->geometry;
    int height = w->requestedHeight ? w->requestedHeight : w->contentHeight;
    // Header lines come on top of the requested or content height: 12 lines with 2 header lines
    // make 14. An unknown height takes the default as it is.
    height = Unknown(height) ? s.defaultLines : height + g.headerLines;
    height = std::min(height, static_cast<int>(w->bufferLines));
    int width = w->requestedWidth ? w->requestedWidth : w->contentWidth;
    width = Unknown(width) ? s.defaultColumns : width + g.fixedColumns;
    width = std::min(width, static_cast<int>(w->bufferColumns));
    if (!(gui && form && !graphicKinds)) {
        const int uc = s.area.usableColumns, ul = s.area.usableLines;
        const int hLimit = ul - ul / 4 - w->reservedLines;
        // A height above the limit drops to the default, not to the limit. With 40 usable lines,
        // none reserved and a default of 25, the limit is 30: 29 stays 29, but 31 becomes 25.
        if (height > hLimit) height = std::min(hLimit, s.defaultLines);
        const int wLimit = uc - ul / 2;
        if (width > wLimit) width = std::min(wLimit, s.defaultColumns);
        height = std::min(height, ul - w->reservedLines - 2);
        width = std::min(width, uc - 2);
    }
    if (height < 1) height = 1;
    if (width < 1) width = 1;
    g.width = static_cast<std::int16_t>(width);
    g.height = static_cast<std::int16_t>(height);
    w->changeFlags |= 0x2000e;
    s.redrawFlags |= WIN_RF_FRAMES;

    // A window shown by an edited command takes the place of the window it re-creates.
    if (WIN_TakeOverRecreatedWindow(w)) {
        WIN_ResetNextWindowPos();
        s.prefix = 0;
        // 15 is all four placement bits used below: column, line, width and height.
        if (gui) WIN_SendCreateChildWindow(w, 15, false);
        return;
    }
    // Printed windows attach here once window printing exists.
    int placement = 0;
    const int mode = (w->creationFlags & WIN_CF_TEMPORARY) ? 3 : s.creationMode;
    if (mode == 0 || (gui && mode != 3)) {
        WinPendingPlacement& p = s.pending;
        if (p.fixedColumns >= 0) g.fixedColumns = Clamp16(p.fixedColumns, 0, w->maxFixedColumns);
        if (p.headerLines >= 0) {
            int h = std::min(p.headerLines, static_cast<int>(w->maxHeaderLines));
            // In GUI mode the header stays below its maximum: a request of 5 with a maximum of 3
            // gives 2. The clamp below turns the -1 of a zero maximum back into 0.
            if (gui && h == w->maxHeaderLines) --h;
            g.headerLines = Clamp16(h, 0, w->maxHeaderLines);
        }
        // Runs after the fixed columns and header lines are set, since the minimum size leaves one
        // cell beyond them. The explicit values below then override the result.
        WIN_PlaceWindow(g.width, g.height, g.fixedColumns + 1, g.headerLines + 1, true);
        if (p.pixelX >= 0) {
            g.column = static_cast<std::int16_t>(p.pixelX / std::max(1, w->cellWidth));
            w->pixelX = static_cast<std::int16_t>(p.pixelX);
            placement |= 1;
        }
        if (p.pixelY >= 0) {
            g.line = static_cast<std::int16_t>(p.pixelY / std::max(1, w->cellHeight));
            w->pixelY = static_cast<std::int16_t>(p.pixelY);
            placement |= 2;
        }
        if (p.width > 0) {
            g.width = static_cast<std::int16_t>(p.width);
            placement |= 4;
        }
        if (p.height > 0) {
            g.height = static_cast<std::int16_t>(p.height);
            placement |= 8;
        }
        if (p.state == 1) w->visibility |= 2;
        if (p.state == 2) w->maximised = 1;
        if (gui) {
            g.width = Clamp16(g.width, 1, std::max<int>(1, w->maxWidth));
            g.height = Clamp16(g.height, 1, std::max<int>(1, w->maxHeight));
        } else {
            KeepInsideArea(g);
        }
        // p refers into the shared state, so the reset has to follow its last use.
        WIN_ResetNextWindowPos();
    } else {
        const WinScreenArea& a = s.area;
        const int spareColumns = a.columns - g.width, spareLines = a.lines - g.height;
        // A window that nearly fills the area in both directions is enlarged: 70 by 20 in 80 by 25
        // becomes 78 by 23, with one cell free on each side.
        if (spareColumns >= 0 && spareLines >= 0 && spareColumns < 12 && spareLines < 6) {
            g.width = static_cast<std::int16_t>(a.columns - 2);
            g.height = static_cast<std::int16_t>(a.lines - 2);
        }
        g.column = static_cast<std::int16_t>(a.column + (a.columns - g.width) / 2);
        g.line = static_cast<std::int16_t>(a.line + (a.lines - g.height) / 2);
        WIN_ResetNextWindowPos();
    }
    WIN_SaveWindowView(w, w->storeCopy);
    WIN_SaveWindowView(w, w->shownCopy);
    if (w->backFlag && w->kind == 1) WIN_SendToBack(w);
    WIN_SortWindowList();
    s.prefix = 0;
    if (gui) WIN_SendCreateChildWindow(w, placement, false);
    w->stage = 2;
}

void WIN_SelectOutputArea(int area) {
    WindowRecord* w = WIN_CurrentWindow();
    if (!w || !w->cells) return;
    // Areas 4 to 7 are the same parts as 0 to 3, but 5 to 7 span the whole buffer instead of the
    // visible part.
    if ((w->freeze & 4) && !w->fullExtent && area >= 0 && area <= 3) area += 4;
    const int bw = w->bufferColumns, bl = w->bufferLines;
    const int fixed = w->maxFixedColumns, header = w->maxHeaderLines;
    const int sc = w->scrollColumn, sl = w->scrollLine;
    const int vw = w->geometry.width - w->geometry.fixedColumns;
    const int vh = w->geometry.height - w->geometry.headerLines;
    const bool full = area >= 5;
    // Columns count from the scroll position. With scroll 5, 200 buffer columns, 10 fixed and 70
    // visible, right is 74, or 194 for the full extent.
    const int right = full ? sc + bw - fixed - 1 : sc + std::min(vw - 1, bw - fixed - 1);
    const int bottom = full ? sl + bl - header - 1 : sl + std::min(vh - 1, bl - header - 1);
    switch (area) {
        case 0:
        case 4:
            WIN_OutputToCellBuffer(w->cells, bw, 0, bw - 1, 0, bl - 1, true);
            break;
        case 1:
        case 5:
            WIN_OutputToCellBuffer(w->bodyOrigin - static_cast<long>(header) * bw, bw, sc, right, 0, header - 1, true);
            break;
        case 2:
        case 6:
            WIN_OutputToCellBuffer(w->bodyOrigin - fixed, bw, 0, fixed - 1, sl, bottom, true);
            break;
        case 3:
        case 7:
            WIN_OutputToCellBuffer(w->bodyOrigin, bw, sc, right, sl, bottom, true);
            break;
        default:
            break;   // area 11 is the composed screen image of character mode, which is not kept
    }
}
