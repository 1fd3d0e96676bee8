// The PERF group: the mode (what a range is), the method (how a sample is taken), the rules that
// couple and lock them, the options, the reset and the STOre lines.
#include <cstdio>
#include <cstring>
#include <memory>

#include "core/args.h"
#include "core/error.h"
#include "core/exprvalue.h"
#include "core/services.h"
#include "core/store.h"
#include "debug/task_hooks.h"
#include "link/backend.h"
#include "link/emu_state.h"
#include "trace/analyzer.h"
#include "trace/perf/perf.h"
#include "trace/profile/profile.h"

namespace {

// The settings and the table that all PERF commands share. g_perf holds what the user chose and
// lasts across modes; g_table exists only while a mode other than OFF is set. The handlers below
// read their arguments, write a field of g_perf and, where the ranges depend on that field, go
// through PERF_SetMode or PERF_Refresh, which rebuild the table and drop the counts taken so far.
// PERF_UpdateCommandLocks then derives from the same settings which keywords can be chosen.
PerfSettings g_perf;
std::unique_ptr<PerfTable> g_table;

// Time arguments come in units of 12,800,000 to the millisecond, while the gate is kept in whole
// milliseconds: GateCommand divides by this and PERF_StoreSettings multiplies by it.
constexpr std::uint32_t kUnitsPerMs = 12800000;
constexpr std::uint32_t kGateLimit = 100000;
constexpr std::uint32_t kHighestAddress = 0xFFFFFFFFu;

bool RangeMode(int mode) { return (mode & PERF_RANGE_MODES) != 0; }
bool ValueMode(int mode) { return (mode & PERF_VALUE_MODES) != 0; }
bool Voth() { return (LINK_SystemKind() & SK_VOTH) != 0; }

int ModeValue(CommandValue v);
int MethodValue(CommandValue v);
int SortValue(CommandValue v);
int SizeValue(CommandValue v);

constexpr std::uint32_t K = CMD_KEYWORD;
// The fifth field is what the handler receives as its argument. The tables are not const because
// PERF_UpdateCommandLocks switches CMD_LOCKED in their flags, and an entry with flags 0 ends each
// walk over them.
CommandEntry kModes[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {K, "OFF", nullptr, "   OFF   ", PERF_OFF, ModeValue, nullptr},
    {K, "P", "PROGRAM", " Program ", PERF_PROGRAM, ModeValue, nullptr},
    {K, "TREE", nullptr, "  TREE   ", PERF_TREE, ModeValue, nullptr},
    {K, "LINE", nullptr, "  LINE   ", PERF_LINE, ModeValue, nullptr},
    {K, "F", "FUNCTION", "Function ", PERF_FUNCTION, ModeValue, nullptr},
    {K, "M", "MODULE", " Module  ", PERF_MODULE, ModeValue, nullptr},
    {K, "FM", "FUNCMOD", " FuncMod ", PERF_FUNCMOD, ModeValue, nullptr},
    {K, "LABEL", nullptr, "  LABEL  ", PERF_LABEL, ModeValue, nullptr},
    {K, "S10", nullptr, "   S10   ", PERF_S10, ModeValue, nullptr},
    {K, "S100", nullptr, "  S100   ", PERF_S100, ModeValue, nullptr},
    {K, "S1000", nullptr, "  S1000  ", PERF_S1000, ModeValue, nullptr},
    {K, "DB", "DISTRIBUTION", "DistriBution", PERF_DISTRIBUTION, ModeValue, nullptr},
    {K, "VS", "VARSTATE", "VarState ", PERF_VARSTATE, ModeValue, nullptr},
    {K, "TASK", nullptr, "  TASK   ", PERF_TASK, ModeValue, nullptr},
    {K, "LV", "LEVEL", "  LeVel  ", PERF_LEVEL, ModeValue, nullptr},
    {K | CMD_LOCKED, "FLAG", "FLAGS", "  FLAGs  ", PERF_FLAGS, ModeValue, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

// PCS and SAG both select PERF_STOPANDGO. The order matters to OptionWord, which takes the first
// entry of a value: a stored StopAndGo method is written as PCSNOOP, and replaying it selects the
// same method.
CommandEntry kMethods[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {K | CMD_LOCKED, "H", nullptr, "Hardware ", PERF_HARDWARE, MethodValue, nullptr},
    {K, "BS", "BUSSNOOP", "BusSnoop ", PERF_BUSSNOOP, MethodValue, nullptr},
    {K, "PCS", "PCSNOOP", "         ", PERF_STOPANDGO, MethodValue, nullptr},
    {K, "SAG", "STOPANDGO", "StopAndGo", PERF_STOPANDGO, MethodValue, nullptr},
    {K, "A", "ANALYZER", "Analyzer ", PERF_ANALYZER, MethodValue, nullptr},
    {K, "S", "SNOOP", "  Snoop  ", PERF_SNOOP, MethodValue, nullptr},
    {K | CMD_LOCKED, "COMM", "DCC", "   DCC   ", PERF_DCC, MethodValue, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

CommandEntry kSorts[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {K, "OFF", nullptr, "   OFF   ", PERF_SORT_OFF, SortValue, nullptr},
    {K, "A", "ADDRESS", " Address ", PERF_SORT_ADDRESS, SortValue, nullptr},
    {K, "Y", "SYMBOL", " sYmbol  ", PERF_SORT_SYMBOL, SortValue, nullptr},
    {K, "R", "RATIO", "  Ratio  ", PERF_SORT_RATIO, SortValue, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

CommandEntry kSizes[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {K, "B", "BYTE", "  Byte   ", 1, SizeValue, nullptr},
    {K, "W", "WORD", "  Word   ", 2, SizeValue, nullptr},
    {K, "L", "LONG", "  Long   ", 4, SizeValue, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

// Each handler calls this once its arguments are read and changes g_perf only when the result is
// not 0, so a line that is not being executed leaves the settings alone.
int EndAndExecute() {
    CBF_EndOfArguments();
    return CBF_ExecuteMode();
}

int ModeValue(CommandValue v) {
    if (!EndAndExecute()) return 0;
    // PERF_SetMode may replace the method if it does not go with the mode, so the locks are
    // brought up to date after it, from what was really stored.
    PERF_SetMode(static_cast<int>(v), g_perf.method);
    PERF_UpdateCommandLocks();
    return 1;
}

int ModeCommand(CommandValue) {
    CBF_SkipBlanks();
    if (CBF_AtArgumentEnd()) {
        // Without a keyword the performance program is measured.
        if (PERF_Locked("mode", "P")) CBF_RaiseError("##cbf_lockcomm");
        // No table lookup happens on this path, hence the lock test above. The handler is the one
        // the keyword would run, so the end of the arguments is still checked there.
        return ModeValue(PERF_PROGRAM);
    }
    CBF_ReadKeywordAndRun(kModes);
    return 1;
}

int MethodValue(CommandValue v) {
    if (!EndAndExecute()) return 0;
    PERF_SetMode(g_perf.mode, static_cast<int>(v));
    PERF_UpdateCommandLocks();
    return 1;
}

int MethodCommand(CommandValue) {
    CBF_SkipBlanks();
    if (CBF_AtArgumentEnd()) return EndAndExecute();
    CBF_ReadKeywordAndRun(kMethods);
    return 1;
}

int SortValue(CommandValue v) {
    if (!EndAndExecute()) return 0;
    g_perf.sort = static_cast<int>(v);
    // In the range modes the sort also decides p.scan, which PERF_SetMode works out, so the ranges
    // are built again and the measurement starts over. Other modes keep their ranges and counts.
    if ((v == PERF_SORT_OFF || v == PERF_SORT_RATIO) && RangeMode(g_perf.mode)) PERF_Refresh();
    return 1;
}
int SortCommand(CommandValue) {
    CBF_ReadKeywordAndRun(kSorts);
    return 1;
}

int SizeValue(CommandValue v) {
    if (!EndAndExecute()) return 0;
    g_perf.snoopSize = static_cast<std::uint32_t>(v);
    // The sampling code reads p.valueSize, not p.snoopSize; the rebuild copies one to the other,
    // except in TASK mode with a current-task word.
    PERF_Refresh();
    return 1;
}
int SizeCommand(CommandValue) {
    CBF_ReadKeywordAndRun(kSizes);
    return 1;
}

int GateCommand(CommandValue) {
    const std::uint32_t type = CBF_ReadArgument(PAR_BIT_TIME | CBF_ARG_EMPTY);
    const std::int64_t time = CBF_Result().value.t.time;
    // Tested before the cast below: as an unsigned number a negative time would be huge and be
    // reported as too large instead.
    if (type == PAR_BIT_TIME && time < 0) CBF_RaiseAtArgument("##cbf_valtoosmall");
    // The division drops fractions: 32,000,000 units (2.5 ms) give a gate of 2. An empty argument
    // keeps the present gate.
    const std::uint64_t ms = type == PAR_BIT_TIME ? static_cast<std::uint64_t>(time) / kUnitsPerMs : g_perf.gate;
    if (ms > kGateLimit) CBF_RaiseAtArgument("##cbf_valtoolarge");
    if (!EndAndExecute()) return 0;
    g_perf.gate = static_cast<std::uint32_t>(ms);
    // Zero tells PERF_Update not to wait for the deadline set with the old gate: its next call
    // closes the running gate, and the one after that has the new length.
    if (g_table) g_table->nextUpdate = 0;
    return 1;
}

// An address or range argument: its first and last offset; false when none was given.
bool ReadAddressRange(std::uint32_t* start, std::uint32_t* end) {
    const std::uint32_t type = CBF_ReadArgument(PAR_BIT_ADDRESS | PAR_BIT_ADDRRANGE | PAR_BITS_INTCLASS | PAR_BIT_RANGE | CBF_ARG_EMPTY);
    const ExprValue& v = CBF_Result();
    switch (type) {
        case PAR_BIT_ADDRESS:
            *start = *end = static_cast<std::uint32_t>(v.value.adr.address);
            return true;
        case PAR_BIT_ADDRRANGE:
            *start = static_cast<std::uint32_t>(v.value.adrr.elemente[0].address);
            *end = static_cast<std::uint32_t>(v.value.adrr.elemente[v.value.adrr.elnumber > 1 ? 1 : 0].address);
            return true;
        case PAR_BIT_RANGE:
            *start = static_cast<std::uint32_t>(v.value.r.elemente[0]);
            *end = static_cast<std::uint32_t>(v.value.r.elemente[v.value.r.elnumber > 1 ? 1 : 0]);
            return true;
        // start and end are left as the caller set them.
        case PAR_BIT_EMPTY: return false;
        default:
            *start = *end = static_cast<std::uint32_t>(v.value.i);
            return true;
    }
}

int AddressCommand(CommandValue) {
    std::uint32_t start = 0, end = kHighestAddress;
    const bool given = ReadAddressRange(&start, &end);
    if (!EndAndExecute()) return 0;
    if (given) g_perf.windowStart = start, g_perf.windowEnd = end;
    PERF_Refresh();
    return 1;
}

int SnoopAddressCommand(CommandValue) {
    std::uint32_t start = 0, end = 0;
    const bool given = ReadAddressRange(&start, &end);
    const bool range = CBF_Result().type != PAR_BIT_ADDRESS && end != start;
    if (!EndAndExecute() || !given) return 1;
    g_perf.snoopAddress = start;
    // A range's length is the size when it is one a snoop can read.
    const std::uint32_t length = end - start + 1;
    // With 0x100--0x103 the length is 4 and becomes the size; with 0x100--0x102 it is 3 and the
    // size stays. The full range 0--0xFFFFFFFF wraps to length 0 and also leaves it.
    if (range && (length == 1 || length == 2 || length == 4)) g_perf.snoopSize = length;
    PERF_Refresh();
    return 1;
}

// The argument is the value in kGroup: 0 for AnyAccess, 1 for PreFetch, 2 for SCAN. The two tables
// of numbers have to change together.
int OnOffCommand(CommandValue which) {
    std::uint8_t flag = 0;
    CBF_ReadOnOff(&flag);
    if (!EndAndExecute()) return 0;
    switch (which) {
        case 0:
            g_perf.anyAccess = flag != 0;
            // AnyAccess and PreFetch exclude each other, but only switching one on clears the
            // other; switching one off leaves the other as it is.
            if (flag) g_perf.prefetch = false;
            PERF_Refresh();
            break;
        case 1:
            g_perf.prefetch = flag != 0;
            if (flag) g_perf.anyAccess = false;
            PERF_Refresh();
            break;
        // No refresh here: PERF_SetMode computes p.scan anew and would overwrite the choice just
        // made.
        default: g_perf.scan = flag != 0; break;
    }
    return 1;
}

int EntrySizeCommand(CommandValue) {
    static const CommandEntry kPrompt[] = {{CMD_REMEMBER, nullptr, nullptr, "  <len>  ", 0, nullptr, nullptr},
                                           {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr}};
    CBF_ReadNumberArg(kPrompt);
    const auto n = static_cast<std::uint32_t>(CBF_Result().value.i);
    if (!EndAndExecute()) return 0;
    g_perf.entrySize = n;
    return 1;
}

int InitCommand(CommandValue) {
    if (!EndAndExecute()) return 0;
    if (g_perf.mode == PERF_OFF) {
        // Switching off stored the mode in savedMode, so Init takes the measurement up again in
        // that mode with newly built ranges.
        PERF_SetMode(g_perf.savedMode, g_perf.method);
        PERF_UpdateCommandLocks();
    } else if (g_table) {
        // The ranges stay and only their counts, times and ratios are cleared, unlike
        // PERF_Refresh, which builds them again.
        PERF_ResetMeasurement();
    }
    return 1;
}

int ResetCommand(CommandValue) {
    if (!EndAndExecute()) return 0;
    PERF_ResetSettings();
    return 1;
}

int NoEntry(CommandValue) { return EndAndExecute(); }

int SetupCommand(CommandValue) { return EndAndExecute() ? PERF_OpenSetup() : 0; }

constexpr std::uint32_t S = CMD_SUBCOMMAND;
// ReProgram and ToProgram share one handler, told apart by the values 0 and 1, as the on/off
// commands are by theirs.
CommandEntry kGroup[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {S, "", "STATE", "  state  ", 0, SetupCommand, "EMU:PERF"},
    {S, "L", "LIST", "  List   ", 0, PERF_ListCommand, "EMU:PERF.L"},
    {S, "V", "VIEW", "  View   ", 0, PERF_ViewCommand, "EMU:PERF.V"},
    {S, "PRO", "PROFILE", " PROfile ", PROF_PERF, PROF_Command, "emu:perf.pro"},
    {S, "I", "INIT", "  Init   ", 0, InitCommand, "EMU:PERF.I"},
    {S, "P", "PROGRAM", " Program ", 0, PERF_OpenProgram, "EMU:PERF.P"},
    {S, "RP", "REPROGRAM", "ReProgram", 0, PERF_CompileCommand, "EMU:PERF.RP"},
    {S, "TP", "TOPROGRAM", "ToProgram", 1, PERF_CompileCommand, "EMU:PERF.TP"},
    {S, "M", "MODE", "  Mode   ", 0, ModeCommand, "EMU:PERF.M"},
    {S, "METHOD", nullptr, " METHOD  ", 0, MethodCommand, "EMU:PERF.METHOD"},
    {S, "S", "SORT", "  Sort   ", 0, SortCommand, "EMU:PERF.S"},
    {S, "G", "GATE", "  Gate   ", 0, GateCommand, "EMU:PERF.G"},
    {S, "A", "ADDRESS", " Address ", 0, AddressCommand, "EMU:PERF.A"},
    {S, "AA", "ANYACCESS", "AnyAccess", 0, OnOffCommand, "EMU:PERF.AA"},
    {S, "PF", "PREFETCH", "PreFetch ", 1, OnOffCommand, "EMU:PERF.PF"},
    {S | CMD_LOCKED, "E", "ENTRY", "  Entry  ", 0, NoEntry, "EMU:PERF.E"},
    {S, "SCAN", nullptr, "  SCAN   ", 2, OnOffCommand, "EMU:PERF.SCAN"},
    {S, "ENTRYSIZE", "ES", "EntrySize", 0, EntrySizeCommand, "EMU:PERF.ES"},
    {S, "SA", "SNOOPADDRESS", "SnoopAddress", 0, SnoopAddressCommand, "EMU:PERF.SA"},
    {S, "SS", "SNOOPSIZE", "SnoopSize", 0, SizeCommand, "EMU:PERF.SS"},
    {S, "RES", "RESET", "  RESet  ", 0, ResetCommand, "EMU:PERF.RES"},
    {S, "LISTCONFIG", nullptr, "         ", 0, PERF_ListConfigCommand, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

void Lock(CommandEntry* table, const char* keyword, bool on) { CBF_LockCommand(table, keyword, on ? 1 : 0); }

// The option word STOre writes for a table's value: the alias of its first entry, else the keyword.
const char* OptionWord(const CommandEntry* table, int value) {
    // The search starts behind the header entry. PERF_FUNCTION gives FUNCTION, its alias;
    // PERF_TREE has no alias and gives TREE.
    for (const CommandEntry* e = table + 1; e->flags; ++e)
        if (e->value == value) return e->alias ? e->alias : e->keyword;
    return "OFF";
}

}  // namespace

PerfSettings& PERF_Settings() { return g_perf; }
// Null while the mode is OFF. Switching off destroys the table, so a pointer kept from an earlier
// call must not be used after a mode change.
PerfTable* PERF_Table() { return g_table.get(); }

int PERF_Group(CommandValue) {
    // The locks depend on the analyzer and the emulator as well as on PERF's own settings, so they
    // are worked out afresh before each command of the group is looked up.
    PERF_UpdateCommandLocks();
    return CBF_DispatchGroup(CBF_TableValue(kGroup));
}

// Every change of mode or method comes through here. The method is first fitted to the mode, then
// OFF frees the table and returns; any other mode reuses or creates the table, derives the sampled
// location and sort, clears the old ranges and counts, and builds the new ranges. Calling it with
// the present values is therefore a full restart, not a no-op.
void PERF_SetMode(int mode, int method) {
    PerfSettings& p = g_perf;
    // The emulator's counters stay on only while they serve the measurement.
    const bool counting = g_table && PERF_CountsOnEmulator();
    p.traceInUse = mode != PERF_OFF && (method == PERF_ANALYZER || (method == PERF_BUSSNOOP && !Voth()));
    // An unsuitable method is replaced, not refused, and the replacement is kept. Analyzer
    // followed by LeVel becomes Snoop; a later Function mode then turns Snoop into Analyzer if
    // there is one, else into StopAndGo.
    if (mode == PERF_LEVEL && method != PERF_SNOOP) method = PERF_SNOOP;
    if (ValueMode(mode) && method == PERF_BUSSNOOP) method = PERF_SNOOP;
    // No sample of a range mode can come from a snooped program counter here: the debugger never
    // delivers one, so the ranges would only ever count "(other)".
    if ((mode == PERF_PROGRAM || RangeMode(mode)) && method == PERF_SNOOP) method = ANA_Present() ? PERF_ANALYZER : PERF_STOPANDGO;
    // Leaving Program mode drops the stored text and file name, so coming back to it later starts
    // without a program.
    if (mode != PERF_PROGRAM) PERF_ForgetProgram();
    if (mode == PERF_OFF) {
        // A second OFF must not store OFF as the mode that Init returns to.
        if (p.mode != PERF_OFF) p.savedMode = p.mode;
        p.mode = p.kind = PERF_OFF;
        g_table.reset();
        // Decided by the value taken at the top, since the settings already say OFF here.
        if (counting) PERF_DisableSnoopCounters();
        p.method = method;
        return;
    }
    p.method = method;
    if (counting && (method != PERF_BUSSNOOP || ValueMode(mode))) PERF_DisableSnoopCounters();
    if (!g_table) g_table = std::make_unique<PerfTable>();
    // A reused table may have grown in the last mode. Its capacity is set back to the first size,
    // and that many entries have to exist before PERF_ResetMeasurement, which clears up to the
    // capacity.
    PERF_GrowTable(*g_table, PERF_FIRST_RANGES);
    g_table->capacity = PERF_FIRST_RANGES;
    p.mode = mode;
    p.segmentSize = mode == PERF_S10 ? 0x10 : mode == PERF_S100 ? 0x100 : mode == PERF_S1000 ? 0x1000 : 1;
    if (mode == PERF_TREE) p.sort = PERF_SORT_OFF;
    // Address and Symbol sorting fall back to OFF in the range modes, matching the locks on those
    // two keywords.
    if (RangeMode(mode) && p.sort != PERF_SORT_RATIO) p.sort = PERF_SORT_OFF;
    p.kind = RangeMode(mode) || mode == PERF_PROGRAM ? 1 : mode;
    // The tasks are the values of the current-task word, where task awareness has one.
    p.valueType = nullptr;
    AddressValue task{};
    // The size of the task word doubles as the flag: 0 means there is none, and the snoop address
    // and size are used instead.
    const int taskSize = mode == PERF_TASK ? EMU_TaskHooks().getMagic(&task) : 0;
    p.valueAddress = taskSize ? task.offset : p.snoopAddress;
    p.valueSize = taskSize ? static_cast<std::uint32_t>(taskSize) : p.snoopSize;
    PERF_ClearRanges(*g_table);
    PERF_ResetMeasurement();
    SYM_TreeInit(&g_table->tree, 0);
    g_table->treeBuilt = false;
    g_table->treeRange.clear();
    // PERF_CompileProgram itself calls PERF_SetMode. PERF_RecompileStored returns at once while a
    // compile is running, which ends that recursion; the compile then fills the table cleared
    // above.
    if (mode == PERF_PROGRAM) PERF_RecompileStored();
    else PERF_BuildRanges();
    // Has to follow the building of the ranges. Entry 0 collects what belongs to no range, so a
    // capacity of 100 leaves room for 99 entries, and a window of 100 turns scanning on.
    p.scan = RangeMode(mode) && p.sort != PERF_SORT_OFF && g_table->windowCount > g_table->capacity - 1;
}

void PERF_Refresh() {
    // Does nothing while the mode is OFF: changed settings are then picked up when a mode is next
    // set.
    if (g_table) PERF_SetMode(g_perf.mode, g_perf.method);
}

void PERF_UpdateCommandLocks() {
    // Every method and sort is unlocked first, so no lock of an earlier mode survives; this also
    // opens H and COMM, which are locked again below. kModes is left out, so FLAGS keeps the lock
    // it has in its table.
    for (CommandEntry* t : {kMethods, kSorts})
        for (CommandEntry* e = t + 1; e->flags; ++e) e->flags &= ~CMD_LOCKED;
    for (const char* k : {"AA", "PF", "SCAN", "TP"}) Lock(kGroup, k, false);
    for (const char* k : {"H", "COMM"}) Lock(kMethods, k, true);
    Lock(kGroup, "E", true);
    // The levels are what the emulator's status reports.
    Lock(kModes, "LV", !ANA_StatusFromEmulator());
    const int mode = g_perf.mode;
    const bool analyzer = ANA_Present();
    Lock(kMethods, "BS", !Voth() || (analyzer && ANA_Settings().traceKind == 2));
    Lock(kMethods, "A", !analyzer);
    // Together with H and COMM this leaves Snoop as the one method open, the same one PERF_SetMode
    // forces for this mode.
    if (mode == PERF_LEVEL)
        for (const char* k : {"BS", "PCS", "SAG", "A"}) Lock(kMethods, k, true);
    if (ValueMode(mode)) Lock(kMethods, "BS", true);
    if (RangeMode(mode)) Lock(kMethods, "S", true);
    if (ValueMode(mode) || mode == PERF_LEVEL) Lock(kGroup, "AA", true), Lock(kGroup, "PF", true);
    if (mode != PERF_OFF) {
        // AnyAccess can be changed only while the mode is OFF, and PreFetch otherwise only with
        // BusSnoop.
        Lock(kGroup, "AA", true);
        if (g_perf.method != PERF_BUSSNOOP) Lock(kGroup, "PF", true);
    }
    // Relies on the numeric order of the mode constants: a mode added between PERF_MODULE and
    // PERF_S1000 would open ToProgram for itself.
    Lock(kGroup, "TP", mode < PERF_MODULE || mode > PERF_S1000);
    if (RangeMode(mode)) Lock(kSorts, "A", true), Lock(kSorts, "Y", true);
    if (mode == PERF_TREE) Lock(kSorts, "R", true);
    if (ValueMode(mode) || mode == PERF_LEVEL || mode == PERF_TREE) Lock(kGroup, "SCAN", true);
}

void PERF_ResetSettings() {
    const int method = Voth() ? PERF_BUSSNOOP : PERF_STOPANDGO;
    // Off first, while the settings still tell whether the emulator counts for the measurement:
    // a re-attached emulator would go on counting every instruction for a table that is gone.
    PERF_SetMode(PERF_OFF, g_perf.method);
    // This also discards the savedMode that the call above has just stored, so an Init after a
    // reset starts from the default and not from the last mode used.
    g_perf = PerfSettings{};
    PERF_SetMode(PERF_OFF, method);
    PERF_UpdateCommandLocks();
}

int PERF_StoreSettings(CommandValue) {
    const PerfSettings& p = g_perf;
    char line[128];
    // The reset puts the mode to OFF, where AnyAccess, PreFetch and the Address and Symbol sorts
    // are not locked, so the lines that follow can be replayed.
    COM_StoreLine("PERF.RESET");
    COM_StoreLine((std::string("PERF.METHOD ") + OptionWord(kMethods, p.method)).c_str());
    // Widened before multiplying: from 336 ms on, the product no longer fits 32 bits, and gates go
    // up to 100,000 ms.
    COM_StoreLongTime("PERF.GATE", static_cast<std::int64_t>(p.gate) * kUnitsPerMs);
    std::snprintf(line, sizeof line, "PERF.ADDRESS 0x%X--0x%X", p.windowStart, p.windowEnd);
    COM_StoreLine(line);
    if (p.anyAccess) COM_StoreOnOff("PERF.ANYACCESS", 1);
    // Replaying PREFETCH OFF after ANYACCESS ON does not undo the latter, as OFF leaves the other
    // option alone.
    COM_StoreOnOff("PERF.PREFETCH", p.prefetch);
    std::snprintf(line, sizeof line, "PERF.SNOOPADDRESS D:0x%X", p.snoopAddress);
    COM_StoreLine(line);
    COM_StoreLine(p.snoopSize == 4 ? "PERF.SNOOPSIZE LONG" : p.snoopSize == 2 ? "PERF.SNOOPSIZE WORD" : "PERF.SNOOPSIZE BYTE");
    // Indexed directly by the sort constant, so a new constant needs its word at the matching
    // position.
    static const char* const kSortWords[] = {"OFF", "SYMBOL", "ADDRESS", "OFF", "RATIO"};
    COM_StoreLine((std::string("PERF.SORT ") + kSortWords[p.sort]).c_str());
    // The mode comes last: replayed, it builds the ranges once every other setting is in place.
    const int mode = p.mode;
    COM_StoreLine((std::string("PERF.MODE ") + OptionWord(kModes, mode)).c_str());
    COM_StoreBlankLine();
    return 1;
}

// Any table name other than method, sort or mode means the PERF group. The keyword must be the
// entry's own, not its alias: P finds Program mode, PROGRAM finds nothing and reads as not locked.
bool PERF_Locked(const char* table, const char* keyword) {
    const CommandEntry* t = std::strcmp(table, "method") == 0 ? kMethods
                            : std::strcmp(table, "sort") == 0 ? kSorts
                            : std::strcmp(table, "mode") == 0 ? kModes
                                                              : kGroup;
    for (const CommandEntry* e = t + 1; e->flags; ++e)
        if (std::strcmp(e->keyword, keyword) == 0) return (e->flags & CMD_LOCKED) != 0;
    return false;
}

void PERF_ResetForTests() {
    PERF_ResetViewsForTests();
    PERF_ResetListForTests();
    // Assigned directly instead of through PERF_SetMode, so no call goes out to the emulator's
    // counters.
    g_perf = PerfSettings{};
    g_table.reset();
    PERF_UpdateCommandLocks();
}
