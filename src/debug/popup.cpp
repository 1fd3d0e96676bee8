/*
 * Builds the pop-up menu for a selected address, range or register and turns its entries into
 * command lines run through WIN_RunWindowCommand. A window first stores a selection;
 * EMU_OpenAddressPopup then fits the static entry tables to it, setting flags, sub-menu pointers,
 * the title and the marks in g_marks. The entry handlers later read the same g_selection and
 * tables, so a preparation belongs between selecting and choosing an entry. The direct breakpoint
 * actions further down need just the selection and look the breakpoints up afresh.
 */
#include "debug/popup.h"

#include "debug/breakopts.h"
#include "debug/breakpoints.h"
#include "debug/line_hooks.h"
#include "debug/system.h"
#include "debug/trace_hooks.h"
#include "link/backend.h"
#include "link/emu_state.h"
#include "link/target.h"
#include "win/marks.h"
#include "win/menu.h"
#include "win/winmgr.h"

namespace {

PopupSelection g_selection;
// Left unchanged when EMU_OpenAddressPopup returns early for an empty selection, which is why
// EMU_PopupHasSourceLine tests the state as well.
bool g_sourceLine = false;

constexpr std::uint32_t kMarks400 = 0xFF00FF;
// 0x7E00C000 is the union of the capability bits in kKinds (0x2000000 to 0x40000000, 0x4000 and
// 0x8000). A new kind with a capability needs its bit here, or MarksAt drops it and its entry
// never shows as set.
constexpr std::uint32_t kActionMarks = BPO_SPOT | 0x7E00C000;   // the action options that count as marks
// Lies above the low byte that holds the kind index, so one value carries both: kGoTill | 3 is
// 0x103, and its low byte still finds the record of " /R".
constexpr CommandValue kGoTill = 0x100;                           // an entry of a Go Till sub-menu

bool Kind400() { return (LINK_SystemKind() & SK_EMULATOR400) != 0; }

// The breakpoint kinds of the menus by index: the option text and the marks that show the kind.
struct BreakKind {
    int index;
    const char* option;
    // All these bits must be present for the kind to count as set; kind 15 with 0x18 needs both
    // 0x8 and 0x10.
    std::uint32_t marks;
    std::uint32_t capability;   // the break capability the kind needs (0: the ordinary kinds)
};
constexpr BreakKind kKinds[] = {
    {0, " /P", 0x1, 0},           {1, " /H", 0x2, 0},           {2, " /S", 0x4, 0},
    {3, " /R", 0x8, 0},           {4, " /W", 0x10, 0},          {5, " /A", 0x20, 0},
    {6, " /B", 0x40, 0},          {7, " /C", 0x80, 0},          {8, " /D", 0x100, 0},
    {9, " /E", 0x200, 0},         {15, " /R /W", 0x18, 0},      {16, " /WATCH", 0x2000000, 0x2000000},
    {17, " /TE", 0x4000000, 0x4000000},   {18, " /TD", 0x8000000, 0x8000000},
    {19, " /TON", 0x10000000, 0x10000000}, {20, " /TOFF", 0x20000000, 0x20000000},
    {21, " /TT", 0x40000000, 0x40000000}, {22, " /BT", 0x4000, 0x4000},
    {23, " /BC", 0x8000, 0x8000},
};
const BreakKind* KindOf(int index) {
    // The indices jump from 9 to 15, so a kind is searched for and not addressed by position; an
    // index without a record gives null.
    for (const BreakKind& k : kKinds)
        if (k.index == index) return &k;
    return nullptr;
}

std::string AddressText(AddressValue a) {
    char text[48];
    EMU_FormatAddress(text, a);
    return text;
}
AddressValue ProgramAddress() {
    // A range is represented by its start. The class is applied to a local copy, so g_selection
    // keeps the class the window gave it, from which EMU_OpenAddressPopup chooses the menus.
    AddressValue a = g_selection.state == 2 ? g_selection.rangeStart : g_selection.address;
    EMU_ApplyProgramClass(&a);
    return a;
}
int Run(const std::string& text) { return WIN_RunWindowCommand(text.c_str()); }

// The marks at the selected address: its breakpoint types and the action options.
std::uint32_t MarksAt(AddressValue a) {
    std::uint32_t types = 0, options = 0;
    EMU_BreakpointMarksAt(a, &types, &options);
    // Types and options share one word so that a kind can be tested with a single mask. On the
    // SK_EMULATOR400 kind, 0xFF00FF removes 0x100, 0x200 and the capability marks, so those kinds
    // never read as set there.
    const std::uint32_t marks = (types & BP_ALL) | (options & kActionMarks);
    return Kind400() ? marks & kMarks400 : marks;
}
// The marks of the last preparation, for the check marks of the menu. BreakEntry reads them again
// instead, since breakpoints can change while the menu is open.
std::uint32_t g_marks = 0;

// On-chip or simulated break units can break on data accesses and markers.
bool DataBreaksAvailable() {
    return (LINK_SystemKind() & (SK_VOTH | SK_EMULATOR400)) || EMU_CpuProperties().breakUnitCheck != 0;
}

// ---- The menu ---------------------------------------------------------------------------------

int BreakEntry(CommandValue value);
int DisplayEntry(CommandValue value);
int HereEntry(CommandValue) { return EMU_PopupAddressCommand("R.S PP ", ""); }
// The information on the variable at the address, else on the address.
int InfoEntry(CommandValue) {
    char name[512];
    // A range never takes the variable path; it goes whole to the address form below.
    if (g_selection.state == 1 && EMU_LineHooks().variableAt(g_selection.address, name, sizeof name) == 1)
        return Run(std::string("Y.INFO ") + name);
    return EMU_PopupAddressCommand("Y.INFO ", "");
}

// The softkeys of the character-mode menu: the kinds Program to Charly have one each.
constexpr const char* kKindSoftkeys[] = {"[program]", "  [hll]  ", " [spot]  ", " [read]  ",
                                         " [write] ", " [alpha] ", " [beta]  ", "[charly] "};
constexpr const char* KindSoftkey(CommandValue value) {
    // The low byte lets Go Till entries share these texts: 0x103 gives " [read]  ". Kinds from 8
    // up get blanks of the same nine-character width.
    return (value & 0xFF) < 8 ? kKindSoftkeys[value & 0xFF] : "         ";
}
#define BREAK_ENTRY(label, value) {CMD_SOFTKEY, "", "", KindSoftkey(value), value, BreakEntry, label}
#define MENU_END {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr}
// The tables are writable because PrepareBreakMenu rewrites their flags in place. Zero flags end a
// table; a hidden entry keeps CMD_SOFTKEY, so hiding it cannot cut the loops short.
CommandEntry kProgramBreaks[] = {
    BREAK_ENTRY("&Program", 0),   BREAK_ENTRY("&Hll", 1),          BREAK_ENTRY("&Spot", 2),
    BREAK_ENTRY("WATCH", 16),     BREAK_ENTRY("TraceEnable", 17),  BREAK_ENTRY("TraceON", 19),
    BREAK_ENTRY("TraceOFF", 20),  BREAK_ENTRY("TraceTrigger", 21), BREAK_ENTRY("BusTrigger", 22),
    BREAK_ENTRY("BusCount", 23),  MENU_END,
};
CommandEntry kDataBreaks[] = {
    BREAK_ENTRY("ReadWrite", 15),  BREAK_ENTRY("&Read", 3),        BREAK_ENTRY("&Write", 4),
    BREAK_ENTRY("&Spot", 2),       BREAK_ENTRY("&Alpha", 5),       BREAK_ENTRY("&Beta", 6),
    BREAK_ENTRY("&Charly", 7),     BREAK_ENTRY("&Delta", 8),       BREAK_ENTRY("&Echo", 9),
    BREAK_ENTRY("WATCH", 16),      BREAK_ENTRY("TraceEnable", 17), BREAK_ENTRY("TraceData", 18),
    BREAK_ENTRY("TraceON", 19),    BREAK_ENTRY("TraceOFF", 20),    BREAK_ENTRY("TraceTrigger", 21),
    BREAK_ENTRY("BusTrigger", 22), BREAK_ENTRY("BusCount", 23),    MENU_END,
};
CommandEntry kGeneralBreaks[] = {
    BREAK_ENTRY("&Program", 0), BREAK_ENTRY("&Spot", 2),    BREAK_ENTRY("ReadWrite", 15), BREAK_ENTRY("&Read", 3),
    BREAK_ENTRY("&Write", 4),   BREAK_ENTRY("&Alpha", 5),   BREAK_ENTRY("&Beta", 6),      BREAK_ENTRY("&Charly", 7),
    BREAK_ENTRY("&Delta", 8),   BREAK_ENTRY("&Echo", 9),    MENU_END,
};
CommandEntry kDataGoTill[] = {
    BREAK_ENTRY("ReadWrite", kGoTill | 15), BREAK_ENTRY("&Read", kGoTill | 3), BREAK_ENTRY("&Write", kGoTill | 4),
    MENU_END,
};
CommandEntry kGeneralGoTill[] = {
    BREAK_ENTRY("&Program", kGoTill | 0), BREAK_ENTRY("ReadWrite", kGoTill | 15), BREAK_ENTRY("&Read", kGoTill | 3),
    BREAK_ENTRY("&Write", kGoTill | 4),   MENU_END,
};
#undef BREAK_ENTRY

// The order is used in arithmetic: each indirect display stands three after its direct one, so n %
// 3 picks the command (kIndirectDump is 5, giving 2, "Data.dump "). The values also index
// kDisplay.
enum Display : int { kList, kView, kDump, kIndirectList, kIndirectView, kIndirectDump };
#define DISPLAY_ENTRY(softkey, label, value) {CMD_SOFTKEY, "", "", softkey, value, DisplayEntry, label}
CommandEntry kDisplay[] = {
    DISPLAY_ENTRY(" [list]  ", "[:list]&List", kList),
    DISPLAY_ENTRY(" [view]  ", "[:view]&View Detailed", kView),
    DISPLAY_ENTRY(" [dump]  ", "[:dump]&Dump", kDump),
    DISPLAY_ENTRY("[list-i] ", "[:ilist]Indirect List", kIndirectList),
    DISPLAY_ENTRY("[view-i] ", "[:iview]Indirect View", kIndirectView),
    DISPLAY_ENTRY("[dump-i] ", "[:idump]&Indirect Dump", kIndirectDump),
    MENU_END,
};
#undef DISPLAY_ENTRY

// Positions in kMenu. Both lists have to change together, since flags, title and sub-menus are set
// through these indices.
enum Entry : int { kTitle, kGoTillAction, kGoTillMenu, kBreakDialog, kBreakMenu, kDisplayMenu, kHere, kEdit, kInfo };
CommandEntry kMenu[] = {
    {CMD_SOFTKEY | CMD_LOCKED, "", "", "         ", 0, nullptr, "Address"},
    {CMD_SOFTKEY, "", "", " [go.to] ", 0, EMU_PopupGoTillEntry, "[:gotill]Go &Till"},
    {CMD_INCLUDE, "", "", "         ", 0, nullptr, "[:gotill]Go &Till"},
    {CMD_SOFTKEY, "", "", "         ", 0, EMU_PopupBreakDialogEntry, "[:breaknew]Breakpoint..."},
    {CMD_INCLUDE, "", "", "         ", 0, nullptr, "[:break]&Breakpoints"},
    {CMD_INCLUDE, "", "", "         ", 0, nullptr, "[:listordump]Display &Memory"},
    {CMD_SOFTKEY, "", "", "[r.s pp] ", 0, HereEntry, "[:here]Set PC &Here"},
    {CMD_SOFTKEY, "", "", "  EDIT   ", 0, EMU_PopupEditSourceEntry, "[:edit]&Edit Source"},
    {CMD_SOFTKEY, "", "", "         ", 0, InfoEntry, "[:symbols]View &Info"},
    MENU_END,
};
#undef MENU_END

void SetFlag(CommandEntry& e, std::uint32_t flag, bool on) { e.flags = on ? e.flags | flag : e.flags & ~flag; }

// Checks and hides the breakpoint entries of a sub-menu; true when any stays visible.
bool PrepareBreakMenu(CommandEntry* table, bool programMenu, bool dataMenu) {
    // Spot depends on data breaks in the data menu alone; the other menus keep it in any case.
    const bool data = !dataMenu || DataBreaksAvailable();
    const bool advanced = DataBreaksAvailable();
    const std::uint32_t capabilities = EMU_BreakCapabilities();
    bool any = false;
    for (CommandEntry* e = table; e->flags; ++e) {
        const int index = static_cast<int>(e->value & 0xFF);
        const bool goTill = (e->value & kGoTill) != 0;
        // The record is used below without a null test, so each value in these tables needs one in
        // kKinds.
        const BreakKind* k = KindOf(index);
        std::string text;
        // Reads g_marks, which must be set before. A Go Till entry is an action without a state
        // and is never checked.
        SetFlag(*e, WIN_MENU_ENTRY_CHECKED, !goTill && EMU_PopupBreakOptionState(index, g_marks, programMenu, &text));
        // Kinds 0 and 1 always stay and 3 to 15 need data breaks. Kinds from 16 up come out false
        // here and are decided by the capability test that follows: TraceEnable shows just when
        // 0x4000000 is among the capabilities.
        bool shown = index <= 1 || (index == 2 && data) || (index >= 3 && index <= 15 && advanced);
        if (k->capability) shown = (capabilities & k->capability) != 0;
        if (goTill && index > 2) shown = advanced;
        SetFlag(*e, CMD_DISABLED, !shown);
        any = any || shown;
    }
    return any;
}

// The two Go Till entries carry the same label, so one has to be hidden whenever the other shows.
void ShowOnly(Entry shown, Entry hidden) {
    SetFlag(kMenu[shown], CMD_DISABLED, false);
    SetFlag(kMenu[hidden], CMD_DISABLED, true);
}

int BreakEntry(CommandValue value) {
    if (!g_selection.state) return 1;
    const int index = static_cast<int>(value & 0xFF);
    const AddressValue a = ProgramAddress();
    std::string text;
    // The entry's value does not say which menu it came from; the sub-menu attached by the last
    // preparation does, and that decides between " /P" and " /RW".
    const bool programMenu = kMenu[kBreakMenu].value == CBF_TableValue(kProgramBreaks);
    const bool set = EMU_PopupBreakOptionState(index, MarksAt(a), programMenu, &text);
    if (value & kGoTill) return Run("G " + AddressText(a) + text), 1;
    // Choosing an entry toggles its kind: WATCH in the program menu, outside the SK_EMULATOR400
    // kind, runs "B.S <address> /WATCH /P", and "B.D" with the same text once the mark is there.
    Run((set ? "B.D " : "B.S ") + AddressText(a) + text);
    return 1;
}

// The pointer at the address, read in the width of a code address.
std::string PointerRead(AddressValue a) {
    const int width = EMU_Settings().addressWidth;
    const char* read = width == 8 ? "d.q(" : width == 4 ? "d.l(" : width == 3 ? "d.tb(" : "d.w(";
    return read + AddressText(a) + ")";
}

int DisplayEntry(CommandValue value) {
    if (!g_selection.state) return 1;
    static const char* const kCommands[] = {"Data.List ", "Data.View ", "Data.dump "};
    const int n = static_cast<int>(value);
    const char* command = kCommands[n % 3];
    const char* suffix = n % 3 == kDump ? " /DIALOG" : "";
    // Direct displays can take a whole range. The indirect ones follow a single pointer, which is
    // why they are disabled for ranges.
    if (n < kIndirectList) {
        WIN_DeselectAllWindows();
        return EMU_PopupAddressCommand(command, suffix), 1;
    }
    // Without a valid register set the pointer gets the prefix "e:". A dump through register ER6
    // is then "Data.dump e:r(ER6) /DIALOG", otherwise "Data.dump r(ER6) /DIALOG".
    const std::string e = LINK_Registers(0).w[REG_VALID] == 0 ? "e:" : "";
    const std::string pointer = g_selection.reg.empty() ? PointerRead(g_selection.address) : "r(" + g_selection.reg + ")";
    Run(command + e + pointer + suffix);
    return 1;
}

// The breakpoint record of the kinds at the address: 1 set, 2 disabled, 0 none.
int StateOf(AddressValue a, std::uint32_t types) {
    const BreakpointRecord* r = EMU_FindBreakpointOfType(a, types);
    if (!r) return 0;
    return (r->options & BPO_DISABLED) ? 2 : 1;
}

// "B.D" when a program breakpoint is set at the selected address, "B.EN" when one is disabled
// there, else `otherwise`; the command with the address and the option text.
int Cycle(const char* whenSet, const char* otherwise, std::uint32_t types, const char* option) {
    if (!g_selection.state) return 0;
    const std::string at = AddressText(ProgramAddress()) + option;
    // With "B.DIS " as whenSet, repeated calls go from none to set (B.S), to disabled (B.DIS), and
    // back to set (B.EN). With "B.D " they alternate between set and none.
    const int state = StateOf(ProgramAddress(), types);
    return Run((state == 1 ? whenSet : state == 2 ? "B.EN " : otherwise) + at);
}

}  // namespace

