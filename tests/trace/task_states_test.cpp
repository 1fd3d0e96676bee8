// The task-state statistic on records the test builds, with a scripted task awareness that
// reports services at chosen records.
#include <gtest/gtest.h>

#include <map>

#include "core/reset.h"
#include "test_source.h"
#include "trace/analysis/nesting.h"
#include "trace/analysis/stat_columns.h"
#include "trace/analysis/task_states.h"

namespace {

// A scripted hook stands in for the task awareness: it looks up each record number it is asked
// about and reports the task and state the test placed there. The fixture installs the hook and
// empties the script before each test, so a test fills the script first and then runs the
// analysis, which calls the hook as it walks the records. The results are read from the entries of
// the returned context, one for each task seen.
struct Report {
    std::uint32_t task;
    int state;
    // The number of records the service takes, its own included: 3 at record 2 covers records 2, 3
    // and 4.
    int consumed = 1;
};
std::map<std::int32_t, Report> g_script;
// Every record number the hook was asked about, with or without a service, which shows what the
// analysis skipped.
std::vector<std::int32_t> g_tested;

int ScriptedService(TraceSource*, std::int32_t n, const TraceRecord&, std::uint32_t* task, int* state) {
    g_tested.push_back(n);
    const auto it = g_script.find(n);
    // 0 means no service at this record; task and state are left as they were.
    if (it == g_script.end()) return 0;
    *task = it->second.task;
    *state = it->second.state;
    return it->second.consumed;
}

class TaskStates : public ::testing::Test {
protected:
    void SetUp() override {
        HOST_ResetAll();
        g_script.clear();
        g_tested.clear();
        TRACE_TaskHooks().serviceTest = ScriptedService;
    }
    // The hooks are global, so the script must not stay installed for tests that run afterwards.
    void TearDown() override { TRACE_TaskHooks() = TraceTaskHooks{}; }
    static StatContext Run(TestSource& src) {
        StatContext c;
        TRACE_InitStatContext(c, src.source(), STAT_TASK_STATES, false);
        c.taskMode = 2;
        TRACE_AnalyseFully(c);
        return c;
    }
    static std::vector<TestRecord> Records(int n) {
        std::vector<TestRecord> out;
        // Record numbers start at 1, so record n has the time 10 * (n - 1): record 4 is at 30.
        for (int i = 0; i < n; ++i) out.push_back({0x100, static_cast<std::uint64_t>(10 * i)});
        return out;
    }
};

TEST_F(TaskStates, AFirstRunCountsTheTimeBeforeAsUndefinedAndASecondRunnerMakesTheFirstReady) {
    // Records at 0, 10, ..., 90: task 1 runs at 10, task 2 at 30, task 1 waits at 50.
    g_script = {{2, {1, TS_RUN}}, {4, {2, TS_RUN}}, {6, {1, TS_WAIT}}};
    TestSource src(Records(10));
    const StatContext c = Run(src);
    ASSERT_EQ(c.entries.size(), 2u);
    const StatEntry& one = c.entries[0];
    const StatEntry& two = c.entries[1];
    EXPECT_EQ(one.stateCount[TS_UND], 1u);
    EXPECT_EQ(one.stateTime[TS_UND], 10u);
    EXPECT_EQ(one.stateMax[TS_UND], 10u);
    EXPECT_EQ(one.stateCount[TS_RUN], 1u);
    EXPECT_EQ(one.stateTime[TS_RUN], 20u);
    EXPECT_EQ(one.stateCount[TS_RDY], 1u);   // when task 2 began to run
    EXPECT_EQ(one.stateTime[TS_RDY], 20u);
    EXPECT_EQ(one.stateTime[TS_WAIT], 40u);  // closed at the end of the trace
    EXPECT_EQ(two.stateTime[TS_UND], 30u);
    EXPECT_EQ(two.stateTime[TS_RUN], 60u);
    EXPECT_EQ(c.analysed, 90u);
    EXPECT_EQ(two.sum, 60u);
    // The share of the analysed time in thousandths of a percent, cut off and not rounded: 60 *
    // 100000 / 90 = 66666.
    EXPECT_EQ(two.ratio, 66666u);
    // A state never entered averages to a zero time.
    EXPECT_EQ(TRACE_ColumnText(23 + TS_SUSP, one, 0, false), TRACE_ColumnText(13 + TS_SUSP, one, 0, false));
    EXPECT_EQ(TRACE_ColumnText(28 + TS_RUN, one, 0, false), "    1.");
}

TEST_F(TaskStates, AServiceOfSeveralRecordsIsSkippedWholeAndRepeatsOfTheRunningTaskChangeNothing) {
    // Record 5 reports task 1 running while it already runs, which must not count as a second
    // entry into the state.
    g_script = {{2, {1, TS_RUN, 3}}, {3, {2, TS_RUN}}, {5, {1, TS_RUN}}, {6, {7, 9}}};
    TestSource src(Records(8));
    const StatContext c = Run(src);
    EXPECT_EQ(std::count(g_tested.begin(), g_tested.end(), 3), 0);
    EXPECT_EQ(std::count(g_tested.begin(), g_tested.end(), 4), 0);
    ASSERT_EQ(c.entries.size(), 2u);   // task 2 at record 3 was inside the service
    EXPECT_EQ(c.entries[0].stateCount[TS_RUN], 1u);
    EXPECT_EQ(c.entries[1].address, 7u);
    EXPECT_EQ(c.entries[1].state, TS_UND);   // a state above SUSP is taken as undefined
}

TEST_F(TaskStates, WithoutTaskAwarenessTheStatisticHasNoTasks) {
    // SetUp has installed the scripted hook; empty hooks stand for a system without task
    // awareness.
    TRACE_TaskHooks() = TraceTaskHooks{};
    EXPECT_FALSE(TRACE_TaskAwarenessConfigured());
    TestSource src(Records(5));
    StatView v;
    TRACE_InitStatContext(v.ctx, src.source(), STAT_TASK_STATES, false);
    v.columns = {13 + TS_RUN};
    const std::vector<std::string> lines = TRACE_StatViewLines(v);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines.back().rfind("tasks: 0.", 0), 0u) << lines.back();
}

}  // namespace
