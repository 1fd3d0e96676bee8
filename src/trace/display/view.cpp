#include "trace/display/view.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "core/args.h"
#include "core/error.h"
#include "core/exprvalue.h"
#include "trace/analyzer.h"
#include "trace/list.h"
#include "trace/source.h"
#include "trace/display/text_lines.h"
#include "win/output.h"
#include "win/window.h"

namespace {

constexpr std::size_t kNumberColumns = TRACE_RECORD_COLUMNS;   // the list's record number
constexpr int kNoLiveInputs = 0;

struct ViewWindow {
    TraceSource* source = nullptr;
    std::int32_t record = 0;
    bool track = false;
    int liveKind = 0;   // 0 View, else the live inputs of Get
    const ViewInstrument* instrument = nullptr;   // null: the simulator's Analyzer
};
const ViewInstrument* g_instrument = nullptr;
std::map<const WindowRecord*, ViewWindow> g_views;
bool g_track = false;

int TrackOption(CommandValue) {
    g_track = true;
    return 1;
}
constexpr std::uint32_t K = CMD_KEYWORD;
const CommandEntry kOptions[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {K, "T", "TRACK", "  Track  ", 0, TrackOption, nullptr},
    {K, "FILE", nullptr, "  FILE   ", 0, TRACE_FileSourceOption, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
const CommandEntry kNoOptions[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

// "+0"/"-0" and five digits, or stars outside the records.
std::string NumberText(std::int32_t n, std::int32_t first, std::int32_t last) {
    if (n < first) return "-******";
    if (n > last) return "+******";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%s0%05d", n < 0 ? "-" : "+", std::abs(n));
    return buf;
}

std::vector<std::string> Lines(const ViewWindow& v) {
    TraceSource* s = v.source;
    if (v.liveKind != 0 || s->queryState(1) == -1) return {};
    TraceSource* saved = TRACE_CurrentSource();
    TRACE_CurrentSource() = s;
    const std::int32_t n = v.track ? *s->currentRecord : v.record;
    std::vector<std::string> out = {v.instrument ? v.instrument->header() : "record  address      cycle    data       symbol"};
    std::string value = NumberText(n, *s->firstRecord, *s->lastRecord);
    if (n >= *s->firstRecord && n <= *s->lastRecord) {
        if (v.instrument) {
            value += " " + v.instrument->values(s, n);
        } else {
            const std::vector<std::string> row = TRACE_ListLines(TRACE_DefaultItems(), n, n);
            if (!row.empty() && row.back().size() > kNumberColumns) value += " " + row.back().substr(kNumberColumns);
        }
    }
    out.push_back(value);
    TRACE_CurrentSource() = saved;
    return out;
}

int Redraw(WindowRecord* w) {
    auto it = g_views.find(w);
    if (it == g_views.end()) return 0;
    const std::vector<std::string> lines = Lines(it->second);
    TRACE_DrawLines(w, lines);
    return lines.empty() ? -1 : 1;   // nothing readable: the window stays grey
}

void Destroyed(WindowRecord* w) { g_views.erase(w); }

void Open(ViewWindow&& v, const char* title) {
    if (WindowRecord* w = TRACE_OpenTextWindow(title, 0, 0, 100, Redraw, Destroyed)) g_views[w] = std::move(v);
}

}  // namespace

int TRACE_ViewCommand(CommandValue) {
    g_track = false;
    ViewWindow v;
    std::int32_t start = TRACE_NOT_GIVEN, end = TRACE_NOT_GIVEN;
    CBF_SkipBlanks();
    if (!CBF_AtArgumentEnd() && *CBF_Cursor() != '/') TRACE_ParseRecordRange(PAR_BITS_INTCLASS | CBF_ARG_OPTIONS, &start, &end);
    CBF_ReadOptions(kOptions);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    if (!(g_instrument ? g_instrument->present() : ANA_Present())) CBF_RaiseError("no Analyzer");
    v.source = TRACE_CurrentSource();
    v.record = start == TRACE_NOT_GIVEN ? 0 : start;
    v.track = g_track;
    v.instrument = g_instrument;
    Open(std::move(v), "Trace.View");
    return 1;
}

int TRACE_GetCommand(CommandValue liveKind) {
    CBF_ReadOptions(kNoOptions);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    // The simulator's instruments have no live inputs to read: the window shows nothing.
    ViewWindow v;
    v.source = TRACE_CurrentSource();
    v.liveKind = static_cast<int>(liveKind) ? static_cast<int>(liveKind) : kNoLiveInputs;
    Open(std::move(v), "Trace.Get");
    return 1;
}

std::vector<std::string> TRACE_ViewLines(const WindowRecord* w) {
    auto it = g_views.find(w);
    return it == g_views.end() ? std::vector<std::string>{} : Lines(it->second);
}

ViewInstrumentScope::ViewInstrumentScope(const ViewInstrument* instrument) : before(g_instrument) { g_instrument = instrument; }
ViewInstrumentScope::~ViewInstrumentScope() { g_instrument = before; }

void TRACE_ResetViewsForTests() { g_views.clear(); }
