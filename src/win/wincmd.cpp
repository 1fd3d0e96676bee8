// The window commands: WinPOS, the Win and WinFreeze prefixes, WinCLEAR and the WinPAGE group.
#include "win/wincmd.h"
#include "win/wincmd_internal.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/args.h"
#include "core/argstack.h"
#include "core/error.h"
#include "core/softfloat.h"
#include "expr/expr.h"
#include "win/display/screen_state.h"
#include "win/page.h"
#include "win/window.h"
#include "win/winmgr.h"

namespace {

constexpr CommandEntry kEnd = {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr};

#define ZQ7_PROMPT(name, label) const CommandEntry name[] = {{CMD_REMEMBER, nullptr, nullptr, label, 0, nullptr, nullptr}, kEnd}
ZQ7_PROMPT(kNamePrompt, " <name>  ");
ZQ7_PROMPT(kLeftPrompt, " <left>  ");
ZQ7_PROMPT(kUpPrompt, "  <up>   ");
ZQ7_PROMPT(kHSizePrompt, " <hsize> ");
ZQ7_PROMPT(kVSizePrompt, " <vsize> ");
ZQ7_PROMPT(kVScalePrompt, "<vscale> ");
ZQ7_PROMPT(kHScalePrompt, "<hscale> ");
#undef ZQ7_PROMPT

const CommandEntry kStateTable[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {CMD_KEYWORD, "N", "NORMAL", " Normal  ", 0, nullptr, ":wpos"},
    {CMD_KEYWORD, "I", "ICONIC", " Iconic  ", 1, nullptr, ":wpos"},
    {CMD_KEYWORD, "M", "MAXIMIZED", "Maximized", 2, nullptr, ":wpos"},
    {CMD_KEYWORD, ",", nullptr, "    ,    ", 0, nullptr, ":wpos"},
    kEnd,
};

// Positions are kept in pixels, of the display's cells (those a window is created with).
int CellWidth() { return std::max(1, WIN_DisplayInfo().cellWidth); }
int CellHeight() { return std::max(1, WIN_DisplayInfo().cellHeight); }

// ---- WinPOS ------------------------------------------------------------------------------

struct PositionValue {
    enum Kind { kNone, kCells, kPixels, kPercent } kind = kNone;
    int value = 0;
};

// A value of WinPOS: a number of cells, a fractional number of cells (only where `fraction`,
// kept in pixels), or decimal digits and a percent sign.
PositionValue ReadPosition(const CommandEntry* prompt, bool fraction, int cell) {
    CBF_SkipBlanks();
    const char* p = CBF_Cursor();
    const char* end = p;
    while (*end && *end != ' ' && *end != '\t' && *end != ',') ++end;
    PositionValue v;
    if (end > p && end[-1] == '%') {
        CBF_PushArgument(prompt);
        long percent = 0;
        for (const char* q = p; q < end - 1; ++q) {
            if (!std::isdigit(static_cast<unsigned char>(*q)) || percent > 100000) CBF_RaiseAtArgument("##cbf_serror");
            percent = percent * 10 + (*q - '0');
        }
        if (end - 1 == p) CBF_RaiseAtArgument("##cbf_serror");
        CBF_SetCursor(end);
        CBF_SkipBlanks();
        CBF_SetArgumentRecord(prompt);
        v.kind = PositionValue::kPercent;
        v.value = static_cast<int>(percent);
        return v;
    }
    std::uint32_t types = PAR_BITS_INTCLASS | (fraction ? PAR_BIT_FLOAT : 0);
    std::uint32_t type = CBF_ReadOptionalValue(types, prompt);
    if (type & PAR_BIT_EMPTY) return v;
    if (type == PAR_BIT_FLOAT) {
        std::int64_t pixels = FLOAT_ToInt64Saturated(FLOAT_Multiply(PAR_Result().value.f, FLOAT_FromInt(cell)));
        if (pixels < 0 || pixels > 0x7FFF) CBF_RaiseValueTooLarge();
        v.kind = PositionValue::kPixels;
        v.value = static_cast<int>(pixels);
        return v;
    }
    std::int64_t n = PAR_Result().value.i;
    if (n < 0) CBF_RaiseValueTooSmall();
    if (n > 0x7FFF / cell) CBF_RaiseValueTooLarge();
    v.kind = PositionValue::kCells;
    v.value = static_cast<int>(n);
    return v;
}

// A count of cells: -1 when left out.
int ReadCount(const CommandEntry* prompt) {
    std::uint32_t type = CBF_ReadOptionalValue(PAR_BITS_INTCLASS, prompt);
    if (type & PAR_BIT_EMPTY) return -1;
    std::int64_t n = PAR_Result().value.i;
    if (n < 0) CBF_RaiseValueTooSmall();
    if (n > 0x7FFF) CBF_RaiseValueTooLarge();
    return static_cast<int>(n);
}

// A percentage of the screen area in cells: positions from the area's start, sizes less the
// four cells of frame and margin (at least one).
int FromPercent(int percent, int start, int extent, bool size) {
    int cells = (extent * percent + 50) / 100;
    return size ? std::max(1, cells - 4) : start + cells;
}

int PixelsOf(const PositionValue& v, int start, int extent, int cell) {
    switch (v.kind) {
        case PositionValue::kCells: return v.value * cell;
        case PositionValue::kPixels: return v.value;
        case PositionValue::kPercent: return FromPercent(v.value, start, extent, false) * cell;
        default: return -1;
    }
}

int CellsOf(const PositionValue& v, int extent) {
    switch (v.kind) {
        case PositionValue::kCells: return v.value;
        case PositionValue::kPercent: return FromPercent(v.value, 0, extent, true);
        default: return -1;
    }
}

int WinPos(CommandValue) {
    PositionValue left = ReadPosition(kLeftPrompt, true, CellWidth());
    PositionValue up = ReadPosition(kUpPrompt, true, CellHeight());
    PositionValue width = ReadPosition(kHSizePrompt, false, 1);
    PositionValue height = ReadPosition(kVSizePrompt, false, 1);
    int fixedColumns = ReadCount(kVScalePrompt);
    int headerLines = ReadCount(kHScalePrompt);
    char name[WIN_NAME_MAX + 1] = {};
    int state = -1;
    CBF_SkipBlanks();
    if (CBF_TryKeyword(kStateTable)) {
        state = static_cast<int>(CBF_LastKeyword()->value);
    } else {
        CBF_ReadWordArg(WIN_NAME_MAX, kNamePrompt, name);
        if (CBF_TryKeyword(kStateTable)) state = static_cast<int>(CBF_LastKeyword()->value);
    }
    CBF_SkipBlanks();
    std::string layout;
    if (*CBF_Cursor() && !(CBF_ReadStringArg() & PAR_BIT_EMPTY)) layout = PAR_Result().value.s;
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    const WinScreenArea& area = WIN_ScreenArea();
    WinPendingPlacement& p = WIN_NextWindowPos();
    p.pixelX = PixelsOf(left, area.column, area.columns, CellWidth());
    // Vertical percentages refer to the free band of the screen beside the window area: below it
    // when the area starts in the upper third of the screen, else above it.
    if (up.kind == PositionValue::kPercent || height.kind == PositionValue::kPercent) {
        const int ch = CellHeight();
        const int screen = WIN_DisplayInfo().lines * ch, top = area.line * ch, bottom = (area.line + area.lines) * ch;
        const bool below = top < screen / 3;
        const int bandStart = below ? bottom + 40 : 20;
        const int bandHeight = std::max(0, below ? screen - bandStart : top - 30 - bandStart);
        if (up.kind == PositionValue::kPercent) {
            up.kind = PositionValue::kPixels;
            up.value = bandStart + (bandHeight * up.value + 50) / 100;
        }
        if (height.kind == PositionValue::kPercent) {
            height.kind = PositionValue::kCells;
            height.value = std::max(1, (bandHeight / ch * height.value + 50) / 100 - 4);
        }
    }
    p.pixelY = PixelsOf(up, area.line, area.lines, CellHeight());
    p.width = CellsOf(width, area.columns);
    p.height = CellsOf(height, area.lines);
    p.fixedColumns = fixedColumns;
    p.headerLines = headerLines;
    p.state = state;
    p.name = name;
    p.layoutText = layout;
    return 1;
}

// ---- Win and WinFreeze --------------------------------------------------------------------

}  // namespace

