// The window commands beyond placement and pages: the remaining creation prefixes, WINFIND,
// WinTABS, WinDuplicate, WinTOP, WinPAN, WinRESIZE, WinPRT, CmdPOS and FramePOS.
#include <strings.h>

#include <algorithm>

#include <cctype>
#include <cstring>
#include <string>

#include "core/args.h"
#include "core/argstack.h"
#include "core/error.h"
#include "core/timing.h"
#include "expr/expr.h"
#include "expr/genfunc_neighbours.h"
#include "win/display/dlist.h"
#include "win/display/screen_state.h"
#include "win/marks.h"
#include "win/msgline.h"
#include "win/page.h"
#include "win/print_hooks.h"
#include "win/refresh.h"
#include "win/wincmd_internal.h"
#include "win/window_internal.h"
#include "win/window_system.h"
#include "win/winmgr.h"

namespace {

// Implements window commands that share one pattern: a handler reads its arguments, requires the
// line to end there, and changes windows only in execute mode, so the same code serves lines that
// are merely parsed. The creation prefixes instead pass the rest of the line on to their
// sub-table. Two things outlive a command: g_find keeps the last match, from which the next search
// goes on, and g_nextTabs keeps column widths until a window takes them. WIN_SelectNamedWindow
// finds the window to pan, resize, print or search and makes it current, and WIN_RedrawWindowNow
// draws it at once.
constexpr CommandEntry kEnd = {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr};
// Builds a table of one CMD_REMEMBER entry and the end entry, to be handed to an argument reader
// as its prompt. The labels are padded to 9 characters.
#define ZQ7_PROMPT(name, label) const CommandEntry name[] = {{CMD_REMEMBER, nullptr, nullptr, label, 0, nullptr, nullptr}, kEnd}
ZQ7_PROMPT(kNamePrompt, " <name>  ");
ZQ7_PROMPT(kTabPrompt, "  <tab>  ");
ZQ7_PROMPT(kXPrompt, "   <x>   ");
ZQ7_PROMPT(kYPrompt, "   <y>   ");
ZQ7_PROMPT(kWidthPrompt, " <width> ");
ZQ7_PROMPT(kHeightPrompt, "<height> ");
ZQ7_PROMPT(kLinesPrompt, " <lines> ");
ZQ7_PROMPT(kLeftPrompt, " <left>  ");
ZQ7_PROMPT(kUpPrompt, "  <up>   ");
ZQ7_PROMPT(kHSizePrompt, " <hsize> ");
ZQ7_PROMPT(kVSizePrompt, " <vsize> ");
#undef ZQ7_PROMPT

// WinTop and WinFind report a miss through this flag and not through an error, so a script can
// test it after the command.
void SetFound(bool found) { PAR_Neighbours().found = found ? 1 : 0; }

// ---- Prefixes --------------------------------------------------------------------------------

int WinBack(CommandValue) { return WIN_RunUnderPrefix(4); }
// The numbers are the prefix bits that WIN_CreateWindow tests: 2 sets resistFlag, 4 backFlag and 8
// trans.
int WinResist(CommandValue) { return WIN_RunUnderPrefix(2); }
int WinTrans(CommandValue) { return WIN_RunUnderPrefix(8); }

// WinSmall, WinMid, WinLarge: the font class of the windows that follow (GUI mode).
int WinFont(CommandValue value) {
    // The class is not put back after the dispatch, so WIN_CreateWindow also gives it to windows
    // of later commands. When the line is only parsed the class stays as it is, but the rest of
    // the line is still dispatched.
    if (CBF_ExecuteMode() && WIN_GuiMode()) WIN_State().defaultFontClass = static_cast<int>(value);
    return CBF_DispatchCommand(CBF_TopArgument()->description);
}

// WinPrint: the next window goes to the printer, as wide as a printer page.
int WinPrint(CommandValue) {
    const CommandEntry* table = CBF_TopArgument()->description;
    // A line that is only parsed must still go through the sub-table, but without touching the
    // printing state.
    if (!CBF_ExecuteMode()) return CBF_DispatchCommand(table);
    if (PRT_DeferWindowPrint()) return 1;
    WinState& s = WIN_State();
    int columns = 0, lines = 0;
    PRT_PageSize(&columns, &lines);
    // The destructor ends printing on every way out of the function, also when the dispatch leaves
    // by an exception. Otherwise later windows would still be created as printer windows. The
    // creation mode is set to 0, not to its earlier value.
    struct Restore {
        ~Restore() {
            WIN_State().printing = 0;
            WIN_SetCreationMode(0);
        }
    } restore;
    // While this is 1, WIN_CreateWindow gives new windows kind 4, which is the kind tested after
    // the dispatch.
    s.printing = 1;
    WIN_SetCreationMode(1);
    WIN_NextWindowPos().width = columns;
    // Remembered to tell a window made by the command from one that was current already. If the
    // command makes none, the current window is still this one and nothing is printed.
    const WindowRecord* before = WIN_CurrentWindow();
    const int ran = CBF_DispatchCommand(table);
    if (WindowRecord* w = WIN_CurrentWindow(); w && w != before && w->kind == 4) PRT_PrintWindowPages(w);
    return ran;
}

// ---- WinTABS, WinDuplicate ---------------------------------------------------------------------

int WinTabs(CommandValue) {
    std::vector<std::int32_t> tabs;
    for (;;) {
        CBF_SkipBlanks();
        if (!*CBF_Cursor()) break;
        // An empty argument ends the list just as the end of the line does.
        std::uint32_t t = CBF_ReadOptionalValue(PAR_BITS_INTCLASS, kTabPrompt);
        if (t & PAR_BIT_EMPTY) break;
        const std::int64_t v = PAR_Result().value.i;
        if (v < 0) CBF_RaiseValueTooSmall();
        if (v > 255) CBF_RaiseValueTooLarge();
        // Values behind the 49th are still read and range-checked, but dropped. With the closing
        // 255 the list has at most 50 entries.
        if (tabs.size() < 49) tabs.push_back(static_cast<std::int32_t>(v));
    }
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    // The values 8 and 16 give the list 8, 16, 255. Without any value the list is just 255, so it
    // is never empty and WIN_TakeNextColumnLayout still sees it as pending.
    tabs.push_back(255);
    WIN_SetNextColumnLayout(tabs);
    return 1;
}

int WinDuplicate(CommandValue) {
    CBF_EndOfArguments();
    // The flag counts as a pending placement in WIN_NextWindowPosPending, which keeps
    // WIN_CreateWindow from bringing up an open window instead of making a new one.
    if (CBF_ExecuteMode()) WIN_NextWindowPos().duplicate = true;
    return 1;
}

// ---- Named windows ---------------------------------------------------------------------------

int ReadWindowName(char* name, int length) { return CBF_ReadWordArg(length, kNamePrompt, name); }

// The result is looked at only when the reader did not report an empty argument; an omitted number
// gives the fallback.
std::int64_t ReadOptionalCount(const CommandEntry* prompt, std::int64_t fallback) {
    std::uint32_t t = CBF_ReadOptionalValue(PAR_BITS_INTCLASS, prompt);
    return (t & PAR_BIT_EMPTY) ? fallback : PAR_Result().value.i;
}

int WinTop(CommandValue) {
    char name[20] = {};
    ReadWindowName(name, 19);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    WindowRecord* w = WIN_FindNamedWindow(name);
    // Set before the early return, so that a missing window clears the flag. An empty name finds
    // no window either.
    SetFound(w != nullptr);
    if (!w) return 1;
    // The page is switched first. Raising the window and making it current come afterwards, so
    // they hold whatever the page switch did to the order or the current window.
    if (w->page != WIN_CurrentPage()) WIN_SelectPage(w->page, true);
    WIN_BringToFront(w);
    WIN_SetCurrentWindow(w);
    return 1;
}

// Tests bit 1 alone. The value 4 that WIN_CreateWindow sets for the freeze prefix passes. The
// window must not be null.
void RefuseFrozen(const WindowRecord* w) {
    if (w->freeze & 1) CBF_RaiseError("#win_nopan");
}

int WinPan(CommandValue) {
    const std::int64_t x = ReadOptionalCount(kXPrompt, 0), y = ReadOptionalCount(kYPrompt, 0);
    char name[WIN_NAME_MAX + 1] = {};
    ReadWindowName(name, WIN_NAME_MAX);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    WindowRecord* w = WIN_SelectNamedWindow(name, false);
    RefuseFrozen(w);
    // The distance is left as pending state because the scroll procedure has no parameter for it,
    // so this must come before the call.
    WIN_SetPendingScroll(static_cast<int>(x), static_cast<int>(y));
    if (w->scrollProc) w->scrollProc(w, 1);
    else WIN_ScrollWindowBy(w);
    WIN_RedrawWindowNow(w);
    return 1;
}

int WinResize(CommandValue) {
    const std::int64_t width = ReadOptionalCount(kWidthPrompt, 0), height = ReadOptionalCount(kHeightPrompt, 0);
    char name[WIN_NAME_MAX + 1] = {};
    ReadWindowName(name, WIN_NAME_MAX);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    WindowRecord* w = WIN_SelectNamedWindow(name, false);
    // Outside GUI mode the command succeeds without a resize, but the selected window has become
    // the current one.
    if (!WIN_GuiMode() || !w) return 1;
    // A size of 0 keeps that size. The display does not report the sizes its requests set: the
    // window takes the new one at once, as it does at a resize by the user.
    auto size = [](std::int64_t asked, int now, int most) {
        // The upper limit is the window's own maximum when that is positive, else 255. With a
        // maximum of 158 a request of 300 gives 158, with a maximum of 0 it gives 255, and a
        // request of 0 at a present width of 80 gives 80.
        if (asked <= 0) return now;
        return static_cast<int>(most > 0 ? std::min<std::int64_t>(asked, most) : std::min<std::int64_t>(asked, 255));
    };
    const int columns = size(width, w->geometry.width, w->maxWidth), lines = size(height, w->geometry.height, w->maxHeight);
    WIN_SendWindowResize(w, columns, lines);
    w->geometry.width = static_cast<std::int16_t>(columns);
    w->geometry.height = static_cast<std::int16_t>(lines);
    // Drops what is remembered of the cells sent before, so that the redraw asked for next does
    // not build on the old size.
    WIN_InvalidateWindowCells(w);
    w->changeFlags |= WIN_CH_REDRAW;
    return 1;
}

int WinPrt(CommandValue) {
    char name[WIN_NAME_MAX + 1] = {};
    ReadWindowName(name, WIN_NAME_MAX);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    // The selection matters for its side effect: PRT_PrintWindow takes no window, so the wanted
    // one has to be current before the call.
    WIN_SelectNamedWindow(name, false);
    PRT_PrintWindow();
    return 1;
}

// ---- WINFIND -----------------------------------------------------------------------------------

struct FindState {
    std::string text;
    bool backward = false, exact = false;
    // Counts the lines that a search may still look at, across all pages it scrolls through.
    std::int64_t budget = 0x10001000;
    // The last match: window, content column and line.
    const WindowRecord* window = nullptr;
    // Kept with the scroll offset added, so that the place stays right when the window is scrolled
    // between two searches.
    int column = -1, line = -1;
};
// Every WINFIND resets the options and the budget, while the text and the last match stay for the
// next one.
FindState g_find;

// Runs from CBF_ReadOptions and can only switch the option on, so WinFind has to clear it before
// the options are read. It does not ask for execute mode.
int FindBack(CommandValue) {
    g_find.backward = true;
    return 1;
}
int FindCase(CommandValue) {
    g_find.exact = true;
    return 1;
}

const CommandEntry kFindOptions[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {CMD_KEYWORD, "B", "BACK", "  Back   ", 0, FindBack, ":wfind"},
    {CMD_KEYWORD, "C", "CASE", "  Case   ", 0, FindCase, ":wfind"},
    kEnd,
};

// The parameters are unsigned bytes because std::toupper is undefined for negative values, which
// characters above 127 could give as plain char.
bool SameChar(std::uint8_t a, std::uint8_t b, bool exact) {
    return exact ? a == b : std::toupper(a) == std::toupper(b);
}

// Body geometry of the visible part.
struct Body {
    int columns = 0, lines = 0;
};
// The window's width and height include the fixed columns and header lines, so these come off
// first. The limit by the cell buffer keeps searches inside the stored body: a width of 80 with 10
// fixed columns gives 70, but only 60 if the buffer's body has 60 columns.
Body VisibleBody(const WindowRecord* w) {
    Body b;
    b.columns = std::max(0, static_cast<int>(w->geometry.width - w->geometry.fixedColumns));
    b.lines = std::max(0, static_cast<int>(w->geometry.height - w->geometry.headerLines));
    b.columns = std::min<int>(b.columns, w->bufferColumns - w->maxFixedColumns);
    b.lines = std::min<int>(b.lines, w->bufferLines - w->maxHeaderLines);
    return b;
}

// Compares the text with the cells from one place on. The rows lie bufferColumns cells apart.
// There is no bounds check here: the caller must make sure that the whole text fits into the row.
// An empty text would match anywhere.
bool MatchAt(const WindowRecord* w, int column, int line) {
    const ScreenCell* row = w->bodyOrigin + static_cast<std::ptrdiff_t>(line) * w->bufferColumns;
    for (std::size_t i = 0; i < g_find.text.size(); ++i) {
        const ScreenCell cell = row[column + static_cast<int>(i)];
        if (((cell >> 8) & 0xFF) >= 0xF0) return false;   // frame and graphic cells
        if (!SameChar(static_cast<std::uint8_t>(cell & 0xFF), static_cast<std::uint8_t>(g_find.text[i]), g_find.exact)) return false;
    }
    return true;
}

// Searches the visible page from (column, line) on (inclusive); false when nothing matched or the
// line budget ran out.
bool SearchPage(const WindowRecord* w, int column, int line, int* foundColumn, int* foundLine) {
    const Body b = VisibleBody(w);
    // The last column at which the text still fits: 80 columns and 5 characters give 75. It is
    // negative when the text is wider than the body, and then nothing can match.
    const int last = b.columns - static_cast<int>(g_find.text.size());
    if (last < 0 || b.lines <= 0) return false;
    const int step = g_find.backward ? -1 : 1;
    for (int l = line; l >= 0 && l < b.lines; l += step) {
        // The budget is charged per line looked at and is not refilled between pages, so it limits
        // the whole command.
        if (g_find.budget <= 0) return false;
        --g_find.budget;
        // Only the starting line begins at the given column; the lines after it begin at column 0,
        // or at the last fitting column when going backward.
        const int from = l == line ? column : (g_find.backward ? last : 0);
        for (int c = std::clamp(from, -1, last + 1); c >= 0 && c <= last; c += step) {
            if (MatchAt(w, c, l)) {
                *foundColumn = c;
                *foundLine = l;
                return true;
            }
        }
    }
    return false;
}

void PrintResult(bool found) {
    std::string text = "\"" + g_find.text + "\"" + (found ? "" : " not") + " found.";
    WIN_PrintInfo(text.c_str());
}

int WinFind(CommandValue) {
    g_find.backward = g_find.exact = false;
    g_find.budget = 0x10001000;
    CBF_SkipBlanks();
    // A quote as the first character means that the line count was left out and the default budget
    // stays.
    if (*CBF_Cursor() != '"') {
        std::uint32_t t = CBF_ReadOptionalValue(PAR_BITS_INTCLASS, kLinesPrompt);
        // A negative count becomes 0. With 0, SearchPage gives up before it compares a line, and
        // the search ends as not found.
        if (!(t & PAR_BIT_EMPTY)) g_find.budget = std::max<std::int64_t>(0, PAR_Result().value.i);
    }
    CBF_ReadStringArg();
    std::string text = PAR_Result().type == PAR_BIT_STRING ? PAR_Result().value.s : "";
    char name[WIN_NAME_MAX + 1] = {};
    CBF_SkipBlanks();
    // A slash starts the options, so it must not be read as a window name.
    if (*CBF_Cursor() && *CBF_Cursor() != '/') ReadWindowName(name, WIN_NAME_MAX);
    CBF_SkipBlanks();
    CBF_ReadOptions(kFindOptions);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    WindowRecord* w = WIN_SelectNamedWindow(name, false);
    RefuseFrozen(w);
    if (text.size() > 100) return 1;
    g_find.text = text;
    WindowSavedGeometry saved;
    // The search scrolls the real window, so the view is kept to be put back when nothing is
    // found.
    WIN_SaveWindowView(w, saved);
    const Body b = VisibleBody(w);
    int column, line;
    // Behind the last match (or the cursor) when it lies on the visible page.
    const bool ownMatch = g_find.window == w;
    const int atColumn = ownMatch ? g_find.column - w->scrollColumn : w->cursorColumn;
    const int atLine = ownMatch ? g_find.line - w->scrollLine : w->cursorLine;
    // In GUI mode only a match of this same window counts as a starting point. On a character
    // screen the cursor serves too, provided a window mode is open.
    const bool inside = (ownMatch || !WIN_GuiMode()) && atColumn >= 0 && atColumn < b.columns && atLine >= 0 && atLine < b.lines &&
                        (ownMatch || WIN_WindowMode() != WIN_MODE_NONE);
    if (inside) {
        // One column further on, so that the same match is not found again, while an overlapping
        // one still is: in "aaa" the text "aa" is found at column 0 and then at 1.
        column = atColumn + (g_find.backward ? -1 : 1);
        line = atLine;
    } else {
        column = g_find.backward ? b.columns : 0;
        line = g_find.backward ? b.lines - 1 : 0;
    }
    int fc = 0, fl = 0;
    bool found = false;
    for (int guard = 0; guard < 100000; ++guard) {
        // An empty text ends as not found; MatchAt would accept it everywhere.
        if (text.empty()) break;
        found = SearchPage(w, column, line, &fc, &fl);
        if (found || g_find.budget <= 0) break;
        // The next page: scrolled through the window's own procedure and drawn at once.
        const int page = std::max(1, static_cast<int>(w->geometry.height - w->geometry.headerLines));
        const std::int32_t before = w->scrollLine;
        WIN_SetPendingScroll(0, g_find.backward ? -page : page);
        if (w->scrollProc) w->scrollProc(w, 1);
        else WIN_ScrollWindowBy(w);
        // An unchanged scroll line means that the window cannot go further that way. This, the
        // break check and the budget end the loop long before the guard would.
        if (w->scrollLine == before || HOST_CheckBreakSilent(0)) break;
        // SearchPage reads the stored cells, not the data behind them, so the new page has to be
        // drawn before it can be searched.
        WIN_RedrawWindowNow(w);
        column = g_find.backward ? b.columns : 0;
        line = g_find.backward ? b.lines - 1 : 0;
    }
    if (found) {
        g_find.window = w;
        g_find.column = w->scrollColumn + fc;
        g_find.line = w->scrollLine + fl;
        if (WIN_GuiMode()) {
            // The end column is inclusive: 4 characters at column 10 mark columns 10 to 13.
            WIN_ActivateWindowRange(w, g_find.column, g_find.column + static_cast<int>(text.size()) - 1, g_find.line);
        } else {
            w->cursorColumn = static_cast<std::int16_t>(fc);
            w->cursorLine = static_cast<std::int16_t>(fl);
            w->changeFlags |= WIN_CH_CURSOR;
        }
    } else {
        // The cells may hold another page by now, so the restored view needs a redraw. The last
        // match is kept, and a later search of this window starts from it again.
        WIN_RestoreWindowView(w, saved);
        WIN_RedrawWindowNow(w);
    }
    SetFound(found);
    PrintResult(found);
    return 1;
}

// ---- CmdPOS, FramePOS ----------------------------------------------------------------------


struct FramePosition {
    // Here -1 stands for an omitted value, so that 0 remains a real position or size.
    int left = -1, up = -1, width = -1, height = -1, state = 0;
};

FramePosition ReadFramePosition() {
    FramePosition p;
    const CommandEntry* prompts[] = {kLeftPrompt, kUpPrompt, kHSizePrompt, kVSizePrompt};
    int* values[] = {&p.left, &p.up, &p.width, &p.height};
    for (int i = 0; i < 4; ++i) {
        std::uint32_t t = CBF_ReadOptionalValue(PAR_BITS_INTCLASS, prompts[i]);
        // A typed negative number becomes 0 and so cannot be mistaken for an omitted one.
        if (!(t & PAR_BIT_EMPTY)) *values[i] = static_cast<int>(std::clamp<std::int64_t>(PAR_Result().value.i, 0, 0x7FFF));
    }
    CBF_SkipBlanks();
    if (CBF_TryKeyword(WIN_PositionStateTable())) p.state = static_cast<int>(CBF_LastKeyword()->value);
    CBF_EndOfArguments();
    return p;
}

// Left and up are columns and lines; the display places the frame in pixels of its cells. An
// omitted value stays as it is (a size 255, a position 0xFFFF).
void SendFramePosition(const FramePosition& p) {
    const WinDisplayInfo& d = WIN_DisplayInfo();
    // With cells 8 wide, column 10 becomes pixel 80. The cap of 0xFFFE keeps a large position from
    // turning into 0xFFFF, which means omitted.
    const int x = p.left < 0 ? 0xFFFF : std::min(p.left * std::max(1, d.cellWidth), 0xFFFE);
    const int y = p.up < 0 ? 0xFFFF : std::min(p.up * std::max(1, d.cellHeight), 0xFFFE);
    // Sizes stop at 254 for the same reason, since 255 means omitted.
    const int columns = p.width < 0 ? 255 : std::min(p.width, 254), lines = p.height < 0 ? 255 : std::min(p.height, 254);
    WIN_SendFrameGeometry(x, y, columns, lines, p.state);
}

// The display takes the command line's place and the frame's when it lays them out itself (the
// layout flag); neither is sent to a character screen.
int CmdPos(CommandValue) {
    const FramePosition p = ReadFramePosition();
    if (!CBF_ExecuteMode()) return 0;
    // FramePos tests the layout flag the other way round, so for a given display at most one of
    // the two commands sends a position.
    if (WIN_GuiMode() && WIN_DisplayLayoutFlag() && WIN_DisplayVersion() >= 66) SendFramePosition(p);
    return 1;
}

int FramePos(CommandValue) {
    const FramePosition p = ReadFramePosition();
    if (!CBF_ExecuteMode()) return 0;
    if (WIN_GuiMode() && !WIN_DisplayLayoutFlag()) SendFramePosition(p);
    return 1;
}

}  // namespace


