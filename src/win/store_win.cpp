// The window layout as settings lines: the Win and WinPAGE items and the per-window writers.
#include <strings.h>

#include <algorithm>
#include <string>

#include "core/cmd.h"
#include "core/softfloat.h"
#include "core/store.h"
#include "core/store_internal.h"
#include "win/page.h"
#include "win/store_win.h"
#include "win/window_system.h"
#include "win/display/dlist.h"
#include "win/window.h"

namespace {

// Window pages are one page, "P000", until the page list exists.
const char kOnlyPage[] = "P000";

// A pixel position in character cells, five fraction digits at most.
std::string CellPosition(int pixels, int cell) {
    if (cell <= 0) cell = 1;
    SoftFloat v = FLOAT_Divide(FLOAT_FromInt(cell), FLOAT_FromInt(pixels));
    char text[FLOAT_FORMAT_MAX + 1] = {};
    int n = FLOAT_Format(text, v, 5, 0);
    return std::string(text, static_cast<std::size_t>(n > 0 ? n : 0));
}

void StoreWindowsOfPage(bool resist) {
    for (int i = WIN_WindowCount() - 1; i >= 0; --i) {
        WindowRecord* w = WIN_WindowAt(i);
        if (!w || w->kind != 1 || (w->resistFlag != 0) != resist || !w->storeWriter) continue;
        if (w->page != WIN_CurrentPage()) continue;   // the other pages' windows are written with their page
        WindowRecord* current = WIN_CurrentWindow();
        WIN_SetCurrentWindow(w);
        w->storeWriter(w);
        WIN_SetCurrentWindow(current);
    }
}

}  // namespace

void COM_StoreWinPos(WindowRecord* w) {
    if (!w) return;
    const WindowGeometry& g = w->geometry;
    std::string line = "WINPOS";
    auto field = [&line](const std::string& text) {
        line += ' ';
        line += text;
    };
    if (WIN_GuiMode()) {
        field(CellPosition(w->pixelX, w->cellWidth));
        field(CellPosition(w->pixelY, w->cellHeight));
    } else {
        field(COM_DecimalText(g.column));
        field(COM_DecimalText(g.line));
    }
    for (auto n : {g.width, g.height, g.fixedColumns, g.headerLines}) field(COM_DecimalText(n));
    field(w->name);
    if (WIN_GuiMode() && (w->visibility & 2)) field("ICONIC");
    else if (!w->title.empty()) field("NORMAL");
    if (!w->title.empty()) field(COM_QuoteString(w->title.c_str()));
    COM_StoreLine(line.c_str());
    std::string command = w->title;
    if (command.find(':') == std::string::npos) return;
    const char* prompt = CBF_PromptBuffer();
    if (prompt[0] && command.compare(0, std::char_traits<char>::length(prompt), prompt) == 0)
        command.erase(0, std::char_traits<char>::length(prompt));
    // A window created frozen has the prefix in its title already.
    const bool prefixed = command.size() >= 3 && strncasecmp(command.c_str(), "wf.", 3) == 0;
    COM_StoreLine(((w->freeze & 1) && !prefixed ? "wf." + command : command).c_str());
}

// The pan from where the window's command put it when it was shown: replaying the command puts
// it there again (TYPE file 20. starts at line 20), and the pan adds what the user scrolled.
void COM_StoreWindowPosPan(WindowRecord* w) {
    COM_StoreWinPos(w);
    if (w) COM_StoreWinPan(w->scrollColumn - w->shownCopy.scrollColumn, w->scrollLine - w->shownCopy.scrollLine);
}

void COM_StoreWindowPan(WindowRecord* w) {
    COM_StoreWindowPosPan(w);
    COM_StoreBlankLine();
}

void COM_StoreWindowLine(WindowRecord* w) {
    COM_StoreWinPos(w);
    COM_StoreBlankLine();
}

int COM_StoreWinPageItem(CommandValue) {
    WIN_QueryWindowPlacements();
    COM_StoreLine("WINCLEAR");
    StoreWindowsOfPage(false);
    WIN_SortWindowList();
    return 1;
}

namespace {

// A page's name as a command argument: without its padding blanks.
std::string PageName(int index) {
    const WindowPage* p = WIN_Page(index);
    std::string name = p ? p->name : "";
    while (!name.empty() && name.back() == ' ') name.pop_back();
    return name;
}

}  // namespace

int COM_StoreWinItem(CommandValue) {
    WIN_QueryWindowPlacements();
    // The pages with windows, in the order the page keys visit them, from the lowest on.
    const int start = WIN_CurrentPage();
    int lowest = start, visited = 1;
    for (int step = 0; step < 40; ++step) {
        WIN_SelectNextPage(true);
        if (WIN_CurrentPage() == start) break;
        lowest = std::min(lowest, WIN_CurrentPage());
        ++visited;
    }
    const bool several = visited > 1;
    for (int step = 0; step < 40 && WIN_CurrentPage() != lowest; ++step) WIN_SelectNextPage(true);
    if (WIN_CurrentPage() != lowest) WIN_SelectPage(lowest, true);
    COM_StoreBars();
    COM_StoreLine("WINPAGE.RESET");
    COM_StoreBlankLine();
    // A single page keeps its name too, so that the closing select finds it after the reset.
    if (several || PageName(lowest) != kOnlyPage) {
        COM_StoreLine(("WINPAGE.CREATE " + PageName(lowest)).c_str());
        COM_StoreBlankLine();
    }
    StoreWindowsOfPage(true);
    bool startWritten = false;
    for (int step = 0; step < 40; ++step) {
        COM_StoreWinPageItem(0);
        startWritten = startWritten || WIN_CurrentPage() == start;
        WIN_SelectNextPage(true);
        if (WIN_CurrentPage() == lowest) break;
        COM_StoreLine(("WINPAGE.CREATE " + PageName(WIN_CurrentPage())).c_str());
        COM_StoreBlankLine();
    }
    for (int step = 0; step < 40 && WIN_CurrentPage() != start; ++step) WIN_SelectNextPage(true);
    if (WIN_CurrentPage() != start) WIN_SelectPage(start, true);
    // A current page without windows is made again for the select to find.
    if (!startWritten && PageName(start) != PageName(lowest)) COM_StoreLine(("WINPAGE.CREATE " + PageName(start)).c_str());
    COM_StoreLine(("WINPAGE.SELECT " + PageName(start)).c_str());
    WIN_SortWindowList();
    COM_StoreBlankLine();
    return 1;
}
