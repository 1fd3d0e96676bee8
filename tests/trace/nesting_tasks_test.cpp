// The function nesting engine under task awareness, on records the test builds: a scripted switch
// test names the task at chosen records, and each task keeps its own calls, its own times (the
// time other tasks ran taken out) and, in the tasks-only kinds, its activations.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <tuple>
#include <vector>
#include <string>

#include "core/reset.h"
#include "test_source.h"
#include "trace/analysis/nesting.h"
#include "trace/analysis/statistic.h"
#include "trace/analysis/task_states.h"

namespace {

constexpr std::uint8_t A = TRACE_MARK_A, B = TRACE_MARK_B;
constexpr std::uint32_t kSwitchAt = 0x900;   // the records of the kernel's switches

struct Switch {
    std::uint32_t task;
    int consumed = 1;
};
std::map<std::int32_t, Switch> g_switches;
struct Service {
    std::uint32_t id;
    int kind;
};
std::map<std::int32_t, Service> g_services;

int ScriptedSwitch(TraceSource*, std::int32_t n, const TraceRecord&, std::uint32_t* task) {
    const auto it = g_switches.find(n);
    if (it == g_switches.end()) return 0;
    *task = it->second.task;
    return it->second.consumed;
}
bool ScriptedService(TraceSource*, std::int32_t n, const TraceRecord&, std::uint32_t* id, int* kind) {
    const auto it = g_services.find(n);
    if (it == g_services.end()) return false;
    *id = it->second.id;
    *kind = it->second.kind;
    return true;
}
void TaskName(std::uint32_t task, char* buffer, int size) { std::snprintf(buffer, static_cast<std::size_t>(size), "T%X", task); }
void ServiceName(std::uint32_t id, char* buffer, int size) { std::snprintf(buffer, static_cast<std::size_t>(size), "svc%X", id); }
int g_prepared = 0;

class NestingTasks : public ::testing::Test {
protected:
    void SetUp() override {
        HOST_ResetAll();
        g_switches.clear();
        g_services.clear();
        g_prepared = 0;
        TraceTaskHooks& h = TRACE_TaskHooks();
        h.switchTest = ScriptedSwitch;
        h.serviceMark = ScriptedService;
        h.taskName = TaskName;
        h.serviceName = ServiceName;
        h.prepareSwitches = [] { ++g_prepared; };
    }
    void TearDown() override {
        TRACE_TaskHooks() = TraceTaskHooks{};
        TRACE_ResetBitmapsForTests();
        TRACE_ResetStatisticSettings();
    }
    static StatContext Run(TestSource& src, std::uint8_t taskMode, std::uint8_t kind = STAT_FUNC) {
        StatContext c;
        TRACE_InitStatContext(c, src.source(), kind, false);
        c.taskMode = taskMode;
        TRACE_AnalyseFully(c);
        return c;
    }
    static const StatEntry* Named(const StatContext& c, const std::string& name) {
        for (int i : c.order)
            if (c.entries[static_cast<std::size_t>(i)].name == name) return &c.entries[static_cast<std::size_t>(i)];
        return nullptr;
    }

