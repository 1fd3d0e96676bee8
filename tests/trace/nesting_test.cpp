// The function nesting engine and the statistic context on records the test builds: call and
// exit marks with known times give known counts, sums, minima and the tree of calls.
#include <gtest/gtest.h>

#include <string>

#include "core/cmd.h"
#include "core/error.h"
#include "core/reset.h"
#include "core/timing.h"
#include "platform/clock.h"
#include "test_source.h"
#include "trace/analysis/nesting.h"
#include "trace/analysis/stat_columns.h"
#include "trace/analysis/statistic.h"

namespace {

// In the records below a mark A opens a call, B closes the innermost open one, and A | C opens an
// interrupt. A record without a mark is a plain fetch that only moves the time on.
constexpr std::uint8_t A = TRACE_MARK_A, B = TRACE_MARK_B, C = TRACE_MARK_C;

// The tests share global state: the record marks and the settings behind TRACE_StatSettings(),
// where some set prefetchCycles, sortMode or pattern. Each test therefore starts from a host reset
// and drops both afterwards.
class Nesting : public ::testing::Test {
protected:
    void SetUp() override { HOST_ResetAll(); }   // no symbols: the lines are named by address
    void TearDown() override {
        TRACE_ResetBitmapsForTests();
        TRACE_ResetStatisticSettings();
    }
    // Runs one whole analysis over src. The interrupt mode has to be set between the
    // initialisation and the analysis; tests that need other fields set there, such as linkage,
    // repeat these steps themselves.
    static StatContext Run(TestSource& src, std::uint8_t kind = STAT_FUNC, std::uint8_t intr = STAT_INTR_DEFAULT) {
        StatContext c;
        TRACE_InitStatContext(c, src.source(), kind, false);
        c.intrMode = intr;
        TRACE_AnalyseFully(c);
        return c;
    }
    // Searches through c.order, so an entry that is not listed there counts as absent and gives
    // nullptr. The result points into c.entries and is valid only while c lives unchanged.
    static const StatEntry* At(const StatContext& c, std::uint32_t address) {
        for (int i : c.order)
            if (c.entries[static_cast<std::size_t>(i)].address == address) return &c.entries[static_cast<std::size_t>(i)];
        return nullptr;
    }
};

TEST_F(Nesting, CallsCountTheirTimesAndTheTimeInCalledFunctions) {
    TestSource src({{0x100, 0, A}, {0x200, 10, A}, {0x210, 30, B}, {0x200, 40, A}, {0x210, 45, B}, {0x110, 100, B}});
    const StatContext c = Run(src);
    ASSERT_EQ(c.order.size(), 2u);
    const StatEntry* main = At(c, 0x100);
    const StatEntry* f = At(c, 0x200);
    ASSERT_TRUE(main && f);
    // The two calls of 0x200 last 30 - 10 = 20 and 45 - 40 = 5, which gives the sum 25, the
    // minimum 5 and the maximum 20. The caller runs from 0 to 100, so 75 remain its own.
    EXPECT_EQ(f->count, 2u);
    EXPECT_EQ(f->sum, 25u);
    EXPECT_EQ(f->min, 5u);
    EXPECT_EQ(f->max, 20u);
    EXPECT_EQ(main->sum, 100u);
    EXPECT_EQ(main->esum, 25u);
    EXPECT_EQ(main->Internal(), 75u);
    EXPECT_EQ(c.analysed, 100u);
    // Ratios are in thousandths of a percent. ratio takes the internal time, 75 of 100, while
    // tratio takes the whole time including called functions, 100 of 100.
    EXPECT_EQ(main->ratio, 75000u);
    EXPECT_EQ(main->tratio, 100000u);
    EXPECT_EQ(f->ratio, 25000u);
}

TEST_F(Nesting, ATraceStartingInsideAFunctionOpensItsCallAtTheStart) {
    TestSource src({{0x50, 0}, {0x200, 10, A}, {0x210, 20, B}, {0x120, 50, B}});
    const StatContext c = Run(src, STAT_TREE);
    // The exit at time 50 has no entry mark before it, so its call is taken to run from the first
    // record at 0. With no entry seen, the exit's own address 0x120 names it.
    const StatEntry* outer = At(c, 0x120);
    const StatEntry* f = At(c, 0x200);
    ASSERT_TRUE(outer && f);
    EXPECT_EQ(outer->count, 1u);
    EXPECT_EQ(outer->incomplete, 1u);
    EXPECT_EQ(outer->sum, 50u);
    EXPECT_EQ(outer->esum, 10u);
    // treeParent is an index into entries. The call of 0x200 is over before the exit that reveals
    // the outer function, yet it must still hang below it.
    EXPECT_EQ(c.entries[static_cast<std::size_t>(f->treeParent)].address, 0x120u);
    EXPECT_EQ(c.status, STAT_OK);
}

TEST_F(Nesting, ACallOpenAtTheEndIsCountedIncompleteWithoutTouchingTheMinima) {
    TestSource src({{0x100, 0, A}, {0x200, 10, A}, {0x210, 15, B}, {0x150, 40}});
    const StatContext c = Run(src);
    const StatEntry* main = At(c, 0x100);
    ASSERT_TRUE(main);
    EXPECT_EQ(main->count, 1u);
    // No exit closes 0x100, so its time runs to the last record at 40 and enters the sum. The
    // minimum keeps its start value, as a cut-off call could pass for a short one.
    EXPECT_EQ(main->incomplete, 1u);
    EXPECT_EQ(main->sum, 40u);
    EXPECT_EQ(main->min, STAT_NO_MINIMUM);
    // Incomplete calls follow the count as a negative number in parentheses; with none the
    // parentheses are left out altogether.
    EXPECT_EQ(TRACE_CountText(12, 2), "     12.(-2)");
    EXPECT_EQ(TRACE_CountText(12, 0), "     12.");
}

TEST_F(Nesting, InterruptsAreRootsWithTheirTimeTakenOutUnlessIntr) {
    const std::vector<TestRecord> records = {{0x100, 0, A}, {0x300, 10, A | C}, {0x310, 14, B}, {0x110, 20, B}};
    // The interrupt lasts from 10 to 14. As a root of its own it takes 4 from the interrupted
    // function, 20 - 4 = 16; with STAT_INTR it is an ordinary call below that function, which
    // keeps the full 20.
    struct Case {
        std::uint8_t mode;
        std::uint64_t mainSum;
        bool isrUnderMain;
    } cases[] = {{STAT_INTR_DEFAULT, 16, false}, {STAT_INTRTASK, 16, false}, {STAT_INTR, 20, true}};
    for (const Case& k : cases) {
        TestSource src(records);
        const StatContext c = Run(src, STAT_TREE, k.mode);
        const StatEntry* main = At(c, 0x100);
        const StatEntry* isr = At(c, 0x300);
        ASSERT_TRUE(main && isr) << int(k.mode);
        EXPECT_EQ(main->sum, k.mainSum) << int(k.mode);
        EXPECT_TRUE(isr->interrupt);
        EXPECT_EQ(isr->sum, 4u);
        // A negative treeParent marks a root of the tree.
        EXPECT_EQ(isr->treeParent >= 0, k.isrUnderMain) << int(k.mode);
    }
}

TEST_F(Nesting, TheTwoHundredthFrameIsAStackOverflowAndTheResultsStay) {
    std::vector<TestRecord> records;
    // None of these entries is ever closed, so each one nests a frame deeper. Frame 200 is opened
    // by the record with index 199, and the remaining five records are not needed to reach the
    // limit.
    for (int i = 0; i < 205; ++i) records.push_back({0x100, static_cast<std::uint64_t>(i), A});
    TestSource src(records);
    StatView v;
    TRACE_InitStatContext(v.ctx, src.source(), STAT_FUNC, false);
    v.columns = {SC_COUNT};
    // Nothing has analysed the context yet: asking for the lines of the view runs the analysis as
    // well.
    const std::vector<std::string> lines = TRACE_StatViewLines(v);
    EXPECT_EQ(v.ctx.status, STAT_STACK_OVERFLOW);
    EXPECT_EQ(v.ctx.statusRecord, 199);
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find("stack overflow at 199."), std::string::npos) << lines.back();
    // All the frames belong to the one function at 0x100, so the results kept after the overflow
    // are a single entry.
    EXPECT_EQ(v.ctx.order.size(), 1u);
}

