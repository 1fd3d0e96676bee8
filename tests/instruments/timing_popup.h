// The instruments' lines in a Timing window as a user meets them: the name column as painted, and
// the popup of a line with its entries' marks, and an entry picked.
#pragma once
#include <cstring>
#include <string>
#include <vector>

#include "core/cmd.h"
#include "core/screencell.h"
#include "trace/timing/timing_window.h"
#include "win/guievent.h"
#include "win/menu.h"
#include "win/window.h"

// The name column's row of a line of the Timing window, as painted.
inline std::string NameRow(WindowRecord* w, int line) {
    w->redraw(w);
    std::string s;
    const int row = w->maxHeaderLines + line;
    for (int c = 0; c < w->geometry.fixedColumns; ++c) s += static_cast<char>(WIN_CellChar(w->cells[row * w->bufferColumns + c]));
    return s;
}
// The popup of a line of the Timing window: each entry's text, "+" when ticked, "-" when greyed.
inline std::vector<std::string> LinePopup(WindowRecord* w, int line) {
    TRACE_TimingViewOf(w)->selectedLine = line;
    w->windowProc(w, WIN_MSG_CONTEXT);
    std::vector<std::string> entries;
    for (const CommandEntry* e = w->localMenu; e && e->flags; ++e) {
        // Greyed entries, the title and the separators are not choices.
        if ((e->flags & CMD_DISABLED) || CBF_Kind(e) == CMD_HEADER || !e->help || !*e->help) continue;
        entries.push_back(std::string(e->help) + ((e->flags & WIN_MENU_ENTRY_CHECKED) ? "+" : "") +
                          ((e->flags & CMD_LOCKED) ? "-" : ""));
    }
    return entries;
}
inline int RunEntry(WindowRecord* w, const char* help) {
    WIN_SetCurrentWindow(w);
    for (const CommandEntry* e = w->localMenu; e && e->flags; ++e)
        if (std::strcmp(e->help, help) == 0) return e->handler(e->value);
    return -1;
}
