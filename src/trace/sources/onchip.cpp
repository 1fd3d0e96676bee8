// The on-chip trace: the trace method of a CPU's own trace buffer. No H8 derivative has one, so
// the method keeps its command set and state machine but reaches no hardware: every reset marks
// it not available, which hides its command group, and its live source is never readable.
#include "trace/sources/onchip.h"

#include "core/args.h"
#include "core/error.h"
#include "core/services.h"
#include "debug/breakpoints.h"
#include "trace/analysis/statistic.h"
#include "trace/coverage/coverage.h"
#include "trace/display/view.h"
#include "trace/list.h"
#include "trace/search/search.h"
#include "trace/sources/family.h"
#include "trace/sources/logger.h"
#include "trace/trace_group.h"

namespace {

// OC_DISABLE and OC_NOT_AVAILABLE both bar the method, but only OC_DISABLE can be left again, by
// the OFF and Arm commands; no command here leads out of OC_NOT_AVAILABLE.
enum : std::uint8_t { OC_OFF = 0, OC_ARM = 1, OC_DISABLE = 4, OC_NOT_AVAILABLE = 5 };

// The initial values double as the reset state, since ONCHIP_Reset assigns a fresh Onchip; a new
// field therefore needs a default that is right after a reset too.
struct Onchip {
    std::uint8_t state = OC_NOT_AVAILABLE;
    std::uint8_t autoArm = 1, autoInit = 0, stack = 0;
    bool newData = false;
    SourceCells cells{.capacity = LOG_MAX_SIZE};
    std::uint32_t size = 0;
};
Onchip g_oc;

// True in OC_OFF and OC_ARM only; the state changes below test it first so that a disabled or
// unavailable trace is not switched on by accident.
bool Reachable() { return g_oc.state != OC_DISABLE && g_oc.state != OC_NOT_AVAILABLE; }

void ReadNothing(std::int32_t, TraceRecord* out) { *out = TraceRecord{}; }
// The status cannot be read: nothing is ever readable.
int Query(int) {
    // The range 0 to -1 is the empty one (last below first), so a reader that loops from first to
    // last does nothing.
    if (!Reachable()) {
        g_oc.cells.first = 0;
        g_oc.cells.last = -1;
    }
    return -1;
}

// The source keeps a pointer to g_oc.size, so g_oc must be defined before it and may only be reset
// by assignment, which leaves its address unchanged.
TraceSource g_live = TRACE_MakeSource(1, TRACE_KIND_ONCHIP, g_oc.cells, ReadNothing, Query, &g_oc.size);

// Empties the record range and falls back to OC_OFF, so an armed trace stops here. The lists are
// marked even when the trace is out of reach and nothing else changes.
void Init() {
    TRACE_MarkListsForUpdate();
    if (!Reachable()) return;
    g_oc.state = OC_OFF;
    g_oc.newData = true;
    g_oc.cells.first = 0;
    g_oc.cells.last = -1;
}

void Arm() {
    // A size of 0, the default, means there is nothing to record into, and the state stays as it
    // was.
    if (g_oc.size == 0) return;
    // Must come before the state is set, because Init ends in OC_OFF and would undo the arming.
    if (g_oc.autoInit) Init();
    g_oc.newData = true;
    g_oc.state = OC_ARM;
}

// The command functions call this after reading their own arguments and change state only when it
// returns nonzero.
int EndAndExecute() {
    CBF_EndOfArguments();
    return CBF_ExecuteMode();
}

// The size is checked; with no buffer to fill, the host copy keeps its size.
int SizeCommand(CommandValue) {
    TRACE_ReadSizeArg(LOG_MAX_SIZE);
    if (!EndAndExecute()) return 0;
    Init();
    return 1;
}

// v is the value from kModeTable, 0 for FIFO and 1 for STACK. A change of mode discards the
// recording through Init, and the breakpoints are planned again after the new mode is stored.
int ModeValue(CommandValue v) {
    if (!EndAndExecute()) return 0;
    if (Reachable()) g_oc.state = OC_OFF;
    g_oc.stack = static_cast<std::uint8_t>(v);
    Init();
    EMU_ReplanBreakpoints();
    return 1;
}
const CommandEntry kModeTable[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {CMD_KEYWORD, "F", "FIFO", "  Fifo   ", 0, ModeValue, nullptr},
    {CMD_KEYWORD, "S", "STACK", "  Stack  ", 1, ModeValue, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
int ModeCommand(CommandValue) {
    CBF_ReadKeywordAndRun(kModeTable);
    return 1;
}

// v is the value column of kOnchipTable, 0 for DISable up to 4 for TEST, so the cases and the
// table must be changed together.
int StateCommand(CommandValue v) {
    if (!EndAndExecute()) return 0;
    const bool disabled = g_oc.state == OC_DISABLE;
    switch (v) {
        case 0: if (g_oc.state != OC_NOT_AVAILABLE) g_oc.state = OC_DISABLE; break;   // DISable
        case 1:                                                                          // OFF
            // The state is set before Init runs, as Init returns early while the trace still
            // counts as disabled.
            if (disabled) g_oc.state = OC_OFF, Init();
            else if (Reachable()) g_oc.state = OC_OFF;
            break;
        case 2:                                                                          // Arm
            // From OC_DISABLE this only reaches OC_OFF; a second Arm is needed to start recording.
            if (disabled) g_oc.state = OC_OFF, Init();
            else if (Reachable()) Arm();
            break;
        case 3: if (Reachable()) g_oc.state = OC_OFF; Init(); break;                    // Init
        default:                                                                         // TEST
            // TEST is stop, clear and arm in one; a disabled trace stays disabled, as each step
            // asks Reachable.
            if (Reachable()) g_oc.state = OC_OFF;
            Init();
            if (Reachable()) Arm();
            break;
    }
    TRACE_MarkListsForUpdate();
    return 1;
}

// Value 0 from the table selects autoArm, 1 selects autoInit.
int AutoCommand(CommandValue v) { return TRACE_SwitchFlag(v ? g_oc.autoInit : g_oc.autoArm); }

int ResetCommand(CommandValue) {
    if (!EndAndExecute()) return 0;
    ONCHIP_Reset();
    return 1;
}

constexpr std::uint32_t S = CMD_SUBCOMMAND;
#define OC_KEY(k) "emu:o." k
CommandEntry kOnchipTable[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {S, "L", "LIST", "  List   ", 0, TRACE_ListCommand, OC_KEY("list")},
    {S, "SIZE", nullptr, "  SIZE   ", 0, SizeCommand, OC_KEY("size")},
    {S, "M", "MODE", "  Mode   ", 0, ModeCommand, OC_KEY("mode")},
    {S, "DIS", "DISABLE", " DISable ", 0, StateCommand, OC_KEY("disable")},
    {S, "OFF", nullptr, "   OFF   ", 1, StateCommand, OC_KEY("off")},
    {S, "A", "ARM", "   Arm   ", 2, StateCommand, OC_KEY("arm")},
    {S, "I", "INIT", "  Init   ", 3, StateCommand, OC_KEY("init")},
    {S, "TEST", nullptr, "  TEST   ", 4, StateCommand, OC_KEY("test")},
    {S, "AA", "AUTOARM", " AutoArm ", 0, AutoCommand, OC_KEY("autoarm")},
    {S, "AI", "AUTOINIT", "AutoInit ", 1, AutoCommand, OC_KEY("autoinit")},
    {CMD_INCLUDE, nullptr, nullptr, " family  ", CBF_TableValue(TRACE_FamilyCommands), nullptr, nullptr},
    {CMD_GROUP, "COV", "COVERAGE", "COVerage ", 0, TRACE_CoverageGroup, OC_KEY("cov")},
    {S, "SAVE", nullptr, "  SAVE   ", LOG_FILE_ONCHIP_BIT, LOGGER_SaveCommand, OC_KEY("save")},
    {S, "EXPORT", nullptr, " EXPORT  ", LOG_FILE_ONCHIP_BIT | LOG_FILE_EXPORT, LOGGER_SaveCommand, OC_KEY("export")},
    {S, "LOAD", nullptr, "  LOAD   ", LOG_FILE_ONCHIP, LOGGER_LoadCommand, OC_KEY("load")},
    {S, "RES", "RESET", "  RESet  ", 0, ResetCommand, OC_KEY("reset")},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
#undef OC_KEY

}  // namespace

TraceSource* ONCHIP_LiveSource() { return &g_live; }
bool ONCHIP_Available() { return g_oc.state != OC_NOT_AVAILABLE; }

// The fresh state is OC_NOT_AVAILABLE, so Init here does no more than mark the lists for update.
void ONCHIP_Reset() {
    g_oc = Onchip{};
    Init();
    CBF_LockCommand(TRACE_CommandTable(), "O", 1);
}

// An already armed trace is left alone, otherwise autoInit would clear its recording on each go.
void ONCHIP_AutoArmOnGo() {
    if (g_oc.autoArm && Reachable() && g_oc.state != OC_ARM) Arm();
}

// With autoArm off, a trace armed by command stays armed across the break.
void ONCHIP_AutoStopOnBreak() {
    if (g_oc.autoArm && g_oc.state == OC_ARM) g_oc.state = OC_OFF;
}

void ONCHIP_SelectSources() { TRACE_SelectMethodSources(&g_live, LOGGER_FileSource(LOG_FILE_ONCHIP)); }

// The sources are selected before the dispatch so that shared subcommands such as List find this
// method's records.
int ONCHIP_Group(CommandValue) {
    ONCHIP_SelectSources();
    return CBF_DispatchGroup(CBF_TableValue(kOnchipTable));
}
