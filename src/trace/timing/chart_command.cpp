// The Chart group: the value charts and the statistic charts in the Timing window, each mode with
// the arguments and options it takes.
#include <cstring>

#include "core/args.h"
#include "core/error.h"
#include "core/exprvalue.h"
#include "trace/analysis/stat_instrument.h"
#include "trace/analysis/statistic.h"
#include "trace/analysis/task_states.h"
#include "trace/protocol/commands.h"
#include "trace/timing/timing_window.h"
#include "trace/timing/timing_options.h"

namespace {

constexpr std::intptr_t kValueChart = 0x10000;
// The modes an Analyzer without time stamps cannot chart.
constexpr const char* kTimedModes[] = {"Y", "F", "TASKF", "TASK"};

int ModeCommand(CommandValue mode);

constexpr std::uint32_t S = CMD_SUBCOMMAND;
constexpr CommandEntry kHeader = {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"};
constexpr CommandEntry kEnd = {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr};
constexpr CommandEntry kDistrib = {S, "DB", "DISTRIB", " DistriB ", STATCHART_DISTRIB, ModeCommand, "emu:a.c.db"};
constexpr CommandEntry kDraw = {S, "D", "DRAW", "  Draw   ", kValueChart | CHART_DRAW, ModeCommand, "emu:a.c.d"};
constexpr CommandEntry kRate = {S, "R", "RATE", "  Rate   ", kValueChart | CHART_RATE, ModeCommand, "emu:a.c.r"};
constexpr CommandEntry kDistance = {S, "DIS", "DISTANCE", "DIStance ", kValueChart | CHART_DISTANCE, ModeCommand, "emu:a.c.dis"};
constexpr CommandEntry kDuration = {S, "DUR", "DURATION", "DURation ", kValueChart | CHART_DURATION, ModeCommand, "emu:a.c.dur"};

CommandEntry kModes[] = {
    kHeader,
    {S, "Y", "SYMBOL", " sYmbol  ", STATCHART_SYMBOL, ModeCommand, "emu:a.c.y"},
    {S, "F", "FUNC", "  Func   ", STATCHART_FUNC, ModeCommand, "emu:a.c."},
    {S, "TASKF", "TASKFUNC", "TASKFunc ", STATCHART_TASKFUNC, ModeCommand, "emu:a.c.taskf"},
    {S, "TASK", "TASK", "  TASK   ", STATCHART_TASK, ModeCommand, "emu:a.c.task"},
    {S, "TASKS", "TASKSTATE", "TASKState", STATCHART_TASKSTATE, ModeCommand, "emu:a.c.tasks"},
    {S, "TASKSRV", nullptr, " TASKSRV ", STATCHART_TASKSRV, ModeCommand, "emu:a.c.tasksrv"},
    kDistrib,
    {S, "L", "LINE", "  Line   ", STATCHART_LINE, ModeCommand, "emu:a.c.l"},
    kDraw,
    {S, "VS", "VARSTATE", "VarState ", STATCHART_VARSTATE, ModeCommand, "emu:a.c.vs"},
    kRate, kDistance, kDuration, kEnd,
};
// An instrument's records carry no program flow: it charts its items' values, DistriB first, and
// the items its lines decode to.
constexpr CommandEntry kProtocol = {S, "P", "PROTOCOL", "Protocol ", 0, PROTO_ChartCommand, "emu:a.c.p"};
const CommandEntry kInstrumentModes[] = {kHeader, kDistrib, kDraw, kRate, kDistance, kDuration, kProtocol, kEnd};

// The options each mode takes besides the source options, CTS, Track and the x scales.
std::vector<const char*> ModeOptions(std::intptr_t mode) {
    switch (mode) {
        case kValueChart | CHART_DRAW: return {"CTS", "P", "V", "S", "I", "MM", "C", "LOG", "FIRST", "F"};
        case kValueChart | CHART_DURATION: return {"CTS", "ATOA", "ATOB", "BTOA", "BTOB", "FA", "FB"};
        case kValueChart | CHART_RATE:
        case kValueChart | CHART_DISTANCE:
        case STATCHART_DISTRIB:
        case STATCHART_DISTRIB_ADDRESS:
        case STATCHART_LINE:
        case STATCHART_SYMBOL: return {"CTS", "F"};
        case STATCHART_VARSTATE: return {"CTS", "FILL", "FF", "DECODE", "F"};
        default: return {"CTS"};
    }
}

// The arguments a mode reads: Draw and DistriB their items, every other statistic chart a range
// and a time per column only.
int ArgumentKind(std::intptr_t mode) {
    if (mode & kValueChart) return static_cast<int>(mode & 0xFF);
    return mode == STATCHART_DISTRIB ? CHART_TIMING : CHART_STATISTIC;
}

// Opens the chart of a mode over the current source with the options read.
void Open(std::intptr_t mode, TimingArgs&& a, const ChartRequest& chart) {
    const TimingOptions& o = TRACE_TimingOptions();
    TraceSource* s = TRACE_CurrentSource();
    s->queryState(0);
    TRACE_DefaultRecordRange(s, &a.first, &a.last);
    TRACE_StopInstrumentAutoTest();
    ChartRequest c = chart;
    c.drawStyle = o.drawStyle;
    c.log = o.log != 0;
    c.interval = o.interval;
    c.cts = o.cts != 0;
    if (!o.filters.a.empty() || !o.filters.b.empty()) c.filters = std::make_shared<const TimingFilters>(o.filters);
    c.fill = o.fill;
    c.cycles = o.cycles;
    if (!(mode & kValueChart)) c.statMode = static_cast<int>(mode);
    TRACE_CreateTimingWindow(s, a.first, a.last, std::move(a.lines), o.tracking, o.scale, a.scale, c);
}

int ModeCommand(CommandValue value) {
    std::intptr_t mode = value;
    const int kind = mode & kValueChart ? static_cast<int>(mode & 0xFF) : CHART_TIMING;
    TRACE_ResetTimingOptions();
    TimingOptions& o = TRACE_TimingOptions();
    o.interval = kind == CHART_DURATION ? 1 : -1;
    // An instrument classes by the items given; without any it has nothing to class by.
    CBF_SkipBlanks();
    if (mode == STATCHART_DISTRIB && TRACE_StatInstrument() && (CBF_AtArgumentEnd() || *CBF_Cursor() == '/'))
        CBF_RaiseSyntaxErrorAtArgument();
    TimingArgs a = TRACE_ReadInstrumentArgs(ArgumentKind(mode));
    TRACE_LockTimingOptions(ModeOptions(mode));
    ChartRequest c;
    c.kind = kind;
    if (kind == CHART_DRAW && a.values.size() >= 1) {
        c.scaleGiven = true;
        c.valueScale = a.values[0];
        if (a.values.size() >= 2) c.valueBase = a.values[1];
    }
    // A chart of values needs a word: the address stands in for none or a single line.
    if (kind == CHART_DRAW && (a.lines.empty() || a.lines[0].bytes == 0)) a.lines.insert(a.lines.begin(), TRACE_AddressLine());
    if (mode == STATCHART_DISTRIB && a.lines.empty()) mode = STATCHART_DISTRIB_ADDRESS;
    CBF_ReadOptions(TRACE_TimingOptionTable());
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    if (!TRACE_InstrumentPresent()) CBF_RaiseError("!!no Analyzer");
    if (mode == STATCHART_FUNC && TRACE_TaskAwarenessConfigured()) mode = STATCHART_TASKFUNC;
    Open(mode, std::move(a), c);
    return 1;
}

}  // namespace

int TRACE_ChartCommand(CommandValue) {
    if (TRACE_StatInstrument()) return CBF_DispatchGroup(CBF_TableValue(kInstrumentModes));
    const TraceSource* s = TRACE_CurrentSource();
    // Once an Analyzer showed it records no time stamps, its timed modes stay locked.
    if (s && s->kind == TRACE_KIND_ANALYZER && !TRACE_HasTimeStamps(s))
        for (CommandEntry* e = kModes + 1; e->flags; ++e)
            for (const char* k : kTimedModes)
                if (std::strcmp(e->keyword, k) == 0) e->flags |= CMD_LOCKED;
    return CBF_DispatchGroup(CBF_TableValue(kModes));
}

void TRACE_OpenStatChart(int mode, std::shared_ptr<ProtocolContext> protocol) {
    TRACE_ResetTimingOptions();
    ChartRequest c;
    c.protocol = std::move(protocol);
    Open(mode, TimingArgs{}, c);
}

void TRACE_ResetChartModesForTests() {
    for (CommandEntry* e = kModes + 1; e->flags; ++e) e->flags &= ~CMD_LOCKED;
}
