/*
 * Keeps at most one scroll request, in a single static record that is filled for the current
 * window and reset to its defaults on discard.
 */
#include "win/display/scroll_request.h"

#include "win/window.h"

namespace {
WinBodyScrollRequest g_scroll;
}

bool WIN_RecordScrollRequest(int left, int top, int right, int bottom, int horizontal, int vertical, int value,
                             int priority) {
    const WindowRecord* w = WIN_CurrentWindow();
    if (!w || w->coverage == 2 || (WIN_RedrawFlags() & WIN_RF_LIST)) return false;
    // On equal priority the earlier request stays. Priorities count only while one is pending, so
    // the first request after a discard passes this test at any priority.
    if (g_scroll.pending && g_scroll.priority >= priority) return false;
    if (right < left || bottom < top) return false;
    g_scroll.pending = true;
    g_scroll.window = w;
    g_scroll.left = left;
    g_scroll.top = top;
    g_scroll.right = right;
    g_scroll.bottom = bottom;
    g_scroll.horizontal = horizontal;
    g_scroll.vertical = vertical;
    g_scroll.value = static_cast<std::uint16_t>(value);
    g_scroll.priority = priority;
    return true;
}

bool WIN_RequestBodyScroll(int horizontal, int vertical, int value, int priority) {
    const WindowRecord* w = WIN_CurrentWindow();
    if (!w) return false;
    const WindowGeometry& g = w->geometry;
    // Both ends are inclusive: column 10, width 20 and 3 fixed columns give 13 to 29.
    return WIN_RecordScrollRequest(g.column + g.fixedColumns, g.line + g.headerLines, g.column + g.width - 1,
                                   g.line + g.height - 1, horizontal, vertical, value, priority);
}

const WinBodyScrollRequest& WIN_PendingScrollRequest() { return g_scroll; }
void WIN_DiscardScrollRequest() { g_scroll = WinBodyScrollRequest{}; }
