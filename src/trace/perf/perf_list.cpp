// PERF.List: the ranges in display order with their ratios and a bar on a logarithmic scale; the
// window drives the measurement at each check while it is open, follows the debugger's track
// address with /Track or while its goto dialog is open, and offers its columns to the list-config
// dialog (PERF.LISTCONFIG).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <climits>
#include <map>

#include "core/args.h"
#include "core/cmd.h"
#include "core/error.h"
#include "core/numformat.h"
#include "debug/address.h"
#include "debug/popup.h"
#include "link/backend.h"
#include "trace/analysis/list_config.h"
#include "trace/list.h"
#include "trace/perf/perf.h"
#include "win/output.h"
#include "win/guievent.h"
#include "win/window.h"
#include "win/winmgr.h"

namespace {

constexpr std::size_t kMaxColumns = 120;
// The left part: a measured range as the debugger prints it, and a blank before the columns.
constexpr int kRangeWidth = 18, kLeftWidth = kRangeWidth + 1;
// The header: the status row, then the columns' headers.
constexpr int kHeaderLines = 2;
// Where the status row's figures stand, from the end of the left part.
constexpr int kCoverageColumn = 22, kRunTimeColumn = 42;
// "(other)", the samples outside every range, stands apart from the ranges.
constexpr std::uint32_t kOtherAttribute = 0x2001000;
constexpr int kWidestWindow = 160;
constexpr int kBarCells = 50;
constexpr std::uint32_t kFullRatio = 100000;
constexpr std::int64_t kUnitsPerMicrosecond = 12800;
// The system kind whose analyzer knows breakpoints per range.
constexpr std::uint32_t kBreakSystem = 0x400;

enum : int {
    COL_NAME = 1, COL_TIME, COL_WATCH, COL_AVERAGE, COL_DAVERAGE, COL_RATIO, COL_DRATIO, COL_BAR, COL_BAR_LIN,
    COL_DBAR, COL_DBAR_LIN, COL_PASSES, COL_ENTRYS, COL_HITS, COL_ADDRESS, COL_BREAK, COL_COUNT,
    // Keywords that are no column of their own.
    COL_LOG = 100, COL_LIN, COL_DEFAULT, COL_DYNAMIC, COL_ALL,
};

struct Column {
    const char* header;
    int width;
};
// By code; the address column holds a range of two 8-digit addresses.
const Column kColumns[COL_COUNT] = {
    {"undef", 6}, {"name", 41}, {"time  ", 11}, {"watchtime", 11}, {"average", 11}, {"daverage", 11},
    {"ratio ", 9}, {"dratio", 9}, {"logarithmic scale", 52}, {"linear scale", 52}, {"logarithmic scale", 52},
    {"linear scale", 52}, {"passes", 11}, {"entrys", 11}, {"hits  ", 11}, {"address", 23}, {"break ", 11},
};

const Column& ColumnOf(int code) { return kColumns[code > 0 && code < COL_COUNT ? code : 0]; }

// The columns as the list-config dialog names them, by code.
const char* const kColumnNames[COL_COUNT] = {
    "", "Name", "TIme", "WatchTIme", "AVeRage", "DAVeRage", "Ratio", "DRatio", "BAR.LOG", "BAR.LIN", "DBAR.LOG", "DBAR.LIN",
    "Passes", "Entrys", "Hits", "Address", "Break",
};

constexpr std::uint32_t K = CMD_KEYWORD;
CommandEntry kColumnWords[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {K, "DEF", "DEFAULT", " DEFault ", COL_DEFAULT, nullptr, nullptr},
    {K, "DYN", "DYNAMIC", " DYNamic ", COL_DYNAMIC, nullptr, nullptr},
    {K, "ALL", nullptr, "   ALL   ", COL_ALL, nullptr, nullptr},
    {K, "N", "NAME", "  Name   ", COL_NAME, nullptr, nullptr},
    {K, "TI", "TIME", "  TIme   ", COL_TIME, nullptr, nullptr},
    {K, "WTI", "WATCHTIME", "WatchTIme", COL_WATCH, nullptr, nullptr},
    {K | CMD_LOCKED, "AVR", "AVERAGE", " AVeRage ", COL_AVERAGE, nullptr, nullptr},
    {K | CMD_LOCKED, "DAVR", "DAVERAGE", "DAVeRage ", COL_DAVERAGE, nullptr, nullptr},
    {K, "R", "RATIO", "  Ratio  ", COL_RATIO, nullptr, nullptr},
    {K, "DR", "DRATIO", " DRatio  ", COL_DRATIO, nullptr, nullptr},
    {K, "BAR", nullptr, "   BAR   ", COL_BAR, nullptr, nullptr},
    {K, "DBAR", nullptr, "  DBAR   ", COL_DBAR, nullptr, nullptr},
    {K, "LOG", nullptr, "   LOG   ", COL_LOG, nullptr, nullptr},
    // The list-config dialog's names of a bar with its scale.
    {K, "BAR.LOG", nullptr, " BAR.LOG ", COL_BAR, nullptr, nullptr},
    {K, "BAR.LIN", nullptr, " BAR.LIN ", COL_BAR_LIN, nullptr, nullptr},
    {K, "DBAR.LOG", nullptr, "DBAR.LOG ", COL_DBAR, nullptr, nullptr},
    {K, "DBAR.LIN", nullptr, "DBAR.LIN ", COL_DBAR_LIN, nullptr, nullptr},
    {K, "LIN", "LINEAR", " LINear  ", COL_LIN, nullptr, nullptr},
    {K | CMD_LOCKED, "P", "PASSES", " Passes  ", COL_PASSES, nullptr, nullptr},
    {K | CMD_LOCKED, "E", "ENTRYS", " Entrys  ", COL_ENTRYS, nullptr, nullptr},
    {K, "H", "HITS", "  Hits   ", COL_HITS, nullptr, nullptr},
    {K, "A", "ADDRESS", " Address ", COL_ADDRESS, nullptr, nullptr},
    {K | CMD_LOCKED, "B", "BREAK", "  Break  ", COL_BREAK, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

bool g_trackRead = false;
int TrackOption(CommandValue) {
    g_trackRead = true;
    return 1;
}
const CommandEntry kListOptions[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {K, "T", "TRACK", "  Track  ", 0, TrackOption, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

const std::vector<int> kDefault = {COL_NAME, COL_RATIO, COL_BAR};
std::vector<int> g_columns = kDefault;

void Append(std::vector<int>& to, std::initializer_list<int> codes) {
    for (int c : codes)
        if (to.size() < kMaxColumns) to.push_back(c);
}

// The bar of a ratio in whole cells, as the percentage bar draws it; a ratio too small for one
// cell still shows a mark.
std::string Bar(std::int32_t ratio, bool logarithmic) {
    const std::uint32_t v = std::min<std::uint32_t>(static_cast<std::uint32_t>(std::max(ratio, 0)), kFullRatio);
    const int cells = logarithmic ? (v < 1000 ? 0 : WIN_LogScale(v, kBarCells)) : static_cast<int>(std::int64_t{v} * kBarCells / kFullRatio);
    if (cells == 0 && v != 0) return ".";
    return std::string(static_cast<std::size_t>(std::clamp(cells, 0, kBarCells)), '#');
}

std::string Time(std::int64_t t) {
    char buf[40] = {};
    const int n = WIN_FormatTime(buf, t);
    return std::string(buf, static_cast<std::size_t>(std::max(n, 0)));
}
std::string Count(std::int64_t v) {
    char buf[40] = {};
    const int n = WIN_FormatCount10(buf, v);
    return std::string(buf, static_cast<std::size_t>(std::max(n, 0)));
}

// The text of one column for range i.
std::string Cell(int code, const PerfRange& r, int i) {
    // Results are shown only for a range measured through a whole gate.
    const bool shown = r.state == 0 && (r.measured || i == 0);
    switch (code) {
        case COL_NAME: return r.name;
        case COL_TIME: return shown ? Time(r.time) : "";
        case COL_WATCH: return r.state == 1 ? "" : Time(r.watch);
        case COL_AVERAGE: return shown ? Time(r.average) : "";
        case COL_DAVERAGE: return shown ? Time(std::int64_t{r.gateAverage} * kUnitsPerMicrosecond) : "";
        case COL_RATIO: return shown ? PERF_PercentText(r.ratio) : "";
        case COL_DRATIO: return shown ? PERF_PercentText(r.gateRatio) : "";
        case COL_BAR: case COL_BAR_LIN: return Bar(r.ratio, code == COL_BAR);
        case COL_DBAR: case COL_DBAR_LIN: return Bar(r.gateRatio, code == COL_DBAR);
        case COL_PASSES: case COL_HITS: return shown ? Count(r.passes) : "";
        case COL_ADDRESS: {
            if (!r.measured) return "";
            char buf[40];
            std::snprintf(buf, sizeof buf, "0x%08X--0x%08X", r.measuredStart, r.measuredEnd);
            return buf;
        }
        default: return "";
    }
}

// The columns' widths: as the table gives them, or as the user dragged a window's column borders.
using Widths = std::vector<int>;
Widths TableWidths() {
    Widths out;
    for (int code : g_columns) out.push_back(ColumnOf(code).width);
    return out;
}

// The columns side by side, each in its width (the last one unpadded); a column of width 0 is
// not shown.
std::string Row(const std::vector<std::string>& cells, const Widths& widths) {
    std::string out;
    for (std::size_t k = 0; k < cells.size() && k < widths.size(); ++k) {
        const int width = widths[k];
        if (width <= 0) continue;
        std::string c = cells[k].substr(0, static_cast<std::size_t>(width - 1));
        if (k + 1 < cells.size()) c.resize(static_cast<std::size_t>(width), ' ');
        out += c;
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// A list window: whether it follows the track address, the address it is to show, and the
// columns its column layout was made for.
struct ListWindow {
    bool track = false, pending = false, tracked = false;
    std::uint32_t address = 0, lastTrack = 0;
    std::vector<int> laidOut;
};

// The column layout the display draws the column borders from: only the name and the bars can
// be resized, the other columns' widths carry the fixed-cell bit.
constexpr std::int32_t kFixedCell = static_cast<std::int32_t>(0x80000000u);
bool Resizable(int code) { return code == COL_NAME || (code >= COL_BAR && code <= COL_DBAR_LIN); }

void LayOut(WindowRecord* w, ListWindow& l) {
    if (l.laidOut == g_columns && !w->columnLayout.empty()) return;
    l.laidOut = g_columns;
    w->columnLayout.clear();
    for (int code : g_columns) w->columnLayout.push_back(ColumnOf(code).width | (Resizable(code) ? 0 : kFixedCell));
    w->columnLayout.push_back(-1);
    w->changeFlags |= WIN_CH_COLUMN_LAYOUT;
}

Widths WindowWidths(const WindowRecord* w) {
    Widths out = TableWidths();
    for (std::size_t k = 0; k < out.size() && k < w->columnLayout.size() && w->columnLayout[k] != -1; ++k)
        out[k] = w->columnLayout[k] & ~kFixedCell;
    return out;
}

std::string HeaderText(const Widths& widths) {
    std::vector<std::string> cells;
    for (int code : g_columns) cells.push_back(ColumnOf(code).header);
    return Row(cells, widths);
}
std::string LineText(int row, const Widths& widths);
std::map<const WindowRecord*, ListWindow> g_lists;
const WindowRecord* g_gotoList = nullptr;   // the list whose goto dialog is open

// Without a sort key a list of the address window slides its ranges along with the rows in view.
bool Sliding(const PerfTable& t) { return t.windowed && PERF_Settings().sort == PERF_SORT_OFF; }

// The range a row shows ("(other)" on row 0); -1 for none. A sliding list shows each source
// entry of the window on its own row, blank while it is not loaded.
int RowRange(const PerfTable& t, int row) {
    if (PERF_Settings().mode == PERF_TREE) return PERF_TreeRange(t, row);
    if (Sliding(t) && row > 0) {
        const std::int64_t position = t.windowFirst + row - t.windowTop;
        return position >= 1 && position < t.count ? t.order[static_cast<std::size_t>(position)] : -1;
    }
    return row >= 0 && row < t.count ? t.order[static_cast<std::size_t>(row)] : -1;
}

// What a row stands for: its range, or while that is loaded the pending one.
struct Extent {
    bool measured;
    std::uint32_t start, end;
};
Extent ExtentOf(const PerfRange& r) {
    return r.state == 2 ? Extent{r.pendingMeasured, r.pendingStart, r.pendingEnd} : Extent{r.measured, r.start, r.end};
}

// The first row whose measured range (pending range while it is loaded) holds the address; -1
// none.
int RowOfAddress(const PerfTable& t, int rows, std::uint32_t address) {
    if (Sliding(t)) {
        const std::int64_t row = PERF_SourceRowOfAddress(t, address);
        return row > 0 && row < rows ? static_cast<int>(row) : -1;
    }
    for (int row = 1; row < rows; ++row) {
        const int i = RowRange(t, row);
        const PerfRange* r = i > 0 ? &t.ranges[static_cast<std::size_t>(i)] : nullptr;
        if (!r) continue;
        const Extent e = ExtentOf(*r);
        if (e.measured && e.start <= address && address <= e.end) return row;
    }
    return -1;
}

// The header: the status row over the columns' headers, "address" over the left part.
void DrawHeader(const Widths& widths) {
    WIN_SelectOutputArea(0);
    WIN_SetPosition(0, 0);
    WIN_FillToEndOfLine(WIN_BlankCell());
    WIN_SetPosition(0, kHeaderLines - 1);
    WIN_PutText(std::string(kRangeWidth / 2 - 4, ' ') + "address");
    WIN_FillToEndOfLine(WIN_BlankCell());
    WIN_SelectOutputArea(1);
    WIN_SetPosition(0, 0);
    WIN_PutText(PERF_ListStatusText());
    WIN_FillToEndOfLine(WIN_BlankCell());
    WIN_SetPosition(0, kHeaderLines - 1);
    WIN_PutText(HeaderText(widths));
    WIN_FillToEndOfLine(WIN_BlankCell());
}

int Redraw(WindowRecord* w) {
    if (PERF_Table() && PERF_Settings().mode == PERF_LEVEL) PERF_UpdateLevels(*PERF_Table());
    const int count = PERF_ListLineCount();
    ListWindow& l = g_lists[w];
    if (l.pending && PERF_Table()) {
        // The row of the address goes to the middle of the view, the cursor on it.
        l.pending = false;
        if (const int row = RowOfAddress(*PERF_Table(), count, l.address); row >= 0) {
            w->cursorLine = static_cast<std::int16_t>(std::min(row, static_cast<int>(INT16_MAX)));
            w->scrollLine = std::max(0, row - std::max(0, w->geometry.height - w->geometry.headerLines) / 2);
        }
    }
    w->contentHeight = count;
    PerfTable* t = PERF_Table();
    const int visible = std::max(1, w->geometry.height - w->geometry.headerLines);
    if (t && Sliding(*t)) {
        // The loaded ranges follow the rows in view, those that came into view pending first.
        const std::int64_t first = std::max(1, w->scrollLine), o = t->windowTop - t->windowFirst;
        if (const std::int64_t below = first + visible - o - t->count; below > 0) PERF_ShiftWindow(*t, below);
        else if (first - o < 1) PERF_ShiftWindow(*t, first - o - 1);
        PERF_ApplyPending(*t);
    } else if (t && PERF_Settings().scan && PERF_Settings().sort != PERF_SORT_OFF) {
        PERF_ScanStep(*t);
    }
    LayOut(w, l);
    const Widths widths = WindowWidths(w);
    DrawHeader(widths);
    // Only the rows in view are written: a list may hold thousands of ranges.
    WIN_SelectOutputArea(3);
    const int top = std::max(WIN_Output().clipTop, 0), bottom = WIN_Output().clipBottom;
    for (int row = top; row <= bottom; ++row) {
        const bool other = t && row < count && (PERF_Settings().mode & PERF_RANGE_MODES) && RowRange(*t, row) == 0;
        WIN_SelectOutputArea(2);
        WIN_SetPosition(0, row);
        WIN_PutText(row < count ? PERF_ListAddressText(row) : std::string());
        WIN_FillToEndOfLine(WIN_BlankCell());
        WIN_SelectOutputArea(3);
        WIN_SetPosition(0, row);
        WIN_PutText(row < count ? LineText(row, widths) : std::string(), other ? kOtherAttribute : WIN_PLAIN_TEXT);
        WIN_FillToEndOfLine(WIN_BlankCell());
    }
    return 1;
}

bool GotoDialogOf(const WindowRecord* w) { return g_gotoList == w && PERF_GotoDialogOpen(); }

int Check(WindowRecord* w) {
    if (PERF_Update()) w->changeFlags |= WIN_CH_REDRAW;
    // A new track address of another window, or the goto dialog's, is the address to show.
    ListWindow& l = g_lists[w];
    AddressValue a{};
    if (((l.track && WIN_ActiveWindow() != w) || GotoDialogOf(w)) && EMU_TrackProgramAddress(&a) &&
        (!l.tracked || a.offset != l.lastTrack)) {
        l.tracked = l.pending = true;
        l.lastTrack = l.address = a.offset;
        w->changeFlags |= WIN_CH_REDRAW;
    }
    return 1;
}

void Footer(WindowRecord*) { WIN_PutString(PERF_ListFooterText().c_str()); }

void Destroyed(WindowRecord* w) {
    g_lists.erase(w);
    TRACE_ForgetListConfigOwner(w);
}

// The text that names a range in a command: its path or name, or where ranges are no symbols,
// its start address.
std::string RangeWord(const PerfRange& r) {
    const int mode = PERF_Settings().mode;
    if (mode == PERF_LEVEL || mode == PERF_FLAGS || mode == PERF_LABEL || (mode & PERF_VALUE_MODES)) {
        char text[16];
        std::snprintf(text, sizeof text, "0x%X", r.start);
        return text;
    }
    return r.path.empty() ? r.name : r.path;
}

enum : int { MENU_SETUP, MENU_CONFIG, MENU_GOTO, MENU_ALL, MENU_VIEW, MENU_PROFILE, MENU_INIT, MENU_OFF, MENU_ROW_VIEW, MENU_ROW_PROFILE };

int MenuAction(CommandValue action) {
    WindowRecord* w = WIN_CurrentWindow();
    const PerfTable* t = PERF_Table();
    const int selected = PERF_SelectedRange();
    const PerfRange* row = t && selected >= 0 && selected < t->count ? &t->ranges[static_cast<std::size_t>(selected)] : nullptr;
    std::string command;
    switch (action) {
        case MENU_SETUP: command = "PERF"; break;
        case MENU_CONFIG: PERF_OpenListConfig(w); return 1;
        case MENU_GOTO: PERF_OpenGotoDialog(w); return 1;
        case MENU_ALL: command = "PERF.List ALL"; break;
        case MENU_VIEW: command = "PERF.View /Track"; break;
        case MENU_PROFILE: {
            // The first three measured ranges in list order.
            command = "PERF.PROfile";
            for (int k = 0, n = 0; t && k < t->count && n < 3; ++k) {
                const PerfRange& r = t->ranges[static_cast<std::size_t>(t->order[static_cast<std::size_t>(k)])];
                if (t->order[static_cast<std::size_t>(k)] == 0 || !r.measured) continue;
                command += " " + RangeWord(r);
                ++n;
            }
            break;
        }
        case MENU_INIT: command = "PERF.INIT"; break;
        case MENU_OFF: command = "PERF.MODE OFF"; break;
        case MENU_ROW_VIEW: case MENU_ROW_PROFILE:
            if (!row) return 1;
            command = (action == MENU_ROW_VIEW ? "PERF.View " : "PERF.PROfile ") + RangeWord(*row);
            break;
        default: return 0;
    }
    WIN_RunWindowCommand(command.c_str());
    return 1;
}

#define PM_ENTRY(label, action) {CMD_SOFTKEY, "", "", "         ", action, MenuAction, label}
const CommandEntry kWindowMenu[] = {
    PM_ENTRY("[:pconfig]Setup...", MENU_SETUP), PM_ENTRY("[:wconfig]Config...", MENU_CONFIG),
    PM_ENTRY("[:jumpto]Goto...", MENU_GOTO),    PM_ENTRY("[:pperf]List all", MENU_ALL),
    PM_ENTRY("[:aview]View", MENU_VIEW),        PM_ENTRY("[:aprofile]Profile", MENU_PROFILE),
    PM_ENTRY("[:init]Init", MENU_INIT),         PM_ENTRY("[:off]Off", MENU_OFF),
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
const CommandEntry kRowMenu[] = {
    PM_ENTRY("[:aview]View", MENU_ROW_VIEW), PM_ENTRY("[:aprofile]Profile", MENU_ROW_PROFILE),
    PM_ENTRY("[:pperf]List all", MENU_ALL),  {CMD_CHOICE, "", "", "", 0, nullptr, nullptr},   // a separator
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
#undef PM_ENTRY
std::vector<CommandEntry> g_rowMenu;   // the row menu and the debugger's address menu behind it

// A press selects the row's range, its start the address the debugger's pop-up acts on; in TREE
// mode a press on an entry's open marker, or a double click on the entry, opens or closes it, and
// the ranges of the new tree are loaded. A double click on another row lists its code.
int ListProc(WindowRecord* w, int message) {
    PerfTable* t = PERF_Table();
    if ((message != WIN_MSG_PRESS && message != WIN_MSG_DOUBLE) || !t) return 0;
    const bool tree = PERF_Settings().mode == PERF_TREE;
    // A new symbol database since the last redraw: the tree is built anew first.
    if (tree) PERF_UpdateTree(*t);
    const int entry = w->cursorLine;
    if (tree && entry >= 0 && entry < static_cast<int>(t->tree.entries.size())) {
        int marker = 0;
        SYM_TreePrefixText(t->tree.entries[static_cast<std::size_t>(entry)], ColumnOf(COL_NAME).width - 1, &marker);
        const bool onMarker = !g_columns.empty() && g_columns[0] == COL_NAME && (w->cursorColumn == marker || w->cursorColumn == marker + 1);
        if (message == WIN_MSG_DOUBLE || onMarker) {
            SYM_TreeToggle(&t->tree, entry);
            t->treeBuilt = false;
            w->changeFlags |= WIN_CH_REDRAW;
        }
    }
    const int range = RowRange(*t, w->cursorLine);
    PERF_SelectRange(range);
    const Extent e = range > 0 ? ExtentOf(t->ranges[static_cast<std::size_t>(range)]) : Extent{false, 0, 0};
    const bool program = PERF_Settings().kind == 1;
    if (e.measured && program) {
        AddressValue a{e.start, 0};
        EMU_ApplyProgramClass(&a);
        EMU_SelectPopupAddress(a);
        if (message == WIN_MSG_DOUBLE && !tree) {
            char command[32];
            std::snprintf(command, sizeof command, "d.l P:0x%X", e.start);
            WIN_RunWindowCommand(command);
        }
    } else {
        EMU_ClearPopupSelection();
    }
    return 1;
}

}  // namespace

int PERF_ListLineCount() {
    PerfTable* t = PERF_Table();
    if (!t) return 0;
    if (Sliding(*t)) return static_cast<int>(std::min<std::int64_t>(1 + t->windowCount, INT32_MAX));
    if (PERF_Settings().mode != PERF_TREE) return t->count;
    PERF_UpdateTree(*t);
    return static_cast<int>(t->tree.entries.size());
}

std::string PERF_ListHeaderText() { return HeaderText(TableWidths()); }

std::string PERF_ListStatusText() {
    const PerfStatus s = PERF_Status();
    std::string out;
    if (s.scanning && s.full) {
        char text[64];
        if (PERF_Settings().scan) std::snprintf(text, sizeof text, "scan:%5d. %s", s.passes, PERF_PercentText(std::max(s.progress, 0)).c_str());
        else std::snprintf(text, sizeof text, "scan: stop          ");
        out = text;
    }
    auto at = [&out](std::size_t column, const std::string& text) {
        if (out.size() < column) out.resize(column, ' ');
        out += text;
    };
    if (s.coverage >= 0) at(kCoverageColumn, "coverage: " + PERF_PercentText(s.coverage));
    if (s.runTime >= 0 && PERF_RunTotals().run) at(kRunTimeColumn, "runtime: " + PERF_PercentText(s.runTime));
    if (s.fails) at(kRunTimeColumn, "fails: " + std::to_string(s.fails) + ".");
    return out;
}

std::string PERF_ListAddressText(int row) {
    const PerfTable* t = PERF_Table();
    if (!t || row < 0) return "";
    const int i = PERF_Settings().mode == PERF_TREE ? PERF_TreeRange(*t, row) : RowRange(*t, row);
    if (i < 0) return "";
    const PerfRange& r = t->ranges[static_cast<std::size_t>(i)];
    if (!r.measured || r.state == 2 || r.measuredStart == PERF_NOT_MEASURED) return "";
    char text[kRangeWidth + 8] = {};
    // Values and levels are numbers, no addresses.
    if ((PERF_Settings().mode & PERF_VALUE_MODES) || PERF_Settings().mode == PERF_LEVEL) {
        std::snprintf(text, sizeof text, "%08X", r.start);
        return text;
    }
    AddressValue a{r.measuredStart, 0}, b{r.measuredEnd, 0};
    EMU_ApplyProgramClass(&a);
    EMU_ApplyProgramClass(&b);
    return std::string(text, static_cast<std::size_t>(EMU_FormatRangeFixed(text, a, b)));
}

std::string PERF_ListLine(int row) { return LineText(row, TableWidths()); }

namespace {

std::string LineText(int row, const Widths& widths) {
    std::vector<std::string> cells;
    const PerfTable* t = PERF_Table();
    if (!t || row < 0) return "";
    if (PERF_Settings().mode == PERF_TREE) {
        // A row per tree entry, its name indented under its module; an entry whose range did not
        // fit shows only its name.
        const int k = row;
        if (k >= static_cast<int>(t->tree.entries.size())) return "";
        const int i = PERF_TreeRange(*t, k);
        for (std::size_t c = 0; c < g_columns.size() && c < widths.size(); ++c) {
            const int code = g_columns[c];
            if (code == COL_NAME) cells.push_back(SYM_TreePrefixText(t->tree.entries[static_cast<std::size_t>(k)], std::max(widths[c] - 1, 0), nullptr));
            else cells.push_back(i < 0 ? "" : Cell(code, t->ranges[static_cast<std::size_t>(i)], i));
        }
        return Row(cells, widths);
    }
    const int i = RowRange(*t, row);
    if (i < 0) return "";
    for (int code : g_columns) cells.push_back(Cell(code, t->ranges[static_cast<std::size_t>(i)], i));
    return Row(cells, widths);
}

}  // namespace

std::vector<std::string> PERF_ListLines() {
    std::vector<std::string> out = {PERF_ListHeaderText()};
    const int n = PERF_ListLineCount();
    for (int row = 0; row < n; ++row) out.push_back(PERF_ListLine(row));
    return out;
}

const std::vector<int>& PERF_ListColumns() { return g_columns; }

void PERF_ResetListForTests() {
    g_columns = kDefault;
    g_lists.clear();
    g_gotoList = nullptr;
}

void PERF_ParseColumns() {
    std::vector<int> columns;
    // Break has a value only where the analyzer knows breakpoints per range.
    for (CommandEntry* e = kColumnWords + 1; e->flags; ++e)
        if (e->value == COL_BREAK) e->flags = (LINK_SystemKind() & kBreakSystem) ? (e->flags & ~CMD_LOCKED) : (e->flags | CMD_LOCKED);
    for (;;) {
        CBF_SkipBlanks();
        if (CBF_AtArgumentEnd() || !CBF_TryKeyword(kColumnWords)) break;
        if (CBF_LastKeyword()->flags & CMD_LOCKED) CBF_RaiseError("##cbf_lockcomm");
        const int code = static_cast<int>(CBF_LastKeyword()->value);
        switch (code) {
            case COL_DEFAULT: Append(columns, {COL_NAME, COL_RATIO, COL_BAR}); break;
            case COL_DYNAMIC: Append(columns, {COL_NAME, COL_DRATIO, COL_DBAR}); break;
            case COL_ALL: Append(columns, {COL_NAME, COL_TIME, COL_WATCH, COL_RATIO, COL_DRATIO, COL_ADDRESS, COL_HITS}); break;
            // A bar's scale follows it: linear is the code after the logarithmic one.
            case COL_LOG: break;
            case COL_LIN:
                if (!columns.empty() && (columns.back() == COL_BAR || columns.back() == COL_DBAR)) ++columns.back();
                break;
            default: Append(columns, {code}); break;
        }
    }
    g_trackRead = false;
    CBF_ReadSlashOptions(kListOptions);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return;
    g_columns = columns.empty() ? kDefault : columns;
}

int PERF_ListCommand(CommandValue) {
    PERF_ParseColumns();
    if (!CBF_ExecuteMode()) return 0;
    int width = 0;
    for (int code : g_columns) width += ColumnOf(code).width;
    if (WindowRecord* w = TRACE_OpenTextWindow("PERF.List", kLeftWidth, kHeaderLines, std::min(width, kWidestWindow), Redraw, Destroyed, kWindowMenu)) {
        w->checkProc = Check, w->windowProc = ListProc, w->footerProc = Footer;
        w->localMenu = EMU_MenuWithAddressPopup(kRowMenu, g_rowMenu);
        ListWindow fresh;
        fresh.track = g_trackRead;
        g_lists[w] = fresh;
    }
    return 1;
}

namespace {

std::vector<std::string> ColumnNames(const std::vector<int>& codes) {
    std::vector<std::string> out;
    for (int c : codes)
        if (c > 0 && c < COL_COUNT) out.push_back(kColumnNames[c]);
    return out;
}

const ListConfigSubject kListConfig = {
    "Perf List Config", "PERF.LISTCONFIG ",
    [](const void*) { return ColumnNames(g_columns); },
    [](const void*) {
        std::vector<int> all;
        for (int c = COL_NAME; c < COL_COUNT; ++c) all.push_back(c);
        return ColumnNames(all);
    },
};

}  // namespace

void PERF_OpenListConfig(WindowRecord* list) { TRACE_OpenListConfig(&kListConfig, list); }

int PERF_ListConfigCommand(CommandValue) {
    PERF_ParseColumns();
    if (!CBF_ExecuteMode()) return 0;
    // The window the dialog configures shows the new columns from its header on.
    if (const void* list = TRACE_ListConfigOwner(&kListConfig)) {
        TRACE_FillListConfigLists();
        static_cast<WindowRecord*>(const_cast<void*>(list))->changeFlags |= WIN_CH_REDRAW;
    }
    return 1;
}

void PERF_ListGotoDialogOpened(const WindowRecord* list) { g_gotoList = list; }

std::string PERF_PercentText(std::int32_t ratio) {
    char buf[40] = {};
    const int n = WIN_FormatPercentMilli(buf, static_cast<std::uint32_t>(std::max(ratio, 0)));
    return std::string(buf, static_cast<std::size_t>(std::max(n, 0)));
}

std::string PERF_ListFooterText() {
    const PerfTable* t = PERF_Table();
    const int i = PERF_SelectedRange();
    if (!t || i <= 0 || i >= t->count || !ExtentOf(t->ranges[static_cast<std::size_t>(i)]).measured) return "";
    const std::uint32_t start = ExtentOf(t->ranges[static_cast<std::size_t>(i)]).start;
    char text[4200] = {};
    if (PERF_Settings().kind != 1) {
        std::snprintf(text, sizeof text, "%08X", start);
        return text;
    }
    // A program address, and the symbol it lies in.
    AddressValue a{start, 0};
    EMU_ApplyProgramClass(&a);
    const int n = EMU_FormatAddressFixed(text, a);
    std::string out(text, static_cast<std::size_t>(std::max(n, 0)));
    SYM_FormatAddressSymbol(text, start);
    return out + "  " + std::string(text).substr(0, 60);
}
