// Var.LOG: lines of expressions and their values written into a message area at every stop, at a
// fixed interval while the target runs, or only when a value changed.
#include "hll/hll_varlog.h"

#include <cstring>
#include <vector>

#include "core/args.h"
#include "core/error.h"
#include "core/exprvalue.h"
#include "core/timing.h"
#include "debug/address.h"
#include "expr/expr.h"
#include "hll/hll_entries.h"
#include "hll/hll_frame.h"
#include "hll/hll_print.h"
#include "hll/hll_value.h"
#include "hll/hll_varcmds.h"
#include "link/backend.h"
#include "link/emu_state.h"
#include "win/area.h"
#include "win/numprint.h"
#include "win/output.h"

namespace {

// The bits of VarLog::mode. LOG_ONFLAG2 contains the bit of LOG_ONFLAG, so a test for LOG_ONFLAG
// catches both flag triggers.
enum : int { LOG_CHANGES = 0x01, LOG_ONFLAG = 0x02, LOG_ONFLAG2 = 0x06, LOG_ONTIME = 0x08, LOG_ONSPOT = 0x10 };
enum : int { REASON_POLL = 0, REASON_STOP = 1, REASON_COMMAND = 2, REASON_START = 3, REASON_SEEN = 4 };
constexpr int kMaxExpressions = 40;
constexpr int kLineCells = 4096;
// Values of this many bytes or more are not compared and count as changed each time.
constexpr int kMaxCompared = 128;
// Converts between the time values of the parser and printer and the millisecond ticks of the
// host.
constexpr std::int64_t kTimePerMs = 12800000;
constexpr std::uint32_t kFlagMemoryKinds = 0x40 | 0x400;
constexpr int kStampGap = 10;

// `previous` holds the bytes of the last value that was read and small enough to compare; it means
// nothing while `known` is false.
struct LogEntry {
    VarArgument argument;
    std::vector<std::uint8_t> previous;
    bool known = false;   // a previous value was taken
};

// A log without entries is no log. `next` is the tick at which a timed line is due, with 0 for
// none pending; `lastTick` is 0 until a line has been written.
struct VarLog {
    std::vector<LogEntry> entries;
    int mode = 0;
    int area = 0;
    std::uint32_t period = 0;
    std::uint32_t next = 0;
    bool stamps = false;
    std::uint32_t startTick = 0;
    std::uint32_t lastTick = 0;
};
VarLog g_log;
// Kept apart from g_log so that a command which is only parsed, or fails in its options, leaves
// the running log alone.
VarLog g_options;   // what the options of the command being read set

// --- Options ------------------------------------------------------------------------------------

int SetMode(CommandValue v) {
    // The upper byte lists the bits to clear, the lower one those to set. ONFLAG is 0x1C02: after
    // Changes the mode 0x01 loses 0x1C, gains 0x02 and becomes 0x03, so Changes survives a trigger
    // option.
    const int clear = static_cast<int>(v >> 8), set = static_cast<int>(v & 0xFF);
    g_options.mode = (g_options.mode & ~clear) | set;
    return 1;
}
int OnTime(CommandValue v) {
    SetMode(v);
    const std::uint32_t type = EMU_ParseArg(PAR_BIT_TIME | PAR_BITS_INTCLASS);
    const std::int64_t time = type & PAR_BIT_TIME ? PAR_Result().value.t.time : PAR_Result().value.i;
    const std::int64_t ms = time / kTimePerMs;
    if (ms < 0) CBF_RaiseValueTooSmall();
    if (ms >= (std::int64_t{1} << 32)) CBF_RaiseError("##cbf_valtoolarge");
    // Whole milliseconds, the fraction cut off. A period of 0 makes a line due at every poll while
    // the target runs.
    g_options.period = static_cast<std::uint32_t>(ms);
    return 1;
}
int TimeStamps(CommandValue) {
    g_options.stamps = true;
    return 1;
}
int Area(CommandValue) {
    const int area = AREA_ReadAreaName();
    g_options.area = area < 0 ? 0 : area;
    return 1;
}

constexpr std::uint32_t K = CMD_KEYWORD;
// Not constant, because EnableFlagOptions switches entries on and off in place.
CommandEntry g_logOptions[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {K, "ONBREAK", nullptr, " ONBREAK ", 0x1E00, SetMode, nullptr},
    {K, "ONSPOT", nullptr, " ONSPOT  ", 0x0E10, SetMode, nullptr},
    {K, "ONFLAG", nullptr, " ONFLAG  ", 0x1C02, SetMode, nullptr},
    {K, "ONFLAG2", nullptr, " ONFLAG2 ", 0x1806, SetMode, nullptr},
    {K, "ONTIME", nullptr, " ONTIME  ", 0x0608, OnTime, nullptr},
    {K, "TS", "TIMESTAMP", "TimeStamp", 0, TimeStamps, nullptr},
    {K, "C", "CHANGES", " Changes ", 0x0001, SetMode, nullptr},
    {K, "AREA", nullptr, "  AREA   ", 0, Area, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

// The flag-memory triggers need an emulator with flag memory.
void EnableFlagOptions() {
    // Worked out anew for each command, and the bit is cleared as well as set, so the table
    // follows the system connected at the time.
    const bool flags = (LINK_SystemKind() & kFlagMemoryKinds) != 0;
    for (CommandEntry* e = g_logOptions; e->flags; ++e)
        if (e->keyword && std::strncmp(e->keyword, "ONFLAG", 6) == 0)
            e->flags = flags ? (e->flags & ~CMD_DISABLED) : (e->flags | CMD_DISABLED);
}

// --- Lines --------------------------------------------------------------------------------------

HllValue* Result() { return static_cast<HllValue*>(HLL_Current()->result); }

// Between the entries and after the time stamps: not the separator of a value's representations.
constexpr char kEntrySeparator[] = " \n ";
void Separator() {
    for (const char* c = kEntrySeparator; *c; ++c)
        WIN_PutCell(WIN_MakeCell(static_cast<std::uint8_t>(*c), HLL_MessageColours().byFlags[0]));
}

// Whether a line is due by the trigger of the log.
bool Due(int reason) {
    const int mode = g_log.mode;
    if (reason == REASON_SEEN && !(mode & LOG_ONSPOT)) return false;
    // Leaves the command itself and REASON_SEEN as the occasions for a spot log.
    if ((mode & LOG_ONSPOT) && (reason == REASON_POLL || reason == REASON_STOP)) return false;
    if (mode & LOG_ONTIME) {
        const std::uint32_t now = HOST_GetTickCount();
        if (EMU_State().runState != 0) {
            // The signed difference survives the wrap of the tick counter: with next at 0xFFFFFFF0
            // and now at 5 it is 21, so the line is due.
            if (g_log.next && static_cast<std::int32_t>(now - g_log.next) < 0) return false;
            // Counted from now and not from the old due time, so a late poll is not followed by a
            // burst of lines to catch up.
            g_log.next = now + g_log.period;
            return true;
        }
        if (!g_log.next) return reason == REASON_COMMAND;
        // The first call after the target stopped still writes a closing line; with `next` at 0
        // later polls stay silent.
        g_log.next = 0;
        return true;
    }
    // Without flag memory the flag triggers write their line only at the command.
    if (mode & LOG_ONFLAG) return reason == REASON_COMMAND;
    return reason != REASON_POLL;
}

// Builds the whole line in a cell buffer first, since only after the last entry is it known
// whether anything changed and the line is wanted.
void WriteLine(int reason) {
    ScreenCell cells[kLineCells];
    std::fill(std::begin(cells), std::end(cells), WIN_MakeCell(' ', HLL_MessageColours().byFlags[0]));
    const OutputDevice saved = WIN_Output();
    WIN_OutputToCells(cells, kLineCells);
    HLL_SetColours(HLL_MessageColours());
    const std::uint32_t now = HOST_GetTickCount();
    if (g_log.stamps) {
        WIN_SetAttribute(HLL_MessageColours().byFlags[0]);
        WIN_PrintTime(static_cast<std::int64_t>(now - g_log.startTick) * kTimePerMs);
        Separator();
        // The first line has no predecessor, so the gap stands in for the second time stamp.
        if (g_log.lastTick) WIN_PrintTime(static_cast<std::int64_t>(now - g_log.lastTick) * kTimePerMs);
        else WIN_SetPosition(WIN_Output().column + kStampGap, 0);
        Separator();
    }
    // The line of the command is written in any case; otherwise Changes needs at least one entry
    // that differs or fails.
    bool changed = reason == REASON_COMMAND || !(g_log.mode & LOG_CHANGES);
    for (std::size_t i = 0; i < g_log.entries.size(); ++i) {
        LogEntry& e = g_log.entries[i];
        if (i) Separator();
        HLL_CurrentFormat() = e.argument.format;
        HLL_CurrentFormat().sw[VF_OPEN] = static_cast<std::int8_t>(VAR_OPEN_EFFECT);
        HLL_CurrentFormat().sw[VF_SPOTLIGHT] = 0;
        HLL_SetOwningFormat(&HLL_DefaultFormat());
        // Remembered so that an error text can start over the entry's partial output.
        const int column = WIN_Output().column;
        int r = -1;
        // A target access fails as a command error, not as one of the expression.
        if (!CBF_RunCatching([&] {
                r = HLL_RunExpression(e.argument.text.c_str(), e.argument.text.size(), VAR_OPEN_EFFECT, [&] {
            HLL_ParseAndEvaluateLvalue();
            HllValue* v = Result();
            HLL_PrintEntryLine(e.argument.text.c_str(), v);
            // A null `b` means the value is too large to compare or has no bytes to give; the
            // entry then counts as changed and its old value as unknown.
            const std::uint8_t* b = v->size < kMaxCompared ? HLL_ValueBytes(v, 0, v->size) : nullptr;
            const bool same = b && e.known && e.previous.size() == static_cast<std::size_t>(v->size) &&
                              std::memcmp(b, e.previous.data(), e.previous.size()) == 0;
            if (!same) changed = true;
            e.known = b != nullptr;
            if (b) e.previous.assign(b, b + v->size);
        });
            })) {
            WIN_SetPosition(column, 0);
            WIN_SetAttribute(HLL_MessageColours().byFlags[HLL_ATTR_ERROR]);
            WIN_PutString("access error");
            changed = true;
            continue;
        }
        if (r != 1) {
            WIN_SetPosition(column, 0);
            WIN_SetAttribute(HLL_MessageColours().byFlags[HLL_ATTR_ERROR]);
            WIN_PutString(e.argument.text.c_str());
            WIN_PutString(" = ?");
            // A failed entry counts as a change, so under Changes an expression that keeps failing
            // writes a line each time one is due.
            changed = true;
        }
    }
    const int n = WIN_Output().column < kLineCells ? WIN_Output().column : kLineCells - 1;
    // The output must be back on its former device before either way out of the function.
    WIN_Output() = saved;
    if (!changed) return;
    AREA_PutCells(g_log.area, cells, n);
    // Set only for lines really written, so the second stamp shows the time since the last visible
    // line.
    g_log.lastTick = now;
}

int LogPoll(int) {
    HLL_LogVariables(REASON_POLL);
    return 0;
}

}  // namespace

void HLL_LogVariables(int reason) {
    if (g_log.entries.empty()) return;
    if (reason == REASON_START) {
        // A timed log measures its stamps from the start of the target; the others keep the tick
        // taken at the command.
        if (g_log.mode & LOG_ONTIME) {
            g_log.startTick = HOST_GetTickCount();
            g_log.lastTick = 0;
        }
        return;
    }
    if (Due(reason)) WriteLine(reason);
}

// Also works with no log running: there is no callback to remove then, and g_log is just set empty
// again.
void HLL_StopVariableLog() {
    const int slot = HOST_FindPollCallback(LogPoll);
    if (slot >= 0) HOST_RemovePollCallback(slot);
    g_log = VarLog{};
}

int HLL_CmdLog(CommandValue) {
    g_options = VarLog{};
    // Has to precede CBF_ReadOptions, which reads the table it adjusts.
    EnableFlagOptions();
    HLL_ResetFormat();
    std::vector<VarArgument> args = HLL_ReadVarArguments(kMaxExpressions);
    CBF_ReadOptions(g_logOptions);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    HLL_StopVariableLog();
    // Without expressions the command only ends the old log.
    if (args.empty()) return 1;
    bool failed = false;
    for (const VarArgument& a : args) {
        HLL_CurrentFormat() = a.format;
        // A trial run to report errors at the command. Only the first failure is shown, and the
        // log is set up even so, because an expression may evaluate later.
        const int r = HLL_RunExpression(a.text.c_str(), a.text.size(), VAR_OPEN_EFFECT, [] { HLL_ParseAndEvaluateLvalue(); });
        if (r != 1 && !failed) {
            failed = true;
            if (r == 0) HLL_ShowLastError();
        }
    }
    g_log = g_options;
    for (VarArgument& a : args) g_log.entries.push_back(LogEntry{std::move(a), {}, false});
    g_log.next = 0;
    g_log.startTick = g_log.stamps ? HOST_GetTickCount() : 0;
    g_log.lastTick = 0;
    // A timed log gets its first line from the poll callback, and after a failed trial the
    // immediate line is left out.
    if (!failed && !(g_log.mode & LOG_ONTIME)) HLL_LogVariables(REASON_COMMAND);
    // Only the flag and timed triggers are polled.
    if ((g_log.mode & (LOG_ONFLAG | LOG_ONTIME)) && HOST_FindPollCallback(LogPoll) < 0) HOST_AddPollCallback(LogPoll);
    return 1;
}