    // main runs in no task until task 1 comes in at 10 and calls f; task 2 comes in at 30 and
    // calls g (40-50); task 1 again at 60 leaves f at 70; task 2 again at 80 to the end at 100.
    // So task 1 ran 10-30 and 60-80, task 2 30-60 and 80-100, no task 0-10. The switch at 30
    // takes two records: the mark of the second one is the kernel's, not a call.
    static std::vector<TestRecord> Interleaved() {
        g_switches = {{2, {1}}, {4, {2, 2}}, {8, {1}}, {10, {2}}};
        return {{0x100, 0, A},       {kSwitchAt, 10}, {0x200, 20, A}, {kSwitchAt, 30}, {kSwitchAt + 2, 31, A},
                {0x300, 40, A},      {0x310, 50, B},  {kSwitchAt, 60}, {0x210, 70, B},  {kSwitchAt, 80},
                {0x150, 100}};
    }
};

TEST_F(NestingTasks, EachTaskKeepsItsCallsAndTheTimeOtherTasksRanIsTakenOut) {
    TestSource src(Interleaved());
    const StatContext c = Run(src, 1);
    EXPECT_EQ(g_prepared, 1);
    EXPECT_EQ(c.status, STAT_OK);
    EXPECT_EQ(c.tasks.size(), 3u);
    const StatEntry* f = Named(c, "P:00000200@T1");
    const StatEntry* g = Named(c, "P:00000300@T2");
    const StatEntry* main = Named(c, "P:00000100");
    ASSERT_TRUE(f && g && main);
    EXPECT_EQ(Named(c, "P:00000902"), nullptr);   // the switch's records are no calls
    // f: 20 to 70, less task 2's 30 to 60.
    EXPECT_EQ(f->count, 1u);
    EXPECT_EQ(f->sum, 20u);
    EXPECT_EQ(f->min, 20u);
    EXPECT_EQ(f->maxTask, 30u);
    EXPECT_EQ(g->sum, 10u);
    EXPECT_EQ(g->maxTask, 0u);
    // main never returns: open from 0 to the end, of which no task ran only 0 to 10.
    EXPECT_EQ(main->sum, 10u);
    EXPECT_EQ(main->incomplete, 1u);
    // Each task's root holds its running time, which together make the trace's.
    struct Root {
        const char* name;
        std::uint64_t time, called;
    };
    for (const Root& r : {Root{"(root)", 10, 10}, Root{"(root)@T1", 40, 20}, Root{"(root)@T2", 50, 10}}) {
        SCOPED_TRACE(r.name);
        const StatEntry* e = Named(c, r.name);
        ASSERT_TRUE(e);
        EXPECT_EQ(e->sum, r.time);
        EXPECT_EQ(e->esum, r.called);
        EXPECT_EQ(e->count, 1u);
        EXPECT_EQ(e->incomplete, 1u);
    }
    EXPECT_EQ(c.analysed, 100u);
}

TEST_F(NestingTasks, TheTreePerTaskHangsEachTasksCallsBelowItsRoot) {
    TestSource src(Interleaved());
    const StatContext c = Run(src, 1, STAT_TREE);
    const StatEntry* f = Named(c, "P:00000200@T1");
    const StatEntry* g = Named(c, "P:00000300@T2");
    ASSERT_TRUE(f && g);
    EXPECT_EQ(c.entries[static_cast<std::size_t>(f->treeParent)].name, "(root)@T1");
    EXPECT_EQ(c.entries[static_cast<std::size_t>(g->treeParent)].name, "(root)@T2");
    const StatEntry* root = Named(c, "(root)@T1");
    ASSERT_TRUE(root);
    EXPECT_EQ(root->treeParent, -1);
    // Depth first: each root followed by its own calls.
    std::vector<std::string> order;
    for (int i : c.order) order.push_back(c.entries[static_cast<std::size_t>(i)].name);
    const auto at = [&](const std::string& n) { return std::find(order.begin(), order.end(), n) - order.begin(); };
    EXPECT_EQ(at("P:00000200@T1"), at("(root)@T1") + 1);
    EXPECT_EQ(at("P:00000300@T2"), at("(root)@T2") + 1);
}

TEST_F(NestingTasks, TheTasksOnlyKindCountsActivationsAndRunningTimes) {
    TestSource src(Interleaved());
    const StatContext c = Run(src, 2);
    ASSERT_EQ(c.order.size(), 3u);   // the tasks alone, no functions
    struct Task {
        const char* name;
        std::uint64_t time;
        std::uint32_t activations, ratio;
    };
    for (const Task& t : {Task{"(root)", 10, 1, 10000}, Task{"T1", 40, 2, 40000}, Task{"T2", 50, 2, 50000}}) {
        SCOPED_TRACE(t.name);
        const StatEntry* e = Named(c, t.name);
        ASSERT_TRUE(e);
        EXPECT_EQ(e->sum, t.time);
        EXPECT_EQ(e->count, t.activations);
        EXPECT_EQ(e->incomplete, 0u);
        EXPECT_EQ(e->ratio, t.ratio);
    }
}

TEST_F(NestingTasks, AccumulatingAddsEachTasksNextTraceToItsOwnLine) {
    TestSource src(Interleaved());
    StatContext c;
    TRACE_InitStatContext(c, src.source(), STAT_FUNC, true);
    c.taskMode = 2;
    TRACE_AnalyseFully(c);
    // The next trace arrives: the results so far are the base it adds to.
    TRACE_SaveStatBase(c);
    TRACE_ResetStatContext(c, false);
    TRACE_AnalyseFully(c);
    ASSERT_EQ(c.order.size(), 3u);
    const StatEntry* t1 = Named(c, "T1");
    const StatEntry* t2 = Named(c, "T2");
    ASSERT_TRUE(t1 && t2);
    EXPECT_EQ(t1->sum, 80u);
    EXPECT_EQ(t1->count, 4u);
    EXPECT_EQ(t2->sum, 100u);
}

TEST_F(NestingTasks, ServicesCountPerTaskAndEverySwitchIsAnActivation) {
    // Task 1 from 10; its service 0x44 from 20 to 35 with task 2 between 25 and 30 (a switch
    // back to task 1 at 30, then one to task 1 again at 40 that changes nothing but the count).
    g_switches = {{2, {1}}, {4, {2}}, {5, {1}}, {7, {1}}};
    g_services = {{3, {0x44, TRACE_SERVICE_ENTRY}}, {6, {0x44, TRACE_SERVICE_EXIT}}};
    TestSource src({{0x100, 0}, {kSwitchAt, 10}, {0xA00, 20}, {kSwitchAt, 25}, {kSwitchAt, 30}, {0xA00, 35},
                    {kSwitchAt, 40}, {0x100, 50}});
    const StatContext c = Run(src, 3);
    EXPECT_EQ(g_prepared, 0);   // the services kind reads no switch parameters
    const StatEntry* service = Named(c, "svc44");
    const StatEntry* t1 = Named(c, "T1");
    ASSERT_TRUE(service && t1);
    EXPECT_EQ(service->count, 1u);
    EXPECT_EQ(service->sum, 10u);
    EXPECT_EQ(service->maxTask, 5u);
    EXPECT_EQ(t1->count, 3u);
    EXPECT_EQ(t1->sum, 35u);
}

TEST_F(NestingTasks, ATaskBeyondTheTableIsATaskOverflowAtItsRecord) {
    // No task and 255 switched to fill the table; the next new task overflows it.
    std::vector<TestRecord> records;
    for (std::uint32_t k = 1; k <= TS_MAX_TASKS + 1; ++k) {
        g_switches[static_cast<std::int32_t>(2 * k - 1)] = {k};
        records.push_back({kSwitchAt, 10 * k});
        records.push_back({0x200, 10 * k + 5, static_cast<std::uint8_t>(A | B)});
    }
    TestSource src(records);
    const StatContext c = Run(src, 1);
    EXPECT_EQ(c.status, STAT_TASK_OVERFLOW);
    EXPECT_EQ(c.tasks.size(), TS_MAX_TASKS);
    const std::int32_t at = 2 * static_cast<std::int32_t>(TS_MAX_TASKS) - 1;
    EXPECT_EQ(c.statusRecord, at);
    EXPECT_EQ(TRACE_StatStatusText(c), "task overflow at " + std::to_string(at) + ".");
    // The calls before it stay counted, the one behind it is not.
    const StatEntry* last = Named(c, "P:00000200@TFF");
    ASSERT_TRUE(last);
    EXPECT_EQ(last->count, 1u);
    EXPECT_EQ(Named(c, "P:00000200@T100"), nullptr);
}

TEST_F(NestingTasks, NoParticularTaskAndTheRunningTaskAgainAreNoSwitch) {
    // The records of the kernel that name no task, and a second switch to the task running,
    // leave task 1 running, up to the end of the trace inside such records.
    g_switches = {{2, {1}}, {4, {TS_NO_TASK}}, {5, {1}}, {7, {TS_NO_TASK, 2}}};
    TestSource src({{0x100, 0}, {kSwitchAt, 10}, {0x200, 20, A}, {kSwitchAt, 30}, {kSwitchAt, 40}, {0x210, 50, B},
                    {kSwitchAt, 60}, {kSwitchAt + 2, 70}});
    const StatContext c = Run(src, 2);
    const StatEntry* t1 = Named(c, "T1");
    ASSERT_TRUE(t1);
    EXPECT_EQ(t1->count, 1u);
    EXPECT_EQ(t1->sum, 60u);
    EXPECT_EQ(c.analysed, 70u);
    EXPECT_EQ(c.tasks.size(), 2u);
}

TEST_F(NestingTasks, WithPreFetchEachTaskComparesItsMarksWithItsOwnLastMark) {
    // Task 1 leaves f at 30 by a prefetched return and for real at 70; task 2, which the trace
    // found inside f, leaves it at 50 in between. Only task 1's first exit is a prefetch.
    g_switches = {{1, {1}}, {4, {2}}, {6, {1}}};
    const std::vector<TestRecord> records = {{kSwitchAt, 10}, {0x200, 20, A}, {0x20A, 30, B}, {kSwitchAt, 40},
                                             {0x20A, 50, B},  {kSwitchAt, 60}, {0x20A, 70, B}, {0x150, 100}};
    std::vector<std::tuple<std::string, std::uint32_t, std::uint32_t, std::uint64_t>> clean, prefetched;
    const auto lines = [](const StatContext& c) {
        std::vector<std::tuple<std::string, std::uint32_t, std::uint32_t, std::uint64_t>> out;
        for (int i : c.order) {
            const StatEntry& e = c.entries[static_cast<std::size_t>(i)];
            out.emplace_back(e.name, e.count, e.incomplete, e.sum);
        }
        return out;
    };
    {
        std::vector<TestRecord> without = records;
        without[2].marks = 0;
        TestSource src(without);
        clean = lines(Run(src, 1));
    }
    TRACE_StatSettings().prefetch = 1;
    TestSource src(records);
    const StatContext c = Run(src, 1);
    EXPECT_EQ(c.status, STAT_OK);
    EXPECT_EQ(TRACE_IsRecordMarked(src.source(), 3), 1);
    EXPECT_EQ(TRACE_IsRecordMarked(src.source(), 5), 0);
    EXPECT_EQ(TRACE_IsRecordMarked(src.source(), 7), 0);
    EXPECT_EQ(lines(c), clean);
    const StatEntry* f = Named(c, "P:00000200@T1");
    ASSERT_TRUE(f);
    EXPECT_EQ(f->sum, 30u);   // 20 to 70 less task 2's 40 to 60
}

}  // namespace