// The handlers above have internal linkage; these forwarders give them names that the command
// table in another source file can use.
int WIN_CmdWinBack(CommandValue v) { return WinBack(v); }
int WIN_CmdWinResist(CommandValue v) { return WinResist(v); }
int WIN_CmdWinPrint(CommandValue v) { return WinPrint(v); }
int WIN_CmdWinFont(CommandValue v) { return WinFont(v); }
int WIN_CmdWinTrans(CommandValue v) { return WinTrans(v); }
int WIN_CmdWinFind(CommandValue v) { return WinFind(v); }
int WIN_CmdWinTabs(CommandValue v) { return WinTabs(v); }
int WIN_CmdWinDuplicate(CommandValue v) { return WinDuplicate(v); }
int WIN_CmdWinTop(CommandValue v) { return WinTop(v); }
int WIN_CmdWinPan(CommandValue v) { return WinPan(v); }
int WIN_CmdWinResize(CommandValue v) { return WinResize(v); }
int WIN_CmdWinPrt(CommandValue v) { return WinPrt(v); }
int WIN_CmdCmdPos(CommandValue v) { return CmdPos(v); }
int WIN_CmdFramePos(CommandValue v) { return FramePos(v); }

int WIN_FindOptionBack(CommandValue v) { return FindBack(v); }
int WIN_FindOptionCase(CommandValue v) { return FindCase(v); }