PopupSelection& EMU_PopupSelection() { return g_selection; }
// The range fields repeat the address, and a range below repeats its start as the address, so
// either field gives a usable start.
void EMU_SelectPopupAddress(AddressValue a) { g_selection = PopupSelection{1, a, a, a, {}}; }
void EMU_SelectPopupRange(AddressValue start, AddressValue end) {
    g_selection = PopupSelection{2, start, start, end, {}};
}
void EMU_SelectPopupRegister(const char* name) {
    // A register selection counts as state 1 though its addresses are empty, so code has to look
    // at `reg` before using them. A null or empty name clears the selection.
    g_selection = name && *name ? PopupSelection{1, {}, {}, {}, name} : PopupSelection{};
}
void EMU_ClearPopupSelection() { g_selection = PopupSelection{}; }

bool EMU_PopupBreakOptionState(int index, std::uint32_t marks, bool programMenu, std::string* text) {
    // For a known index the text is filled in whatever the result; for an unknown one it stays
    // untouched.
    const BreakKind* k = KindOf(index);
    if (!k) return false;
    *text = k->option;
    const bool kind400 = Kind400();
    if (!kind400 && (index == 2 || index >= 16)) *text += programMenu ? " /P" : " /RW";
    // Outside the SK_EMULATOR400 kind, spot is an action option of the breakpoint and not a type,
    // so its mark is BPO_SPOT and not the 0x4 of the table.
    if (!kind400 && index == 2) return (marks & BPO_SPOT) != 0;
    // Read and Write must stand alone: when both marks are set (0x18), neither entry matches and
    // ReadWrite is checked instead.
    if (index == 3 || index == 4) return (marks & (BP_READ | BP_WRITE)) == k->marks;
    return (marks & k->marks) == k->marks;
}

