// The PROfile charts on the simulator with the stepping clock: the channels and planes of each
// source, sampling at the period, the plot values and their gaps, the ring, the scales and zooms
// with their labels, the status text and the argument errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "trace/profile/profile.h"
#include "../debug/voth_fixture.h"
#include "trace_fixture.h"
#include "win/plot.h"
#include "win/refresh.h"
#include "win/window.h"

namespace {

class Profile : public TraceViews {
protected:
    WindowRecord* Open(const std::string& command) {
        WIN_NextWindowPos().width = 74;
        WIN_NextWindowPos().height = 14;
        EXPECT_EQ(Run(command), "") << command;
        WindowRecord* w = WIN_WindowAt(0);
        EXPECT_NE(PROF_ChartOf(w), nullptr) << command;
        return w;
    }
    // The clock moved on by us, then the window's check.
    void After(WindowRecord* w, std::uint64_t us) {
        stepping.us += us;
        PROF_ChartCheck(w);
    }
    static void Draw(WindowRecord* w) {
        w->changeFlags |= WIN_CH_REDRAW;
        WIN_RefreshAllWindows();
    }
    static int Menu(WindowRecord* w, int action, int times = 1) {
        WIN_SetCurrentWindow(w);
        for (int i = 0; i < times; ++i) PROF_MenuAction(action);
        return 0;
    }
    // Whether a line of the window's cells holds the text.
    // The window's rows (the header's first) that show the text.
    static std::vector<int> RowsShowing(const WindowRecord* w, const std::string& text) {
        std::vector<int> rows;
        for (int line = 0; line < w->bufferLines; ++line) {
            std::string row;
            for (int c = 0; c < w->bufferColumns; ++c)
                row += static_cast<char>(w->cells[static_cast<std::size_t>(line) * static_cast<std::size_t>(w->bufferColumns) + static_cast<std::size_t>(c)] & 0xFF);
            if (row.find(text) != std::string::npos) rows.push_back(line);
        }
        return rows;
    }
    static std::int64_t Newest(const ProfileChart& p, int channel = 0) {
        return p.plot[static_cast<std::size_t>(channel)][PROF_RING - 1];
    }
};

TEST_F(Profile, DataChartsSampleTheTargetValuesOnceAPeriod) {
    WindowRecord* w = Open("Data.PROfile %Word D:0x2000 10s");
    ProfileChart& p = *PROF_ChartOf(w);
    EXPECT_EQ(p.channels, 1);
    EXPECT_EQ(p.width, 2);
    EXPECT_EQ(p.cellWord & 0xFC00u, 0xF800u);   // one channel: monochrome
    EXPECT_EQ(w->creationFlags & WIN_CF_GRAPHIC60, 0u);
    EXPECT_EQ(p.period, 1000000u);
    // The first sample at once, then one a second (10s is the range of 10 x 100 ms samples).
    Write(0x2000, {0x01, 0x02});
    After(w, 1);
    EXPECT_EQ(p.ring, 1);
    Write(0x2000, {0x12, 0x34});
    After(w, 500000);
    EXPECT_EQ(p.ring, 1);
    After(w, 500001);
    EXPECT_EQ(p.ring, 2);
    PROF_ComputePlot(p);
    EXPECT_EQ(Newest(p), 0x1234 * 256);
    EXPECT_EQ(p.plot[0][PROF_RING - 2], 0x0102 * 256);
    EXPECT_EQ(p.plot[0][PROF_RING - 3], PROF_NO_VALUE);   // never sampled
    Draw(w);
    // The unit stands once, on the title line over the value column.
    EXPECT_EQ(RowsShowing(w, "     value"), std::vector<int>{0});

    // Three channels: colour, one plane each, all read with the last format's width.
    WindowRecord* c = Open("Data.PROfile D:0x2000 %Byte D:0x2004 %Long D:0x2008");
    ProfileChart& q = *PROF_ChartOf(c);
    EXPECT_EQ(q.channels, 3);
    EXPECT_EQ(q.width, 4);
    EXPECT_EQ(q.cellWord & 0xFC00u, 0xFC00u);
    EXPECT_NE(c->creationFlags & WIN_CF_GRAPHIC60, 0u);
    EXPECT_EQ(q.period, 100000u);
    Write(0x2000, {0, 0, 0, 2});
    Write(0x2004, {0, 0, 0, 4});
    Write(0x2008, {0, 0, 0, 8});
    After(c, 1);
    PROF_ComputePlot(q);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(Newest(q, k), (2 << k) * 256) << k;
    // Each curve in its own plane: the newest sample at the right edge, the higher value higher.
    Draw(c);
    const int width = (c->geometry.width - c->geometry.fixedColumns) * WIN_PixelsPerByte(c);
    const int height = (c->geometry.height - c->geometry.headerLines) * WIN_RowsPerCell(c);
    int rows[3] = {-1, -1, -1};
    for (int k = 0; k < 3; ++k)
        for (int y = 0; y < height; ++y)
            if (WIN_PixelSet(c, width - 1, y, k * 16)) rows[k] = y;
    EXPECT_GT(rows[0], rows[1]);
    EXPECT_GT(rows[1], rows[2]);
    EXPECT_GE(rows[2], 0);
}

TEST_F(Profile, TheRingKeepsTheNewest1024Samples) {
    WindowRecord* w = Open("Data.PROfile D:0x2000");
    ProfileChart& p = *PROF_ChartOf(w);
    for (int i = 0; i <= PROF_RING; ++i) {
        Write(0x2000, {static_cast<std::uint8_t>(i % 200)});
        After(w, 100001);
    }
    EXPECT_EQ(p.ring, 1);
    PROF_ComputePlot(p);
    // The 1025th sample replaced the first: the oldest is now the second.
    EXPECT_EQ(p.plot[0][0], 1 * 256);
    EXPECT_EQ(Newest(p), (PROF_RING % 200) * 256);
    // Held, nothing is sampled.
    Menu(w, PROF_MENU_HOLD);
    After(w, 100001);
    EXPECT_EQ(p.ring, 1);
    EXPECT_NE(PROF_StatusText(p).find(" (hold)"), std::string::npos);
}

TEST_F(Profile, RatesComeFromTheDifferencesAndAFallingCounterLeavesAGap) {
    WindowRecord* w = Open("Data.PROfile D:0x2000");
    ProfileChart& p = *PROF_ChartOf(w);
    // The same samples as a counter chart sees them: values and time differences in us.
    const std::int32_t values[] = {100, 150, 250, 200, 260};
    p.source = PROF_ANALYZER;
    for (std::int32_t v : values) {
        p.values[0][static_cast<std::size_t>(p.ring)] = v;
        p.times[0][static_cast<std::size_t>(p.ring)] = 500000;
        p.ring = (p.ring + 1) % PROF_RING;
    }
    PROF_ComputePlot(p);
    const std::int64_t* newest = &p.plot[0][PROF_RING - 5];
    EXPECT_EQ(newest[0], PROF_NO_VALUE);   // no previous sample
    EXPECT_EQ(newest[1], 100 * 256);       // 50 events in half a second
    EXPECT_EQ(newest[2], 200 * 256);
    EXPECT_EQ(newest[3], PROF_NO_VALUE);   // the counter fell
    EXPECT_EQ(newest[4], 120 * 256);
    p.ratio = true;
    PROF_ComputePlot(p);
    EXPECT_EQ(newest[1], 50 * 100 * 256 / 500000);
}

TEST_F(Profile, ScalesZoomsAndTheirLabels) {
    WindowRecord* w = Open("Data.PROfile D:0x2000 1s 8");
    ProfileChart& p = *PROF_ChartOf(w);
    EXPECT_EQ(p.valueExponent, 3);
    EXPECT_EQ(p.autoscale, PROF_AUTO_OFF);
    EXPECT_EQ(PROF_StatusText(p), "mag-x: *4    mag-y: /8  ");
    // A cursor at the newest sample's column and the row of 16 (the rows count 8 apiece).
    Draw(w);
    p.cursorX = p.plotWidth - 1;
    p.cursorY = p.plotHeight - 1 - 2;
    EXPECT_EQ(PROF_StatusText(p), "x: -0.1s y: 16.  mag-x: *4    mag-y: /8  ");
    Menu(w, PROF_MENU_AUTO);
    EXPECT_NE(PROF_StatusText(p).find(" (autoscale)"), std::string::npos);
    // The zooms stop at their ends; a value zoom ends autoscaling.
    Menu(w, PROF_MENU_VALUE_IN, 40);
    EXPECT_EQ(std::string(PROF_ValueScaleLabel(p.valueExponent)), "*64 ");
    EXPECT_EQ(p.autoscale, PROF_AUTO_OFF);
    Menu(w, PROF_MENU_VALUE_OUT, 40);
    EXPECT_EQ(std::string(PROF_ValueScaleLabel(p.valueExponent)), "/1M ");
    Menu(w, PROF_MENU_TIME_OUT, 3);
    EXPECT_EQ(std::string(PROF_TimeScaleLabel(p.timeExponent)), "*4  ");
    Menu(w, PROF_MENU_TIME_IN, 10);
    EXPECT_EQ(std::string(PROF_TimeScaleLabel(p.timeExponent)), "*64 ");
    struct Label {
        int exponent;
        const char* text;
    } const labels[] = {{-6, "*64 "}, {-1, "*2  "}, {0, "*1  "}, {1, "/2  "}, {8, "/256"}, {9, "/1K "}, {15, "/64K"}, {16, "/128"}};
    for (const Label& l : labels) EXPECT_EQ(std::string(PROF_ValueScaleLabel(l.exponent)), l.text) << l.exponent;

    // Autoscaling grows the scale until the curve fits below the top.
    WindowRecord* a = Open("Data.PROfile %Long D:0x2000");
    ProfileChart& q = *PROF_ChartOf(a);
    Write(0x2000, {0, 0x01, 0, 0});
    After(a, 1);
    for (int i = 0; i < 30; ++i) Draw(a);
    const int height = (a->geometry.height - a->geometry.headerLines) * WIN_RowsPerCell(a);
    EXPECT_GE(std::int64_t{0x10000} >> q.valueExponent, height / 3) << q.valueExponent;
    EXPECT_LT(std::int64_t{0x10000} >> q.valueExponent, height) << q.valueExponent;
}

// The Analyzer's chart samples the trigger unit's counters: locked on the simulator, whose
// analyzer has none; on the emulator a name that no counter has is refused.
TEST_F(Profile, TheAnalyzersChartNeedsTheTriggerUnit) {
    EXPECT_EQ(Run("Analyzer.PROfile nosuch"), "##cbf_lockcomm");
    VOTH_AttachSimulated();
    EXPECT_EQ(Run("Analyzer.PROfile nosuch"), "##ana_prowc");
    LINK_ResetSimVothForTests();
}

TEST_F(Profile, BadArgumentsAreRefused) {
    struct Case {
        const char* command;
        const char* error;
    } const cases[] = {
        {"Data.PROfile D:0x2000 5s", "##cbf_invval"},
        {"Data.PROfile D:0x2000 1s 7", "##cbf_serror"},
        {"Data.PROfile D:0x2000 1s 0x100000", "##cbf_serror"},
        {"Data.PROfile D:0x2000 50000000s", "##cbf_valtoolarge"},
    };
    for (const Case& c : cases) EXPECT_EQ(Run(c.command), c.error) << c.command;
    EXPECT_NE(Run("Data.PROfile D:0x2000 D:0x2001 D:0x2002 D:0x2003"), "");   // three channels at most
    EXPECT_EQ(WIN_WindowAt(0), nullptr);
}

#ifdef ZQ7_E2E_PROGRAMS
TEST_F(Profile, PerfChartsFollowTheRangesShareOfTheRunTime) {
    const std::string program = std::string(ZQ7_E2E_PROGRAMS) + "/hotcold-h8300s";
    ASSERT_EQ(Run("Data.LOAD.COFF " + program + ".coff /INT16"), "");
    for (const char* setting : {"PERF.RESet", "PERF.METHOD StopAndGo", "PERF.Mode Function", "PERF.Gate 100ms"})
        ASSERT_EQ(Run(setting), "") << setting;
    WindowRecord* w = Open("PERF.PROfile _hot _cold");
    ProfileChart& p = *PROF_ChartOf(w);
    EXPECT_TRUE(p.ratio);
    Draw(w);
    EXPECT_EQ(RowsShowing(w, "     ratio"), std::vector<int>{0});
    EXPECT_EQ(p.period, 1000000u);   // PERF samples a second apart unless told otherwise
    ASSERT_EQ(Run("Register.Set PC _start"), "");
    ASSERT_EQ(Run("Go"), "");
    // The chart's checks keep PERF measuring and sample its totals a second apart.
    for (int i = 0; i < 12 * 40; ++i) After(w, 25001);
    ASSERT_EQ(Run("Break"), "");
    PROF_ComputePlot(p);
    // hot runs 70 % of the time, cold 30 %: percent in 1/256. Each second holds about a hundred
    // samples, so a second's share scatters by some percent; their mean stays close.
    int seen = 0;
    double hot = 0, cold = 0;
    for (int k = PROF_RING - 6; k < PROF_RING; ++k) {
        if (p.plot[0][static_cast<std::size_t>(k)] == PROF_NO_VALUE) continue;
        ++seen;
        const double h = static_cast<double>(p.plot[0][static_cast<std::size_t>(k)]) / 256;
        const double c = static_cast<double>(p.plot[1][static_cast<std::size_t>(k)]) / 256;
        EXPECT_NEAR(h, 70, 15) << k;
        EXPECT_NEAR(c, 30, 15) << k;
        hot += h;
        cold += c;
    }
    ASSERT_GT(seen, 0);
    EXPECT_NEAR(hot / seen, 70, 5);
    EXPECT_NEAR(cold / seen, 30, 5);
    EXPECT_GE(seen, 3);
    // A range that is gone leaves the chart empty.
    ASSERT_EQ(Run("PERF.RESet"), "");
    Draw(w);
    EXPECT_EQ(p.values[0][static_cast<std::size_t>(PROF_RING - 1)], 0);
    EXPECT_EQ(p.times[0][static_cast<std::size_t>((p.ring + PROF_RING - 1) % PROF_RING)], 0);
}
#endif

}  // namespace
