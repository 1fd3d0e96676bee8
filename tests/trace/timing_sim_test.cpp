// Trace.Timing on the simulator: the timer model toggles port line 8 at each period while the
// models' program runs, and the window draws the pin from the recorded bus cycles' port states.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "debug/go.h"
#include "link/emu_state.h"
#include "sim/commands.h"
#include "trace/analyzer.h"
#include "trace/timing/timing.h"
#include "trace_fixture.h"
#include "win/plot.h"

namespace {

class TimingOnSim : public TraceViews {
protected:
    void SetUp() override {
        TraceViews::SetUp();
        ASSERT_EQ(Run("Trace.RESet"), "");
    }
    void TearDown() override {
        Run("SIM.RESet");
        SIM_ResetCommandsForTests();
        TRACE_ResetTimingForTests();
        TraceViews::TearDown();
    }
    static std::int32_t First() { return *ANA_LiveSource()->firstRecord; }
    static std::int32_t Last() { return *ANA_LiveSource()->lastRecord; }
};

TEST_F(TimingOnSim, OptionsOutsideTimingsOwnAreLocked) {
    struct Case {
        const char* options;
        const char* error;
    } cases[] = {{"/CTS", "##cbf_lockcomm"}, {"/FILL", "##cbf_lockcomm"},  {"/Points", "##cbf_lockcomm"},
                 {"/ATOB", "##cbf_lockcomm"}, {"/Track", ""},              {"/TimeZero", ""},
                 {"/RecScale /TimeREF", ""}};
    for (const Case& c : cases) EXPECT_EQ(Run(std::string("Trace.Timing ") + c.options), c.error) << c.options;
}

TEST_F(TimingOnSim, TimingAloneShowsTheDefaultLinesInTimeScale) {
    WindowRecord* w = Open("Analyzer.Timing", 20);
    ASSERT_NE(w, nullptr);
    const TimingView* v = TRACE_TimingViewOf(w);
    ASSERT_NE(v, nullptr);
    ASSERT_EQ(v->lines.size(), 2u);
    EXPECT_EQ(v->lines[0].name, "Address");
    EXPECT_EQ(v->lines[1].name, "Data");
    EXPECT_EQ(v->scale, TS_TIME);
}

TEST_F(TimingOnSim, ChartModesTakeTheirOwnOptionsAndScales) {
    struct Case {
        const char* command;
        const char* error;
        int kind, style, exponent;
    } cases[] = {
        {"Analyzer.Chart.Draw /Steps", "", CHART_DRAW, 0xA, 24},
        {"Trace.Chart.Draw Data 1.us 3.", "", CHART_DRAW, 2, 2},
        {"Analyzer.Chart.Draw Data 1.us 1.0e20 /Points", "", CHART_DRAW, 0, 56},
        {"Analyzer.Chart.DURation /ATOA", "", CHART_DURATION, 2, 8},
        {"Analyzer.Chart.Rate /ATOA", "##cbf_lockcomm", 0, 0, 0},
        {"Analyzer.Chart.Rate /Steps", "##cbf_lockcomm", 0, 0, 0},
        {"Analyzer.Chart.DIStance /CTS /Track", "", CHART_DISTANCE, 2, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        const int before = WIN_WindowCount();
        ASSERT_EQ(Run(c.command), c.error);
        if (*c.error) {
            EXPECT_EQ(WIN_WindowCount(), before);
            continue;
        }
        const TimingView* v = TRACE_TimingViewOf(WIN_WindowAt(0));
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->chartKind, c.kind);
        EXPECT_EQ(v->drawStyle, c.style);
        EXPECT_EQ(v->valueExponent, c.exponent);
    }
    // A time per column makes the first view that long per pixel column, records or not.
    WindowRecord* w = Open("Analyzer.Chart.Rate 1ms", 20);
    ASSERT_NE(w, nullptr);
    const TimingView& v = *TRACE_TimingViewOf(w);
    constexpr std::int64_t kMs = 12800000;
    EXPECT_GE(v.timePerPixel, kMs);
    EXPECT_LT(static_cast<std::int64_t>(WIN_ZoomScale(v.zoom - 1, 1)), kMs);
}

#ifdef ZQ7_E2E_PROGRAMS
TEST_F(TimingOnSim, TheTimersPinIsLowAndHighBetweenItsChangeRecords) {
    SIM_Reset();   // as the system reset does: the group is shown
    ASSERT_EQ(Run("Data.LOAD.COFF " ZQ7_E2E_PROGRAMS "/models-h8300s.coff"), "");
    ASSERT_EQ(Run("Register.Set PC 0x100"), "");
    ASSERT_EQ(Run("Register.Set SP 0xEFF0"), "");
    ASSERT_EQ(Run("SIM.LOAD " ZQ7_BINARY_DIR "/simmodels/timer.so 0x400000 1000. 8."), "");
    // The program writes the count it saw once the timer expired ten times.
    ASSERT_EQ(Run("Break.Set 0xF000--0xF003 /Write"), "");
    ASSERT_EQ(Run("Go"), "");
    for (int polls = 0; EMU_WaitForStop(5) != 0; ++polls) ASSERT_LT(polls, 100000);
    ASSERT_EQ(EMU_State().runState, 0);
    ANA_LiveSource()->queryState(0);
    ASSERT_LT(First(), Last());
    WindowRecord* w = Open("Trace.Timing P.8 P.9 Address", 12);
    ASSERT_NE(w, nullptr);
    TimingView& v = *TRACE_TimingViewOf(w);
    for (int i = 0; i < 1000 && TRACE_RedrawTimingWindow(w) == 3; ++i) {
    }
    ASSERT_EQ(v.completion, 1);
    ASSERT_EQ(v.lines.size(), 3u);
    // The change records of line 8 and the pixels the axis gives them.
    TraceSource* s = ANA_LiveSource();
    std::vector<std::pair<std::int64_t, int>> changes;   // pixel, level after
    TraceRecord r;
    s->readRecord(First(), &r);
    int level = TRACE_TimingLineValue(v.lines[0], r);
    const int initial = level;
    for (std::int32_t n = First() + 1; n <= Last(); ++n) {
        s->readRecord(n, &r);
        const int now = static_cast<int>(TRACE_TimingLineValue(v.lines[0], r));
        if (now != level) changes.emplace_back(TRACE_RecordPixel(v, n, r), now);
        level = now;
    }
    ASSERT_GE(changes.size(), 4u);
    const int h = TRACE_CellPixels(w);
    auto plane = [&](std::int64_t x, int p) {
        const std::uint8_t* c = TRACE_TimingCell(w, 0, static_cast<int>(x / h));
        return c && (c[p] & ((1u << (h - 1)) >> (x % h))) != 0;
    };
    int before = initial;
    std::int64_t from = TRACE_RecordPixel(v, First(), (s->readRecord(First(), &r), r)) + 1;
    for (const auto& [x, after] : changes) {
        SCOPED_TRACE(x);
        // Between two changes the level's plane alone; a change pixel shows the edge.
        for (std::int64_t p = from; p < x; ++p) {
            EXPECT_EQ(plane(p, before ? 1 : 0), true) << p;
            EXPECT_EQ(plane(p, before ? 0 : 1), false) << p;
        }
        if (x > from) {
            EXPECT_TRUE(plane(x, 0) && plane(x, 1));
            EXPECT_EQ(plane(x, 3), after == 0);
        }
        before = after;
        from = x + 1;
    }
    // Line 9 never moves: its level's plane over the whole recording.
    const std::uint8_t* c = TRACE_TimingCell(w, 1, 1);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c[0], 0xFF);
    EXPECT_EQ(c[1], 0);
}
#endif

}  // namespace