// The prefixes that window titles (and so STOre's lines) carry. The rest of the line is a command
// as it would be without the prefix (found in the device's table or the general one).
int WIN_RunUnderPrefix(int prefix) {
    const CommandEntry* table = CBF_TopArgument()->description;
    if (!CBF_ExecuteMode()) return CBF_DispatchCommand(table);
    // Prefixes in a row add up (WB.WR. makes a background window that resists WinCLEAR); each
    // takes back only what it added when the rest of the line is done.
    struct RestorePrefix {
        int flags;
        ~RestorePrefix() { WIN_SetCreationPrefix(flags); }
    } restore{WIN_CreationPrefix()};
    WIN_SetCreationPrefix(restore.flags | prefix);
    return CBF_DispatchCommand(table);
}

namespace {

// Win: the window the rest of the line opens is an ordinary one, placed normally; a command edited
// in its window keeps re-creating that window in place.
int WinOrdinary(CommandValue) {
    const int mode = WIN_CreationMode();
    if (!CBF_ExecuteMode() || mode == 2) return WIN_RunUnderPrefix(0);
    struct RestoreMode {
        int mode;
        ~RestoreMode() { WIN_SetCreationMode(mode); }
    } restore{mode};
    WIN_SetCreationMode(0);
    return WIN_RunUnderPrefix(0);
}

// WinFreeze: the next window is frozen after its first redraw.
int WinFreeze(CommandValue) { return WIN_RunUnderPrefix(1); }

// ---- WinCLEAR ----------------------------------------------------------------------------

bool OnOtherPage(const WindowRecord* w) { return w->page != WIN_CurrentPage(); }
bool Kept(const WindowRecord* w) { return w->resistFlag || OnOtherPage(w); }

bool SameName(const std::string& a, const char* b) {
    if (a.size() != std::strlen(b)) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

// Destroys the windows that `doomed` picks, front to back; the list changes as they go.
template <class Pick>
void DestroyWindows(Pick doomed) {
    std::vector<WindowRecord*> picked;
    for (int i = 0; i < WIN_WindowCount(); ++i)
        if (WindowRecord* w = WIN_WindowAt(i); w && doomed(w)) picked.push_back(w);
    for (WindowRecord* w : picked) WIN_DestroyWindow(w);
}

bool CommandEditing() { return WIN_WindowMode() == WIN_MODE_COMMAND_EDIT; }

void LeaveWindowModes() {
    for (int guard = 0; WIN_WindowMode() != WIN_MODE_NONE && guard < WIN_MODE_STACK + 1; ++guard)
        if (!WIN_LeaveWindowMode()) break;
}

int WinClear(CommandValue) {
    char name[WIN_PAGE_NAME_SIZE + 1] = {};
    CBF_ReadWordArg(WIN_PAGE_NAME_SIZE, kNamePrompt, name);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    if (CommandEditing()) return 1;
    LeaveWindowModes();
    if (!std::strcmp(name, "TOP") || !std::strcmp(name, "top")) {
        WindowRecord* front = WIN_WindowCount() > 0 ? WIN_WindowAt(0) : nullptr;
        if (front && !Kept(front)) WIN_DestroyWindow(front);
        return 1;
    }
    if (!name[0]) {
        DestroyWindows([](WindowRecord* w) { return !Kept(w); });
        return 1;
    }
    const int page = WIN_FindPage(name);
    DestroyWindows([&](WindowRecord* w) { return !Kept(w) && (SameName(w->name, name) || w->page == page); });
    return 1;
}

// ---- WinPAGE -----------------------------------------------------------------------------

// Destroys every window and starts again with the single page "P000".
void ResetPages() {
    DestroyWindows([](WindowRecord*) { return true; });
    WIN_ResetPages();
}

int ReadPageName(char* name) {
    return CBF_ReadWordArg(WIN_PAGE_NAME_SIZE, kNamePrompt, name);
}

int PageSelect(CommandValue) {
    char name[WIN_PAGE_NAME_SIZE + 1] = {};
    ReadPageName(name);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    int index = name[0] ? WIN_FindPage(name) : WIN_AdjacentPage(+1);
    if (index < 0) CBF_RaiseError("#com_invpage");
    WIN_SelectPage(index, true);
    return 1;
}

int PageCreate(CommandValue) {
    char name[WIN_PAGE_NAME_SIZE + 1] = {};
    ReadPageName(name);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    if (name[0]) {
        if (int existing = WIN_FindPage(name); existing >= 0) {
            WIN_SelectPage(existing, true);
            return 1;
        }
    }
    if (WIN_PageCount() >= WIN_MAX_PAGES - 1) CBF_RaiseError("#com_invpage");
    // The untouched first page takes the name instead of a second page being made.
    if (WIN_PageCount() == 1 && WIN_WindowCount() == 0 && WIN_FindPage("P000") == 0) {
        if (name[0]) WIN_SetPageName(0, name);
        return 1;
    }
    int index = WIN_CreatePage();
    if (index < 0) CBF_RaiseError("#com_invpage");
    if (name[0]) WIN_SetPageName(index, name);
    WIN_SelectPage(index, true);
    return 1;
}

int PageDelete(CommandValue) {
    char name[WIN_PAGE_NAME_SIZE + 1] = {};
    if (!ReadPageName(name)) CBF_RaiseAtArgument("##cbf_serror");
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    if (CommandEditing()) return 1;
    const int index = WIN_FindPage(name);
    if (index < 0 || WIN_PageCount() <= 1) CBF_RaiseError("#com_invpage");
    if (index == WIN_CurrentPage()) WIN_SelectPage(index == 0 ? 1 : index - 1, true);
    DestroyWindows([&](WindowRecord* w) { return w->page == index && !w->resistFlag; });
    for (int i = 0; i < WIN_WindowCount(); ++i) {
        WindowRecord* w = WIN_WindowAt(i);
        if (!w) continue;
        if (w->page == index) w->page = 0;   // resist windows
        else if (w->page > index) --w->page;
    }
    WIN_RemovePage(index);   // the shown page stays shown, its index moving down with the others
    return 1;
}

int PageList(CommandValue) {
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    return WIN_OpenPageList() ? 1 : 0;
}

int PageReset(CommandValue) {
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    if (CommandEditing()) return 1;
    ResetPages();
    return 1;
}

const CommandEntry kPageTable[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {CMD_SUBCOMMAND, "", "SELECT", " select  ", 0, PageSelect, ":wpage."},
    {CMD_SUBCOMMAND, "C", "CREATE", " Create  ", 0, PageCreate, ":wpage.c"},
    {CMD_SUBCOMMAND, "D", "DELETE", " Delete  ", 0, PageDelete, ":wpage.d"},
    {CMD_SUBCOMMAND, "L", "LIST", "  List   ", 0, PageList, ":wpage.l"},
    {CMD_SUBCOMMAND, "RES", "RESET", "  RESet  ", 0, PageReset, ":wpage.res"},
    kEnd,
};

const CommandEntry kWindowCommands[] = {
    {CMD_PREFIX, "W", "WIN", "   Win   ", 0, WinOrdinary, ":w"},
    {CMD_PREFIX, "WF", "WINFREEZE", "WinFreeze", 0, WinFreeze, ":wf"},
    {CMD_COMMAND, "WPOS", "WINPOS", " WinPOS  ", 0, WinPos, ":wpos"},
    {CMD_COMMAND, "WCLEAR", "WINCLEAR", "WinCLEAR ", 0, WinClear, ":wclear"},
    {CMD_PREFIX, "WB", "WINBACK", " WinBack ", 0, WIN_CmdWinBack, ":wb"},
    {CMD_PREFIX, "WR", "WINRESIST", "WinResist", 0, WIN_CmdWinResist, ":wr"},
    {CMD_PREFIX, "WP", "WINPRINT", "WinPrint ", 0, WIN_CmdWinPrint, ":wp"},
    {CMD_PREFIX, "WS", "WINSMALL", "WinSmall ", 1, WIN_CmdWinFont, ":ws"},
    {CMD_PREFIX, "WM", "WINMID", " WinMid  ", 0, WIN_CmdWinFont, ":wm"},
    {CMD_PREFIX, "WL", "WINLARGE", "WinLarge ", 2, WIN_CmdWinFont, ":wl"},
    {CMD_PREFIX, "WT", "WINTRANS", "WinTrans ", 0, WIN_CmdWinTrans, ":wt"},
    {CMD_COMMAND, "WFIND", "WINFIND", " WINFIND ", 0, WIN_CmdWinFind, ":wfind"},
    {CMD_COMMAND, "WTABS", "WINTABS", " WinTABS ", 0, WIN_CmdWinTabs, ":wtabs"},
    {CMD_COMMAND, "WD", "WINDUPLICATE", "WinDuplicate", 0, WIN_CmdWinDuplicate, ":wdup"},
    {CMD_COMMAND, "WTOP", "WINTOP", " WinTOP  ", 0, WIN_CmdWinTop, ":wtop"},
    {CMD_COMMAND, "WPAN", "WINPAN", " WinPAN  ", 0, WIN_CmdWinPan, ":wpan"},
    {CMD_COMMAND, "WRESIZE", "WINRESIZE", "WinRESIZE", 0, WIN_CmdWinResize, ":wresize"},
    {CMD_COMMAND, "WPRT", "WINPRT", " WinPRT  ", 0, WIN_CmdWinPrt, ":wprt"},
    {CMD_GROUP, "WPAGE", "WINPAGE", " WinPAGE ", CBF_TableValue(kPageTable), CBF_DispatchGroup, ":wpage"},
    {CMD_COMMAND, "CPOS", "CMDPOS", " CmdPOS  ", 0, WIN_CmdCmdPos, ":cpos"},
    {CMD_COMMAND, "FPOS", "FRAMEPOS", "FramePOS ", 0, WIN_CmdFramePos, ":fpos"},
    kEnd,
};

}  // namespace

const CommandEntry* WIN_WindowCommandTable() { return kWindowCommands; }
const CommandEntry* WIN_PositionStateTable() { return kStateTable; }

void WIN_PadPageName(const char* name, char* padded) {
    std::snprintf(padded, WIN_PAGE_NAME_SIZE + 1, "%-9.9s", name ? name : "");
}

int WIN_FindPage(const char* name) {
    char padded[WIN_PAGE_NAME_SIZE + 1];
    WIN_PadPageName(name, padded);
    for (int i = 0; i < WIN_PageCount(); ++i)
        if (const WindowPage* p = WIN_Page(i); p && std::strcmp(p->name, padded) == 0) return i;
    return -1;
}
