// The history window: the command history, newest first, one command a line; in the entry being
// recalled the search text is highlighted. Selecting a line puts that command into the command
// line; in GUI mode a double click (message 4) executes it.
#include "win/history_window.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "core/cmdline.h"
#include "core/history.h"
#include "win/window_system.h"
#include "win/output.h"
#include "win/refresh.h"
#include "win/window.h"
#include "win/guievent.h"

namespace {

constexpr std::uint32_t kHighlight = 0x7E00;

// Where the search text starts inside text (letters folded), npos when not there.
std::size_t FindFolded(const std::string& text, const std::string& part) {
    if (part.empty()) return std::string::npos;
    auto it = std::search(text.begin(), text.end(), part.begin(), part.end(), [](char a, char b) {
        return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
    });
    return it == text.end() ? std::string::npos : static_cast<std::size_t>(it - text.begin());
}

// Entry shown on a line: 0 is the newest.
int EntryOfLine(int line) { return COM_HistoryCount() - 1 - line; }

int HistoryRedraw(WindowRecord*) {
    WIN_SelectOutputArea(3);
    const OutputDevice& out = WIN_Output();
    int first = out.clipTop < 0 ? 0 : out.clipTop;
    int last = std::min(out.clipBottom, COM_HistoryCount() - 1);
    std::uint32_t plain = out.attribute;
    for (int line = first; line <= last; ++line) {
        int index = EntryOfLine(line);
        std::string text = COM_HistoryEntry(index);
        WIN_SetPosition(0, line);
        std::size_t at = index == COM_HistoryRecallIndex() ? FindFolded(text, COM_HistorySearchText())
                                                           : std::string::npos;
        if (at == std::string::npos) {
            WIN_PutString(text.c_str());
        } else {
            std::size_t n = std::strlen(COM_HistorySearchText());
            WIN_PutChars(text.c_str(), static_cast<int>(at));
            WIN_SetAttribute(kHighlight);
            WIN_PutChars(text.c_str() + at, static_cast<int>(n));
            WIN_SetAttribute(plain);
            WIN_PutString(text.c_str() + at + n);
        }
        WIN_FillToEndOfLine(WIN_BlankCell());
    }
    return 1;
}

int HistoryProc(WindowRecord* w, int message) {
    if (message == WIN_MSG_RELEASED || (message == WIN_MSG_DOUBLE && WIN_GuiMode())) {
        int index = EntryOfLine(w->cursorLine);
        if (index < 0 || index >= COM_HistoryCount()) return 1;
        CBF_SetCommandLine(std::string(COM_HistoryEntry(index)).c_str());
        if (message == WIN_MSG_DOUBLE) CBF_ExecuteCommandLine();
        return 1;
    }
    return 0;
}

}  // namespace

WindowRecord* COM_OpenHistoryWindow() {
    WindowRecord* w = WIN_CreateWindow(0, 0, 0, 0, 0, 0);
    if (!w) return nullptr;
    w->contentWidth = 257;
    w->contentHeight = 10 * COM_HistorySize();
    w->redraw = HistoryRedraw;
    w->windowProc = HistoryProc;
    // Every command entered changes what the window lists.
    w->checkProc = WIN_MarkCurrentWindowChanged;
    WIN_ShowNewWindow();
    return w;
}