TEST_F(Nesting, AnEmptyTraceAndAZeroTimeCompleteWithoutRatios) {
    TestSource empty({});
    const StatContext e = Run(empty);
    EXPECT_TRUE(e.closed);
    EXPECT_TRUE(e.order.empty());
    // Entry and exit share the time 0, so the analysed time is zero. The entry must still be
    // listed, with a ratio of 0 instead of a division by zero.
    TestSource still({{0x100, 0, A}, {0x110, 0, B}});
    const StatContext z = Run(still);
    ASSERT_EQ(z.order.size(), 1u);
    EXPECT_EQ(z.entries[0].ratio, 0u);
    EXPECT_EQ(z.analysed, 0u);
}

TEST_F(Nesting, PrefetchedEntriesLoseTheirMarksAndAreSkippedLater) {
    // The mark at 0x200 has one sequential fetch behind it before a jump: only prefetched.
    TestSource src({{0x100, 0, A}, {0x102, 1}, {0x104, 2}, {0x200, 5, A}, {0x202, 6}, {0x400, 7}, {0x106, 8},
                    {0x110, 20, B}, {0x112, 21}, {0x114, 22}});
    // A mark now needs two sequential fetches behind it. 0x100 has 0x102 and 0x104, and 0x110 has
    // 0x112 and 0x114, but 0x200 has only 0x202 before the jump to 0x400.
    TRACE_StatSettings().prefetchCycles = 2;
    const StatContext c = Run(src);
    EXPECT_EQ(At(c, 0x200), nullptr);
    EXPECT_EQ(TRACE_IsRecordMarked(src.source(), 4), 1);
    EXPECT_EQ(TRACE_IsRecordMarked(src.source(), 1), 0);
    ASSERT_NE(At(c, 0x100), nullptr);
    EXPECT_EQ(At(c, 0x100)->count, 1u);
    // The marks are now valid: a second analysis takes them without looking ahead, even after
    // the fetches behind the mark were changed.
    src.records()[5].address = 0x204;
    // With 0x204 in place of 0x400 the mark at 0x200 has its two sequential fetches, so a new
    // look-ahead would accept it. That the entry stays absent shows that the stored marks decide.
    const StatContext again = Run(src);
    EXPECT_EQ(At(again, 0x200), nullptr);
    ASSERT_NE(At(again, 0x100), nullptr);
    EXPECT_EQ(At(again, 0x100)->count, 1u);
}