std::uint32_t EMU_OpenAddressPopup() {
    if (!g_selection.state) {
        // The end record has zero flags and must keep them, or walks over the table would run past
        // it.
        for (CommandEntry& e : kMenu)
            if (e.flags) e.flags |= CMD_LOCKED;
        g_marks = 0;
        return 0;
    }
    // Undoes what an earlier opening locked or hid. It starts behind the title, which stays
    // locked.
    for (int i = kGoTillAction; kMenu[i].flags; ++i) SetFlag(kMenu[i], CMD_LOCKED | CMD_DISABLED, false);
    kMenu[kDisplayMenu].value = CBF_TableValue(kDisplay);
    const bool reg = !g_selection.reg.empty();
    // A register hides the three direct displays. An address hides the indirect ones for the
    // moment; the later loop brings them back unless a range is selected.
    for (int i = kList; i <= kIndirectDump; ++i) SetFlag(kDisplay[i], CMD_DISABLED, reg == (i < kIndirectList));
    if (reg) {
        // Nothing of a register lies in memory but what it points to.
        for (int i = kGoTillAction; kMenu[i].flags; ++i) SetFlag(kMenu[i], CMD_DISABLED, i != kDisplayMenu);
        kMenu[kTitle].help = "Variable";
        g_marks = 0;
        g_sourceLine = false;
        return 0;
    }
    const AddressValue a = ProgramAddress();
    // Has to come before the PrepareBreakMenu calls, which take their check marks from g_marks.
    g_marks = MarksAt(a);
    for (int i = kIndirectList; i <= kIndirectDump; ++i) SetFlag(kDisplay[i], CMD_DISABLED, g_selection.state == 2);
    char file[512];
    int line = 0;
    g_sourceLine = EMU_LineHooks().sourceLine(a, file, sizeof file, &line) == 1;
    SetFlag(kMenu[kEdit], CMD_LOCKED, !g_sourceLine);
    // The class decides the title and which breakpoints are offered.
    const std::uint32_t access = g_selection.address.access;
    // Exactly one of the two class bits must be set; with both or neither the general menu is
    // used. The class comes from the selection itself, as `a` already had the program class
    // applied.
    const bool program = (access & 0x10000000u) && !(access & 0x20000000u);
    const bool data = (access & 0x20000000u) && !(access & 0x10000000u);
    CommandEntry* breaks = program ? kProgramBreaks : data ? kDataBreaks : kGeneralBreaks;
    kMenu[kTitle].help = program ? "Program Address" : data ? "Data Address" : "Address";
    kMenu[kBreakMenu].value = CBF_TableValue(breaks);
    // Every sub-menu is prepared: other windows' menus offer the program one.
    PrepareBreakMenu(kProgramBreaks, true, false);
    PrepareBreakMenu(kDataBreaks, false, true);
    PrepareBreakMenu(kGeneralBreaks, false, false);
    // Prepares the chosen table a second time with the same arguments as above, so its flags do
    // not change; the call is there for the result.
    const bool breaksShown = PrepareBreakMenu(breaks, program, data);
    SetFlag(kMenu[kBreakMenu], CMD_DISABLED, !breaksShown);
    // On the SK_EMULATOR400 kind the mask leaves out 0x2, so an address with nothing but the " /H"
    // mark does not check the sub-menu.
    SetFlag(kMenu[kBreakMenu], WIN_MENU_ENTRY_CHECKED, g_marks & (Kind400() ? 0xFF00FDu : ~0u));
    if (program) {
        ShowOnly(kGoTillAction, kGoTillMenu);
    } else {
        CommandEntry* goTill = data ? kDataGoTill : kGeneralGoTill;
        kMenu[kGoTillMenu].value = CBF_TableValue(goTill);
        ShowOnly(kGoTillMenu, kGoTillAction);
        // Must follow ShowOnly, which would show the entry again. The data table can end up with
        // nothing visible; the general one always keeps Program.
        SetFlag(kMenu[kGoTillMenu], CMD_DISABLED, !PrepareBreakMenu(goTill, false, data));
    }
    return g_marks;
}

