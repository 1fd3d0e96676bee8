// The trace layer's displays over the probe's recording: Timing, the value charts, the statistics,
// FindAll and ComPare are the trace commands run with this device's items and sources (its live
// recording, and its loaded file for the FILE option), its automatic test and its list lines.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "core/args.h"
#include "core/error.h"
#include "core/store.h"
#include "instruments/analyzers/timing_lines.h"
#include "instruments/probe/items.h"
#include "instruments/probe/probe.h"
#include "trace/analysis/distribution.h"
#include "trace/analysis/duration.h"
#include "trace/analysis/nesting.h"
#include "trace/analysis/stat_instrument.h"
#include "trace/analysis/statistic.h"
#include "trace/display/view.h"
#include "trace/protocol/commands.h"
#include "trace/protocol/engine.h"
#include "trace/protocol/proto_api.h"
#include "trace/search/search.h"
#include "trace/timing/timing_window.h"
#include "trace/timing/timing_options.h"

namespace {

// The display items as lines of the Timing window: the lines as levels, the words as values in
// hexadecimal (whatever format the item has elsewhere); the time columns have no line.
std::vector<TimingLine> ItemLines(const std::vector<TraceItem>& items) {
    std::vector<TimingLine> lines;
    for (const TraceItem& item : items) {
        TimingLine l;
        if (!TRACE_ItemTimingLine(item, &l)) continue;
        l.format = TIF_HEX;
        l.name = ZB_ItemTitle(item) + (l.bytes == 0 && item.state[1] ? "-" : "");
        lines.push_back(l);
    }
    return lines;
}

}  // namespace

// A value chart draws a word, which comes first.
TimingArgs ZB_ReadTimingArgs(int chart) {
    const ZbItemArgs a = ZB_ReadItemList(2, TIP_VALUE);
    TimingArgs t;
    t.first = a.first;
    t.last = a.last;
    t.scale = static_cast<std::int64_t>(a.scale);
    if (chart != CHART_TIMING && chart != CHART_DRAW) return t;
    t.lines = ItemLines(a.items);
    if (chart == CHART_DRAW && (t.lines.empty() || t.lines.front().bytes == 0)) CBF_RaiseError("##cbf_serror");
    return t;
}

std::vector<TimingLine> ZB_DefaultTimingLines() { return ItemLines(ZB_DefaultItems(TIP_VALUE)); }

