// The page list window of WinPAGE.List: one line per page, the current one highlighted, and a
// last line that creates a page. Selecting a line runs the WinPAGE command that the line stands for.
#include <string>

#include "win/output.h"
#include "win/page.h"
#include "win/wincmd.h"
#include "win/window.h"
#include "win/guievent.h"

namespace {

constexpr std::uint32_t kHighlight = 0x7E00;

struct PageListState {
    std::string shown;   // the page names and the current page as last drawn
};
PageListState g_list;

std::string PagesNow() {
    std::string s = std::to_string(WIN_CurrentPage()) + ":";
    for (int i = 0; i < WIN_PageCount(); ++i) s += WIN_Page(i)->name;
    return s;
}

int PageListRedraw(WindowRecord*) {
    WIN_SelectOutputArea(3);
    const std::uint32_t plain = WIN_Output().attribute;
    for (int i = 0; i <= WIN_PageCount(); ++i) {
        WIN_SetPosition(0, i);
        WIN_SetAttribute(i == WIN_CurrentPage() ? kHighlight : plain);
        WIN_PutString(i < WIN_PageCount() ? WIN_Page(i)->name : "[Create] ");
        WIN_SetAttribute(plain);
        WIN_FillToEndOfLine(WIN_BlankCell());
    }
    g_list.shown = PagesNow();
    return 1;
}

// Changed when a page was made, removed, renamed or selected since the last redraw.
int PageListCheck(WindowRecord*) { return PagesNow() != g_list.shown ? 1 : 0; }

int PageListProc(WindowRecord* w, int message) {
    if (message != WIN_MSG_RELEASED) return 0;
    const int line = w->cursorLine;
    if (line < 0 || line > WIN_PageCount()) return 1;
    const std::string command = line < WIN_PageCount() ? "WPAGE  " + std::string(WIN_Page(line)->name) : "WPAGE.C";
    CBF_ExecuteCommand(command.c_str());
    return 1;
}

}  // namespace

WindowRecord* WIN_OpenPageList() {
    WindowRecord* w = WIN_CreateWindow(WIN_CF_REUSE, 0, 1, 0, 0, 0);
    if (!w) return nullptr;
    w->contentWidth = WIN_PAGE_NAME_SIZE;
    w->contentHeight = WIN_PageCount() + 1;
    w->redraw = PageListRedraw;
    w->checkProc = PageListCheck;
    w->windowProc = PageListProc;
    g_list.shown.clear();
    WIN_ShowNewWindow();
    return w;
}
