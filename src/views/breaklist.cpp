/*
 * Shows breakpoint lists in windows and turns presses, menu entries, buttons and dropped texts
 * into breakpoint operations. The command handler parses which list is wanted, creates the window
 * and registers its kind and column widths in a map, where they stay until the destroy callback.
 * Redrawing widens columns on demand and puts record i of the sorted list on line i, which is how
 * a pressed line leads back to its record. All windows share one selection, kept as addresses and
 * type bits instead of a pointer, and looked up again in the main list before an operation uses
 * the record.
 */
#include "views/breaklist.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>
#include <string>

#include "core/args.h"
#include "core/cmd.h"
#include "core/error.h"
#include "core/exprvalue.h"
#include "debug/address.h"
#include "debug/breakmem.h"
#include "debug/breakopts.h"
#include "debug/breakpoints.h"
#include "debug/popup.h"
#include "debug/task_hooks.h"
#include "debug/onchip.h"
#include "expr/expr.h"
#include "link/backend.h"
#include "link/emu_state.h"
#include "sym/sym.h"
#include "views/breakdialog.h"
#include "win/guievent.h"
#include "win/marks.h"
#include "win/menu.h"
#include "win/output.h"
#include "win/winmgr.h"
#include "win/window.h"

namespace {

// The order is the order on screen and the index into kSpecs and into each window's widths, so the
// enum and the table must change together.
enum Column { kTypes, kImpl, kAction, kOptions, kTask, kCount, kData, kCondition, kCmd, kColumns };
// A flag in the top bit of a width. Width() strips it, so 0x80000009 counts as 9 cells.
constexpr std::uint32_t kFixed = 0x80000000u;

struct ColumnSpec {
    const char* header;
    // An initial width of 0 hides the column until Redraw meets a breakpoint that uses it.
    int initial;    // width at creation (kFixed marks a fixed width)
    int shown;      // width once the feature is in use
};
constexpr ColumnSpec kSpecs[kColumns] = {
    {"types", 13, 13}, {"impl    ", 9 | static_cast<int>(kFixed), 9}, {"action", 0, 13 | static_cast<int>(kFixed)},
    {"options", 0, 16}, {"task", 0, 20}, {"count", 0, 11 | static_cast<int>(kFixed)},
    {"data", 0, 20}, {"condition", 0, 20}, {"cmd", 0, 20},
};

constexpr int kRangeWidth = 18;                 // the fixed range field
// The 18 cells of the range field plus 2 make the 20 fixed columns the window is created with.
constexpr int kFixedColumns = kRangeWidth + 2;  // the address column and its separator
// The column separator of the header, the vertical bar cell the other list windows draw too.
constexpr char kSeparator = 0x10;
constexpr std::uint32_t kError = 0x2000800;
constexpr std::uint32_t kGreyed = 0x2000700;
constexpr std::uint32_t kHighlight = 0x2007E00;
constexpr std::uint32_t kDisabledColour = 0x2004600, kConditionalColour = 0x2006800, kEventColour = 0x2006A00,
                        kBreakColour = 0x2004400;

// Kind 10 + n stands for hardware list n, so HARD 3 is stored as 13. A width that has become
// non-zero is not set back to 0 while the window lives.
struct ListWindow {
    int kind = 0;   // 0 main, 1 on-chip, 2 physical, 10 + n HARD
    std::uint32_t widths[kColumns] = {};
};

struct BreakListState {
    // Keyed by the window's address. The command adds an entry and Destroyed removes it.
    std::map<const WindowRecord*, ListWindow> windows;
    // The current breakpoint: its start and end (kept to find the record again), its option word.
    bool current = false;
    AddressValue start{}, end{};
    // The types belong to the key that finds the record again. The options are a copy taken at the
    // press and serve only the menu's check mark.
    std::uint32_t types = 0, options = 0;
    int kind = 0;
};
BreakListState g_bl;

// Null means the window is not registered here. Callers then fall back to the main list, to width
// 0 or to drawing nothing.
ListWindow* WindowOf(const WindowRecord* w) {
    auto it = g_bl.windows.find(w);
    return it == g_bl.windows.end() ? nullptr : &it->second;
}

int Width(std::uint32_t w) { return static_cast<int>(w & ~kFixed); }

// Whether a breakpoint uses the feature that shows a column.
bool Uses(const BreakpointRecord& r, int column) {
    // Types and impl have no test of their own and count as always used. For the action column
    // both words matter, since markers lie in the type bits and the other actions in the options.
    switch (column) {
        case kAction: return (r.options & 0x7F00C000u) || (r.types & BP_EVENTS);
        case kOptions: return (r.options & (BPO_TEMPORARY | 0x2 | BPO_EXCLUDE | 0x4)) != 0;
        case kTask: return (r.options & BPO_TASK) != 0;
        case kCount: return (r.options & BPO_COUNT) != 0;
        case kData: return (r.options & BPO_DATA) != 0;
        case kCondition: return (r.options & BPO_COND) != 0;
        case kCmd: return (r.options & BPO_CMD) != 0;
        default: return true;
    }
}

// Keeps the last cell blank as a gap. With width 10, up to 9 characters fit; a longer text is cut
// to 8 and followed by byte 0x1D as the cut mark.
std::string Padded(std::string text, int width) {
    if (width <= 0) return "";
    if (static_cast<int>(text.size()) > width - 1) {
        text.resize(static_cast<std::size_t>(std::max(0, width - 2)));
        text += static_cast<char>(0x1D);
    }
    text.resize(static_cast<std::size_t>(width), ' ');
    return text;
}

std::string TypesText(const BreakpointRecord& r) {
    // Program, Read and Write bits in the options take precedence over the record's types, because
    // a marker keeps there what it stops on.
    const std::uint32_t t = (r.options & 0x19) ? (r.options & 0x19) : (r.types & ~BP_EVENTS & ~BP_HLL & ~BP_SPOT);
    char address[64] = {};
    switch (t) {
        case 0x1: return "Program";
        case 0x8: return "Read";
        case 0x10: return "Write";
        case 0x18: return "ReadWrite";
        case 0x1000: case 0x2000: case 0x3000:
            EMU_FormatAddress(address, r.accessStart);
            return std::string(t == 0x1000 ? "MemoryRead " : t == 0x2000 ? "MemoryWrite " : "MemoryReadWrite ") + address;
        case 0: return "";
        default: {
            std::string s;
            // Combinations without a name get one fixed position per letter, so 0x9 gives " RP"
            // and 0x11 gives "W P".
            s += (t & 0x10) ? 'W' : ' ';
            s += (t & 0x8) ? 'R' : ' ';
            s += (t & 0x1) ? 'P' : ' ';
            return s;
        }
    }
}

// The first match wins, so a disabled breakpoint has the disabled colour whatever else is set.
std::uint32_t TypesColour(const BreakpointRecord& r) {
    if (r.options & BPO_DISABLED) return kDisabledColour;
    if (r.options & 0x18020C0u) return kConditionalColour;
    if ((r.options & 0x7C00C000u) || (r.types & BP_EVENTS)) return kEventColour;
    return kBreakColour;
}

const char* ImplText(const BreakpointRecord& r) {
    // Only the low four bits of the state name the implementation. If they are 0, nothing
    // implements the breakpoint: that is expected for a disabled one and shown as an error
    // otherwise. Each text is 8 characters, which fits the 9-cell column uncut.
    switch (r.state & 0xF) {
        case 0: return (r.options & BPO_DISABLED) ? "DISABLE " : "ERROR   ";
        case BPS_SOFT: return "SOFT    ";
        case BPS_ONCHIP: return (LINK_SystemKind() & SK_SIMULATOR) ? "ACCESS  " : "ONCHIP  ";
        case BPS_HARD: return "HARD    ";
        case 8: return "MARK    ";
        default: return "XXXXXXXX";
    }
}

std::string ActionText(const BreakpointRecord& r) {
    static const struct {
        std::uint32_t bit;
        const char* name;
    } kActions[] = {{BPO_SPOT, "SPOT"},           {0x4000000, "TraceEnable"}, {0x8000000, "TraceData"},
                    {0x10000000, "TraceON"},      {0x20000000, "TraceOFF"},   {0x40000000, "TraceTrigger"},
                    {0x4000, "BusTrigger"},       {0x8000, "BusCount"},       {0x2000000, "WATCH"}};
    // The first option bit found in table order names the action, and any of them hides the
    // markers.
    for (const auto& a : kActions)
        if (r.options & a.bit) return a.name;
    static const char* const kMarkers[] = {"Alpha", "Beta", "Charly", "Delta", "Echo"};
    const std::uint32_t markers = r.types & BP_EVENTS;
    int count = 0, which = 0;
    // A single marker is shown by name. Several are shown as letters from E down to A at fixed
    // positions, so 0x20 with 0x80 gives "  C A".
    for (int i = 0; i < 5; ++i)
        if (markers & (0x20u << i)) ++count, which = i;
    if (count == 1) return kMarkers[which];
    if (count == 0) return "";
    std::string s;
    for (int i = 4; i >= 0; --i) s += (markers & (0x20u << i)) ? "ABCDE"[i] : ' ';
    return s;
}

// Tests the same four bits as Uses does for this column. A bit added only here would not open the
// column.
std::string OptionsText(const BreakpointRecord& r) {
    std::string s;
    if (r.options & BPO_TEMPORARY) s += "Temporary ";
    if (r.options & 0x2) s += "DISableHIT ";
    if (r.options & BPO_EXCLUDE) s += "EXclude ";
    if (r.options & 0x4) s += "NOMARK ";
    return s;
}

std::string ColumnText(const BreakpointRecord& r, int column) {
    char buffer[512] = {};
    switch (column) {
        case kTypes: return TypesText(r);
        case kImpl: return ImplText(r);
        case kAction: return ActionText(r);
        case kOptions: return OptionsText(r);
        case kTask:
            if (!(r.options & BPO_TASK)) return "";
            EMU_TaskHooks().taskName(r.task, buffer, sizeof buffer);
            return buffer;
        case kCount:
            if (!(r.options & BPO_COUNT)) return "";
            if (const BreakCount* c = EMU_BreakCountEntry(r.count)) {
                // Shows the current count before the limit, for example "3./10.".
                std::snprintf(buffer, sizeof buffer, "%u./%u.", c->current, c->value);
                return buffer;
            }
            return "";
        case kData:
            if (!(r.options & BPO_DATA)) return "";
            if (const BreakData* d = EMU_BreakDataEntry(r.data)) {
                EMU_FormatBreakData(buffer, *d, 1);
                return buffer;
            }
            // The option is set but its entry was not found, so the cell still shows that a data
            // condition exists.
            return "DATA";
        case kCondition:
            if (!(r.options & BPO_COND)) return "";
            if (const char* t = EMU_BreakConditionText(r.condition)) return t;
            return "";
        case kCmd:
            if (!(r.options & BPO_CMD)) return "";
            if (const char* t = EMU_BreakCommandText(r.command)) return t;
            return "";
        default: return "";
    }
}

// Reserves the last two cells for the resume mark and a blank. With width 20, a text of up to 18
// characters fits and a longer one is cut to 17 plus the cut mark.
std::string CmdCell(const BreakpointRecord& r, int width) {
    std::string text = ColumnText(r, kCmd);
    if (static_cast<int>(text.size()) > width - 2) {
        text.resize(static_cast<std::size_t>(std::max(0, width - 3)));
        text += static_cast<char>(0x1D);
    }
    text.resize(static_cast<std::size_t>(std::max(0, width - 2)), ' ');
    // The BPO_CMD test keeps the R away from records that have no command.
    text += EMU_BreakCommandResume(r.command) && (r.options & BPO_CMD) ? 'R' : ' ';
    text += ' ';
    return text;
}

// The breakpoint's address in symbolic form: the symbol with its offset when the symbol database
// knows one, else the address.
std::string SymbolicAddress(AddressValue a) {
    char buffer[512] = {};
    if (SYM_Hooks().autoLoadEntriesExist && SYM_FormatAddressSymbol(buffer, a.offset) > 0) return buffer;
    EMU_FormatAddress(buffer, a);
    return buffer;
}

// The types are compared because breakpoints of different types can share an address. The options
// are left out, so the record is still found after it was enabled or disabled.
bool IsCurrent(const BreakpointRecord* r) {
    return g_bl.current && r->start.offset == g_bl.start.offset && r->start.access == g_bl.start.access &&
           r->end.offset == g_bl.end.offset && r->types == g_bl.types;
}

// Opens new columns first, since both the header and the rows are laid out by the widths. Returns
// 0 for a window that is not registered.
int Redraw(WindowRecord* w) {
    ListWindow* lw = WindowOf(w);
    if (!lw) return 0;
    BreakpointList& list = EMU_BreakListSource(w);
    // One breakpoint that uses a feature is enough to open its column, and the column then stays
    // open for this window.
    for (const BreakpointRecord* r : list.sorted)
        for (int c = 0; c < kColumns; ++c)
            if (lw->widths[c] == 0 && Uses(*r, c)) {
                lw->widths[c] = static_cast<std::uint32_t>(kSpecs[c].shown);
                w->changeFlags |= WIN_CH_COLUMN_LAYOUT;
            }
    // Area 2 holds the address column and area 3 the rows beside it; areas 0 and 1 are their
    // headers.
    WIN_SelectOutputArea(2);
    WIN_ClearArea();
    WIN_SelectOutputArea(3);
    WIN_ClearArea();
    // The header line.
    WIN_SelectOutputArea(1);
    WIN_SetPosition(0, w->maxHeaderLines - 1);
    for (int c = 0; c < kColumns; ++c) {
        const int width = Width(lw->widths[c]);
        if (!width) continue;
        std::string h = kSpecs[c].header;
        // Leaves the last cell for the separator: types, 13 wide, gets 12 characters and the bar.
        // The cmd header gives up one more cell above the resume mark, so its bar also ends the
        // column.
        h.resize(static_cast<std::size_t>(std::max(0, width - (c == kCmd ? 2 : 1))), ' ');
        if (c == kCmd) h += ' ';
        WIN_PutText(h + kSeparator, WIN_PLAIN_TEXT);
    }
    WIN_FillToEndOfLine(WIN_BlankCell());
    // The header of the address column.
    WIN_SelectOutputArea(0);
    WIN_SetPosition(0, w->maxHeaderLines - 1);
    // 18 / 2 - 4 gives 5 blanks, which roughly centres the word over the range field.
    WIN_PutText(std::string(kRangeWidth / 2 - 4, ' ') + "address", WIN_PLAIN_TEXT);

    const EmulatorState& st = EMU_State();
    const BreakpointRecord* hit = EMU_HitBreakpoint();
    // Starts at the content width the command sets, so a list with short rows or none does not
    // shrink below 30.
    int longest = 30;
    int currentLine = -1;
    for (std::size_t i = 0; i < list.sorted.size(); ++i) {
        const BreakpointRecord& r = *list.sorted[i];
        const int line = static_cast<int>(i);
        WIN_SelectOutputArea(2);
        WIN_SetPosition(0, line);
        WIN_SetAttribute(WIN_PLAIN_TEXT);
        // A record marked as a range is printed as one even if both ends are equal.
        if (r.range || r.end.offset != r.start.offset) {
            EMU_PrintRangeFixed(r.start, r.end);
        } else {
            // 8 blanks move a single address to the right and leave it the last 10 of the 18
            // cells.
            WIN_PutChars("         ", kRangeWidth - 10);
            EMU_PrintAddressFixed(r.start);
        }
        WIN_FillToEndOfLine(WIN_BlankCell());
        WIN_SelectOutputArea(3);
        WIN_SetPosition(0, line);
        // The order is the priority: an invalid breakpoint state colours every row as an error,
        // and a disabled breakpoint stays grey even if it is the one that was hit.
        const std::uint32_t lineAttribute = st.bpValidity < 0 ? kError
                                            : (r.options & BPO_DISABLED) ? kGreyed
                                            : &r == hit ? kHighlight
                                                        : WIN_PLAIN_TEXT;
        std::string text;
        for (int c = 0; c < kColumns; ++c) {
            const int width = Width(lw->widths[c]);
            if (!width) continue;
            std::string cell = c == kCmd ? CmdCell(r, width) : Padded(ColumnText(r, c), width);
            WIN_PutText(cell, c == kTypes ? TypesColour(r) : lineAttribute);
            text += cell;
        }
        std::string address = " " + SymbolicAddress(r.start);
        // The access address is added only for pure register or pure memory types. A mixture such
        // as 0x1400 gets none.
        const std::uint32_t access = r.types & 0x3C00;
        if (access == 0x400 || access == 0x800 || access == 0xC00 || access == 0x1000 || access == 0x2000 || access == 0x3000)
            address += " | " + SymbolicAddress(r.accessStart);
        WIN_PutText(address, lineAttribute);
        WIN_FillToEndOfLine(WIN_BlankCell());
        // Counts only the scrolling part, since the address column lies in an area of its own.
        longest = std::max<int>(longest, static_cast<int>(text.size() + address.size()));
        if (IsCurrent(&r)) currentLine = line;
    }
    w->contentWidth = longest;
    // Keeps the cursor on the selected breakpoint when others are added or removed above it, but
    // only in the selected window.
    if (currentLine >= 0 && w->selected) WIN_SetCursorRange(w, -1, 0x10001000, currentLine);
    return 1;
}

// The line is the index Redraw used, so both must read the same list. Lines above or below the
// records give null.
BreakpointRecord* RecordAtLine(WindowRecord* w, int line) {
    BreakpointList& list = EMU_BreakListSource(w);
    if (line < 0 || line >= static_cast<int>(list.sorted.size())) return nullptr;
    return list.sorted[static_cast<std::size_t>(line)];
}

void Run(const std::string& text) { WIN_RunWindowCommand(text.c_str()); }

std::string Address(AddressValue a) {
    char buffer[64] = {};
    EMU_FormatAddress(buffer, a);
    return buffer;
}

// A text dropped on the window sets a breakpoint: an item dragged from another window at the
// tracked address (a data address as a read/write breakpoint), any other text as an address.
void Dropped(const char* text) {
    if (text[0] == ':') {
        // The tag has its A in second or third place. The second character is tested first, so a
        // lone colon is not read past its end.
        if (text[1] != 'A' && !(text[1] && text[2] == 'A')) return;
        AddressValue a{};
        if (EMU_TrackDataAddress(&a)) {
            // An address whose class has the bit 0x10000000 gets a plain breakpoint, any other one
            // "/rw".
            Run("b.s " + Address(a) + ((a.access & 0x10000000u) ? "" : " /rw"));
        } else if (EMU_TrackProgramAddress(&a)) {
            Run("b.s " + Address(a));
        }
        return;
    }
    // Without the HLL engine no text evaluates as an HLL expression.
    Run(std::string("b.s ") + text);
}

// The local menu's actions, on the current breakpoint.
int MenuDelete(CommandValue) {
    WIN_DeselectAllWindows();
    if (BreakpointRecord* r = EMU_CurrentListBreakpoint()) {
        EMU_DeleteOneBreakpoint(r);
        // Clears the selection so that no later operation looks for the deleted record.
        g_bl.current = false;
    }
    return 1;
}
int MenuEnable(CommandValue) {
    WIN_DeselectAllWindows();
    if (BreakpointRecord* r = EMU_CurrentListBreakpoint()) {
        EMU_EnableBreakpoint(r, (r->options & BPO_DISABLED) ? 0 : 1);
        // Refreshes the copied options, which PrepareMenu reads for the check mark next time.
        g_bl.options = r->options;
    }
    return 1;
}
int MenuChange(CommandValue) {
    WIN_DeselectAllWindows();
    if (BreakpointRecord* r = EMU_CurrentListBreakpoint())
        EMU_OpenBreakDialog(0, "", &r->start, r->types, r->options, r);
    return 1;
}
const LocalMenuEntry kMenu[] = {
    {CMD_SOFTKEY, "", "", " Change  ", 0, MenuChange, "[:breaknew]Change..."},
    {CMD_SOFTKEY, "", "", " Delete  ", 0, MenuDelete, "[:remove]Delete"},
    {CMD_SOFTKEY, "", "", " Enable  ", 0, MenuEnable, "Enable"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
// Index of Enable in kMenu. PrepareMenu uses it on the combined menu, so it depends on the order
// of the table and on the list's own entries coming first.
constexpr std::size_t kEnableEntry = 2;
// The menu as it opens: the breakpoint's own entries, then the debugger's address pop-up on it.
std::vector<LocalMenuEntry> g_popup;
// The returned pointer refers to the data of g_popup and holds until the vector is filled again,
// which is why every context message stores a fresh one.
const LocalMenuEntry* PrepareMenu() {
    EMU_OpenAddressPopup();
    EMU_MenuWithAddressPopup(kMenu, g_popup);
    if (g_bl.current && !(g_bl.options & BPO_DISABLED)) g_popup[kEnableEntry].flags |= WIN_MENU_ENTRY_CHECKED;
    return g_popup.data();
}
// The entry's value is the address of a string literal with the command line, which stays valid
// for the whole run.
int Button(CommandValue value) {
    Run(reinterpret_cast<const char*>(value));
    return 1;
}
#define BL_BUTTON(label, command) {CMD_SOFTKEY, "", "", "         ", reinterpret_cast<CommandValue>(command), Button, label}
const LocalMenuEntry kButtons[] = {
    BL_BUTTON("[:removeall]Delete All", "b.d"), BL_BUTTON("[:off]Disable", "b.dis"),
    BL_BUTTON("[:on]Enable", "b.en"),           BL_BUTTON("[:init]Init", "b.i"),
    BL_BUTTON("[:config]Select...", "Break.SELect"), BL_BUTTON("[:save]Store...", "STOre * Break"),
    BL_BUTTON("[:load]Load...", "DO *"),        BL_BUTTON("[:breaknew]Set...", "Break.Set"),
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
#undef BL_BUTTON

// Returns 1 for a message that is dealt with here and 0 for one the window system is to carry on
// with.
int WindowProc(WindowRecord* w, int message) {
    switch (message) {
        case WIN_MSG_CONTEXT:
            w->localMenu = PrepareMenu();
            return 0;   // the window system opens the pop-up of the local menu
        case WIN_MSG_PRESS: {
            // The record comes from the list this window shows, which need not be the main one.
            // Only its fields are copied; a later operation does nothing if the main list has no
            // equal record.
            BreakpointRecord* r = RecordAtLine(w, w->cursorLine);
            g_bl.current = r != nullptr;
            if (!r) {
                EMU_ClearPopupSelection();
                return 1;
            }
            g_bl.start = r->start;
            g_bl.end = r->end;
            g_bl.types = r->types;
            g_bl.options = r->options;
            EMU_SelectPopupAddress(r->start);
            WIN_ActivateWindow(w);
            return 1;
        }
        case WIN_MSG_DOUBLE: {
            BreakpointRecord* r = EMU_CurrentListBreakpoint();
            if (!r) return 1;
            // The options are tested with the type bits because a marker keeps its Read and Write
            // there. Data breakpoints open a data view, the others a listing.
            const bool data = ((r->types | r->options) & (BP_READ | BP_WRITE)) || ((r->options & 0x100) && !(r->options & BP_PROGRAM));
            Run((data ? "Data.View %var " : "Data.List ") + Address(r->start));
            return 1;
        }
        case 20:
            if (BreakpointRecord* r = EMU_CurrentListBreakpoint())
                EMU_OpenBreakDialog(0, "", &r->start, r->types, r->options, r);
            return 1;
        case 106: Dropped(WIN_SharedText()); return 1;
        // Both messages delete the selected breakpoint directly, without running a command.
        case 16:
        case 18:
            if (BreakpointRecord* r = EMU_CurrentListBreakpoint()) {
                EMU_DeleteOneBreakpoint(r);
                g_bl.current = false;
                w->changeFlags |= WIN_CH_REDRAW;
            }
            return 1;
        default: return 0;
    }
}

// Asks for a redraw on every call without comparing anything, so changes made elsewhere show up.
int Check(WindowRecord* w) {
    w->changeFlags |= WIN_CH_REDRAW;
    return 1;
}

// Without this, a later window at the same address would be taken for a breakpoint list.
void Destroyed(WindowRecord* w) { g_bl.windows.erase(w); }

int KindOption(CommandValue value) {
    g_bl.kind = static_cast<int>(value);
    return 1;
}
const CommandEntry kNumberPrompt[] = {
    {CMD_REMEMBER, nullptr, nullptr, "  <num>   ", 0, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
int HardOption(CommandValue) {
    // Set before the number is looked for, so HARD alone means list 0. Numbers from 0 to 31 are
    // accepted, and HARD 3 gives 13.
    g_bl.kind = 10;
    CBF_SkipBlanks();
    if (!*CBF_Cursor() || *CBF_Cursor() == '/' || *CBF_Cursor() == '\n') return 1;
    CBF_ReadNumberArg(kNumberPrompt);
    const std::int64_t n = PAR_Result().value.i;
    if (n < 0) CBF_RaiseAtArgument("##cbf_valtoosmall");
    if (n > 31) CBF_RaiseAtArgument("##cbf_valtoolarge");
    g_bl.kind = 10 + static_cast<int>(n);
    return 1;
}
CommandEntry kListOptions[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {CMD_KEYWORD, "O", "ONCHIP", " Onchip  ", 1, KindOption, nullptr},
    {CMD_KEYWORD, "P", "PHYSICAL", "Physical ", 2, KindOption, nullptr},
    {CMD_KEYWORD, "HARD", nullptr, "  HARD   ", 0, HardOption, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

}  // namespace

// Resolves the list on each call, so the result follows the connected system. A hardware number of
// BREAKMEM_LISTS or more gets the on-chip plan even when break memory exists.
BreakpointList& EMU_BreakListSource(const WindowRecord* w) {
    const ListWindow* lw = WindowOf(w);
    const int kind = lw ? lw->kind : 0;
    if (kind == 1) return EMU_OnchipPlanList();
    if (kind == 2) return EMU_MarksList();
    // HARD 0 to 2 on break-memory emulators: the last programmed plan of that list. Without a
    // hardware break unit the hardware lists are the on-chip plan's.
    if (kind >= 10 && kind < 10 + BREAKMEM_LISTS && EMU_HasBreakMemory()) return EMU_BreakMemoryPlan(kind - 10);
    if (kind >= 10) return EMU_OnchipPlanList();
    return EMU_MainBreakpointList();
}

int EMU_BreakListColumnWidth(const WindowRecord* w, int column) {
    const ListWindow* lw = WindowOf(w);
    return lw && column >= 0 && column < kColumns ? Width(lw->widths[column]) : 0;
}

BreakpointRecord* EMU_CurrentListBreakpoint() {
    if (!g_bl.current) return nullptr;
    for (BreakpointRecord* r : EMU_MainBreakpointList().sorted)
        if (IsCurrent(r)) return r;
    // The breakpoint has disappeared or changed its key, so the selection is dropped and later
    // calls return at once.
    g_bl.current = false;
    return nullptr;
}

int EMU_BreakListCommand(std::intptr_t) {
    // The option handlers leave their result in this shared field, so it is reset to keep an
    // earlier command's choice from carrying over.
    g_bl.kind = 0;
    CBF_ReadOptions(kListOptions);
    CBF_EndOfArguments();
    // Outside execute mode the line has only been parsed and no window is opened.
    if (!CBF_ExecuteMode()) return 0;
    const int kind = g_bl.kind;
    WindowRecord* w = WIN_CreateWindow(0x80008, kFixedColumns, 2, 0, 0, 0);
    if (!w) return 1;
    ListWindow& lw = g_bl.windows[w];
    lw = ListWindow{};
    // Has to be stored before the height is worked out below, because EMU_BreakListSource reads
    // the kind from this entry.
    lw.kind = kind;
    for (int c = 0; c < kColumns; ++c) lw.widths[c] = static_cast<std::uint32_t>(kSpecs[c].initial);
    w->kindNumber = 32;
    w->contentWidth = 30;
    w->contentHeight = WIN_UNKNOWN_SIZE;
    // One line per record plus one, but at least 5: 3 records ask for 5 lines and 10 records for
    // 11.
    w->requestedHeight = std::max<int>(5, static_cast<int>(EMU_BreakListSource(w).sorted.size()) + 1);
    w->redraw = Redraw;
    w->checkProc = Check;
    w->windowProc = WindowProc;
    w->destroyNotify = Destroyed;
    // Serves until the first context message, which puts the combined pop-up in its place.
    w->localMenu = kMenu;
    w->buttonMenu = kButtons;
    WIN_ShowNewWindow();
    return 1;
}

const CommandEntry* EMU_BreakListMenu() { return kMenu; }

// Forgets the selection and every registered window; windows still open then draw nothing.
void EMU_ResetBreakListForTests() { g_bl = BreakListState{}; }