namespace {

bool Present() { return ZB().id.state != ZB_NO_PROBE || ZB_CurrentSource() == ZB_FileSource(); }

// A stopped recording whose time stamps are still being computed says so.
const char* WaitTag() { return ZB().processing ? "PROCESSING" : ""; }
const TimingInstrument kProbe = {ZB_ReadTimingArgs, Present, ZB_SuspendDeviceAutoTest, WaitTag, ZB_DeviceTimingLines()};

// A found record as the List shows it with the default items.
std::vector<std::string> RecordLines(TraceSource* s, std::int32_t n) {
    return {ZB_RecordLine(ZB_DefaultItems(TIP_LIST), ZB_ProbeSourceOf(s), n)};
}
TraceSource* Live() { return const_cast<TraceSource*>(ZB_TraceSourceOf(ZB_LiveSource())); }
// ComPare without items compares what the default items show.
std::vector<SearchTerm> CompareTerms() {
    return {SearchTerm{SI_ITEM, 0, 0, std::make_shared<const std::vector<TraceItem>>(ZB_DefaultItems(TIP_COMPARE))}};
}
constexpr std::size_t kFindAllRecords = 1000;
const SearchInstrument kSearch = {RecordLines, Live, CompareTerms, kFindAllRecords};

// View: the titles of the items after "record  ", and their columns.
std::string ViewHeader(const std::vector<TraceItem>& items) {
    std::string h = "record  ";
    for (const TraceItem& item : items)
        if (item.print) h += " " + ZB_ItemTitle(item);
    return h;
}
std::string ViewValues(TraceSource* s, std::int32_t n, const std::vector<TraceItem>& items) {
    const std::string line = ZB_RecordLine(items, ZB_ProbeSourceOf(s), n);
    return line.size() > ZB_NUMBER_COLUMNS ? line.substr(ZB_NUMBER_COLUMNS + 1) : "";
}
const ViewInstrument kView = {Present, ViewHeader, ViewValues, ZB_LiveColumns};

// DistriB classes by the display items; a line's width field is 0, a word's its bytes.
void ReadStatItems(std::vector<SearchTerm>* items, std::vector<std::uint8_t>* widths) {
    CBF_SkipBlanks();
    const char* at = CBF_Cursor();
    TRACE_AppendStatItems(ZB_ReadItemList(0, TIP_COMPARE).items, items, widths);
    if (items->empty()) {
        CBF_SetCursor(at);
        CBF_RaiseSyntaxErrorAtArgument();
    }
}
// The probe's classes show a value as "??" from 16 times the width field on; a line above 1, a
// four-byte word never.
bool StatFits(std::uint32_t v, std::uint8_t width) {
    if (width == 0) return v <= 1;
    return width >= 4 || v < 16u * width;
}
StatSettings g_sort;   // the device's own statistic sort
const StatInstrument kStat = {Present, ZB_SuspendDeviceAutoTest, ReadStatItems, StatFits, &g_sort, "ZB::Analyzer"};

// The protocol decoders read the probe's lines ("x.8", a user's name) through the line map of the
// source decoded.
int ReadProtocolLine(ProtocolContext* c, bool optional) {
    CBF_SkipBlanks();
    if (optional && (CBF_AtArgumentEnd() || *CBF_Cursor() == '/')) return 0;
    const int line = ZB_TryLineItem();
    if (line < 0) {
        if (optional) return 0;
        CBF_RaiseError("##cbf_serror");
    }
    if (static_cast<int>(c->lines.size()) >= PROTO_MAX_LINES) CBF_RaiseError("##cbf_nomorearg");
    c->lines.push_back(line);
    return 1;
}
void ReadProtocolSample(ProtoContext* h, std::int32_t index, std::int64_t* time, std::int32_t* levels) {
    ProtocolContext* c = PROTO_Host(h);
    ProbeSource* s = ZB_ProbeSourceOf(c->source);
    ProbeRecord r{};
    r.time = ZB_NO_TIME;
    s->read(c->first + index, &r);
    if (time) *time = static_cast<std::int64_t>(r.time);
    if (!levels) return;
    ZB_CurrentSource() = s;
    for (std::size_t i = 0; i < c->lines.size(); ++i) levels[i] = ZB_LineValue(r, c->lines[i]) == 1 ? 1 : 0;
}

// A trace display command in this device's scope, over its group's source (the live recording,
// or the pattern generator's steps) unless FILE is given.
int Run(int (*command)(CommandValue), CommandValue v) {
    ZB_CurrentSource() = ZB_GroupSource();
    ZbItemScope items;
    TimingInstrumentScope timing(&kProbe);
    SearchInstrumentScope search(&kSearch);
    ViewInstrumentScope view(&kView);
    StatInstrumentScope stat(&kStat);
    ProtoReadersScope protocol(ReadProtocolLine, ReadProtocolSample);
    return command(v);
}

// STATistic.Protocol: the classes are the texts of the items the protocol decodes.
int ProtocolStatistic(CommandValue) {
    std::int32_t first = 0, last = 0;
    auto c = PROTO_SetupAndDecode(PROTO_MODE_STATISTIC, &first, &last);
    if (!c) return 0;
    TRACE_OpenProtocolStatistic(std::move(c));
    return 1;
}

// STATistic alone runs DURation.
constexpr std::uint32_t S = CMD_SUBCOMMAND;
CommandEntry kStatTable[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {S, "DUR", "DURATION", "DURation ", 0, TRACE_DurationCommand, "zb:a.stat.dur"},
    {S, "DIS", "DISTANCE", "DIStance ", 1, TRACE_DurationCommand, "zb:a.stat.dis"},
    {S, "DB", "DISTRIB", " DistriB ", DIST_ITEMS, TRACE_DistributionCommand, "zb:a.stat.db"},
    {S, "P", "PROTOCOL", "Protocol ", 0, ProtocolStatistic, "zb:a.stat.p"},
    {S, "S", "SORT", "  Sort   ", 0, TRACE_StatSortCommand, "zb:a.stat.s"},
    {S, "LISTCONFIG", nullptr, nullptr, 0, TRACE_ListConfigCommand, "zb:a.stat.listconfig"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
int StatisticTable(CommandValue) { return CBF_DispatchGroup(CBF_TableValue(kStatTable)); }

}  // namespace

int ZB_TimingCommand(CommandValue v) { return Run(TRACE_TimingCommand, v); }
int ZB_ChartGroup(CommandValue v) { return Run(TRACE_ChartCommand, v); }
int ZB_FindAllCommand(CommandValue v) { return Run(TRACE_FindAllCommand, v); }
int ZB_CompareCommand(CommandValue v) { return Run(TRACE_CompareCommand, v); }
int ZB_ViewCommand(CommandValue v) { return Run(TRACE_ViewCommand, v); }
int ZB_GetCommand(CommandValue v) { return Run(TRACE_GetCommand, v); }
int ZB_ProtocolGroup(CommandValue v) { return Run(PROTO_Group, v); }
int ZB_StatisticGroup(CommandValue v) { return Run(StatisticTable, v); }

void ZB_StoreStatSort() {
    static const char* const kModes[] = {"OFF", "ADDRESS", "SYMBOL", "RATIO", "COUNT"};
    std::string line = ZB_Traits().storePrefix + std::string("STATISTIC.SORT ") + kModes[g_sort.sortMode % 5];
    if (!g_sort.pattern.empty()) line += " " + g_sort.pattern;
    COM_StoreLine(line.c_str());
}
void ZB_ResetStatSort() { g_sort = StatSettings{}; }
