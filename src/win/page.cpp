// Window pages: the page records, switching between them and the page selector.
#include "win/page.h"

#include <cstdio>
#include <cstring>

#include "core/cmd.h"
#include "core/cmdline.h"
#include "core/module.h"
#include "win/display/dlist.h"
#include "win/display/startup.h"

namespace {

struct PageState {
    WindowPage pages[WIN_MAX_PAGES];
    int count = 1;
    int current = 0;
    // One entry per page, "[Create] ", the end record.
    LocalMenuEntry selector[WIN_MAX_PAGES + 2] = {};
};

void SetName(WindowPage& page, const char* name) {
    std::snprintf(page.name, sizeof page.name, "%-9.9s", name ? name : "");
}

void DefaultName(WindowPage& page, int index) {
    char text[16];
    std::snprintf(text, sizeof text, "P%03d", index);
    SetName(page, text);
}

PageState MakeInitialState() {
    PageState s;
    DefaultName(s.pages[0], 0);
    return s;
}

PageState g_pages = MakeInitialState();

std::string Cut(const char* text) {
    std::string t = text ? text : "";
    if (t.size() > WIN_PAGE_TEXT_MAX) t.resize(WIN_PAGE_TEXT_MAX);
    return t;
}

int SelectFromSelector(CommandValue index) {
    WIN_SelectPageWithCommandLine(static_cast<int>(index));
    return 1;
}

void SendPageList() {
    const char* names[WIN_MAX_PAGES];
    for (int i = 0; i < g_pages.count; ++i) names[i] = g_pages.pages[i].name;
    WIN_SendPageList(names, g_pages.count, g_pages.current);
}

void BuildSelector() {
    LocalMenuEntry* e = g_pages.selector;
    for (int i = 0; i < g_pages.count; ++i) {
        *e++ = {CMD_SOFTKEY, "", nullptr, g_pages.pages[i].name, i, SelectFromSelector, nullptr};
    }
    *e++ = {CMD_SOFTKEY, "WPAGE.C", nullptr, "[Create] ", 0, nullptr, ":wpage.c"};
    *e = {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr};
}

void RebuildSelector() {
    BuildSelector();
    SendPageList();
}

void SaveContext(WindowPage& page) {
    page.device = HOST_CurrentDevice();
    page.prompt = Cut(CBF_PromptBuffer());
    page.commandLine = Cut(CBF_CommandLineText());
}

void LoadContext(const WindowPage& page) {
    if (page.device) {
        HOST_SetCurrentDevice(page.device);
        CBF_SelectModule();   // the prompt follows the device
    }
    CBF_SetCommandLine(page.commandLine.c_str(), static_cast<int>(page.commandLine.size()));
    CBF_RedrawInput();
}

void ShowPage(int from, int to) {
    for (int i = 0; i < WIN_WindowCount(); ++i) {
        WindowRecord* w = WIN_WindowAt(i);
        if (w->resistFlag) w->page = to;
        if (w->page == to) {
            w->visibility &= ~1u;
            w->changeFlags |= WIN_CH_VISIBILITY;
            WIN_SendWindowState(w, 1);
        } else if (w->page == from) {
            w->visibility |= 1u;
            WIN_SendWindowState(w, 0);
        }
    }
}

}  // namespace

void WIN_ResetPages() {
    g_pages = MakeInitialState();
    // Before the display has answered its start-up query there is no page list to show.
    if (WIN_Screen().answered) {
        RebuildSelector();
    } else {
        BuildSelector();
    }
}

int WIN_PageCount() { return g_pages.count; }
int WIN_CurrentPage() { return g_pages.current; }
const WindowPage* WIN_Page(int index) {
    return index >= 0 && index < g_pages.count ? &g_pages.pages[index] : nullptr;
}

void WIN_SetPageName(int index, const char* name) {
    if (index < 0 || index >= g_pages.count) return;
    SetName(g_pages.pages[index], name);
    RebuildSelector();
}

int WIN_CreatePage() {
    if (g_pages.count >= WIN_MAX_PAGES) return -1;
    const int index = g_pages.count++;
    WindowPage& page = g_pages.pages[index];
    page = WindowPage{};
    SaveContext(page);
    DefaultName(page, index);
    RebuildSelector();
    return index;
}

void WIN_SelectPage(int index, bool save) {
    if (index < 0 || index >= g_pages.count) return;
    WIN_QueryWindowPlacements();
    const int from = g_pages.current;
    if (save) {
        SaveContext(g_pages.pages[from]);
        LoadContext(g_pages.pages[index]);
    }
    if (index == from) return;
    g_pages.current = index;
    ShowPage(from, index);
    WIN_SortWindowList();
    SendPageList();
}

int WIN_AdjacentPage(int direction) {
    const int current = g_pages.current;
    int nearest = -1, wrap = -1;
    for (int i = 0; i < WIN_WindowCount(); ++i) {
        const int p = WIN_WindowAt(i)->page;
        if (direction > 0) {
            if (p > current && (nearest < 0 || p < nearest)) nearest = p;
            if (wrap < 0 || p < wrap) wrap = p;
        } else {
            if (p < current && (nearest < 0 || p > nearest)) nearest = p;
            if (wrap < 0 || p > wrap) wrap = p;
        }
    }
    if (nearest >= 0) return nearest;
    return wrap >= 0 ? wrap : 0;
}

void WIN_SelectPageWithCommandLine(int index) {
    WIN_SelectPage(index, true);
    CBF_ParseCommandLine();
}

int WIN_ApplyPageTab(int n) {
    if (n >= g_pages.count) WIN_CreatePage();
    WIN_SelectPageWithCommandLine(n < g_pages.count ? n : g_pages.count - 1);
    return 1;
}

void WIN_SelectNextPage(bool save) { WIN_SelectPage(WIN_AdjacentPage(1), save); }
void WIN_SelectPreviousPage(bool save) { WIN_SelectPage(WIN_AdjacentPage(-1), save); }

void WIN_RemovePage(int index) {
    if (index < 0 || index >= g_pages.count || g_pages.count == 1) return;
    for (int i = index; i + 1 < g_pages.count; ++i) g_pages.pages[i] = g_pages.pages[i + 1];
    g_pages.pages[--g_pages.count] = WindowPage{};
    // The current page keeps pointing at the same page record.
    if (g_pages.current > index || g_pages.current >= g_pages.count) --g_pages.current;
    RebuildSelector();
}

const LocalMenuEntry* WIN_PageSelector() {
    if (!g_pages.selector[0].flags) RebuildSelector();
    return g_pages.selector;
}
