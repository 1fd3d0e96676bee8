/*
 * Parses the View and Get commands, opens a text window for each and draws it as a header line and
 * a value line. The state of each window sits in one map keyed by its window record: the open step
 * fills it, the destroy callback removes it, and the window procedures look it up first and draw
 * or change nothing without an entry. Two file-level variables feed a command: the flag its option
 * handler sets and the instrument a scope object installs. Both are copied into a View window, so
 * later changes to them leave open windows as they are.
 */
#include "trace/display/view.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "core/args.h"
#include "core/error.h"
#include "core/exprvalue.h"
#include "trace/display/actions.h"
#include "trace/list.h"
#include "trace/module_hooks.h"
#include "trace/search/search.h"
#include "trace/source.h"
#include "trace/display/text_lines.h"
#include "win/guievent.h"
#include "win/output.h"
#include "win/window.h"

namespace {

// The record-number column of the View window: sign, "0" and five digits; Get's says "direct".
constexpr const char* kRecordTitle = "record ";
constexpr const char* kLiveTitle = "direct ";

struct ViewWindow {
    TraceSource* source = nullptr;
    std::int32_t record = 0;
    bool track = false;
    int liveKind = 0;   // 0 View, else the live inputs of Get
    std::vector<TraceItem> items;
    const ViewInstrument* instrument = nullptr;   // null: the simulator's Analyzer
};
const ViewInstrument* g_instrument = nullptr;
std::map<const WindowRecord*, ViewWindow> g_views;
// Carries the TRACK option from its handler to the command; TRACE_ViewCommand clears it before
// parsing, or a TRACK of an earlier command would still count.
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
    // The sign is printed apart from the magnitude, so that the zeros stand behind it: 12 gives
    // "+000012" and -12 gives "-000012", seven characters like the titles and the stars. A
    // magnitude above 99999 makes the text longer.
    std::snprintf(buf, sizeof buf, "%s0%05d", n < 0 ? "-" : "+", std::abs(n));
    return buf;
}