const CommandEntry* EMU_AddressPopupMenu() { return kMenu; }
const CommandEntry* EMU_ProgramBreakMenu() { return kProgramBreaks; }
bool EMU_PopupHasSourceLine() { return g_selection.state && g_sourceLine; }

const CommandEntry* EMU_MenuWithAddressPopup(const CommandEntry* own, std::vector<CommandEntry>& menu) {
    // The entries are copied with their present flags, so EMU_OpenAddressPopup has to run first.
    // The returned pointer holds until `menu` is changed or destroyed.
    menu.clear();
    for (const CommandEntry* e = own; e->flags; ++e) menu.push_back(*e);
    for (const CommandEntry* e = kMenu; e->flags; ++e) menu.push_back(*e);
    menu.push_back(CommandEntry{0, nullptr, nullptr, nullptr, 0, nullptr, nullptr});
    return menu.data();
}

int EMU_PopupAddressCommand(const char* prefix, const char* suffix) {
    if (!g_selection.state) return 0;
    char text[96];
    AddressValue start = g_selection.state == 2 ? g_selection.rangeStart : g_selection.address;
    AddressValue end = g_selection.rangeEnd;
    // Uses the access class hook and not the program class, so that data addresses can be
    // displayed as such. Both ends of a range need it.
    EMU_TraceHooks().applyAccessClass(&start);
    if (g_selection.state == 2) {
        EMU_TraceHooks().applyAccessClass(&end);
        EMU_FormatRange(text, start, end);
    } else {
        EMU_FormatAddress(text, start);
    }
    return Run(std::string(prefix) + text + suffix);
}

