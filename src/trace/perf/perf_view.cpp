// PERF.View: the results of one range, the one that holds the view's address or, tracking, the
// range selected in the list.
#include <cstdio>
#include <iterator>
#include <map>

#include "core/args.h"
#include "core/cmd.h"
#include "core/exprvalue.h"
#include "core/services.h"
#include "core/numformat.h"
#include "debug/address.h"
#include "trace/list.h"
#include "trace/perf/perf.h"
#include "win/output.h"
#include "win/window.h"

namespace {

constexpr char kSeparator = 0x10;
// The labels and their separator stand left, the values right: wide enough for a name or a range.
constexpr int kLabelWidth = 12, kValueWidth = 41;
const char* const kLabels[] = {" symbolname", "       time", "  watchtime", "      ratio", "    average", "     dratio",
                               "   daverage", "       hits", "     entrys", "    address", "breakpoints"};
constexpr int kLines = static_cast<int>(std::size(kLabels));
// The header stands on the second line: the GUI shows its button bar in place of the first.
constexpr int kHeaderLines = 2;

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

// One value per label: the blanks are figures these systems do not measure.
std::vector<std::string> ViewValues(const View& v) {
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
    return values;
}

int Redraw(WindowRecord* w) {
    auto it = g_views.find(w);
    if (it == g_views.end()) return 0;
    const std::vector<std::string> values = ViewValues(it->second);
    WIN_SelectOutputArea(0);
    WIN_SetPosition(0, 0);
    WIN_FillToEndOfLine(WIN_BlankCell());
    WIN_SetPosition(0, kHeaderLines - 1);
    WIN_FillToEndOfLine(WIN_BlankCell());
    WIN_SelectOutputArea(1);
    WIN_SetPosition(0, 0);
    WIN_FillToEndOfLine(WIN_BlankCell());
    WIN_SetPosition(0, kHeaderLines - 1);
    WIN_PutText("values ");
    WIN_FillToEndOfLine(WIN_BlankCell());
    for (int k = 0; k < kLines; ++k) {
        WIN_SelectOutputArea(2);
        WIN_SetPosition(0, k);
        WIN_PutText(std::string(kLabels[k]) + kSeparator);
        WIN_FillToEndOfLine(WIN_BlankCell());
        WIN_SelectOutputArea(3);
        WIN_SetPosition(0, k);
        WIN_PutText(values[static_cast<std::size_t>(k)]);
        WIN_FillToEndOfLine(WIN_BlankCell());
    }
    w->contentHeight = kLines;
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

std::vector<std::string> PERF_ViewLines(std::uint32_t address, bool track) {
    const std::vector<std::string> values = ViewValues(View{address, track});
    std::vector<std::string> out = {"values "};
    for (std::size_t k = 0; k < values.size(); ++k) {
        std::string line = std::string(kLabels[k]) + kSeparator + values[k];
        while (!line.empty() && line.back() == ' ') line.pop_back();
        out.push_back(line);
    }
    return out;
}

int PERF_ViewCommand(CommandValue) {
    View v;
    // A plain number is an address as well.
    const std::uint32_t type = EMU_ParseArg(PAR_BIT_ADDRESS | PAR_BIT_ADDRRANGE | PAR_BITS_INTCLASS | CBF_ARG_EMPTY);
    const ExprValue& e = CBF_Result();
    if (type & PAR_BIT_ADDRESS) v.address = static_cast<std::uint32_t>(e.value.adr.address);
    else if (type & PAR_BIT_ADDRRANGE) v.address = static_cast<std::uint32_t>(e.value.adrr.elemente[0].address);
    else if (type & PAR_BITS_INTCLASS) v.address = static_cast<std::uint32_t>(e.value.u);
    g_trackRead = false;
    CBF_ReadSlashOptions(kViewOptions);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    v.track = g_trackRead;
    if (WindowRecord* w = TRACE_OpenTextWindow("VIEW", kLabelWidth, kHeaderLines, kValueWidth, Redraw, Destroyed)) {
        // Its pan goes with it into [store].
        w->creationFlags |= WIN_CF_STORE_PAN;
        w->contentHeight = kLines;
        w->checkProc = Check;
        g_views[w] = v;
    }
    return 1;
}

void PERF_ResetViewsForTests() {
    g_views.clear();
    g_selected = -1;
}
