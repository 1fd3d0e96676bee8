// Window pages: windows are grouped in pages, one shown at a time. Each page keeps the device, the
// prompt and the command line that were current when it was left, so that switching pages also
// switches the command-line context. The page selector (softkeys in character mode, the page list
// in GUI mode) is rebuilt with every page created or removed.
#pragma once

#include <string>

#include "win/window.h"

struct ModuleDescriptor;

constexpr int WIN_MAX_PAGES = 22;
constexpr int WIN_PAGE_TEXT_MAX = 256;   // saved prompt and command line
constexpr int WIN_PAGE_NAME_SIZE = 9;    // blank-padded

struct WindowPage {
    ModuleDescriptor* device = nullptr;
    std::string prompt;        // at most WIN_PAGE_TEXT_MAX characters
    std::string commandLine;   // at most WIN_PAGE_TEXT_MAX characters
    char name[WIN_PAGE_NAME_SIZE + 1] = {};
};

// Start-up and tests: page 0 only ("P000"), current, with nothing saved; the page list is sent
// once the display has answered.
void WIN_ResetPages();

int WIN_PageCount();
int WIN_CurrentPage();
const WindowPage* WIN_Page(int index);   // null outside 0..count-1
// Replaces a page's name (blank-padded or cut to 9 characters) and rebuilds the selector.
void WIN_SetPageName(int index, const char* name);

// The new page's index, or -1 when WIN_MAX_PAGES exist (nothing changes then).
int WIN_CreatePage();
// Switches to page `index`; with save, the page left keeps the current device, prompt and command
// line and those of the new page are loaded. Out-of-range indices are ignored.
void WIN_SelectPage(int index, bool save);
// The nearest page in `direction` (+1 next, -1 previous) that has windows on it, wrapping; 0 when
// no window exists.
int WIN_AdjacentPage(int direction);
// Selects a page with save and processes its command line again (the selector's and the tabs' way).
void WIN_SelectPageWithCommandLine(int index);
// GUI page tab n (event 0x4100 + n): a tab beyond the last page creates one page; page
// min(n, count - 1) is selected with its command line. 1 (handled).
int WIN_ApplyPageTab(int n);
void WIN_SelectNextPage(bool save);
void WIN_SelectPreviousPage(bool save);
// Removes page `index` (not the only one): later pages move down one place. Moving or destroying the
// windows on the pages is the caller's business.
void WIN_RemovePage(int index);

// The page selector: one entry per page, the "[Create] " entry, the end record.
const LocalMenuEntry* WIN_PageSelector();