int EMU_PopupToggleBreakpoint(int column) {
    if (!g_selection.state || column < 0 || column > 9) return 0;
    if (!Kind400()) {
        if (column == 5 || column == 6) return 0;
        // Columns 9 to 2 stand for kinds 0 to 7. Outside the SK_EMULATOR400 kind, 7 and 8 move to
        // 5 and 6: column 8 becomes 6, and 9 - 6 = 3 is " /R"; column 7 gives 4, " /W".
        if (column == 7 || column == 8) column -= 2;
        else if (column < 2) return 0;
    } else if (column < 2) {
        return 0;
    }
    const BreakKind* k = KindOf(9 - column);
    return Cycle("B.D ", "B.S ", k->marks, k->option);
}

int EMU_PopupGoOrBreak() {
    if (!g_selection.state) return 0;
    return Run((EMU_State().runState ? "B " : "G ") + AddressText(ProgramAddress()));
}

int EMU_PopupBreakDialog() {
    if (!g_selection.state) return 0;
    return Run("Break.Set " + AddressText(ProgramAddress()) + " /DIALOG");
}

int EMU_PopupSetOrDeleteBreak() {
    if (!g_selection.state) return 0;
    const AddressValue a = ProgramAddress();
    // Unlike Cycle, this treats a disabled breakpoint like a missing one and sends "B ", not "B.EN
    // ".
    return Run((StateOf(a, BP_PROGRAM) == 1 ? "B.D " : "B ") + AddressText(a));
}

