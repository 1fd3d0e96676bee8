// GUI events that change a window's layout: splits, system-menu commands, placements, column
// borders. Each reads its payload from the front of the queue and removes it.
#include <algorithm>
#include <vector>

#include "win/guievent.h"
#include "win/input_queue.h"
#include "win/window.h"
#include "win/winmgr.h"

namespace {

std::uint16_t W(int i) { return WIN_PeekQueue(i - 1); }
std::int16_t S(int i) { return static_cast<std::int16_t>(WIN_PeekQueue(i - 1)); }

}  // namespace

void WIN_ApplySplitEvent(int length) {
    WindowRecord* w = WIN_WindowBySlot(W(1));
    const int which = W(2), value = S(3);
    WIN_ConsumeGuiEvent(length - 1);
    if (!w) return;
    if (which == 1) {
        w->geometry.fixedColumns = static_cast<std::int16_t>(std::max(0, std::min<int>(value, w->maxFixedColumns)));
    } else if (which == 2) {
        w->geometry.headerLines = static_cast<std::int16_t>(std::max(0, std::min<int>(value, w->maxHeaderLines - 1)));
    } else {
        return;
    }
    WIN_InvalidateWindowCells(w);
    w->changeFlags |= WIN_CH_FIXED_PARTS;
}

void WIN_ApplyWindowCommand(int length) {
    WindowRecord* w = WIN_WindowBySlot(W(1));
    const int command = S(2);
    WIN_ConsumeGuiEvent(length - 1);
    if (!w) return;
    switch (command) {
        case -1:
            w->freeze ^= 1;
            w->changeFlags |= WIN_CH_TITLE;
            break;
        case -7:
            w->trans ^= 1;
            break;
        case -3:
        case -4:
        case -5: {
            // The window keeps its pixel size; its cell counts follow the new font.
            const int pixelWidth = w->geometry.width * w->cellWidth, pixelHeight = w->geometry.height * w->cellHeight;
            WIN_SetFontClass(w, command == -3 ? 1 : command == -4 ? 0 : 2);
            int columns = pixelWidth / std::max(1, w->cellWidth), lines = pixelHeight / std::max(1, w->cellHeight);
            if (w->maxWidth > 0) columns = std::min(columns, static_cast<int>(w->maxWidth));
            if (w->maxHeight > 0) lines = std::min(lines, static_cast<int>(w->maxHeight));
            w->geometry.width = static_cast<std::int16_t>(columns);
            w->geometry.height = static_cast<std::int16_t>(lines);
            WIN_InvalidateWindowCells(w);
            break;
        }
        default:
            // 0 and above: the window's command is edited with the cursor at that column; printing
            // and the clipboard belong to other layers.
            if (command >= 0) {
                WIN_SetCurrentWindow(w);
                WIN_StartCommandEdit(command, w->editFinished);
            }
            break;
    }
}

void WIN_ApplyPlacements(int length) {
    const int n = W(1);
    std::vector<WindowRecord*> order;
    bool all = n == WIN_WindowCount();
    for (int r = 0; r < n && 2 + 8 * r + 3 < length; ++r) {
        const int base = 2 + 8 * r;
        WindowRecord* w = WIN_WindowBySlot(W(base));
        if (!w) {
            all = false;
            continue;
        }
        w->pixelX = static_cast<std::int16_t>(std::max<int>(0, S(base + 2)));
        w->pixelY = static_cast<std::int16_t>(std::max<int>(0, S(base + 3)));
        w->geometry.column = static_cast<std::int16_t>(w->pixelX / std::max(1, w->cellWidth));
        w->geometry.line = static_cast<std::int16_t>(w->pixelY / std::max(1, w->cellHeight));
        order.push_back(w);
    }
    WIN_ConsumeGuiEvent(length - 1);
    if (!all || static_cast<int>(order.size()) != n) return;
    // Front first: moving them forward from the back leaves that order. The display has them in
    // that order already, so nothing is raised: a raise would show the windows of the pages not
    // shown. Those go back behind the current page's windows.
    for (auto it = order.rbegin(); it != order.rend(); ++it) WIN_MoveToFront(*it);
    WIN_SortWindowList();
}

void WIN_ApplyColumnBorder(int length) {
    WindowRecord* w = WIN_WindowBySlot(W(1));
    const int column = W(2), position = S(3);
    WIN_ConsumeGuiEvent(length - 1);
    if (!w || w->columnLayout.empty()) return;
    const int count = static_cast<int>(std::find(w->columnLayout.begin(), w->columnLayout.end(), -1) - w->columnLayout.begin());
    if (column >= count) return;
    int before = 0;
    for (int i = 0; i < column; ++i) before += w->columnLayout[static_cast<std::size_t>(i)];
    int width = position + w->scrollColumn - before;
    if (width <= 0) width = column == 0 && w->geometry.fixedColumns == 0 ? 1 : 0;
    w->columnLayout[static_cast<std::size_t>(column)] = width;
    w->changeFlags |= WIN_CH_COLUMN_LAYOUT;
}
