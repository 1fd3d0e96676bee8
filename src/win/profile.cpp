// The PROfile command, its samplers and chart windows.
#include "win/profile.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>

#include "core/args.h"
#include "core/error.h"
#include "core/timing.h"
#include "win/output.h"
#include "win/plot.h"
#include "win/window.h"

namespace {

// The chart cells show the window's bitmap; the toggled bit makes every redraw send them again.
constexpr std::uint32_t kChartCells = 0xF800, kCellWordToggle = 0x80;

// Both containers name the same windows and must change together, as PRO_OpenChart, Destroyed and
// PRO_Reset do. The windows are not owned here. References to a sampler survive the insertion of
// others, since a map does not move its elements.
struct ProfileState {
    std::map<WindowRecord*, ProfileSampler> charts;
    std::vector<WindowRecord*> order;   // newest first
    ProfileCounterSource source;
};
ProfileState g_pro;

// The newest `count` ring values, oldest first.
std::vector<std::int32_t> Newest(const ProfileSampler& s, int count) {
    std::vector<std::int32_t> out;
    // The position is the slot written next, so the newest value lies just before it. Adding
    // PRO_RING keeps the index from going negative: with position 2 and count 3, the slots are
    // PRO_RING - 1, 0 and 1. The count must not exceed PRO_RING.
    for (int i = count; i > 0; --i) out.push_back(s.ring[static_cast<std::size_t>((s.position - i + PRO_RING) % PRO_RING)]);
    return out;
}

// Redraws the whole chart: bars into the graphic buffer, then the cells that show it, the total
// and the scale at the left. Returns 1 when drawn or when the window has no sampler, -1 when the
// body has no visible cell.
int Redraw(WindowRecord* w) {
    auto it = g_pro.charts.find(w);
    if (it == g_pro.charts.end()) return 1;
    ProfileSampler& s = it->second;
    s.changed = false;
    // The chart fills what the display shows of the body, a partly shown last line included.
    WIN_SelectOutputArea(3);
    const int columns = WIN_Output().clipRight + 1, rows = WIN_Output().clipBottom + 1;
    if (columns <= 0 || rows <= 0) return -1;
    // The chart is as large as the window shows it: no cell of it is left over as unused.
    w->contentWidth = columns;
    w->contentHeight = rows;
    // The bars in pixels: P pixel columns, R pixel rows, the newest value in the rightmost column.
    const int width = columns * WIN_PixelsPerByte(w), height = rows * WIN_RowsPerCell(w);
    // Bars are only added by WIN_PlotVLine, so the previous ones must be erased first.
    std::fill(w->graphicBuffer.begin(), w->graphicBuffer.end(), 0);
    const std::int64_t scale = PRO_ScaleValue(s, width, height);
    // The scale is in hundredths and the unit is hundredths per pixel row. For height 128 and a
    // largest value of 300 the scale is 50000 and the unit 390, so that bar reaches 30000 / 390 =
    // 76 rows above the base row.
    const std::int64_t unit = std::max<std::int64_t>(1, scale / height);
    const std::vector<std::int32_t> values = Newest(s, std::min(width, PRO_RING));
    // A window wider than the ring keeps its left part empty.
    const int first = width - static_cast<int>(values.size());
    for (std::size_t k = 0; k < values.size(); ++k) {
        const std::int32_t t = values[k];
        const std::int64_t value = t < 0 ? -1 : static_cast<std::int64_t>(t) * 100 / unit;
        // Limiting to the chart leaves at least the base pixel for each value, zero and negative
        // differences included.
        const std::int64_t top = std::max<std::int64_t>(0, std::min<std::int64_t>(height - 1, height - 1 - value));
        WIN_PlotVLine(w, first + static_cast<int>(k), static_cast<int>(top), height - 1, 0);
    }
    WIN_FillRect(columns - 1, rows - 1, 0, 0, s.cellWord);
    // Flipped after use, so the next redraw fills with a different cell word.
    s.cellWord ^= kCellWordToggle;
    char text[40];
    WIN_SelectOutputArea(0);
    WIN_SetPosition(7, 1);
    std::snprintf(text, sizeof text, "total: %d.", s.total);
    WIN_PutString(text);
    WIN_SelectOutputArea(2);
    for (int r = 0; r < rows; ++r) {
        WIN_SetPosition(0, r);
        // The top row shows the scale in whole units, 500 in the example above, and the last row
        // 0. With a single row the scale wins.
        if (r == 0) std::snprintf(text, sizeof text, "%5lld.", static_cast<long long>(scale / 100));
        else if (r == rows - 1) std::snprintf(text, sizeof text, "%5d.", 0);
        else std::snprintf(text, sizeof text, "      ");
        WIN_PutString(text);
        WIN_PutChar(16);
    }
    return 1;
}

int Check(WindowRecord* w) {
    w->changeFlags |= WIN_CH_LOW_PRIORITY;
    return 0;
}

// Runs as the window's destroyNotify. Without it PRO_SampleStatistics would go on setting
// changeFlags through a pointer to a window that is gone.
void Destroyed(WindowRecord* w) {
    g_pro.charts.erase(w);
    g_pro.order.erase(std::remove(g_pro.order.begin(), g_pro.order.end(), w), g_pro.order.end());
}

// The statistic is the number in the keyword's table entry. Outside execute mode the arguments are
// checked but no chart opens.
int OpenChartKeyword(CommandValue statistic) {
    CBF_EndOfArguments();
    if (CBF_ExecuteMode()) PRO_OpenChart(static_cast<int>(statistic));
    return 1;
}

// The first eight need the link to provide them; the attached link of this build provides none.
const CommandEntry kCharts[] = {
    {CMD_KEYWORD | CMD_LOCKED, "SEND", nullptr, "  SEND   ", 3, OpenChartKeyword, ":pro"},
    {CMD_KEYWORD | CMD_LOCKED, "RECV", nullptr, "  RECV   ", 4, OpenChartKeyword, ":pro"},
    {CMD_KEYWORD | CMD_LOCKED, "COL", nullptr, "   COL   ", 5, OpenChartKeyword, ":pro"},
    {CMD_KEYWORD | CMD_LOCKED, "ERROR", nullptr, "  ERROR  ", 2, OpenChartKeyword, ":pro"},
    {CMD_KEYWORD | CMD_LOCKED, "RETRY", nullptr, "  RETRY  ", 1, OpenChartKeyword, ":pro"},
    {CMD_KEYWORD | CMD_LOCKED, "RESYNC", nullptr, " RESYNC  ", 0, OpenChartKeyword, ":pro"},
    {CMD_KEYWORD | CMD_LOCKED, "KBYTE", nullptr, "  KBYTE  ", 6, OpenChartKeyword, ":pro"},
    {CMD_KEYWORD | CMD_LOCKED, "WAITING", nullptr, " WAITING ", 7, OpenChartKeyword, ":pro"},
    {CMD_KEYWORD, "CMISSES", nullptr, " CMISSES ", 8, OpenChartKeyword, ":pro"},
    {CMD_KEYWORD, "CHITS", nullptr, "  CHITS  ", 9, OpenChartKeyword, ":pro"},
    {CMD_KEYWORD, "DPACKETS", nullptr, "DPACKETS ", 10, OpenChartKeyword, ":pro"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

}  // namespace

void PRO_SetCounterSource(const ProfileCounterSource& source) { g_pro.source = source; }

// Returns 0 without a counter function or for a number outside 0..10. Statistics 6 and 7 are
// divided while still unsigned, so large counters don't turn negative first: 5000 of statistic 6
// gives 4.
std::int32_t PRO_GetLinkStatistic(int statistic) {
    if (statistic < 0 || statistic > 10 || !g_pro.source.counter) return 0;
    const std::uint32_t v = g_pro.source.counter(statistic);
    if (statistic == 6) return static_cast<std::int32_t>(v / 1024);
    if (statistic == 7) return static_cast<std::int32_t>(v / 10000);
    return static_cast<std::int32_t>(v);
}

void PRO_SampleStatistics() {
    if (g_pro.charts.empty()) return;
    // Refreshed once before the loop, so all charts due in this pass read the same set of
    // counters.
    if (g_pro.source.refresh) g_pro.source.refresh();
    const std::int32_t now = static_cast<std::int32_t>(HOST_GetTickCount());
    for (auto& [w, s] : g_pro.charts) {
        if (!(s.nextSample < now)) continue;
        const std::int32_t value = PRO_GetLinkStatistic(s.statistic);
        const std::int32_t difference = value - s.lastValue;
        s.lastValue = value;
        // The first pass only stores the counter as the base for later differences; otherwise the
        // chart would begin with the counter's whole past as one bar.
        if (s.nextSample != 0) {
            s.total += difference;
            s.ring[static_cast<std::size_t>(s.position)] = difference;
            s.position = (s.position + 1) % PRO_RING;
        } else {
            s.nextSample = now;
        }
        // Counts from the due time, not from now, so late calls don't shift the rhythm: due at
        // 5000 and called at 5300, the next sample is due at 6000. Each call takes at most one
        // sample per chart.
        s.nextSample += 1000;
        s.changed = true;
        w->changeFlags |= WIN_CH_REDRAW;
    }
}

// Finds the full height of the chart in hundredths, a 2, 5 or 10 times a power of ten. The rows
// must be positive, as they divide. Negative values are ignored.
std::int64_t PRO_ScaleValue(const ProfileSampler& s, int columns, int rows) {
    std::int64_t m = 0;
    for (std::int32_t v : Newest(s, std::clamp(columns, 0, PRO_RING)))
        if (v >= 0) m = std::max<std::int64_t>(m, v);
    // The floor of 10 per row keeps an idle chart from getting a scale of 0. With 128 rows and a
    // maximum of 300 this is 128 * 234 = 29952, which the loop cuts to 2 with v = 10000; that
    // rounds up to 50000.
    std::int64_t scale = rows * std::max<std::int64_t>(m * 100 / rows, 10);
    std::int64_t v = 1;
    while (scale > 10) {
        scale /= 10;
        v *= 10;
    }
    return v * (scale < 2 ? 2 : scale < 5 ? 5 : 10);
}

WindowRecord* PRO_OpenChart(int statistic) {
    WindowRecord* w = WIN_CreateWindow(WIN_CF_GRAPHIC28, 7, 2, 7, 0, 0);
    if (!w) return nullptr;
    // The sampler is registered before the window is shown, because Redraw draws nothing for a
    // window without one.
    ProfileSampler& s = g_pro.charts[w];
    s = ProfileSampler{};
    s.statistic = statistic;
    s.cellWord = static_cast<std::uint32_t>(w->slotId) + kChartCells;
    g_pro.order.insert(g_pro.order.begin(), w);
    w->kindNumber = 66;
    w->contentWidth = w->requestedWidth = 20;
    w->contentHeight = w->requestedHeight = 8;
    w->title = "PROfile";
    w->redraw = Redraw;
    w->checkProc = Check;
    w->destroyNotify = Destroyed;
    // The chart fits its window, so scroll requests are accepted and do nothing.
    w->scrollProc = [](WindowRecord*, int) {};
    WIN_ShowNewWindow();
    return w;
}

// Null for a window that is no chart. The pointer holds until that window is destroyed or
// PRO_Reset runs.
const ProfileSampler* PRO_Sampler(WindowRecord* w) {
    auto it = g_pro.charts.find(w);
    return it == g_pro.charts.end() ? nullptr : &it->second;
}

const CommandEntry* PRO_CommandTable() { return kCharts; }
int PRO_Command(CommandValue) {
    CBF_SkipBlanks();
    // Without a keyword the command succeeds and opens nothing.
    if (!*CBF_Cursor()) {
        CBF_EndOfArguments();
        return 1;
    }
    return CBF_ReadKeywordAndRun(kCharts);
}

// Forgets the samplers but leaves the windows and the counter source in place.
void PRO_Reset() {
    g_pro.charts.clear();
    g_pro.order.clear();
}
