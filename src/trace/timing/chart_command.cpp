// The Chart group: the value charts in the Timing window, each mode with the options it takes.
#include <cstring>

#include "core/args.h"
#include "core/error.h"
#include "core/exprvalue.h"
#include "trace/timing/timing.h"
#include "trace/timing/timing_options.h"

namespace {

constexpr std::intptr_t kValueChart = 0x10000;

int ModeCommand(CommandValue mode);

constexpr std::uint32_t S = CMD_SUBCOMMAND;
CommandEntry kModes[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {S, "D", "DRAW", "  Draw   ", kValueChart | CHART_DRAW, ModeCommand, "emu:a.c.d"},
    {S, "R", "RATE", "  Rate   ", kValueChart | CHART_RATE, ModeCommand, "emu:a.c.r"},
    {S, "DIS", "DISTANCE", "DIStance ", kValueChart | CHART_DISTANCE, ModeCommand, "emu:a.c.dis"},
    {S, "DUR", "DURATION", "DURation ", kValueChart | CHART_DURATION, ModeCommand, "emu:a.c.dur"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

// The options each mode takes besides the source options, CTS, Track and the x scales.
std::vector<const char*> ModeOptions(int kind) {
    switch (kind) {
        case CHART_DRAW: return {"CTS", "P", "V", "S", "I", "MM", "C", "LOG", "FIRST", "F"};
        case CHART_DURATION: return {"CTS", "ATOA", "ATOB", "BTOA", "BTOB", "FA", "FB"};
        default: return {"CTS", "F"};
    }
}

int ModeCommand(CommandValue mode) {
    const int kind = static_cast<int>(mode & 0xFF);
    TRACE_ResetTimingOptions();
    TimingOptions& o = TRACE_TimingOptions();
    o.interval = kind == CHART_DURATION ? 1 : -1;
    TimingArgs a = TRACE_ReadInstrumentArgs(kind);
    TRACE_LockTimingOptions(ModeOptions(kind));
    ChartRequest c;
    c.kind = kind;
    if (kind == CHART_DRAW && a.values.size() >= 1) {
        c.scaleGiven = true;
        c.valueScale = a.values[0];
        if (a.values.size() >= 2) c.valueBase = a.values[1];
    }
    // A chart of values needs a word: the address stands in for none or a single line.
    if (kind == CHART_DRAW && (a.lines.empty() || a.lines[0].bytes == 0)) a.lines.insert(a.lines.begin(), TRACE_AddressLine());
    CBF_ReadOptions(TRACE_TimingOptionTable());
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    if (!TRACE_InstrumentPresent()) CBF_RaiseError("no Analyzer");
    c.drawStyle = o.drawStyle;
    c.log = o.log != 0;
    c.interval = o.interval;
    if (!o.filters.a.empty() || !o.filters.b.empty()) c.filters = std::make_shared<const TimingFilters>(o.filters);
    c.cts = o.cts != 0;
    c.fill = o.fill;
    c.cycles = o.cycles;
    TraceSource* s = TRACE_CurrentSource();
    s->queryState(0);
    TRACE_DefaultRecordRange(s, &a.first, &a.last);
    TRACE_StopInstrumentAutoTest();
    TRACE_CreateTimingWindow(s, a.first, a.last, std::move(a.lines), o.tracking, o.scale, a.scale, c);
    return 1;
}

}  // namespace

int TRACE_ChartCommand(CommandValue) { return CBF_DispatchGroup(CBF_TableValue(kModes)); }