int EMU_PopupCycleBreakDelete() { return Cycle("B.D ", "B.S ", BP_PROGRAM, ""); }
int EMU_PopupCycleBreakDisable() { return Cycle("B.DIS ", "B.S ", BP_PROGRAM, ""); }

int EMU_PopupEditSource() {
    if (!g_selection.state) return 0;
    char file[512];
    int line = 0;
    if (EMU_LineHooks().sourceLine(ProgramAddress(), file, sizeof file, &line) != 1) return 0;
    // The name comes from the object file: quoted, its quotes doubled.
    std::string quoted = "\"";
    // Without the doubling, a quote inside the name would end the argument early: a"b is sent as
    // "a""b".
    for (const char* c = file; *c; ++c) quoted += *c == '"' ? std::string("\"\"") : std::string(1, *c);
    return Run("EDIT " + quoted + "\" " + std::to_string(line) + ".");
}

int EMU_PopupGoTillEntry(CommandValue) {
    // The result is dropped: the handler reports 1 even when nothing was selected.
    EMU_PopupGoOrBreak();
    return 1;
}
int EMU_PopupBreakDialogEntry(CommandValue) {
    EMU_PopupBreakDialog();
    return 1;
}
int EMU_PopupEditSourceEntry(CommandValue) {
    EMU_PopupEditSource();
    return 1;
}
