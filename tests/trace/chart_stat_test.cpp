// The statistic charts on records the test builds: function bars between entry and exit marks, a
// pixel shared by several functions, a trace that begins inside a function, the classes of a
// distribution and the task states of a scripted service.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../win/win_support.h"
#include "core/reset.h"
#include "test_source.h"
#include "trace/analysis/task_states.h"
#include "trace/timing/timing_window.h"
#include "win/window.h"
#include "win/window_alloc.h"
#include "win/winmgr.h"

namespace {

constexpr std::uint64_t kTpp = 16;   // time per pixel of zoom code 64
constexpr int kColumns = 20;

std::uint64_t Px(std::uint64_t pixel) { return pixel * kTpp; }

class StatCharts : public ::testing::Test {
protected:
    void SetUp() override {
        HOST_ResetAll();   // no symbols: the lines are named by address
        hooks = TRACE_TaskHooks();
        winsupport::FreshDisplay(true, 160, 40);
        WIN_ResetNextWindowPos();
    }
    void TearDown() override {
        TRACE_TaskHooks() = hooks;
        TRACE_ResetTimingForTests();
        WIN_ResetWindowRecords();
    }
    TraceTaskHooks hooks;
    WindowRecord* Open(TestSource& src, int mode, std::vector<TimingLine> lines = {}) {
        WIN_NextWindowPos().width = TRACE_StatChartColumns() + kColumns + 2;
        WIN_NextWindowPos().height = 12;
        ChartRequest c;
        c.statMode = mode;
        WindowRecord* w = TRACE_CreateTimingWindow(src.source(), 1, *src.source()->lastRecord, std::move(lines), 0,
                                                   TS_TIME, static_cast<std::int64_t>(kTpp), c);
        if (!w) return nullptr;
        TRACE_TimingViewOf(w)->bodyColumnsOverride = kColumns;
        for (int i = 0; i < 300 && TRACE_RedrawTimingWindow(w) == 3; ++i) {
        }
        return w;
    }
    static std::vector<std::string> Names(WindowRecord* w) {
        std::vector<std::string> names;
        for (const TimingLine& l : TRACE_TimingViewOf(w)->lines) names.push_back(l.name);
        return names;
    }
    // The planes set at pixel x of a line, as plane digits.
    static std::string Planes(WindowRecord* w, int line, int x) {
        const int h = TRACE_CellPixels(w);
        const std::uint8_t* c = TRACE_TimingCell(w, line, x / h);
        if (!c) return "?";
        std::string s;
        for (int p : {0, 1, 2, 3})
            if (c[p] & ((1u << (h - 1)) >> (x % h))) s += static_cast<char>('0' + p);
        return s;
    }
    struct Expect {
        int line, pixel;
        const char* planes;
    };
    // The change search on a line from a record: the record it stops at.
    static std::int32_t NextChange(WindowRecord* w, int line, std::int32_t from, bool backwards = false) {
        TimingView& v = *TRACE_TimingViewOf(w);
        TraceRecord r;
        v.source->readRecord(from, &r);
        v.cursorRecord = from;
        v.cursorX = static_cast<int>(TRACE_RecordPixel(v, from, r));
        return TRACE_SearchChange(w, line, backwards);
    }
    static void Check(WindowRecord* w, const std::vector<Expect>& expected) {
        for (const Expect& e : expected) EXPECT_EQ(Planes(w, e.line, e.pixel), e.planes) << "line " << e.line << " pixel " << e.pixel;
    }
};

TEST_F(StatCharts, AFunctionIsABarFromItsEntryToItsExitAndASharedPixelMarksEveryFunctionInIt) {
    TestSource src({{0x100, 0},
                    {0x200, Px(10), TRACE_MARK_A},
                    {0x210, Px(20), TRACE_MARK_B},
                    // g entered and left, f entered, all in pixel 40
                    {0x300, Px(40), TRACE_MARK_A},
                    {0x302, Px(40) + 4, TRACE_MARK_B},
                    {0x200, Px(40) + 8, TRACE_MARK_A},
                    {0x210, Px(60), TRACE_MARK_B},
                    {0x100, Px(100)}});
    WindowRecord* w = Open(src, STATCHART_FUNC);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(TRACE_TimingViewOf(w)->completion, 1);
    ASSERT_EQ(Names(w), (std::vector<std::string>{"P:00000200", "P:00000300"}));
    EXPECT_EQ(TRACE_StatChartContext(w)->entries[0].count, 2u);
    Check(w, {{0, 9, ""},  {0, 10, "01"}, {0, 19, "01"}, {0, 20, ""}, {0, 39, ""}, {0, 40, "2"},
              {0, 41, "01"}, {0, 59, "01"}, {0, 60, ""}, {1, 39, ""}, {1, 40, "2"},  {1, 41, ""}});
    // The change search follows the line's function: its entry, its exit, back to its entry.
    EXPECT_EQ(NextChange(w, 0, 1), 2);
    EXPECT_EQ(NextChange(w, 0, 2), 3);
    EXPECT_EQ(NextChange(w, 1, 3), 4);
    EXPECT_EQ(NextChange(w, 0, 7, true), 6);
}

TEST_F(StatCharts, ATraceBeginningInsideAFunctionShowsItFromTheStartAndNothingAfterTheLastRecord) {
    TestSource src({{0x100, 0}, {0x110, Px(30), TRACE_MARK_B}, {0x120, Px(50)}});
    WindowRecord* w = Open(src, STATCHART_FUNC);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(Names(w), (std::vector<std::string>{"P:00000110"}));
    Check(w, {{0, 0, "01"}, {0, 29, "01"}, {0, 30, ""}, {0, 49, ""}, {0, 120, ""}});
}

TEST_F(StatCharts, TheAddressDistributionHasALinePerAddressRunAndNoCatchAllLine) {
    TestSource src({{0x10, 0}, {0x12, Px(5)}, {0x20, Px(10)}, {0x10, Px(20)}, {0x10, Px(30)}});
    // Data accesses keep the class of the fetch before them.
    src.records()[1].fetch = false;
    WindowRecord* w = Open(src, STATCHART_DISTRIB_ADDRESS);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(Names(w).size(), 2u);
    EXPECT_EQ(TRACE_TimingViewOf(w)->title, std::string("address"));
    const int a10 = Names(w)[0] == "P:00000010" ? 0 : 1;
    Check(w, {{a10, 0, "01"}, {a10, 9, "01"}, {a10, 10, ""}, {a10, 20, "01"}, {a10, 30, "01"}, {a10, 31, ""},
              {1 - a10, 10, "01"}, {1 - a10, 19, "01"}, {1 - a10, 20, ""}});
}

TEST_F(StatCharts, ADistributionByItemsClassesTheRecordsByTheItemsValues) {
    TestSource src({{0x10, 0, 0, false, 1}, {0x10, Px(10), 0, false, 2}, {0x10, Px(20), 0, false, 1}, {0x10, Px(30), 0, false, 1}});
    TimingLine data;
    data.kind = TL_DATA;
    data.bytes = 2;
    data.name = "Data";
    WindowRecord* w = Open(src, STATCHART_DISTRIB, {data});
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(Names(w), (std::vector<std::string>{"Data=0x1", "Data=0x2"}));
    EXPECT_EQ(TRACE_TimingViewOf(w)->title, std::string("  class"));
    Check(w, {{0, 5, "01"}, {1, 5, ""}, {0, 15, ""}, {1, 15, "01"}, {0, 25, "01"}});
}

// Records with data 0xTS report task T in state S.
int ScriptedService(TraceSource*, std::int32_t, const TraceRecord& r, std::uint32_t* task, int* state) {
    const std::uint32_t v = (static_cast<std::uint32_t>(r.data[0]) << 8) | r.data[1];
    if (!v) return 0;
    *task = v >> 4;
    *state = static_cast<int>(v & 0xF);
    return 1;
}

TEST_F(StatCharts, TaskStatesMapToPlanesAndTwoChangesInAPixelShowTheBodyPlane) {
    TRACE_TaskHooks() = TraceTaskHooks{};   // tasks named by number
    TRACE_TaskHooks().serviceTest = ScriptedService;
    TestSource src({{0, 0, 0, false, 0x11},            // task 1 runs
                    {0, Px(10), 0, false, 0x21},       // task 2 runs, task 1 is ready
                    {0, Px(20), 0, false, 0x23},       // task 2 waits ...
                    {0, Px(20) + 8, 0, false, 0x21},   // ... and runs again within the pixel
                    {0, Px(30), 0, false, 0x24},       // task 2 suspended
                    {0, Px(40)}});
    WindowRecord* w = Open(src, STATCHART_TASKSTATE);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(Names(w), (std::vector<std::string>{"0x1", "0x2"}));
    Check(w, {{0, 5, "01"}, {0, 15, "02"}, {0, 20, "02"}, {1, 5, ""}, {1, 15, "01"}, {1, 20, "2"}, {1, 25, "01"},
              {1, 35, "0"}, {0, 35, "02"}});
    // Task 2's state changes at its first report, then at each of its own changes.
    EXPECT_EQ(NextChange(w, 1, 1), 2);
    EXPECT_EQ(NextChange(w, 1, 2), 3);
    EXPECT_EQ(NextChange(w, 0, 2), TRACE_NOT_GIVEN);   // task 1 stays ready
}

TEST_F(StatCharts, AVariableWithoutATypeShowsItsAccessesAsCrossings) {
    TestSource src({{0x100, 0},
                    {0x200, Px(5), 0, false, 1},
                    {0x300, Px(8), 0, false, 1},
                    {0x200, Px(10), 0, false, 2},
                    {0x200, Px(10) + 8, 0, false, 3},
                    {0x100, Px(20)}});
    WindowRecord* w = Open(src, STATCHART_VARSTATE);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(Names(w), (std::vector<std::string>{"D:00000200", "D:00000300"}));
    // One access a crossing, two in a pixel the body plane, nothing between them.
    Check(w, {{0, 4, ""}, {0, 5, "01"}, {0, 7, ""}, {0, 10, "2"}, {0, 11, ""}, {1, 5, ""}, {1, 8, "01"}, {1, 10, ""}});
}

TEST_F(StatCharts, NewRecordsMakeTheChartAnalyseAgain) {
    TestSource src({{0x100, 0}, {0x200, Px(10), TRACE_MARK_A}, {0x210, Px(20), TRACE_MARK_B}, {0x100, Px(30)}});
    WindowRecord* w = Open(src, STATCHART_FUNC);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(Names(w).size(), 1u);
    src.records().push_back({0x300, Px(40), TRACE_MARK_A});
    src.records().push_back({0x310, Px(50), TRACE_MARK_B});
    src.Resize();
    for (int i = 0; i < 300 && TRACE_RedrawTimingWindow(w) == 3; ++i) {
    }
    EXPECT_EQ(Names(w), (std::vector<std::string>{"P:00000200", "P:00000300"}));
}

}  // namespace
