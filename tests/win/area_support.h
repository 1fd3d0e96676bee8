// Reading what a window shows: the body rows of its cell buffer as text, redrawn first.
#pragma once
#include <algorithm>
#include <string>
#include <vector>

#include "win/window.h"

namespace areasupport {

inline ScreenCell BodyCell(const WindowRecord* w, int row, int column) {
    return w->bodyOrigin[static_cast<long>(row) * w->bufferColumns + column];
}

// Every visible body row, trailing blanks removed, after a full redraw of the window.
inline std::vector<std::string> BodyRows(WindowRecord* w) {
    WindowRecord* saved = WIN_CurrentWindow();
    WIN_SetCurrentWindow(w);
    w->changeFlags |= WIN_CH_REDRAW;
    w->redraw(w);
    WIN_SetCurrentWindow(saved);
    std::vector<std::string> rows;
    // The visible body, as far as the cell buffer holds it.
    const int height = std::min(w->geometry.height - w->geometry.headerLines, w->bufferLines - w->maxHeaderLines);
    const int width = std::min(w->geometry.width - w->geometry.fixedColumns, w->bufferColumns - w->maxFixedColumns);
    for (int r = 0; r < height; ++r) {
        std::string text;
        for (int c = 0; c < width; ++c)
            text += static_cast<char>(WIN_CellChar(BodyCell(w, r, c)));
        while (!text.empty() && text.back() == ' ') text.pop_back();
        rows.push_back(text);
    }
    return rows;
}

}  // namespace areasupport