TEST_F(Nesting, LinkageCountsTheCallersOfOneFunction) {
    // main calls f twice, f calls f once; g calls nothing.
    TestSource src({{0x100, 0, A}, {0x200, 1, A}, {0x200, 2, A}, {0x210, 4, B}, {0x210, 6, B},
                    {0x300, 7, A}, {0x310, 8, B}, {0x200, 9, A}, {0x210, 10, B}, {0x110, 20, B}});
    StatContext c;
    TRACE_InitStatContext(c, src.source(), STAT_FUNC, false);
    // With linkage the entries are the callers of the function in linkStart to linkEnd, not the
    // functions called. 0x300 neither calls it nor lies in the range, so it gets no entry.
    c.linkage = true;
    c.linkStart = 0x200;
    c.linkEnd = 0x2FF;
    TRACE_AnalyseFully(c);
    ASSERT_EQ(c.order.size(), 2u);
    EXPECT_EQ(At(c, 0x100)->count, 2u);
    EXPECT_EQ(At(c, 0x200)->count, 1u);
    EXPECT_EQ(At(c, 0x300), nullptr);
    // The three calls of the function last 6 - 1 = 5, 4 - 2 = 2 and 10 - 9 = 1. The recursive call
    // counts by itself and again inside the first one.
    EXPECT_EQ(c.analysed, 5u + 2u + 1u);
}

TEST_F(Nesting, WithoutTimeStampsOnlyTheColumnsThatNeedNoneShow) {
    TestSource src({{0x100, 0, A}, {0x110, 9, B}});
    src.WithoutTimeStamps();
    StatView v;
    TRACE_InitStatContext(v.ctx, src.source(), STAT_FUNC, false);
    v.columns = {SC_TIME, SC_COUNT, SC_RATIO, SC_MAXINTR};
    const std::vector<std::string> lines = TRACE_StatViewLines(v);
    // The header, one function and the closing summary. SC_TIME and SC_RATIO are dropped from the
    // columns asked for, while SC_COUNT and SC_MAXINTR stay.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], std::string(26, ' ') + "range count         maxintr");
    EXPECT_EQ(lines.back(), "funcs: 1.");   // no total
}

