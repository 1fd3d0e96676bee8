// Reading what a window shows: the body rows of its cell buffer as text, redrawn first.
#pragma once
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
    const int height = w->geometry.height - w->geometry.headerLines;
    for (int r = 0; r < height; ++r) {
        std::string text;
        for (int c = 0; c < w->geometry.width - w->geometry.fixedColumns; ++c)
            text += static_cast<char>(WIN_CellChar(BodyCell(w, r, c)));
        while (!text.empty() && text.back() == ' ') text.pop_back();
        rows.push_back(text);
    }
    return rows;
}

}  // namespace areasupport
