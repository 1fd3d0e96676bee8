// The Chart group's statistic modes on the simulator: which mode each command opens with the
// options it takes, the timed modes locked for an Analyzer without time stamps, and the function
// chart of the analysis program against its calls.
#include <gtest/gtest.h>

#include <string>

#include "debug/go.h"
#include "link/emu_state.h"
#include "trace/analyzer.h"
#include "trace/analysis/stat_context.h"
#include "trace/timing/timing.h"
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
    static void PaintFully(WindowRecord* w) {
        for (int i = 0; i < 1000 && TRACE_RedrawTimingWindow(w) == 3; ++i) {
        }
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
    ASSERT_EQ(Run("Data.LOAD.COFF " + std::string(ZQ7_E2E_PROGRAMS) + "/analysis-h8300s.coff /INT16"), "");
    ASSERT_EQ(Run("Break.SetFunc"), "");
    ASSERT_EQ(Run("Break.Set _start_stop"), "");
    ASSERT_EQ(Run("Register.Set PC _start"), "");
    ASSERT_EQ(Run("Go"), "");
    for (int polls = 0; EMU_WaitForStop(5) != 0; ++polls) ASSERT_LT(polls, 100000);
    ANA_LiveSource()->queryState(0);
    WIN_NextWindowPos().height = 20;
    WIN_NextWindowPos().width = 120;
    ASSERT_EQ(Run("Analyzer.Chart.Func /RecScale"), "");
    WindowRecord* w = WIN_WindowAt(0);
    PaintFully(w);
    const TimingView& v = *TRACE_TimingViewOf(w);
    ASSERT_EQ(v.completion, 1);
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
#endif

}  // namespace