// The items' columns of a record, each behind one blank in its width.
std::string Columns(const std::vector<TraceItem>& items, const ItemRow& row) {
    std::string out;
    for (const TraceItem& item : items) {
        if (!item.print) continue;
        std::string c = item.print(item, row);
        // Pads a short text and cuts a long one, so that the next column starts where its label
        // does. A negative width counts as 0; cast to size_t it would ask for a huge string.
        c.resize(static_cast<std::size_t>(std::max(0, item.width)), ' ');
        out += " " + c;
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// The labels over the columns, behind the record column's title.
std::string Header(const ViewWindow& v) {
    if (v.instrument) {
        std::string h = v.instrument->header(v.items);
        // Both titles have seven characters, so the exchange leaves the labels above their
        // columns. A header that starts in another way stays as it is.
        if (v.liveKind && h.starts_with(kRecordTitle)) h.replace(0, std::strlen(kRecordTitle), kLiveTitle);
        return h;
    }
    const std::string labels = TRACE_ListHeader(v.items);
    // The list header begins with its own record column, which the title replaces here. The length
    // test comes first because substr throws when it starts behind the end of the string.
    return std::string(v.liveKind ? kLiveTitle : kRecordTitle) +
           (labels.size() > TRACE_RECORD_COLUMNS ? labels.substr(TRACE_RECORD_COLUMNS) : "");
}

// The live levels of the instrument's inputs now; false where it has none to read.
bool ReadLive(int kind, TraceRecord* out) {
    const TraceModuleHooks& m = TRACE_ModuleHooks();
    const TraceModuleEntry* unit = kind == TRACE_LIVE_INTEGRATOR ? &m.integrator
                                   : kind == TRACE_LIVE_PROBE    ? &m.probe
                                   : kind == TRACE_LIVE_PORT     ? &m.port
                                                                 : nullptr;
    // Kinds without an entry above, TRACE_LIVE_ANALYZER and TRACE_LIVE_DORORUR among them, leave
    // the pointer null and give false without a call.
    return unit && unit->liveInputs(out) != 0;
}

std::vector<std::string> LiveLines(const ViewWindow& v) {
    // The instrument's own live reader goes first; an instrument without one falls through to the
    // module hooks. A failed read on either path returns no lines at all, not even the header, and
    // Redraw reports that as -1.
    if (v.instrument && v.instrument->live) {
        std::string columns;
        if (!v.instrument->live(v.items, &columns)) return {};
        return {Header(v), kLiveTitle + columns};
    }
    TraceRecord r{};
    if (!ReadLive(v.liveKind, &r)) return {};
    // Live levels belong to no record, so the row has no number and no neighbours.
    const ItemRow row{v.source, TRACE_NOT_GIVEN, &r, nullptr, nullptr};
    return {Header(v), kLiveTitle + Columns(v.items, row)};
}

std::vector<std::string> Lines(const ViewWindow& v) {
    if (v.liveKind != 0) return LiveLines(v);
    TraceSource* s = v.source;
    if (s->queryState(1) == -1) return {};
    TraceSourceScope scope(s);
    const std::int32_t n = v.record, first = *s->firstRecord, last = *s->lastRecord;
    std::vector<std::string> out = {Header(v)};
    std::string value = NumberText(n, first, last);
    // Outside the recorded range nothing is read, and the line holds just the stars from
    // NumberText.
    if (n >= first && n <= last) {
        if (v.instrument) {
            value += " " + v.instrument->values(s, n, v.items);
        } else {
            TraceRecord r{}, before{}, after{};
            s->readRecord(n, &r);
            if (n > first) s->readRecord(n - 1, &before);
            if (n < last) s->readRecord(n + 1, &after);
            // A missing neighbour is passed as null, not as the zeroed local, so that an item can
            // tell the edge of the recording from a record full of zeros. With records -10 to 0,
            // record 0 has no successor and record -10 no predecessor.
            value += Columns(v.items, ItemRow{s, n, &r, n > first ? &before : nullptr, n < last ? &after : nullptr});
        }
    }
    out.push_back(value);
    return out;
}

int Redraw(WindowRecord* w) {
    auto it = g_views.find(w);
    if (it == g_views.end()) return 0;
    const std::vector<std::string> lines = Lines(it->second);
    TRACE_DrawLines(w, lines);
    return lines.empty() ? -1 : 1;   // nothing readable: the window stays grey
}

// A tracking View follows its source's current record while another window is the active one.
int Check(WindowRecord* w) {
    auto it = g_views.find(w);
    if (it == g_views.end()) return 1;
    ViewWindow& v = it->second;
    if (!v.track || w == WIN_CurrentWindow() || !v.source->currentRecord) return 1;
    // A null currentSet means that the source keeps no such flag, and its current record is then
    // taken as it is; a flag that reads zero stops the following.
    if (v.source->currentSet && !*v.source->currentSet) return 1;
    if (*v.source->currentRecord != v.record) {
        v.record = *v.source->currentRecord;
        w->changeFlags |= WIN_CH_REDRAW;
    }
    return 1;
}

// The status line: where the shown record stands against the trigger, reference and zero marks.
void Footer(WindowRecord* w) {
    auto it = g_views.find(w);
    if (it == g_views.end()) return;
    const ViewWindow& v = it->second;
    // Nothing is written for a record outside the range, which TRACE_ViewStep can reach.
    if (v.source->queryState(0) == -1 || v.record < *v.source->firstRecord || v.record > *v.source->lastRecord) return;
    WIN_PutText(TRACE_ListStatusText(v.record, v.source, w->geometry.width - w->geometry.fixedColumns));
}

// A click makes the shown record the one the window's menu acts on.
int WindowProc(WindowRecord* w, int message) {
    auto it = g_views.find(w);
    if (it == g_views.end() || (message != WIN_MSG_CONTEXT && message != WIN_MSG_PRESS)) return 0;
    TRACE_SelectActionRecord(w, it->second.source, it->second.record);
    // Both messages select the record for the menu, but only a press also moves the source's
    // current record and reports the message as handled with 1.
    if (message == WIN_MSG_PRESS) TRACE_SetCurrentRecord(it->second.source, it->second.record);
    return message == WIN_MSG_PRESS ? 1 : 0;
}

void Destroyed(WindowRecord* w) { g_views.erase(w); }

void Open(ViewWindow&& v, const char* title) {
    // Get windows have no buttons, footer or click procedure, since they show no record that these
    // could act on.
    WindowRecord* w = TRACE_OpenTextWindow(title, 0, 0, 100, Redraw, Destroyed, v.liveKind == 0 ? TRACE_ViewButtons() : nullptr);
    if (!w) return;
    if (v.liveKind == 0) {
        w->checkProc = Check;
        w->footerProc = Footer;
        w->windowProc = WindowProc;
        TRACE_SelectActionRecord(w, v.source, v.record);
    } else {
        // The live levels are read anew on every update.
        w->checkProc = [](WindowRecord* self) {
            self->changeFlags |= WIN_CH_REDRAW;
            return 1;
        };
    }
    // The move comes last because v is read above. A redraw before this point finds no entry and
    // returns 0.
    g_views[w] = std::move(v);
}

// The items of the command, without the list modes; none: all items.
std::vector<TraceItem> ReadItems(int kind, std::int32_t* record) {
    TraceItemList items;
    TraceDisplayArgs& args = TRACE_DisplayArgs();
    args.items = &items;
    args.mode = TIP_LIST | TIP_WHOLE_LABELS;
    TRACE_ParseDisplayArgs(kind);
    if (record) *record = args.first;
    std::vector<TraceItem> out;
    // The first pass takes the items the command named. If none is left after the list modes are
    // dropped, the slots are emptied and the second pass filters what TRACE_ViewItemList supplies.
    for (int pass = 0; pass < 2 && out.empty(); ++pass) {
        if (pass) {
            items.slots.clear();
            TRACE_ViewItemList();
        }
        for (const TraceItem& item : items.slots)
            if (!(item.flags & TI_LIST_MODE)) out.push_back(item);
    }
    return out;
}

}  // namespace

int TRACE_ViewCommand(CommandValue) {
    g_track = false;
    ViewWindow v;
    std::int32_t start = TRACE_NOT_GIVEN;
    v.items = ReadItems(4, &start);
    CBF_ReadOptions(kOptions);
    CBF_EndOfArguments();
    // Outside execute mode the arguments have been parsed, and errors in them raised, but no
    // window opens.
    if (!CBF_ExecuteMode()) return 0;
    v.source = TRACE_CurrentSource();
    if (!(g_instrument ? g_instrument->present() : TRACE_SourcePresent(v.source))) CBF_RaiseError("!!no Analyzer");
    v.track = g_track;
    // With TRACK the source's current record wins over a number in the command; without TRACK, or
    // when the source has no current record to offer, the number counts, and 0 stands in for a
    // missing one.
    v.record = v.track && v.source->currentRecord ? *v.source->currentRecord : start == TRACE_NOT_GIVEN ? 0 : start;
    v.instrument = g_instrument;
    Open(std::move(v), "Trace.View");
    return 1;
}

int TRACE_GetCommand(CommandValue liveKind) {
    ViewWindow v;
    v.items = ReadItems(0, nullptr);
    CBF_ReadOptions(kNoOptions);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    v.source = TRACE_CurrentSource();
    // A nonzero kind is what marks the window as a Get window; with 0 it would be drawn and
    // stepped as a View.
    v.liveKind = static_cast<int>(liveKind);
    v.instrument = g_instrument;
    Open(std::move(v), "Trace.Get");
    return 1;
}

void TRACE_ViewStep(WindowRecord* w, int step) {
    auto it = g_views.find(w);
    if (it == g_views.end() || it->second.liveKind) return;
    ViewWindow& v = it->second;
    v.record += step;
    // Stepping ends the tracking, since Check would otherwise move the window back to the current
    // record. The number is not held to the range: one step past the last record shows "+******".
    v.track = false;
    TRACE_SelectActionRecord(w, v.source, v.record);
    w->changeFlags |= WIN_CH_REDRAW;
}

std::vector<std::string> TRACE_ViewLines(const WindowRecord* w) {
    auto it = g_views.find(w);
    return it == g_views.end() ? std::vector<std::string>{} : Lines(it->second);
}

std::int32_t TRACE_ViewRecord(const WindowRecord* w) {
    auto it = g_views.find(w);
    return it == g_views.end() ? TRACE_NOT_GIVEN : it->second.record;
}

// Saves the instrument in force and puts it back at the end, so scopes can be nested as long as
// they end in reverse order.
ViewInstrumentScope::ViewInstrumentScope(const ViewInstrument* instrument) : before(g_instrument) { g_instrument = instrument; }
ViewInstrumentScope::~ViewInstrumentScope() { g_instrument = before; }

void TRACE_ResetViewsForTests() { g_views.clear(); }
