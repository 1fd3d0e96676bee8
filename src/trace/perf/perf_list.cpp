// PERF.List: the ranges in display order with their ratios and a bar on a logarithmic scale; the
// window drives the measurement at each check while it is open.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/args.h"
#include "core/cmd.h"
#include "trace/list.h"
#include "trace/perf/perf.h"
#include "win/output.h"
#include "win/window.h"

namespace {

constexpr int kNameWidth = 24;
constexpr int kBarWidth = 20;
constexpr double kBarDecades = 5;   // the bar spans 0.001 % to 100 %

std::string Bar(std::int32_t ratio) {
    if (ratio <= 0) return "";
    const int n = static_cast<int>(std::lround(std::log10(static_cast<double>(ratio)) / kBarDecades * kBarWidth));
    return std::string(static_cast<std::size_t>(std::clamp(n, 1, kBarWidth)), '#');
}

int Redraw(WindowRecord* w) {
    const std::vector<std::string> lines = PERF_ListLines();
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
    if (PERF_Update()) w->changeFlags |= WIN_CH_REDRAW;
    return 1;
}

void Destroyed(WindowRecord*) {}

}  // namespace

std::vector<std::string> PERF_ListLines() {
    std::vector<std::string> out;
    const PerfTable* t = PERF_Table();
    char buf[300];
    std::snprintf(buf, sizeof buf, "%-*s %9s", kNameWidth, "range", "ratio");
    out.push_back(buf);
    if (!t) return out;
    for (int k = 0; k < t->count; ++k) {
        const PerfRange& r = t->ranges[static_cast<std::size_t>(t->order[static_cast<std::size_t>(k)])];
        std::snprintf(buf, sizeof buf, "%-*s %3d.%03d%% %s", kNameWidth, r.name.c_str(), r.ratio / 1000, r.ratio % 1000,
                      Bar(r.ratio).c_str());
        out.push_back(buf);
    }
    return out;
}

int PERF_ListCommand(CommandValue) {
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    if (WindowRecord* w = TRACE_OpenTextWindow("PERF.List", 0, 0, 80, Redraw, Destroyed)) w->checkProc = Check;
    return 1;
}