// The error key of a STATistic command line on the current source; the lines end in a LEN too small,
// so that a command found stops there and opens nothing.
std::string CheckStatistic(const std::string& command, const char* ending = " %LEN 3.") {
    // Static, so that the text handed to the parser outlives this call; the next call overwrites
    // it.
    static std::string line;
    line = command + ending;
    // The all-zero entry ends the table. Being static, the table can also be used in the lambda
    // below, which captures nothing.
    static const CommandEntry kRoot[] = {
        {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
        {CMD_GROUP, "STAT", "STATISTIC", "STATistic", 0, TRACE_StatisticGroup, "emu:a.stat"},
        {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
    };
    const int ok = CBF_RunOverText(line.c_str(), [](void*) { CBF_DispatchCommand(kRoot); }, nullptr);
    // An empty string means success. A failure that left no key gives "?", so it can neither pass
    // for success nor build a string from a null pointer.
    return ok ? "" : (CBF_LastRaisedKey() ? CBF_LastRaisedKey() : "?");
}

TEST_F(Nesting, WithoutTimeStampsTheTaskSubCommandsAreHiddenForGood) {
    TestSource src({{0x100, 0, A}, {0x110, 9, B}});
    TraceSource* saved = TRACE_CurrentSource();
    TRACE_CurrentSource() = src.source();
    // The key of a sub-command that does not exist is the yardstick: a hidden command has to fail
    // in exactly this way. "##cbf_valtoosmall" instead means that the command was found and
    // parsing got as far as the ending.
    const std::string unknown = CheckStatistic("STATistic.NOSUCH");
    ASSERT_NE(unknown, "");
    EXPECT_EQ(CheckStatistic("STATistic.TASKFunc"), "##cbf_valtoosmall");
    src.WithoutTimeStamps();
    for (const char* task : {"STATistic.TASKFunc", "STATistic.TASKTREE", "STATistic.TASK", "STATistic.TASKState", "STATistic.TASKSRV"})
        EXPECT_EQ(CheckStatistic(task), unknown) << task;
    EXPECT_EQ(CheckStatistic("STATistic.Func"), "##cbf_valtoosmall");
    // Ignore and Use need the source's record bitmap.
    EXPECT_EQ(CheckStatistic("STATistic.Ignore", ""), "");
    EXPECT_EQ(TRACE_IsRecordMarked(src.source(), 2), 1);
    // Without the bitmap both commands must be locked. The pointer is put back at once, because
    // the source is still used below.
    std::uint8_t** const bitmap = src.source()->recordMarks;
    src.source()->recordMarks = nullptr;
    for (const char* marks : {"STATistic.Ignore 1.", "STATistic.Use"}) EXPECT_EQ(CheckStatistic(marks, ""), "##cbf_lockcomm") << marks;
    src.source()->recordMarks = bitmap;
    // A source with time stamps later does not bring them back.
    src.source()->viewFlags &= ~1u;
    EXPECT_EQ(CheckStatistic("STATistic.TASKFunc"), unknown);
    // The hiding outlasts a change of the source's flags, so the statistics are reset here before
    // the current source is put back.
    TRACE_ResetStatisticsForTests();
    TRACE_CurrentSource() = saved;
}

TEST_F(Nesting, TheTimePerTaskTakesItsOwnColumnsAndFunctionsPerTaskKeepInterruptsApart) {
    TestSource src({{0x100, 0, A}, {0x110, 9, B}});
    TraceSource* saved = TRACE_CurrentSource();
    TRACE_CurrentSource() = src.source();
    struct Case {
        const char* command;
        const char* key;
    };
    // Reaching "##cbf_valtoosmall" shows that every column before the ending was accepted. MIN and
    // Internal are refused for TASK, while TASKFunc does take MIN.
    for (const Case& k : {Case{"STATistic.TASK TIme AVeRage MAXIntr Count Ratio BAR.LIN", "##cbf_valtoosmall"},
                          Case{"STATistic.TASK MIN", "##cbf_serror"}, Case{"STATistic.TASK Internal", "##cbf_serror"},
                          Case{"STATistic.TASKFunc MIN", "##cbf_valtoosmall"}})
        EXPECT_EQ(CheckStatistic(k.command), k.key) << k.command;
    EXPECT_EQ(CheckStatistic("STATistic.TASKFunc /INTRTASK", ""), "##cbf_serror");
    EXPECT_NE(CheckStatistic("STATistic.TASKTREE /INTRTASK", ""), "##cbf_serror");
    TRACE_ResetStatisticsForTests();
    TRACE_CurrentSource() = saved;
}

// A clock whose every reading lies a slice after the one before.
struct RacingClock final : PlatformClock {
    std::uint64_t us = 0;
    // Moves the clock on by 150 ms before reading it, so the first two readings are 150 and 300.
    // Microseconds() returns the same count without moving it.
    std::uint32_t TickMs() override { return static_cast<std::uint32_t>((us += 150000) / 1000); }
    std::uint64_t Microseconds() override { return us; }
    void SleepMs(std::uint32_t ms) override { us += std::uint64_t{ms} * 1000; }
};

TEST_F(Nesting, ABreakEndsTheAnalysisWithTheResultsSoFar) {
    std::vector<TestRecord> records;
    // A thousand calls of one unit each, every one closed before the next, so the nesting stays
    // flat and only the break can end the analysis early.
    for (int i = 0; i < 1000; ++i) {
        records.push_back({0x200, static_cast<std::uint64_t>(2 * i), A});
        records.push_back({0x210, static_cast<std::uint64_t>(2 * i + 1), B});
    }
    TestSource src(records);
    RacingClock clock;
    PLAT_SetClock(&clock);
    HOST_SetBreakPending(true);
    StatView v;
    TRACE_InitStatContext(v.ctx, src.source(), STAT_FUNC, false);
    v.columns = {SC_COUNT};
    const std::vector<std::string> lines = TRACE_StatViewLines(v);
    // The clock is a local object and a failed ASSERT leaves the test at once, so the clock and
    // the pending break are undone before the first check.
    PLAT_SetClock(nullptr);
    HOST_SetBreakPending(false);
    EXPECT_TRUE(v.ctx.interrupted);
    ASSERT_EQ(v.ctx.order.size(), 1u);
    const std::uint32_t counted = v.ctx.entries[0].count;
    EXPECT_GT(counted, 0u);
    // Where the break takes effect depends on how much one slice covers, so the count is only
    // bounded: some calls were analysed, but not all.
    EXPECT_LT(counted, 1000u);
    EXPECT_NE(lines.back().find("interrupted"), std::string::npos) << lines.back();
}

TEST_F(Nesting, SortModesAndPatternsOrderTheLines) {
    // Entries in creation order 0x300, 0x100, 0x200 with counts 1, 3, 3 and internal times 1, 6, 3.
    TestSource src({{0x300, 0, A}, {0x310, 1, B}, {0x100, 1, A}, {0x110, 3, B}, {0x100, 3, A}, {0x110, 5, B},
                    {0x100, 5, A}, {0x110, 7, B}, {0x200, 7, A}, {0x210, 8, B}, {0x200, 8, A}, {0x210, 9, B},
                    {0x200, 9, A}, {0x210, 10, B}});
    StatContext c = Run(src);
    auto addresses = [&] {
        std::vector<std::uint32_t> out;
        for (int i : c.order) out.push_back(c.entries[static_cast<std::size_t>(i)].address);
        return out;
    };
    // Entries that match a pattern come first, in the order of the patterns, and the rest follow.
    // With "* P:00000300" the entry 0x300 matches both and takes the place of the later one, so it
    // ends up last.
    struct Case {
        std::uint8_t mode;
        const char* pattern;
        std::vector<std::uint32_t> order;
    } cases[] = {
        {0, "", {0x300, 0x100, 0x200}},
        {1, "", {0x100, 0x200, 0x300}},
        {3, "", {0x100, 0x200, 0x300}},
        {4, "", {0x100, 0x200, 0x300}},
        {0, "P:00000200", {0x200, 0x300, 0x100}},
        {0, "* P:00000300", {0x100, 0x200, 0x300}},
        {2, "*2?? P:*1*", {0x200, 0x100, 0x300}},
    };
    for (const Case& k : cases) {
        TRACE_StatSettings().sortMode = k.mode;
        TRACE_StatSettings().pattern = k.pattern;
        // The same context is sorted again for each case, so the outcome must not depend on the
        // order left before: mode 0 after mode 4 has to put 0x300 ahead of 0x100 again, as they
        // were created.
        TRACE_SortStatEntries(c);
        EXPECT_EQ(addresses(), k.order) << int(k.mode) << " " << k.pattern;
    }
}

}  // namespace
