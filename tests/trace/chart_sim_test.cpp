// The Chart group's statistic modes on the simulator: which mode each command opens with the
// options it takes, the timed modes locked for an Analyzer without time stamps, and the function
// chart of the analysis program against its calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <regex>
#include <string>
#include <vector>

#include "debug/go.h"
#include "link/emu_state.h"
#include "trace/analyzer.h"
#include "trace/analysis/stat_context.h"
#include "trace/timing/timing_window.h"
#include "trace_fixture.h"
#include "win/window.h"

namespace {

class ChartOnSim : public TraceViews {
protected:
    void SetUp() override {
        TraceViews::SetUp();
        ASSERT_EQ(Run("Trace.RESet"), "");
    }
    void TearDown() override {
        TRACE_ResetChartModesForTests();
        TRACE_ResetTimingForTests();
        TraceViews::TearDown();
    }
    // Runs a chart command in a window of the height given and paints it to the end.
    WindowRecord* Chart(const std::string& command, int height, int width = 120) {
        WIN_NextWindowPos().height = static_cast<std::int16_t>(height);
        WIN_NextWindowPos().width = static_cast<std::int16_t>(width);
        EXPECT_EQ(Run(command), "");
        WindowRecord* w = WIN_WindowAt(0);
        for (int i = 0; i < 1000 && TRACE_RedrawTimingWindow(w) == 3; ++i) {
        }
        EXPECT_EQ(TRACE_TimingViewOf(w)->completion, 1);
        return w;
    }
};

TEST_F(ChartOnSim, EachModeOpensItsChartWithTheOptionsItTakes) {
    struct Case {
        const char* command;
        const char* error;
        int mode;
        const char* title;
    } cases[] = {
        {"Analyzer.Chart", "", STATCHART_SYMBOL, "address"},
        {"Trace.Chart.sYmbol /Track", "", STATCHART_SYMBOL, "address"},
        {"Analyzer.Chart.Func /CTS /RecScale", "", STATCHART_FUNC, "  range"},
        {"Analyzer.Chart.TASKState", "", STATCHART_TASKSTATE, "  range"},
        {"Analyzer.Chart.DistriB", "", STATCHART_DISTRIB_ADDRESS, "address"},
        {"Analyzer.Chart.DistriB Data", "", STATCHART_DISTRIB, "  class"},
        {"Analyzer.Chart.Line 1ms", "", STATCHART_LINE, "address"},
        {"Analyzer.Chart.VarState", "", STATCHART_VARSTATE, "  range"},
        {"Analyzer.Chart.Func /ATOA", "##cbf_lockcomm", 0, nullptr},
        {"Analyzer.Chart.sYmbol /Steps", "##cbf_lockcomm", 0, nullptr},
        {"Analyzer.Chart.TASK /FILL", "##cbf_lockcomm", 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        const int before = WIN_WindowCount();
        ASSERT_EQ(Run(c.command), c.error);
        if (*c.error) {
            EXPECT_EQ(WIN_WindowCount(), before);
            continue;
        }
        WindowRecord* w = WIN_WindowAt(0);
        EXPECT_EQ(TRACE_StatChartMode(w), c.mode);
        EXPECT_EQ(TRACE_TimingViewOf(w)->title, std::string(c.title));
    }
}

TEST_F(ChartOnSim, AnAnalyzerWithoutTimeStampsLocksTheTimedModesForGood) {
    TraceSource* s = ANA_LiveSource();
    const std::uint32_t flags = s->viewFlags;
    s->viewFlags |= 1;
    EXPECT_EQ(Run("Analyzer.Chart"), "##cbf_lockcomm");
    EXPECT_EQ(Run("Analyzer.Chart.TASKState"), "");
    s->viewFlags = flags;
    for (const char* mode : {"sYmbol", "Func", "TASKFunc", "TASK"})
        EXPECT_EQ(Run(std::string("Analyzer.Chart.") + mode), "##cbf_lockcomm") << mode;
    EXPECT_EQ(Run("Analyzer.Chart.Line"), "");
}

#ifdef ZQ7_E2E_PROGRAMS
TEST_F(ChartOnSim, TheFunctionChartBarsEachFunctionOverItsCalls) {
    RunAnalysisProgram();
    WindowRecord* w = Chart("Analyzer.Chart.Func /RecScale", 20);
    const TimingView& v = *TRACE_TimingViewOf(w);
    const StatContext& c = *TRACE_StatChartContext(w);
    // The same engine as STATistic.Func: the calls counted, one line per function met.
    int leafLine = -1, leafEntry = -1;
    for (std::size_t line = 0; line < v.lines.size(); ++line)
        if (v.lines[line].name == "leaf") leafLine = static_cast<int>(line);
    for (std::size_t e = 0; e < c.entries.size(); ++e) {
        if (c.entries[e].name == "leaf") {
            leafEntry = static_cast<int>(e);
            EXPECT_EQ(c.entries[e].count, 10u);
        }
        if (c.entries[e].name == "fact") {
            EXPECT_EQ(c.entries[e].count, 12u);
        }
    }
    ASSERT_GE(leafLine, 0);
    ASSERT_GE(leafEntry, 0);
    // Whole view in record scale: each leaf entry's pixel shows the leaf, the first pixel not.
    const int h = TRACE_CellPixels(w);
    auto planes = [&](std::int64_t x) {
        const std::uint8_t* cell = TRACE_TimingCell(w, leafLine, static_cast<int>(x / h));
        const std::uint8_t bit = static_cast<std::uint8_t>((1u << (h - 1)) >> (x % h));
        return cell ? (cell[0] & bit ? 1 : 0) | (cell[1] & bit ? 2 : 0) | (cell[2] & bit ? 4 : 0) : -1;
    };
    EXPECT_EQ(planes(0), 0);
    int entries = 0;
    for (const StatActivity& a : c.activity) {
        if (a.entry != leafEntry) continue;
        ++entries;
        TraceRecord r;
        ANA_LiveSource()->readRecord(a.record, &r);
        EXPECT_NE(planes(TRACE_RecordPixel(v, a.record, r)), 0) << a.record;
    }
    EXPECT_EQ(entries, 10);
}

TEST_F(ChartOnSim, AFilterTakesOnlyTheRecordsItSelects) {
    RunAnalysisProgram();
    EXPECT_EQ(Run("Analyzer.Chart.Func /Filter Address leaf"), "##cbf_lockcomm");
    WindowRecord* all = Chart("Analyzer.Chart.sYmbol", 20);
    const std::size_t lines = TRACE_TimingViewOf(all)->lines.size();
    WindowRecord* w = Chart("Analyzer.Chart.sYmbol /Filter Address V.RANGE(leaf)", 20);
    std::vector<std::string> names;
    for (const TimingLine& l : TRACE_TimingViewOf(w)->lines) names.push_back(l.name);
    // Until the first record taken the time is the catch-all class's, as in the statistic.
    EXPECT_EQ(names, (std::vector<std::string>{"(other)", "leaf"}));
    EXPECT_GT(lines, 3u);
}

TEST_F(ChartOnSim, TheVariableChartShowsAVariablesValueInItsBand) {
    RunAnalysisProgram();
    WindowRecord* vars = Chart("Analyzer.Chart.VarState /RecScale", 60);
    // A variable's line as text: its characters, '=' band, '|' crossing, ' ' nothing.
    auto cells = [&](const char* name, int bytes) {
        const TimingView& vv = *TRACE_TimingViewOf(vars);
        const auto line = std::find_if(vv.lines.begin(), vv.lines.end(), [&](const TimingLine& l) { return l.name == name; });
        std::string out;
        if (line == vv.lines.end() || line->bytes != bytes) return out;
        for (int col = 0; col < TRACE_BodyColumns(vars); ++col) {
            const std::uint8_t* cell = TRACE_TimingCell(vars, static_cast<int>(line - vv.lines.begin()), col);
            out += !cell ? '?' : cell[7] ? static_cast<char>(cell[7]) : cell[2] ? '=' : (cell[0] | cell[1]) ? '|' : ' ';
        }
        return out;
    };
    // counter, an int, ends as the sum of the leaf's arguments, 45, written in decimal into its
    // last band, which runs to the end of the records; before its first access its line is empty.
    const std::string counter = cells("counter", 2);
    ASSERT_FALSE(counter.empty());
    EXPECT_EQ(counter.front(), ' ') << counter;
    const std::size_t text = counter.rfind("=45=");
    ASSERT_NE(text, std::string::npos) << counter;
    const std::string after = counter.substr(text + 3);
    EXPECT_EQ(after.substr(0, after.find_last_not_of(' ') + 1).find_first_not_of('='), std::string::npos) << counter;
    // even counts up to 5, each value in its band.
    const std::string even = cells("even", 2);
    EXPECT_TRUE(std::regex_search(even, std::regex("1=+2=+3=+4=+5"))) << even;
}

// A variable's line as text, by cells: its characters, else the planes a cell holds in full ('='
// the band of all three, 'L' low, 'H' high, 'X' low and high, 'M' the body alone, 'N' low and
// body, 'O' high and body), '~' a cell partly drawn, ' ' nothing.
std::string VarCells(WindowRecord* w, const char* name) {
    const TimingView& v = *TRACE_TimingViewOf(w);
    const auto line = std::find_if(v.lines.begin(), v.lines.end(), [&](const TimingLine& l) { return l.name == name; });
    std::string out;
    if (line == v.lines.end()) return out;
    const int full = (1 << TRACE_CellPixels(w)) - 1;
    for (int col = 0; col < TRACE_BodyColumns(w); ++col) {
        const std::uint8_t* c = TRACE_TimingCell(w, static_cast<int>(line - v.lines.begin()), col);
        if (!c) return out + '?';
        if (c[TIMING_TEXT]) {
            out += static_cast<char>(c[TIMING_TEXT]);
            continue;
        }
        int planes = 0;
        bool partly = false;
        for (int p = 0; p < 3; ++p) {
            planes |= c[p] == full ? 1 << p : 0;
            partly = partly || (c[p] && c[p] != full);
        }
        static const char kShown[] = " LHXMNO=";
        out += partly ? '~' : kShown[planes];
    }
    return out;
}

TEST_F(ChartOnSim, FillRepeatsAVariablesTextAndDecodeDrawsItsValuesAsStates) {
    RunAnalysisProgram();
    auto text = [](const std::string& cells) {
        return std::count_if(cells.begin(), cells.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) || c == '.'; });
    };
    // counter's last band, to the end of the records, shows its value once; FILL repeats it after
    // a blank cell as often as it fits.
    const std::string plain = VarCells(Chart("Analyzer.Chart.VarState /RecScale", 60), "counter");
    EXPECT_TRUE(std::regex_search(plain, std::regex("~45=+$"))) << plain;
    const std::string fill = VarCells(Chart("Analyzer.Chart.VarState /RecScale /FILL", 60), "counter");
    EXPECT_TRUE(std::regex_search(fill, std::regex("~45(=45){3,}=*$"))) << fill;
    // FillFirst also writes into bands of a single cell (the text cut to its "." there) and puts
    // single characters side by side: it differs from FILL only where FILL leaves the band.
    const std::string first = VarCells(Chart("Analyzer.Chart.VarState /RecScale /FillFirst", 60), "counter");
    EXPECT_TRUE(std::regex_search(first, std::regex("~45(=45){3,}=*$"))) << first;
    EXPECT_NE(first.find("000"), std::string::npos) << first;
    EXPECT_GT(text(first), text(fill)) << first;
    ASSERT_EQ(first.size(), fill.size());
    int others = 0;
    for (std::size_t i = 0; i < first.size(); ++i) others += first[i] != fill[i] && fill[i] != '=';
    EXPECT_EQ(others, 0) << fill << "\n" << first;
    // DECODE gives the values of the states none, low, high, low and high, middle, low and middle:
    // even's values 1 to 5 are drawn as those states, without bands or text.
    const std::string states = VarCells(Chart("Analyzer.Chart.VarState /RecScale /DECODE 0. 1. 2. 3. 4. 5.", 60), "even");
    EXPECT_TRUE(std::regex_search(states, std::regex("^ +~?L+~?H+~?X+~?M+~?N+$"))) << states;
    EXPECT_EQ(text(states), 0) << states;
}