// Must run before the record is deleted. The match is recognized by address alone, and a new
// window could get the same address and inherit it.
void WIN_ForgetFindWindow(const WindowRecord* w) {
    if (g_find.window == w) g_find.window = nullptr;
}

// Searches the windows of all pages in list order, so of two windows with the same name the one
// nearer the front is taken.
WindowRecord* WIN_FindNamedWindow(const char* name) {
    if (!name || !*name) return nullptr;
    for (int i = 0; i < WIN_WindowCount(); ++i) {
        WindowRecord* w = WIN_WindowAt(i);
        if (w && strcasecmp(w->name.c_str(), name) == 0) return w;
    }
    return nullptr;
}

// Without a name the first list entry of the current page is taken, and hidden windows are not
// skipped. With a name, windows of other pages are found too and the page is not switched. When an
// optional window is missing, the current window stays as it was.
WindowRecord* WIN_SelectNamedWindow(const char* name, bool optional) {
    WindowRecord* w = nullptr;
    if (!name || !*name) {
        for (int i = 0; i < WIN_WindowCount() && !w; ++i)
            if (WindowRecord* c = WIN_WindowAt(i); c && c->page == WIN_CurrentPage()) w = c;
        if (!w && !optional) CBF_RaiseError("#com_nowindow");
    } else {
        w = WIN_FindNamedWindow(name);
        if (!w && !optional) CBF_RaiseError("#com_notfnd");
    }
    if (w) WIN_SetCurrentWindow(w);
    return w;
}

void WIN_RedrawWindowNow(WindowRecord* w) {
    if (!w || (w->freeze & 1) || !w->redraw) return;
    // Redraw procedures draw into the current window, so w takes that place for the drawing and
    // its follow-up, and the caller's window is put back afterwards.
    WindowRecord* saved = WIN_CurrentWindow();
    WIN_SetCurrentWindow(w);
    const int result = w->redraw(w);
    WIN_AfterRedraw(w, result);
    WIN_SetCurrentWindow(saved);
}

namespace {
std::vector<std::int32_t> g_nextTabs;
}
void WIN_SetNextColumnLayout(const std::vector<std::int32_t>& tabs) { g_nextTabs = tabs; }
// The widths serve one window: the first to take them clears them, and the next gets false and
// stays unchanged.
bool WIN_TakeNextColumnLayout(WindowRecord* w) {
    if (!w || g_nextTabs.empty()) return false;
    w->columnLayout = g_nextTabs;
    w->changeFlags |= WIN_CH_COLUMN_LAYOUT;
    g_nextTabs.clear();
    return true;
}
// Forgets the last match and column widths that no window has taken yet.
void WIN_ResetWindowCommandState() {
    g_find = FindState{};
    g_nextTabs.clear();
}
