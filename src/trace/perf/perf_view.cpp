// PERF.View: the results of one range, the one that holds the view's address or, tracking, the
// range selected in the list.
#include <cstdio>
#include <map>

#include "core/args.h"
#include "core/cmd.h"
#include "core/exprvalue.h"
#include "core/services.h"
#include "core/numformat.h"
#include "trace/list.h"
#include "trace/perf/perf.h"
#include "win/output.h"
#include "win/window.h"

namespace {

constexpr char kSeparator = 0x10;
constexpr int kViewWidth = 60;
const char* const kLabels[] = {" symbolname", "       time", "  watchtime", "      ratio", "    average", "     dratio",
                               "   daverage", "       hits", "     entrys", "    address", "breakpoints"};

struct View {
    std::uint32_t address = 0;
    bool track = false;
};
std::map<const WindowRecord*, View> g_views;
int g_selected = -1;   // the range of the list's selected row

bool g_trackRead = false;
int TrackOption(CommandValue) {
    g_trackRead = true;
    return 1;
}
const CommandEntry kViewOptions[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {CMD_KEYWORD, "T", "TRACK", "  Track  ", 0, TrackOption, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

// The range shown: the selected one while tracking, else the first shown range (not "(other)")
// that holds the address; -1 when none, or when it has no whole gate yet.
int Shown(const View& v) {
    const PerfTable* t = PERF_Table();
    if (!t) return -1;
    int i = -1;
    if (v.track) {
        i = g_selected < t->count ? g_selected : -1;
    } else {
        for (int k = 0; k < t->count && i < 0; ++k) {
            const int r = t->order[static_cast<std::size_t>(k)];
            const PerfRange& range = t->ranges[static_cast<std::size_t>(r)];
            if (r != 0 && range.measured && range.start <= v.address && v.address <= range.end) i = r;
        }
    }
    return i >= 0 && t->ranges[static_cast<std::size_t>(i)].state == 0 ? i : -1;
}

std::string Formatted(int (*format)(char*, std::int64_t), std::int64_t value) {
    char buf[40] = {};
    const int n = format(buf, value);
    return std::string(buf, static_cast<std::size_t>(n > 0 ? n : 0));
}

std::vector<std::string> ViewLines(const View& v) {
    std::vector<std::string> values(std::size(kLabels));
    const int i = Shown(v);
    if (i >= 0) {
        const PerfRange& r = PERF_Table()->ranges[static_cast<std::size_t>(i)];
        values[0] = r.name;
        values[1] = Formatted(WIN_FormatTime, r.time);
        values[2] = Formatted(WIN_FormatTime, r.watch);
        values[3] = PERF_PercentText(r.ratio);
        values[5] = PERF_PercentText(r.gateRatio);
        values[7] = Formatted(WIN_FormatCount10, r.passes);
        if (r.measured) {
            char buf[40];
            std::snprintf(buf, sizeof buf, "0x%08X--0x%08X", r.start, r.end);
            values[9] = buf;
        }
    }
    std::vector<std::string> out = {"values "};
    for (std::size_t k = 0; k < std::size(kLabels); ++k) {
        std::string line = std::string(kLabels[k]) + kSeparator + values[k];
        while (!line.empty() && line.back() == ' ') line.pop_back();
        out.push_back(line);
    }
    return out;
}

int Redraw(WindowRecord* w) {
    auto it = g_views.find(w);
    if (it == g_views.end()) return 0;
    const std::vector<std::string> lines = ViewLines(it->second);
    WIN_SelectOutputArea(3);
    WIN_ClearArea();
    for (std::size_t i = 0; i < lines.size() && static_cast<int>(i) < w->bufferLines; ++i) {
        WIN_SetPosition(0, static_cast<int>(i));
        WIN_PutText(lines[i]);
    }
    w->contentHeight = static_cast<std::int32_t>(lines.size());
    return 1;
}

int Check(WindowRecord* w) {
    PERF_Update();
    // Tracking shows whatever the list selected meanwhile.
    w->changeFlags |= WIN_CH_REDRAW;
    return 1;
}

void Destroyed(WindowRecord* w) { g_views.erase(w); }

}  // namespace

void PERF_SelectRange(int range) { g_selected = range; }
int PERF_SelectedRange() { return g_selected; }

std::vector<std::string> PERF_ViewLines(std::uint32_t address, bool track) { return ViewLines(View{address, track}); }

int PERF_ViewCommand(CommandValue) {
    View v;
    const std::uint32_t type = CBF_ReadArgument(PAR_BIT_ADDRESS | PAR_BIT_ADDRRANGE | PAR_BITS_INTCLASS | CBF_ARG_EMPTY);
    const ExprValue& e = CBF_Result();
    if (type == PAR_BIT_ADDRESS) v.address = static_cast<std::uint32_t>(e.value.adr.address);
    if (type == PAR_BIT_ADDRRANGE) v.address = static_cast<std::uint32_t>(e.value.adrr.elemente[0].address);
    g_trackRead = false;
    CBF_ReadSlashOptions(kViewOptions);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    v.track = g_trackRead;
    if (WindowRecord* w = TRACE_OpenTextWindow("VIEW", 0, 1, kViewWidth, Redraw, Destroyed)) {
        w->checkProc = Check;
        g_views[w] = v;
    }
    return 1;
}

void PERF_ResetViewsForTests() {
    g_views.clear();
    g_selected = -1;
}
