// Drawing services of the window records: the header line, a text shown in place of a window's
// contents, the cleared body and the fill of the unused buffer.
#include <algorithm>

#include "win/display/dlist.h"
#include "win/display/screen_state.h"
#include "win/window_draw.h"
#include "win/window_internal.h"

namespace {
// Draws the parts of a window that its own redraw does not supply, mostly into the current window.
// The drawing routines first select an output area or cell range, then set position and attribute
// as needed, because the write calls take no window or area.
constexpr std::uint32_t kHeaderAttribute = (2u << 24) | 0xCC00u;
constexpr std::uint32_t kNoticeAttribute = 0x7800;
constexpr std::uint32_t kScaleAttribute = 0xC400;
constexpr ScreenCell kUnusedCell = 0x7E1A;
}  // namespace

void WIN_DrawHeaderLine() {
    WindowRecord* w = WIN_CurrentWindow();
    if (!w || !w->cells || w->maxHeaderLines <= 0) return;
    WIN_SelectOutputArea(4);
    WIN_SetPosition(0, 0);
    WIN_SetAttribute(kHeaderAttribute);
    WIN_PutString(w->title.c_str());
    if (w->headerProc) w->headerProc(w);
    WIN_EndLine();
}

// The footer takes the last visible line of the window, over its fixed columns and its body, so
// that it stays in view however the window is scrolled; its coordinates start at that line's
// first visible column.
void WIN_DrawFooterLine() {
    WindowRecord* w = WIN_CurrentWindow();
    if (!w || !w->cells || !w->footerProc) return;
    const int column = w->maxFixedColumns - w->geometry.fixedColumns;
    const int line = w->maxHeaderLines - w->geometry.headerLines + w->geometry.height - 1;
    // Capped at the columns left in the buffer row, since a wider range would run on into the next
    // row's cells.
    const int width = std::min<int>(w->geometry.width, w->bufferColumns - column);
    if (line < 0 || line >= w->bufferLines || width <= 0) return;
    ScreenCell* origin = w->cells + static_cast<long>(line) * w->bufferColumns + column;
    WIN_OutputToCellBuffer(origin, w->bufferColumns, 0, width - 1, 0, 0, true);
    WIN_SetAttribute(kHeaderAttribute);
    const ScreenCell blank = WIN_BlankCell();
    WIN_SetPosition(0, 0);
    WIN_FillToEndOfLine(blank);
    WIN_SetPosition(0, 0);
    w->footerProc(w);
    WIN_FillToEndOfLine(blank);
}

void WIN_ClearWindowBody() {
    WIN_SelectOutputArea(3);
    WIN_SetAttribute(0);
    WIN_ClearToBottom();
    WIN_SelectOutputArea(2);
    WIN_SetAttribute(kScaleAttribute);
    WIN_ClearColumnToBottom();
}

// A deferred call on a window without freeze bit 3 only marks it temporarily frozen and drops the
// text; the caller must pass it again. Otherwise both bits are set and the text is drawn at once,
// leaving the window current.
void WIN_DrawTextIntoWindow(WindowRecord* w, const char* text, bool defer) {
    if (!w) return;
    if (defer && !(w->freeze & 8)) {
        w->freeze |= 2;
        return;
    }
    w->freeze |= 2 | 8;
    WIN_SetCurrentWindow(w);
    WIN_SelectOutputArea(3);
    const OutputDevice& d = WIN_Output();
    WIN_SetPosition(d.clipLeft, d.clipTop);
    WIN_SetAttribute(kNoticeAttribute);
    WIN_PutString(text);
    WIN_EndLine();
    WIN_ClearToBottom();
    WIN_SelectOutputArea(2);
    WIN_SetPosition(0, WIN_Output().clipTop);
    WIN_SetAttribute(kScaleAttribute);
    WIN_ClearColumnToBottom();
}

void WIN_ShowTextInWindow(const char* text) { WIN_DrawTextIntoWindow(WIN_CurrentWindow(), text, false); }

void WIN_FillUnusedBuffer() {
    WindowRecord* w = WIN_CurrentWindow();
    if (!w || !w->cells) return;
    // In GUI mode only windows with one of the creation flags 0x8, 0x10, 0x20 or 0x40 are filled;
    // in character mode every window is.
    if (WIN_DisplayGui() && !(w->creationFlags & 0x78)) return;
    // A zero or unknown content size counts as the full buffer, so nothing is filled in that
    // direction. With 80 buffer columns, 5 fixed and content width 40, columns 45 to 79 are
    // filled.
    const int usedColumns = w->maxFixedColumns + (w->contentWidth > 0 && w->contentWidth != WIN_UNKNOWN_SIZE
                                                      ? w->contentWidth : w->bufferColumns);
    const int usedLines = w->maxHeaderLines + (w->contentHeight > 0 && w->contentHeight != WIN_UNKNOWN_SIZE
                                                   ? w->contentHeight : w->bufferLines);
    WIN_SelectOutputArea(4);
    const int right = w->bufferColumns - 1, bottom = w->bufferLines - 1;
    if (usedColumns <= right) WIN_FillRect(right, bottom, usedColumns, 0, kUnusedCell);
    if (usedLines <= bottom) WIN_FillRect(right, bottom, 0, usedLines, kUnusedCell);
}

void WIN_ResendAllWindows() {
    if (!WIN_DisplayGui()) return;
    // Position 0 is the front window, so counting down sends the rearmost first.
    for (int i = WIN_WindowCount() - 1; i >= 0; --i) {
        WindowRecord* w = WIN_WindowAt(i);
        WIN_InvalidateWindowCells(w);
        // All ones is the value a new record starts with, so the state kept from earlier sends is
        // forgotten before the window is sent again.
        w->displayState = 0xFFFFFFFFu;
        WIN_SendCreateChildWindow(w, 15, true);
    }
}
