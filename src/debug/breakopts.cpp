/*
 * Turns the text of breakpoint commands into breakpoint requests, and writes the breakpoints in
 * the main list back out as commands. A command handler reads an address first, then runs the
 * option table, whose handlers collect types, options and extras in one shared parse state. The
 * parser completes that state with defaults and copies it to the caller, which adds, deletes or
 * enables breakpoints. Handlers also lock table entries that no longer fit what was given, so a
 * parse has to start by resetting both the state and the locks. The selection masks and the dialog
 * request live apart from this and outlast a parse.
 */
#include "debug/breakopts.h"

#include <cstdio>
#include <cstring>
#include <string>

#include <strings.h>

#include "core/args.h"
#include "core/cmd.h"
#include "core/error.h"
#include "core/exprvalue.h"
#include "core/numformat.h"
#include "core/store.h"
#include "debug/go.h"
#include "debug/line_hooks.h"
#include "debug/runcond_hooks.h"
#include "debug/task_hooks.h"
#include "debug/view_hooks.h"
#include "debug/regcmds.h"
#include "debug/runcmds.h"
#include "debug/system.h"
#include "expr/expr.h"
#include "link/backend.h"
#include "link/emu_state.h"
#include "win/msgline.h"

namespace {

// The option table, in the order of its entries (index 0 is the header).
enum Opt : int {
    // These are indexes into kOptions, so an entry added or moved there has to be added or moved
    // here too. HideRange also relies on the order: the runs O_MRW to O_VW, O_A to O_E and O_SPOT
    // to O_BC must stay unbroken.
    O_HEADER, O_P, O_RW, O_R, O_W, O_MRW, O_MR, O_MW, O_RRW, O_RR, O_REGW, O_VRW, O_VR, O_VW, O_ALL,
    O_A, O_B, O_C, O_D, O_E, O_SPOT, O_WATCH, O_TE, O_TD, O_TON, O_TOFF, O_TT, O_BT, O_BC, O_ONCHIP,
    O_HARD, O_SOFT, O_DIS, O_DISHIT, O_NM, O_EX, O_DATA, O_TASK, O_COUNT, O_COND, O_VCOND, O_CMD,
    O_RESUME, O_DIALOG, O_ANH, O_HLL, O_END
};

// What the option handlers gather during one parse. A handler receives nothing but its table
// value, so its result and the context it needs pass through here. EMU_ParseBreakOptions clears it
// at the start, which means a second parse overwrites the first.
struct ParseState {
    // Caller's mode without bit 1. The data handlers test bit 2 (plain numbers) and bit 8 (no
    // width keyword).
    int mode = 0;
    std::uint32_t types = 0, options = 0;
    BreakData data{};
    BreakCondition condition{};
    BreakCommandText command{};
    // For a register access the offset holds the register index instead of an address, the same in
    // start and end.
    AddressValue accessStart{}, accessEnd{};
    // 1 when accessEnd counts as the end of a range, 0 when the access is a single address or
    // register.
    int accessRange = 0;
    // Number of characters the access argument took in the command line, not a size in bytes.
    int accessWidth = 0;
    // Set by VarOption for an lvalue of kind 2; the parser may then widen the access to the full
    // 32-bit space.
    int wholeSpace = 0;
    std::uint32_t task = 0, count = 0;
    // The breakpoint's own address range, both ends included. It is filled before the options are
    // read, because VarOption derives its scope from it.
    AddressValue start{}, end{};
};
ParseState g_ps;

// State that lasts between commands: the implementation chosen per breakpoint type, and whether
// the last B.Set style command asked for the dialog.
struct BreakModuleState {
    BreakSelectMasks masks{};
    int dialog = 0;
};
BreakModuleState g_bm;

int TypeOption(CommandValue);
int MemoryOption(CommandValue);
int RegisterOption(CommandValue);
int VarOption(CommandValue);
int MarkerOption(CommandValue);
int ActionOption(CommandValue);
int FlagOption(CommandValue);
int AllOption(CommandValue);
int DataGroup(CommandValue);
int TaskOption(CommandValue);
int CountOption(CommandValue);
int CondOption(CommandValue);
int VcondOption(CommandValue);
int CmdOption(CommandValue);
int ResumeOption(CommandValue);
int DialogOption(CommandValue);
int IgnoredOption(CommandValue) { return 1; }
int DataWidth(CommandValue);

// The value is the data width in bytes, with 0 for AUTO.
CommandEntry kDataTable[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {CMD_KEYWORD, "", "AUTO", "  AUTO   ", 0, DataWidth, nullptr},
    {CMD_KEYWORD, "B", "BYTE", "  Byte   ", 1, DataWidth, nullptr},
    {CMD_KEYWORD, "W", "WORD", "  Word   ", 2, DataWidth, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

constexpr std::uint32_t K = CMD_KEYWORD;
// The value is the bit an option sets, but the handler decides in which word: 0x1000 from
// MEMORYREAD goes into the types, 0x1000 from HARD into the options. The table is not const, since
// the flags change while options are being read.
CommandEntry kOptions[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {K, "P", "PROGRAM", " Program ", 0x1, TypeOption, nullptr},
    {K, "RW", "READWRITE", "ReadWrite", 0x18, TypeOption, nullptr},
    {K, "R", "READ", "  Read   ", 0x8, TypeOption, nullptr},
    {K, "W", "WRITE", "  Write  ", 0x10, TypeOption, nullptr},
    {K, "MRW", "MEMORYREADWRITE", "MemoryReadWrite", 0x3000, MemoryOption, nullptr},
    {K, "MR", "MEMORYREAD", "MemoryRead", 0x1000, MemoryOption, nullptr},
    {K, "MW", "MEMORYWRITE", "MemoryWrite", 0x2000, MemoryOption, nullptr},
    {K, "RRW", "REGISTERREADWRITE", "RegisterReadWrite", 0xC00, RegisterOption, nullptr},
    {K, "RR", "REGISTERREAD", "RegisterRead", 0x400, RegisterOption, nullptr},
    {K, "RW", "REGISTERWRITE", "RegisterWrite", 0x800, RegisterOption, nullptr},
    {K, "VRW", "VARREADWRITE", "VarReadWrite", 0xC00, VarOption, nullptr},
    {K, "VR", "VARREAD", " VarRead ", 0x400, VarOption, nullptr},
    {K, "VW", "VARWRITE", "VarWrite ", 0x800, VarOption, nullptr},
    {K, "ALL", nullptr, "   ALL   ", 0, AllOption, nullptr},
    {K, "A", "ALPHA", "  Alpha  ", 0x20, MarkerOption, nullptr},
    {K, "B", "BETA", "  Beta   ", 0x40, MarkerOption, nullptr},
    {K, "C", "CHARLY", " Charly  ", 0x80, MarkerOption, nullptr},
    {K, "D", "DELTA", "  Delta  ", 0x100, MarkerOption, nullptr},
    {K, "E", "ECHO", "  Echo   ", 0x200, MarkerOption, nullptr},
    {K, "S", "SPOT", "  Spot   ", 0x1000000, ActionOption, nullptr},
    {K, "WATCH", nullptr, "  WATCH  ", 0x2000000, ActionOption, nullptr},
    {K, "TE", "TRACEENABLE", "TraceEnable", 0x4000000, ActionOption, nullptr},
    {K, "TD", "TRACEDATA", "TraceData", 0x8000000, ActionOption, nullptr},
    {K, "TON", "TRACEON", " TraceON ", 0x10000000, ActionOption, nullptr},
    {K, "TOFF", "TRACEOFF", "TraceOFF ", 0x20000000, ActionOption, nullptr},
    {K, "TT", "TRACETRIGGER", "TraceTrigger", 0x40000000, ActionOption, nullptr},
    {K, "BT", "BUSTRIGGER", "BusTrigger", 0x4000, ActionOption, nullptr},
    {K, "BC", "BUSCOUNT", "BusCount ", 0x8000, ActionOption, nullptr},
    {K, "O", "ONCHIP", " Onchip  ", 0x400, FlagOption, nullptr},
    {K, "HARD", nullptr, "  HARD   ", 0x1000, FlagOption, nullptr},
    {K, "SOFT", nullptr, "  SOFT   ", 0x800, FlagOption, nullptr},
    {K, "DIS", "DISABLE", " DISable ", 0x80000, FlagOption, nullptr},
    {K, "DISHIT", "DISABLEHIT", "DISableHIT", 0x2, FlagOption, nullptr},
    {K, "NM", "NOMARK", " NoMark  ", 0x4, FlagOption, nullptr},
    {K, "EX", "EXCLUDE", " EXclude ", 0x20, FlagOption, nullptr},
    {CMD_SUBCOMMAND, "DATA", nullptr, "  DATA   ", 0, DataGroup, nullptr},
    {K, "TASK", nullptr, "  TASK   ", 0, TaskOption, nullptr},
    {K, "COUNT", nullptr, "  COUNT  ", 0, CountOption, nullptr},
    {K, "COND", "CONDITION", "CONDition", 0, CondOption, nullptr},
    {K, "VCOND", "VARCONDITION", "VarCONDition", 1, VcondOption, nullptr},
    {K, "CMD", nullptr, "   CMD   ", 0, CmdOption, nullptr},
    {K, "RESUME", nullptr, " RESUME  ", 0, ResumeOption, nullptr},
    {K, "DIALOG", nullptr, " DIALOG  ", 0, DialogOption, nullptr},
    {K, "ANH", "ALLNOTHLL", nullptr, 0, AllOption, nullptr},
    {K, "H", "HLL", nullptr, 0, IgnoredOption, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
// Compares the number of entries with the enum, not their order; two swapped entries would still
// compile and lock the wrong options.
static_assert(sizeof kOptions / sizeof kOptions[0] == O_END + 1);

// Locks stay in the static table after the parse; RestrictTable lifts them at the start of the
// next one.
void Hide(std::initializer_list<int> which) {
    for (int i : which) kOptions[i].flags |= CMD_LOCKED;
}
void Lock(int i, bool on) {
    if (on) kOptions[i].flags |= CMD_LOCKED;
    else kOptions[i].flags &= ~CMD_LOCKED;
}
// Both ends are included.
void HideRange(int from, int to) {
    for (int i = from; i <= to; ++i) kOptions[i].flags |= CMD_LOCKED;
}
void HideMarkers() {
    HideRange(O_A, O_E);
    Hide({O_ALL, O_ANH});
}
void HideActions() { HideRange(O_SPOT, O_BC); }
void HideConditions() { Hide({O_COND, O_VCOND, O_CMD, O_RESUME}); }
void HideAccessTypes() { Hide({O_P, O_RW, O_R, O_W}); }
void HideAccessOptions() { HideRange(O_MRW, O_VW); }

std::uint32_t Caps() { return EMU_BreakCapabilities(); }

// Whether an argument follows at the cursor: the end of the text, a newline and the slash of the
// next option count as none. Blanks are not skipped, so a blank counts as text.
bool MoreText() {
    char c = *CBF_Cursor();
    return c && c != '/' && c != '\n';
}

// Reads a register name as the access and keeps its index in the offset of accessStart, from where
// AccessText turns it back into a name. The plain access types are locked afterwards.
void ReadAccessRegister(std::uint32_t type) {
    static const CommandEntry kRegPrompt[] = {
        {CMD_REMEMBER, nullptr, nullptr, "  <reg>  ", 0, nullptr, nullptr},
        {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
    };
    const char* before = CBF_Cursor();
    int index = EMU_ParseRegisterName(kRegPrompt);
    g_ps.types |= type;
    g_ps.accessStart = g_ps.accessEnd = AddressValue{static_cast<std::uint32_t>(index), 0};
    g_ps.accessRange = 0;
    g_ps.accessWidth = static_cast<int>(CBF_Cursor() - before);
    HideAccessTypes();
}

// The plain types. When text follows the option and the CPU has capability 0x2000, that text is
// read as a register instead.
int TypeOption(CommandValue value) {
    if (MoreText() && (Caps() & 0x2000)) {
        ReadAccessRegister(0x800);
        return 1;
    }
    g_ps.types |= static_cast<std::uint32_t>(value);
    // Program and data types exclude each other. The test looks at the types gathered so far, so
    // after /READ a following /WRITE is still open and gives 0x8 | 0x10 = 0x18, while /PROGRAM is
    // locked.
    if (g_ps.types & (BP_READ | BP_WRITE)) Hide({O_P});
    else Hide({O_RW, O_R, O_W});
    // Capability 0x200000 lets markers and access types be combined in one breakpoint;
    // MarkerOption makes the same test from the other side.
    if (!(Caps() & 0x200000)) HideMarkers();
    HideAccessOptions();
    return 1;
}

// Reads the accessed memory, an address or a range, and stores it beside the breakpoint's own
// address. A single address sets start and end alike with accessRange 0.
int MemoryOption(CommandValue value) {
    g_ps.types |= static_cast<std::uint32_t>(value);
    const char* before = CBF_Cursor();
    std::uint32_t type = EMU_ParseArg(PAR_BIT_ADDRESS | PAR_BIT_ADDRRANGE | CBF_ARG_OPTIONS);
    const ExprValue& r = PAR_Result();
    if (type == PAR_BIT_ADDRRANGE) {
        const ParAddrRange& ar = r.value.adrr;
        g_ps.accessStart = AddressValue{static_cast<std::uint32_t>(ar.elemente[0].address), ar.elemente[0].access};
        // The last element is the end of the range, whatever the number of elements.
        g_ps.accessEnd = AddressValue{static_cast<std::uint32_t>(ar.elemente[ar.elnumber - 1].address),
                                      ar.elemente[ar.elnumber - 1].access};
        g_ps.accessRange = 1;
    } else {
        g_ps.accessStart = g_ps.accessEnd = AddressValue{static_cast<std::uint32_t>(r.value.adr.address), r.value.adr.access};
        g_ps.accessRange = 0;
    }
    g_ps.accessWidth = static_cast<int>(CBF_Cursor() - before);
    HideAccessTypes();
    return 1;
}

int RegisterOption(CommandValue value) {
    ReadAccessRegister(static_cast<std::uint32_t>(value));
    return 1;
}

// Resolves a variable to its location and turns the option into a register or a memory access. If
// the evaluation fails, no type and no access range are set.
int VarOption(CommandValue value) {
    // The variable is looked up in the scope of the middle of the breakpoint range: 0x100 to 0x110
    // gives 0x108. Halving the difference instead of the sum keeps high addresses from overflowing
    // 32 bits.
    AddressValue scope{g_ps.start.offset + (g_ps.end.offset - g_ps.start.offset) / 2, g_ps.start.access};
    AddressValue s{}, e{};
    int kind = 0;
    const char* before = CBF_Cursor();
    if (EMU_LineHooks().hllEvaluateLvalue(scope, &s, &e, &kind)) {
        g_ps.options |= 0x200;
        g_ps.accessRange = 1;
        g_ps.accessStart = s;
        g_ps.accessEnd = e;
        // The table holds the register bits. Kind 1 keeps them; other kinds shift them by two onto
        // the memory bits: 0x400 becomes 0x1000 (read), 0x800 becomes 0x2000 (write) and 0xC00
        // becomes 0x3000 (both).
        g_ps.types |= kind == 1 ? static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value) << 2;
        if (kind == 2) g_ps.wholeSpace = 1;
    }
    g_ps.accessWidth = static_cast<int>(CBF_Cursor() - before);
    HideAccessTypes();
    return 1;
}

// A marker excludes actions, conditions and commands, but leaves the other markers open, so
// several can be joined in one breakpoint.
int MarkerOption(CommandValue value) {
    g_ps.types |= static_cast<std::uint32_t>(value);
    HideActions();
    if (!(Caps() & 0x200000)) HideAccessTypes();
    HideConditions();
    return 1;
}

// Locks the whole action group after the first action, which fits StoreBreakpoint, where a single
// action is written per breakpoint.
int ActionOption(CommandValue value) {
    g_ps.options |= static_cast<std::uint32_t>(value);
    HideActions();
    HideMarkers();
    HideConditions();
    return 1;
}

// Flags lock nothing and simply add up in the options.
int FlagOption(CommandValue value) {
    g_ps.options |= static_cast<std::uint32_t>(value);
    return 1;
}

// Serves both ALL and ALLNOTHLL.
int AllOption(CommandValue) {
    g_ps.types |= BP_ALL;
    return 1;
}

// Adds one entry: kind 0 is the value a with b as its mask (0 for no mask), kind 1 the range a to
// b. The limit is ten entries; `full` is raised when an eleventh arrives, and that one is dropped.
void AppendData(std::uint32_t kind, std::uint32_t a, std::uint32_t b, bool* full) {
    if (g_ps.data.count >= 10) {
        *full = true;
        return;
    }
    std::uint32_t* e = g_ps.data.entries[g_ps.data.count++];
    e[0] = kind, e[1] = a, e[2] = b;
}

// Takes the width and then reads data values until none is left or the entries are full. It is the
// handler of the width keywords and is also called directly by DataGroup.
int DataWidth(CommandValue width) {
    g_ps.data.width = static_cast<std::uint32_t>(width);
    bool full = false;
    while (!full) {
        // Mode bit 2 takes plain numbers only; ranges, masks and addresses belong to the general
        // branch below.
        if (g_ps.mode & 2) {
            if (*CBF_Cursor() == '/' || !MoreText()) break;
            CBF_ReadNumberArg(CBF_ValuePrompt);
            AppendData(0, static_cast<std::uint32_t>(PAR_Result().value.u), 0, &full);
            continue;
        }
        std::uint32_t type = EMU_ParseArg(PAR_BITS_INTCLASS | PAR_BIT_RANGE | PAR_BIT_ADDRESS | PAR_BIT_ADDRRANGE |
                                          PAR_BIT_BITMASK | PAR_BIT_EMPTY | CBF_ARG_OPTIONS);
        if (type == PAR_BIT_EMPTY) break;
        const ExprValue& r = PAR_Result();
        if (type == PAR_BIT_RANGE) {
            // Elements come in pairs of start and end, so four elements make two entries. An
            // element without a partner is left out.
            for (std::uint32_t i = 0; i + 1 < r.value.r.elnumber && !full; i += 2)
                AppendData(1, static_cast<std::uint32_t>(r.value.r.elemente[i]),
                           static_cast<std::uint32_t>(r.value.r.elemente[i + 1]), &full);
        } else if (type == PAR_BIT_ADDRRANGE) {
            for (std::uint32_t i = 0; i + 1 < r.value.adrr.elnumber && !full; i += 2)
                AppendData(1, static_cast<std::uint32_t>(r.value.adrr.elemente[i].address),
                           static_cast<std::uint32_t>(r.value.adrr.elemente[i + 1].address), &full);
        } else if (type == PAR_BIT_ADDRESS) {
            AppendData(0, static_cast<std::uint32_t>(r.value.adr.address), 0, &full);
        } else if (type == PAR_BIT_BITMASK) {
            AppendData(0, static_cast<std::uint32_t>(r.value.bitmask.value_bits),
                       static_cast<std::uint32_t>(r.value.bitmask.mask_bits), &full);
        } else {
            AppendData(0, static_cast<std::uint32_t>(r.value.u), 0, &full);
        }
    }
    return 1;
}

int DataGroup(CommandValue) {
    // Mode bit 8 goes without the width keywords and starts with width 0, the same as AUTO.
    if (g_ps.mode & 8) return DataWidth(0);
    return CBF_DispatchGroup(CBF_TableValue(kDataTable));
}

int TaskOption(CommandValue) {
    g_ps.options |= BPO_TASK;
    g_ps.task = EMU_TaskHooks().parseTask();
    return 1;
}

int CountOption(CommandValue) {
    g_ps.options |= BPO_COUNT;
    // The count is required: without it the command ends before anything is added.
    if (CBF_ReadNumberPrompt(CBF_ValuePrompt, nullptr) == PAR_BIT_EMPTY) CBF_RaiseAtArgument("##cbf_morearg");
    g_ps.count = static_cast<std::uint32_t>(PAR_Result().value.u);
    return 1;
}

// Cuts the text at 255 characters and ends it with a zero byte, so the destination must hold 256.
void SetText(char* destination, const std::string& text) {
    std::size_t n = text.size() < 255 ? text.size() : 255;
    std::memcpy(destination, text.data(), n);
    destination[n] = 0;
}

// The condition is kept as source text; parsing it here serves to find where it ends. An empty
// argument leaves the text alone, so BPO_COND is not set later.
int CondOption(CommandValue) {
    HideMarkers();
    const char* before = CBF_Cursor();
    std::uint32_t type = EMU_ParseArg(PAR_BIT_BOOLEAN | PAR_BIT_EMPTY | CBF_ARG_OPTIONS);
    if (type != PAR_BIT_EMPTY) {
        // Cuts the expression out of the command line between the cursor before and after the
        // parse; blanks ahead of the next option are trimmed below.
        std::string text(before, static_cast<std::size_t>(CBF_Cursor() - before));
        while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
        SetText(g_ps.condition.text, text);
        g_ps.condition.hll = 0;
    }
    return 1;
}

// Same as CondOption for a condition in HLL syntax, whose end the line hook finds. The hll mark
// decides later between /VCOND and /COND.
int VcondOption(CommandValue) {
    HideMarkers();
    char text[256] = {};
    EMU_LineHooks().hllScanExprEnd(text, sizeof text);
    std::string t(text);
    if (!t.empty()) {
        // "(i==3)" is kept as "i==3", because StoreBreakpoint puts its own parentheses around the
        // text.
        if (t.size() >= 2 && t.front() == '(' && t.back() == ')') t = t.substr(1, t.size() - 2);
        SetText(g_ps.condition.text, t);
        g_ps.condition.hll = 1;
    }
    return 1;
}

// Repeated /CMD options add up to one text with a newline between them: /CMD "a" /CMD "b" gives a,
// newline, b. StoreBreakpoint splits it at the newlines again. The 255 character limit applies to
// the joined text.
int CmdOption(CommandValue) {
    HideMarkers();
    EMU_ParseArg(PAR_BIT_STRING);
    std::string text = g_ps.command.text;
    if (!text.empty()) text += '\n';
    text += PAR_Result().value.s;
    SetText(g_ps.command.text, text);
    return 1;
}

int ResumeOption(CommandValue) {
    g_ps.command.resume = 1;
    return 1;
}

// Read by BreakSetCommand once the whole request is parsed.
int DialogOption(CommandValue) {
    g_bm.dialog = 1;
    return 1;
}

// Prepares both tables for one parse: old locks are lifted, then entries are closed by mode, by
// what the caller can receive and by what the CPU can do. It must run before the options are read,
// as the handlers add their own locks on top.
void RestrictTable(int mode, bool dataOut) {
    // Stops at the closing entry, whose flags are 0. Without this the locks of the previous
    // command would still hold.
    for (CommandEntry* e = kOptions; e->flags; ++e) e->flags &= ~(CMD_DISABLED | CMD_LOCKED);
    for (CommandEntry* e = kDataTable; e->flags; ++e) e->flags &= ~(CMD_DISABLED | CMD_LOCKED);
    if (mode & 4) {
        for (int i : {O_SPOT, O_A, O_B, O_C, O_D, O_E, O_ANH, O_ALL, O_DIS, O_DISHIT, O_COND, O_VCOND, O_CMD, O_RESUME,
                      O_TE, O_TD, O_TON, O_TOFF, O_TT, O_BT, O_BC, O_DIALOG})
            kOptions[i].flags |= CMD_DISABLED;
    } else if (mode & 1) {
        kOptions[O_ANH].flags |= CMD_DISABLED;
        kOptions[O_ALL].flags |= CMD_DISABLED;
    }
    std::uint32_t caps = Caps();
    // Data, conditions and commands need a caller that sets a breakpoint (mode bit 1) and passes
    // room for the three of them; otherwise they would be parsed and lost.
    if (dataOut && (mode & 1)) {
        Lock(O_DATA, !(caps & 0x400000));
    } else {
        Hide({O_DATA, O_COND, O_VCOND, O_CMD, O_RESUME});
    }
    // For these options the capability bit has the same value as the option bit in kOptions.
    const struct {
        int option;
        std::uint32_t bit;
    } kFeatures[] = {{O_TE, 0x4000000}, {O_TD, 0x8000000}, {O_TON, 0x10000000}, {O_TOFF, 0x20000000},
                     {O_TT, 0x40000000}, {O_BT, 0x4000},    {O_BC, 0x8000},       {O_WATCH, 0x2000000}};
    for (const auto& f : kFeatures)
        if (!(caps & f.bit)) kOptions[f.option].flags |= CMD_LOCKED;
    // Variable options follow the memory capability 0x1000, although VarOption may also resolve to
    // a register.
    if (!(caps & 0x1000)) Hide({O_MRW, O_MR, O_MW, O_VRW, O_VR, O_VW});
    if (!(caps & 0x2000)) Hide({O_RRW, O_RR, O_REGW});
}

AddressValue ToAddress(const ParAddress& a) { return AddressValue{static_cast<std::uint32_t>(a.address), a.access}; }

// ---- Break group ----------------------------------------------------------------------------

int BreakSetCommand(CommandValue value) {
    // Shared by direct, Set, Asm, Hll and Mix, told apart by the table value. 0x10000 marks the
    // forms that break the target when no address is given; the low bits hold a debug mode plus
    // one. The dialog flag is cleared before the parse because /DIALOG sets it during the parse.
    g_bm.dialog = 0;
    BreakRequest request;
    EMU_ReadBreakRequest(request);
    if (EMU_CtsActive()) {
        // Only the direct form without an address is let through, and it returns without doing
        // anything; the other forms raise the error. The VM case below works alike.
        if (!(value == 0x10000 && !request.hasAddress)) EMU_RaiseCtsActive();
        return 1;
    }
    if (EMU_VmActive()) {
        if (!(value == 0x10000 && !request.hasAddress)) EMU_RaiseVmActive();
        return 1;
    }
    // Set without an address opens the dialog, as does /DIALOG in any of the forms; what was
    // parsed so far is handed over to fill it.
    if ((!request.hasAddress && !(value & 0x10000)) || g_bm.dialog) {
        EMU_ViewHooks().openBreakDialog(request.text, request.start, request.types, request.options);
        return 1;
    }
    // Asm, Mix and Hll pass 0x10000, 0x10001 and 0x10002. The mode is switched before the break or
    // the new breakpoint.
    if (value & 0xF) EMU_SelectDebugMode(static_cast<std::uint32_t>(value - 1));
    if (!request.hasAddress) {
        if (value & 0x10000) EMU_Break();
        return 1;
    }
    // A breakpoint made by direct, Asm, Hll or Mix carries option bit 0x10000; one made by Set
    // does not.
    EMU_AddRequestedBreakpoint(request, static_cast<std::uint32_t>(value & 0x10000));
    return 1;
}

struct RangeArgument {
    AddressValue start, end;
};
// An address stands for itself as start and end. With no argument the range is 0 to 0xFFFFFFFF, so
// a bare Delete or Enable covers the whole address space.
RangeArgument ReadRangeOrAll() {
    std::uint32_t type = EMU_ParseArg(PAR_BIT_ADDRESS | PAR_BIT_ADDRRANGE | PAR_BIT_EMPTY | CBF_ARG_OPTIONS | CBF_ARG_SIMPLE);
    const ExprValue& r = PAR_Result();
    if (type == PAR_BIT_ADDRESS) return {ToAddress(r.value.adr), ToAddress(r.value.adr)};
    if (type == PAR_BIT_ADDRRANGE) return {ToAddress(r.value.adrr.elemente[0]), ToAddress(r.value.adrr.elemente[1])};
    return {AddressValue{0, 0}, AddressValue{0xFFFFFFFFu, 0}};
}

// The options serve as a filter here: the null outputs and mode 0 leave just the types, and with
// no type given they default to BP_ALL unless a trace option makes them 0x18.
int BreakDeleteCommand(CommandValue) {
    RangeArgument range = ReadRangeOrAll();
    std::uint32_t types = EMU_ParseBreakOptions(nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                nullptr, nullptr, nullptr);
    CBF_EndOfArguments();
    EMU_DeleteBreakpoint(range.start, &range.end, types);
    return 1;
}

// Serves ENABLE and DISABLE; the table value (0 or 1) is the new disabled state. The types filter
// as in BreakDeleteCommand.
int BreakEnableCommand(CommandValue disable) {
    RangeArgument range = ReadRangeOrAll();
    std::uint32_t types = EMU_ParseBreakOptions(nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                nullptr, nullptr, nullptr);
    CBF_EndOfArguments();
    EMU_EnableBreakpoints(range.start, &range.end, types, static_cast<int>(disable));
    return 1;
}

int BreakInitCommand(CommandValue) {
    CBF_EndOfArguments();
    EMU_AfterStop(1);
    EMU_ClearTemporaryBreakpoints();
    // Planning comes after the temporary breakpoints are gone, so that the plan no longer holds
    // them.
    EMU_ReplanBreakpoints();
    EMU_ResetBreakCounts();
    return 1;
}

// Drops the breakpoints and also returns the implementation choice of each type to AUTO, which is
// empty masks.
int BreakResetCommand(CommandValue) {
    CBF_EndOfArguments();
    EMU_ResetBreakpoints();
    g_bm.masks = BreakSelectMasks{};
    return 1;
}

int BreakListCommand(CommandValue value) { return EMU_ViewHooks().breakList(value); }

int BreakPassCommand(CommandValue) { return EMU_RunConditionHooks().armTill(0); }

// The values are the same type bits as in kOptions and in the breakpoint records, since the
// planner's masks are built from them.
CommandEntry kSelectTypes[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {K, "P", "PROGRAM", " Program ", 0x1, nullptr, nullptr},
    {K, "H", "HLL", nullptr, 0x2, nullptr, nullptr},
    {K, "S", "SPOT", nullptr, 0x4, nullptr, nullptr},
    {K, "R", "READ", "  Read   ", 0x8, nullptr, nullptr},
    {K, "W", "WRITE", "  Write  ", 0x10, nullptr, nullptr},
    {K, "A", "ALPHA", "  Alpha  ", 0x20, nullptr, nullptr},
    {K, "B", "BETA", "  Beta   ", 0x40, nullptr, nullptr},
    {K, "C", "CHARLY", " Charly  ", 0x80, nullptr, nullptr},
    {K, "D", "DELTA", "  Delta  ", 0x100, nullptr, nullptr},
    {K, "E", "ECHO", "  Echo   ", 0x200, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
CommandEntry kSelectImpl[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {K, "AUTO", nullptr, "  AUTO   ", 0, nullptr, nullptr},
    {K, "SOFT", nullptr, "  SOFT   ", 1, nullptr, nullptr},
    {K, "HARD", nullptr, "  HARD   ", 2, nullptr, nullptr},
    {K, "O", "ONCHIP", " Onchip  ", 4, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

// Chooses how breakpoints of one type are implemented. A type without an implementation after it
// is read but changes nothing.
int BreakSelectCommand(CommandValue) {
    if (!MoreText()) {
        CBF_EndOfArguments();
        return 1;   // the selection dialog belongs to the window system
    }
    const CommandEntry* type = CBF_ReadKeywordArg(kSelectTypes);
    std::uint32_t bit = static_cast<std::uint32_t>(type->value);
    if (!MoreText()) {
        CBF_EndOfArguments();
        return 1;
    }
    int impl = static_cast<int>(CBF_ReadKeywordArg(kSelectImpl)->value);
    CBF_EndOfArguments();
    BreakSelectMasks& m = g_bm.masks;
    // Puts the bit into the chosen mask and takes it out of the other two, so a type has one
    // choice at most. READ HARD sets 0x8 in hard and clears it in soft and onchip; AUTO (0) clears
    // it in all three.
    m.soft = impl == 1 ? m.soft | bit : m.soft & ~bit;
    m.hard = impl == 2 ? m.hard | bit : m.hard & ~bit;
    m.onchip = impl == 4 ? m.onchip | bit : m.onchip & ~bit;
    // Existing breakpoints have to be planned again to follow the new choice.
    EMU_ReplanBreakpoints();
    EMU_ApplySystemSettings();
    return 1;
}

// Where a task's switch-in shows: 1 its saved program counter (read when the kernel restores the
// task), 2 the current-task word (written with the task's id), 0 no way; the address and the
// word's size.
int FindTaskBreakAddress(std::uint32_t task, AddressValue* address, int* size) {
    // Looks for an entry named pc or ip, in either case. Entries of negative kind are skipped, a
    // kind of 0 ends the search and falls back to the current-task word, and a positive kind is
    // taken as the size at the address in `value`.
    if (const TaskRegister* list = EMU_TaskHooks().readTaskContext(task)) {
        for (const TaskRegister* e = list; e->name; ++e) {
            if (e->kind < 0 || (strcasecmp(e->name, "pc") != 0 && strcasecmp(e->name, "ip") != 0)) continue;
            if (e->kind == 0) break;
            *address = AddressValue{e->value, ACCESS_D};
            *size = e->kind;
            return 1;
        }
    }
    *size = EMU_TaskHooks().getMagic(address);
    // A size of 0 from the hook means that there is no such word.
    return *size ? 2 : 0;
}

// Sets a breakpoint on the switch to a task, as a read of its saved program counter or as a write
// of its id to the current-task word.
int BreakSetTaskCommand(CommandValue) {
    const std::uint32_t task = EMU_TaskHooks().parseTask();
    CBF_EndOfArguments();
    AddressValue at{};
    int size = 0;
    const int how = FindTaskBreakAddress(task, &at, &size);
    // The code below has no further test for 0 and counts on this call not returning.
    if (how == 0) CBF_RaiseError("#task_noway");
    if (how == 1) {
        EMU_AddBreakpoint(at, nullptr, BP_READ, 0, nullptr, nullptr, nullptr, nullptr, 0, 0);
        return 1;
    }
    // One entry of kind 0 without a mask: the write must carry exactly the task's id in the width
    // of the word. Without it a switch to another task would stop too.
    BreakData data{};
    data.count = 1;
    data.width = static_cast<std::uint32_t>(size);
    data.entries[0][1] = task;
    // EMU_AddBreakpoint has no parameter for the data, so the extras have to be set right before
    // it.
    EMU_SetBreakExtras(&data, 0, 0);
    EMU_AddBreakpoint(at, nullptr, BP_WRITE, BPO_DATA, nullptr, nullptr, nullptr, nullptr, 0, 0);
    return 1;
}

// Two positions are used elsewhere: EMU_BreakGroup unlocks MONITOR by its index 11, and
// EMU_AddBreakCommands fills the include entry as the last but one. New commands must keep both
// true.
CommandEntry kBreakTable[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {CMD_SUBCOMMAND, "", "DIRECT", " direct  ", 0x10000, BreakSetCommand, "emu:b."},
    {CMD_SUBCOMMAND, "S", "SET", "   Set   ", 0, BreakSetCommand, "emu:b.s"},
    {CMD_SUBCOMMAND, "D", "DELETE", " Delete  ", 0, BreakDeleteCommand, "emu:b.d"},
    {CMD_SUBCOMMAND, "EN", "ENABLE", " ENable  ", 0, BreakEnableCommand, "emu:b.en"},
    {CMD_SUBCOMMAND, "DIS", "DISABLE", " DISable ", 1, BreakEnableCommand, "emu:b.dis"},
    {CMD_SUBCOMMAND, "A", "ASM", "   Asm   ", 0x10001, BreakSetCommand, "emu:b.a"},
    {CMD_SUBCOMMAND, "H", "HLL", "   Hll   ", 0x10003, BreakSetCommand, "emu:b.h"},
    {CMD_SUBCOMMAND, "M", "MIX", "   Mix   ", 0x10002, BreakSetCommand, "emu:b.m"},
    {CMD_SUBCOMMAND, "L", "LIST", "  List   ", 0, BreakListCommand, "emu:b.l"},
    {CMD_SUBCOMMAND, "P", "PASS", "  Pass   ", 0, BreakPassCommand, "emu:b.p"},
    {CMD_SUBCOMMAND | CMD_LOCKED, "MON", "MONITOR", " MONitor ", 0, EMU_BreakMonitorCommand, "emu:b.mon"},
    {CMD_SUBCOMMAND, "ST", "SETTASK", " SetTask ", 0, BreakSetTaskCommand, "emu:b.st"},
    {CMD_SUBCOMMAND, "SEL", "SELECT", " SELect  ", 0, BreakSelectCommand, "emu:b.sel"},
    {CMD_SUBCOMMAND, "I", "INIT", "  Init   ", 0, BreakInitCommand, "emu:b.i"},
    {CMD_SUBCOMMAND, "RES", "RESET", "  RESet  ", 0, BreakResetCommand, "emu:b.res"},
    {CMD_INCLUDE, nullptr, nullptr, nullptr, 0, nullptr, nullptr},   // the symbol database's marks
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

// ---- STOre ----------------------------------------------------------------------------------

// The address text of a breakpoint; 1 when it is an HLL expression.
int FormatBreakAddress(char* buffer, const BreakpointRecord& r, bool symbolic) {
    // The buffer must hold 256 bytes. Without symbolic output, or when a line has no text, the
    // address falls through to the numeric form.
    bool range = r.start.offset != r.end.offset;
    if (symbolic) {
        char a[200] = {}, b[200] = {};
        EMU_LineHooks().formatLine(r.start, a, sizeof a);
        if (range) {
            AddressValue s{}, e{};
            // A range counts as an HLL expression only when it covers one source line exactly.
            // Other ranges are written as two lines, "(a)--(b)".
            if (a[0] && EMU_LineHooks().findLine(r.start, &s, &e) && s.offset == r.start.offset &&
                e.offset == r.end.offset) {
                std::snprintf(buffer, 256, "%s", a);
                return 1;
            }
            EMU_LineHooks().formatLine(r.end, b, sizeof b);
            if (a[0] && b[0]) {
                std::snprintf(buffer, 256, "(%s)--(%s)", a, b);
                return 0;
            }
        } else if (a[0]) {
            std::snprintf(buffer, 256, "%s", a);
            return 0;
        }
    }
    if (range) EMU_FormatRange(buffer, r.start, r.end);
    else EMU_FormatAddress(buffer, r.start);
    return 0;
}

// Reverses what the access options stored: with a register bit in the types the offset is a
// register index, otherwise an address or a range.
std::string AccessText(const BreakpointRecord& r) {
    char buffer[256] = {};
    if (r.types & 0xC00) return EMU_RegisterNameOf(static_cast<int>(r.accessStart.offset));
    if (r.accessFlag && r.accessEnd.offset != r.accessStart.offset) EMU_FormatRange(buffer, r.accessStart, r.accessEnd);
    else EMU_FormatAddress(buffer, r.accessStart);
    return buffer;
}

// Register bits are tested first. The last return stands for 0x2000, which holds because the
// caller checks that some bit of 0x3C00 is set.
std::string AccessKeyword(std::uint32_t types) {
    std::uint32_t reg = types & 0xC00, mem = types & 0x3000;
    if (reg == 0xC00) return " /RegisterReadWrite ";
    if (reg == 0x400) return " /RegisterRead      ";
    if (reg == 0x800) return " /RegisterWrite     ";
    if (mem == 0x3000) return " /MemoryReadWrite   ";
    if (mem == 0x1000) return " /MemoryRead        ";
    return " /MemoryWrite       ";
}

// Builds the one command line that creates the breakpoint again, so the option words must stay
// ones that kOptions accepts.
void StoreBreakpoint(const BreakpointRecord& r) {
    char address[256] = {};
    int hll = FormatBreakAddress(address, r, COM_StoreSymbolic());
    // The HLL form closes its expressions with a semicolon, both here and after the data values.
    std::string line = hll ? std::string("V.B.S ") + address + ";" : std::string("B.S   ") + address;
    // The position of a letter is the number of its type bit: 0x18 has bits 3 and 4 and gives " /R
    // /W".
    static const char kLetters[] = "PHSRWABCDE";
    for (int i = 0; i < 10; ++i)
        if (r.types & (1u << i)) line += std::string(" /") + kLetters[i];
    if (r.options & 0x8) line += " /READ";
    if (r.options & 0x10) line += " /WRITE";
    if (r.options & 0x1) line += " /PROGRAM";
    if (r.types & 0x3C00) line += AccessKeyword(r.types) + AccessText(r);
    static const struct {
        std::uint32_t bit;
        const char* text;
    } kActions[] = {{BPO_SPOT, " /SPOT"},           {0x2000000, " /WATCH"},      {0x4000000, " /TRACEENABLE"},
                    {0x8000000, " /TRACEDATA"},     {0x10000000, " /TRACEON"},   {0x20000000, " /TRACEOFF"},
                    {0x40000000, " /TRACETRIGGER"}, {0x4000, " /BUSTRIGGER"},    {0x8000, " /BUSCOUNT"}};
    // The first match is written and the rest skipped, as a breakpoint gets one action from the
    // parser.
    for (const auto& a : kActions) {
        if (r.options & a.bit) {
            line += a.text;
            break;
        }
    }
    if (r.options & BPO_SOFT) line += " /SOFT";
    else if (r.options & BPO_HARD) line += " /HARD";
    else if (r.options & BPO_ONCHIP) line += " /ONCHIP";
    if (r.options & BPO_DISABLED) line += " /DISABLE";
    if (r.options & 0x2) line += " /DISABLEHIT";
    if (r.options & 0x4) line += " /NOMARK";
    if (r.options & BPO_EXCLUDE) line += " /EXCLUDE";
    char number[64];
    if (r.options & BPO_COUNT) {
        const BreakCount* c = EMU_BreakCountEntry(r.count);
        // The text is taken by the returned length. A missing count entry is written as 0.
        int n = WIN_FormatDecimalDot(number, static_cast<std::int32_t>(c ? c->value : 0));
        line += " /COUNT " + std::string(number, static_cast<std::size_t>(n));
    }
    if (r.options & BPO_TASK) {
        char name[64] = {};
        EMU_TaskHooks().taskName(r.task, name, sizeof name);
        line += std::string(" /TASK ") + name;
    }
    if (const BreakData* d = (r.options & BPO_DATA) ? EMU_BreakDataEntry(r.data) : nullptr) {
        // Indexed by the width in bytes, 0 to 8; widths without a keyword, and larger ones, leave
        // a blank.
        static const char* const kWidths[] = {" ", ".BYTE ", ".WORD ", ".TBYTE ", ".LONG ", " ", ".TWORD ", " ", ".QUAD "};
        char values[400] = {};
        EMU_FormatBreakData(values, *d, 0);
        line += std::string(" /DATA") + (d->width <= 8 ? kWidths[d->width] : " ") + values;
        if (hll) line += ";";
    }
    if (r.options & BPO_COND) {
        if (EMU_BreakConditionIsHll(r.condition)) line += std::string(" /VCOND (") + EMU_BreakConditionText(r.condition) + ")";
        else line += std::string(" /COND ") + EMU_BreakConditionText(r.condition);
    }
    if (r.options & BPO_CMD) {
        std::string text = EMU_BreakCommandText(r.command);
        line += " /CMD \"";
        // Quotes are doubled and a newline starts another /CMD, which CmdOption joins again. A
        // newline at the very end is dropped, so that no empty /CMD follows.
        for (std::size_t i = 0; i < text.size(); ++i) {
            char c = text[i];
            if (c == '"') {
                line += "\"\"";
            } else if (c == '\n') {
                if (i + 1 < text.size()) line += "\" /CMD \"";
            } else {
                line += c;
            }
        }
        line += "\"";
        if (EMU_BreakCommandResume(r.command)) line += " /RESUME";
    }
    COM_StoreLine(line.c_str());
}

}  // namespace

// ---- Parser ---------------------------------------------------------------------------------

std::uint32_t EMU_ParseBreakOptions(const ExprValue* address, int mode, std::uint32_t* options, BreakData* data,
                                    BreakCondition* condition, BreakCommandText* command,
                                    AddressValue* accessStart, AddressValue* accessEnd, int* accessRange,
                                    std::uint32_t* task, std::uint32_t* count) {
    // Reads the options behind an address and returns the types. Mode bit 1 is for setting a
    // breakpoint, bit 4 leaves missing types at 0, and bits 2 and 8 change how data and options
    // are read. Outputs may be null; access start and end are written only when both are given.
    g_ps = ParseState{};
    if (address && address->type == PAR_BIT_ADDRESS) {
        g_ps.start = g_ps.end = ToAddress(address->value.adr);
    } else if (address && address->type == PAR_BIT_ADDRRANGE && address->value.adrr.elnumber >= 2) {
        g_ps.start = ToAddress(address->value.adrr.elemente[0]);
        g_ps.end = ToAddress(address->value.adrr.elemente[address->value.adrr.elnumber - 1]);
    }
    g_ps.mode = mode & 0xE;
    RestrictTable(mode, data != nullptr && condition != nullptr && command != nullptr);
    if (mode & 8) CBF_ReadSlashOptions(kOptions);
    else CBF_ReadOptions(kOptions);
    // Types that were not given: trace enable and trace data (0xC000000) mean read and write;
    // setting a breakpoint means program, or read and write with mode bit 2; otherwise the caller
    // filters and gets BP_ALL.
    if (g_ps.types == 0 && !(mode & 4)) {
        if (g_ps.options & 0xC000000) g_ps.types = 0x18;
        else if (mode & 1) g_ps.types = (mode & 2) ? 0x18 : BP_PROGRAM;
        else g_ps.types = BP_ALL;
    }
    // Derives the width from the size of the range: 0x1000 to 0x1001 gives 2. Lengths of 4 and
    // more leave it at 0, and so does the full 32-bit range, whose length wraps to 0. Register
    // accesses are left out because their offsets are indexes.
    if ((mode & 2) && g_ps.data.width == 0 && !(g_ps.types & 0xC00)) {
        std::uint32_t length = (g_ps.types & 0x3000) ? g_ps.accessEnd.offset - g_ps.accessStart.offset + 1
                                                     : g_ps.end.offset - g_ps.start.offset + 1;
        if (length < 4) g_ps.data.width = length;
    }
    if (data) {
        *data = g_ps.data;
        // The presence bits are set only when the caller takes the matching part, so an option bit
        // does not point to data that was not delivered.
        if (g_ps.data.count) g_ps.options |= BPO_DATA;
    }
    if (condition) {
        *condition = g_ps.condition;
        if (g_ps.condition.text[0]) g_ps.options |= BPO_COND;
    }
    if (command) {
        *command = g_ps.command;
        if (g_ps.command.text[0]) g_ps.options |= BPO_CMD;
    }
    if (accessStart && accessEnd) {
        // A kind 2 variable is watched over the whole space when the CPU has capability 0x2;
        // otherwise the range that VarOption found stays.
        if (g_ps.wholeSpace && (Caps() & 0x2)) {
            g_ps.accessStart.offset = 0;
            g_ps.accessEnd.offset = 0xFFFFFFFFu;
            g_ps.accessRange = 1;
        }
        *accessStart = g_ps.accessStart;
        *accessEnd = g_ps.accessEnd;
    }
    if (accessRange) *accessRange = g_ps.accessRange;
    if (task) *task = g_ps.task;
    if (count) *count = g_ps.count;
    // Written after the parts above, since they still add their presence bits.
    if (options) *options = g_ps.options;
    return g_ps.types;
}

// Reads a complete request, address and options, up to the end of the command. Nothing is added
// yet, so BreakSetCommand can still refuse it or pass it to the dialog.
void EMU_ReadBreakRequest(BreakRequest& q) {
    const char* before = CBF_Cursor();
    std::uint32_t type = EMU_ParseArg(PAR_BIT_ADDRESS | PAR_BIT_ADDRRANGE | PAR_BIT_EMPTY | CBF_ARG_OPTIONS);
    // Copied because the option handlers parse arguments of their own and read them through the
    // same PAR_Result.
    ExprValue copy = PAR_Result();
    std::string text(before, static_cast<std::size_t>(CBF_Cursor() - before));
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
    // The address as typed, for the dialog.
    SetText(q.text, text);
    q.hasAddress = type != PAR_BIT_EMPTY;
    q.isRange = type == PAR_BIT_ADDRRANGE;
    if (type == PAR_BIT_ADDRESS) {
        q.start = q.end = ToAddress(copy.value.adr);
    } else if (q.isRange) {
        q.start = ToAddress(copy.value.adrr.elemente[0]);
        q.end = ToAddress(copy.value.adrr.elemente[copy.value.adrr.elnumber - 1]);
    }
    // EMU_ParseBreakOptions compares the type with single bits, so it gets the type that the parse
    // returned.
    copy.type = type;
    q.types = EMU_ParseBreakOptions(q.hasAddress ? &copy : nullptr, 1, &q.options, &q.data, &q.condition, &q.command,
                                    &q.accessStart, &q.accessEnd, &q.accessRange, &q.task, &q.count);
    CBF_EndOfArguments();
}

void EMU_AddRequestedBreakpoint(const BreakRequest& q, std::uint32_t extraOptions) {
    // Data, condition language and resume have no parameter in EMU_AddBreakpoint and must be
    // handed over before it. Parts that are absent go as null.
    EMU_SetBreakExtras(q.data.count ? &q.data : nullptr, q.condition.hll, q.command.resume);
    EMU_AddBreakpoint(q.start, q.isRange ? &q.end : nullptr, q.types, q.options | extraOptions,
                      q.condition.text[0] ? q.condition.text : nullptr, q.command.text[0] ? q.command.text : nullptr,
                      &q.accessStart, q.accessRange ? &q.accessEnd : nullptr, q.task, q.count);
}

// Returns the masks themselves, so a caller can change them; planning again is then up to the
// caller.
BreakSelectMasks& EMU_BreakSelectMasks() { return g_bm.masks; }
std::uint32_t EMU_BreakCapabilities() { return EMU_CpuProperties().breakCapabilities; }

int EMU_BreakGroup(std::intptr_t) {
    // MONITOR starts locked and opens once the system kind has bit 0x40; nothing here locks it
    // again.
    if (LINK_SystemKind() & 0x40) kBreakTable[11].flags &= ~CMD_LOCKED;
    return CBF_DispatchGroup(CBF_TableValue(kBreakTable));
}
CommandEntry* EMU_BreakTable() { return kBreakTable; }
void EMU_AddBreakCommands(const CommandEntry* table) {
    kBreakTable[sizeof kBreakTable / sizeof kBreakTable[0] - 2].value = CBF_TableValue(table);
}

// Writes the entries with blanks between them: ranges with "--", values with a mask as one masked
// number. The buffer size is not checked, so the caller must leave room for ten entries. Returns
// the length without the closing zero.
int EMU_FormatBreakData(char* buffer, const BreakData& d, int withPrefix) {
    std::string out;
    if (withPrefix && d.count) {
        if (d.width == 1) out += "BYTE ";
        if (d.width == 2) out += "WORD ";
    }
    char b[64];
    auto put = [&](int n) { out.append(b, static_cast<std::size_t>(n)); };
    for (std::uint32_t i = 0; i < d.count && i < 10; ++i) {
        const std::uint32_t* e = d.entries[i];
        if (e[0] == 1) {
            put(WIN_FormatHex0x(b, e[1]));
            out += "--";
            put(WIN_FormatHex0x(b, e[2]));
        } else if (e[2]) {
            put(WIN_FormatHexMask(b, e[1], e[2]));
        } else {
            put(WIN_FormatHex0x(b, e[1]));
        }
        if (i + 1 < d.count) out += ' ';
    }
    std::memcpy(buffer, out.c_str(), out.size() + 1);
    return static_cast<int>(out.size());
}

int EMU_StoreBreakSettings(std::intptr_t) {
    // Comes first so that the stored commands start from an empty list and empty masks. Types on
    // AUTO therefore need no line of their own.
    COM_StoreLine("BREAK.RESET");
    static const struct {
        std::uint32_t bit;
        const char* alias;
    } kTypes[] = {{0x1, "PROGRAM"}, {0x8, "READ"},   {0x10, "WRITE"}, {0x20, "ALPHA"},
                  {0x40, "BETA"},   {0x80, "CHARLY"}, {0x100, "DELTA"}, {0x200, "ECHO"}};
    const BreakSelectMasks& m = g_bm.masks;
    // The choices are stored ahead of the breakpoints. Should a bit be in several masks, hard wins
    // over onchip and onchip over soft.
    for (const auto& t : kTypes) {
        const char* impl = (m.hard & t.bit) ? " HARD" : (m.onchip & t.bit) ? " ONCHIP" : (m.soft & t.bit) ? " SOFT" : nullptr;
        if (impl) COM_StoreLine((std::string("BREAK.SELECT ") + t.alias + impl).c_str());
    }
    for (const BreakpointRecord* r : EMU_MainBreakpointList().sorted) StoreBreakpoint(*r);
    COM_StoreBlankLine();
    return 1;
}

// Clears the masks and the dialog flag; the breakpoint list itself is not touched.
void EMU_BreakGroupReset() {
    g_bm = BreakModuleState{};
}

void EMU_ResetBreakOptionsForTests() {
    g_bm = BreakModuleState{};
    g_ps = ParseState{};
}