// A variable's text is its value as its type shows it: the character variable's letters quoted,
// FillFirst shows them without the quotes, side by side; the int counts in decimal.
TEST_F(ChartOnSim, AVariablesTextFollowsItsType) {
    ASSERT_EQ(Run("Data.LOAD.COFF " + std::string(ZQ7_E2E_PROGRAMS) + "/letters-h8300s.coff /INT16"), "");
    ASSERT_EQ(Run("Break.Set _start_stop"), "");
    ASSERT_EQ(Run("Register.Set PC _start"), "");
    ASSERT_EQ(Run("Go"), "");
    for (int polls = 0; EMU_WaitForStop(5) != 0; ++polls) ASSERT_LT(polls, 100000);
    ANA_LiveSource()->queryState(0);
    const std::string quoted = VarCells(Chart("Analyzer.Chart.VarState /RecScale", 60, TRACE_StatChartColumns() + 200), "letter");
    EXPECT_TRUE(std::regex_search(quoted, std::regex("'a'=+~?'b'=+~?'c'=+~?'d'=+~?'e'"))) << quoted;
    // In a narrow window the bands are shorter than the quoted letters, which end in "." there.
    const std::string narrow = VarCells(Chart("Analyzer.Chart.VarState /RecScale", 60, TRACE_StatChartColumns() + 14), "letter");
    EXPECT_TRUE(std::regex_search(narrow, std::regex("'\\.[~=]*'\\."))) << narrow;
    const std::string bare = VarCells(Chart("Analyzer.Chart.VarState /RecScale /FillFirst", 60, TRACE_StatChartColumns() + 200), "letter");
    EXPECT_TRUE(std::regex_search(bare, std::regex("~?aaaa+~?bbbb+~?cccc+~?dddd+~?eeee+"))) << bare;
    EXPECT_EQ(bare.find('\''), std::string::npos) << bare;
    const std::string spin = VarCells(Chart("Analyzer.Chart.VarState /RecScale", 60, TRACE_StatChartColumns() + 200), "spin");
    EXPECT_TRUE(std::regex_search(spin, std::regex("0=+~?1=+~?[=2]=*~?3"))) << spin;
}
#endif

}  // namespace
