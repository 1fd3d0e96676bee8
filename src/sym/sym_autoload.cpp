// Auto-load ranges: a command attached to an address range runs the first time the debugger needs
// symbols inside it (a line lookup, a frame there). The sYmbol.AutoLoad group makes, lists, runs
// and resets them.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/args.h"
#include "core/cmd.h"
#include "core/error.h"
#include "core/services.h"
#include "debug/address.h"
#include "expr/expr.h"
#include "sym/sym.h"
#include "sym/sym_autoload.h"
#include "sym/sym_pattern.h"
#include "sym/sym_windows.h"
#include "win/header_lines.h"
#include "win/output.h"
#include "win/refresh.h"
#include "win/window.h"
#include "win/winmgr.h"
#include "win/guievent.h"

namespace {

struct AutoLoadRange {
    std::uint32_t start;
    std::uint32_t end;
    std::uint32_t accessClass;
    std::string command;  // empty: removed by a later Create
    bool done;
};

struct AutoLoadState {
    std::vector<AutoLoadRange> records;  // slots stay until RESet
    std::vector<std::size_t> index;      // records with a command, by start address
    std::size_t cursor = 0;              // the index slot of the last hit
} g_al;

void BuildIndex() {
    g_al.index.clear();
    for (std::size_t i = 0; i < g_al.records.size(); ++i)
        if (!g_al.records[i].command.empty()) g_al.index.push_back(i);
    std::stable_sort(g_al.index.begin(), g_al.index.end(),
                     [](std::size_t a, std::size_t b) { return g_al.records[a].start < g_al.records[b].start; });
    g_al.cursor = 0;
    SYM_InvalidateCaches();
}

bool Contains(const AutoLoadRange& r, std::uint32_t address) { return r.start <= address && address <= r.end; }

// The indexed record whose range holds the address: the cursor's, the one after it, then a search.
AutoLoadRange* Find(std::uint32_t address) {
    const std::size_t n = g_al.index.size();
    for (std::size_t slot : {g_al.cursor, g_al.cursor + 1})
        if (slot < n && Contains(g_al.records[g_al.index[slot]], address)) {
            g_al.cursor = slot;
            return &g_al.records[g_al.index[slot]];
        }
    auto it = std::upper_bound(g_al.index.begin(), g_al.index.end(), address,
                               [](std::uint32_t a, std::size_t r) { return a < g_al.records[r].start; });
    // Ranges may overlap only where one was made before the other was cut: look back to the first.
    while (it != g_al.index.begin()) {
        --it;
        if (Contains(g_al.records[*it], address)) {
            g_al.cursor = static_cast<std::size_t>(it - g_al.index.begin());
            return &g_al.records[*it];
        }
    }
    return nullptr;
}

// Marks the record done before its command runs, so that lookups the command makes do not run it again.
int Run(AutoLoadRange* r) {
    if (r->done) return 0;
    r->done = true;
    SYM_InvalidateCaches();
    const std::string command = r->command;
    // A lookup of an expression function (Y.SOURCELINE of an address) may run it mid-evaluation.
    const ParStateKeeper keep;
    CBF_ExecuteCommand(command.c_str());
    return 1;
}

// ---- Commands ---------------------------------------------------------------------------------

int CreateCommand(CommandValue) {
    const std::uint32_t type = EMU_ParseArg(PAR_BIT_ADDRESS | PAR_BIT_ADDRRANGE);
    const ExprValue v = CBF_Result();
    std::uint32_t start = 0, end = 0, access = 0;
    if (type == PAR_BIT_ADDRRANGE) {
        start = static_cast<std::uint32_t>(v.value.adrr.elemente[0].address);
        end = static_cast<std::uint32_t>(v.value.adrr.elemente[1].address);
        access = v.value.adrr.elemente[0].access;
    } else {
        start = end = static_cast<std::uint32_t>(v.value.adr.address);
        access = v.value.adr.access;
    }
    std::string text;
    if (EMU_ParseArg(PAR_BIT_STRING | PAR_BIT_EMPTY) == PAR_BIT_STRING) text = CBF_Result().value.s;
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 1;
    for (AutoLoadRange& r : g_al.records)
        if (r.start <= end && r.end >= start) r.command.clear();
    if (!text.empty()) g_al.records.push_back({start, end, access, text, false});
    BuildIndex();
    return 1;
}

// The records a TOUCH, SET or CLEAR names: all (absent), the one holding an address, or those
// whose command matches a pattern; last to first.
std::vector<AutoLoadRange*> Selected() {
    const std::uint32_t type = EMU_ParseArg(PAR_BIT_ADDRESS | PAR_BIT_HEX | PAR_BIT_INTEGER | PAR_BIT_STRING | PAR_BIT_EMPTY);
    const ExprValue v = CBF_Result();
    CBF_EndOfArguments();
    std::vector<AutoLoadRange*> out;
    if (type == PAR_BIT_STRING) {
        const std::string pattern = v.value.s;
        for (auto it = g_al.index.rbegin(); it != g_al.index.rend(); ++it)
            if (SYM_MatchWildcard(pattern.c_str(), g_al.records[*it].command.c_str()) == 0)
                out.push_back(&g_al.records[*it]);
    } else if (type == PAR_BIT_EMPTY) {
        for (auto it = g_al.index.rbegin(); it != g_al.index.rend(); ++it) out.push_back(&g_al.records[*it]);
    } else {
        const std::uint32_t a = static_cast<std::uint32_t>(type == PAR_BIT_ADDRESS ? v.value.adr.address : v.value.u);
        if (AutoLoadRange* r = Find(a)) out.push_back(r);
    }
    return out;
}

int TouchCommand(CommandValue) {
    const std::vector<AutoLoadRange*> records = Selected();
    if (!CBF_ExecuteMode()) return 1;
    // A command may add records (and move the array): run them by their positions.
    std::vector<std::size_t> slots;
    for (AutoLoadRange* r : records) slots.push_back(static_cast<std::size_t>(r - g_al.records.data()));
    for (std::size_t s : slots)
        if (s < g_al.records.size()) Run(&g_al.records[s]);
    return 1;
}

int MarkCommand(CommandValue done) {
    const std::vector<AutoLoadRange*> records = Selected();
    if (!CBF_ExecuteMode()) return 1;
    for (AutoLoadRange* r : records) r->done = done != 0;
    return 1;
}

int ResetCommand(CommandValue) {
    CBF_EndOfArguments();
    if (CBF_ExecuteMode()) SYM_ResetAutoLoad();
    return 1;
}

// ---- The list window ----------------------------------------------------------------------------

constexpr int kAddressColumns = 24;

int ListRedraw(WindowRecord* w) {
    WIN_SelectOutputArea(1);
    WIN_SetPosition(0, w->maxHeaderLines - 1);
    WIN_PutText(std::string(kAddressColumns, ' ').replace(kAddressColumns / 2 - 3, 7, "address") + "state cmd");
    WIN_FillToEndOfLine(WIN_BlankCell());
    WIN_SelectOutputArea(3);
    const OutputDevice& out = WIN_Output();
    for (int line = out.clipTop < 0 ? 0 : out.clipTop; line <= out.clipBottom; ++line) {
        WIN_SetPosition(0, line);
        if (line < static_cast<int>(g_al.index.size())) {
            const AutoLoadRange& r = g_al.records[g_al.index[static_cast<std::size_t>(line)]];
            char range[64] = {};
            EMU_FormatRangeFixed(range, AddressValue{r.start, r.accessClass}, AddressValue{r.end, r.accessClass});
            std::string text = range;
            text.resize(kAddressColumns, ' ');
            WIN_PutText(text + (r.done ? "done " : "     ") + " " + r.command);
        }
        WIN_FillToEndOfLine(WIN_BlankCell());
    }
    w->contentHeight = static_cast<int>(g_al.index.size());
    return 1;
}

// The row the last click selected, and the command a row's activation or the local menu runs on
// its start address.
int g_selectedRow = -1;

void RunOnSelected(const char* command) {
    if (g_selectedRow < 0 || g_selectedRow >= static_cast<int>(g_al.index.size())) return;
    const AutoLoadRange& r = g_al.records[g_al.index[static_cast<std::size_t>(g_selectedRow)]];
    char address[64] = {};
    EMU_FormatAddress(address, AddressValue{r.start, r.accessClass});
    WIN_RunWindowCommand((std::string(command) + address).c_str());
}

int MenuCommand(CommandValue command) {
    RunOnSelected(reinterpret_cast<const char*>(command));
    return 1;
}
#define AL_MENU(label, command) \
    {CMD_SOFTKEY, "", "", "         ", reinterpret_cast<CommandValue>(command), MenuCommand, label}
const LocalMenuEntry kMenu[] = {
    AL_MENU("Touch", "y.autoload.touch "),
    AL_MENU("Set", "y.autoload.set "),
    AL_MENU("Clear", "y.autoload.clear "),
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
#undef AL_MENU

int ListProc(WindowRecord* w, int message) {
    switch (message) {
        case WIN_MSG_CONTEXT:   // the row's menu is a pop-up only, set as it opens on the row under the pointer
            g_selectedRow = w->cursorLine >= 0 && w->cursorLine < static_cast<int>(g_al.index.size()) ? w->cursorLine : -1;
            w->localMenu = kMenu;
            return 0;
        case WIN_MSG_PRESS:
            g_selectedRow = w->cursorLine < static_cast<int>(g_al.index.size()) ? w->cursorLine : -1;
            return 1;
        case WIN_MSG_DOUBLE:
            RunOnSelected("Data.List ");
            return 1;
        default: return 0;
    }
}

int ListCommand(CommandValue) {
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    WindowRecord* w = WIN_CreateWindow(WIN_CF_REUSE, 0, WIN_HeaderLinesShowing(1), 0, 0, 0);
    if (!w) return 1;
    w->title = "sYmbol.AutoLoad.List";
    w->checkProc = SYM_RedrawOnSymbolChange;
    w->redraw = ListRedraw;
    w->windowProc = ListProc;
    w->contentWidth = 80;
    w->contentHeight = static_cast<int>(g_al.index.size());
    w->requestedHeight = std::max(5, w->contentHeight + 1);
    WIN_ShowNewWindow();
    return 1;
}

}  // namespace

CommandEntry SYM_AutoLoadTable[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {CMD_SUBCOMMAND, "C", "CREATE", " Create  ", 0, CreateCommand, "emu:y.al.create"},
    {CMD_SUBCOMMAND, "L", "LIST", "  List   ", 0, ListCommand, "emu:y.al.list"},
    {CMD_SUBCOMMAND, "TOUCH", nullptr, "  TOUCH  ", 0, TouchCommand, "emu:y.al.touch"},
    {CMD_SUBCOMMAND, "SET", nullptr, "   SET   ", 1, MarkCommand, "emu:y.al.set"},
    {CMD_SUBCOMMAND, "CLEAR", nullptr, "  CLEAR  ", 0, MarkCommand, "emu:y.al.clear"},
    {CMD_SUBCOMMAND, "RES", "RESET", "  RESet  ", 0, ResetCommand, "emu:y.al.reset"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

int SYM_AutoLoadGroup(CommandValue) { return CBF_DispatchGroup(CBF_TableValue(SYM_AutoLoadTable)); }

void SYM_ResetAutoLoad() {
    g_al = AutoLoadState{};
}

int SYM_AutoLoadForAddress(std::uint32_t address) {
    if (SYM_IndexNotReady()) return 0;
    AutoLoadRange* r = Find(address);
    return r ? Run(r) : 0;
}

bool SYM_AutoLoadEntriesExist() { return !g_al.index.empty(); }

void SYM_RecheckAutoLoad() {
    for (std::size_t slot : g_al.index) {
        AutoLoadRange& r = g_al.records[slot];
        if (!SYM_FindProgramAt(r.start)) r.done = false;
    }
}
