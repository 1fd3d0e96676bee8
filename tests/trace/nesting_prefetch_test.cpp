// PreFetch ON in the function nesting engine, on records the test builds: marks the processor only
// prefetched lose their marks (their bitmap bits set), an exit already counted that proves a
// prefetch makes the analysis start over, and the results then equal those of a trace without
// the prefetched marks.
#include <gtest/gtest.h>

#include <set>
#include <tuple>
#include <vector>

#include "core/reset.h"
#include "test_source.h"
#include "trace/analysis/nesting.h"
#include "trace/analysis/stat_columns.h"
#include "trace/analysis/statistic.h"

namespace {

constexpr std::uint8_t A = TRACE_MARK_A, B = TRACE_MARK_B, C = TRACE_MARK_C;
constexpr std::uint32_t kBit2 = 0x4, kBit10 = 0x400;

using Summary = std::vector<std::tuple<std::uint32_t, std::uint32_t, std::uint32_t, std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t>>;

class NestingPrefetch : public ::testing::Test {
protected:
    void SetUp() override { HOST_ResetAll(); }
    void TearDown() override {
        TRACE_ResetBitmapsForTests();
        TRACE_ResetStatisticSettings();
    }
    // Analyses to the end; the number of calls it took (a restart takes one more).
    static int Analyse(StatContext& c, TestSource& src) {
        TRACE_InitStatContext(c, src.source(), STAT_FUNC, false);
        int calls = 1;
        while (!TRACE_AnalyseNesting(c, true) && calls < 10) ++calls;
        return calls;
    }
    static Summary Lines(const StatContext& c) {
        Summary out;
        for (int i : c.order) {
            const StatEntry& e = c.entries[static_cast<std::size_t>(i)];
            out.emplace_back(e.address, e.count, e.incomplete, e.sum, e.min, e.max, e.esum);
        }
        return out;
    }
    static std::set<std::int32_t> Marked(TestSource& src) {
        std::set<std::int32_t> out;
        for (std::int32_t n = 1; n <= static_cast<std::int32_t>(src.records().size()); ++n)
            if (TRACE_IsRecordMarked(src.source(), n) == 1) out.insert(n);
        return out;
    }
};

TEST_F(NestingPrefetch, PrefetchedMarksAreLeftOutAndTheResultsEqualATraceWithoutThem) {
    struct Case {
        const char* name;
        std::vector<TestRecord> records;
        std::set<std::int32_t> prefetched;
        bool restart;
    } cases[] = {
        {"an exit repeated at its address: the first was a prefetch",
         {{0x100, 0, A}, {0x200, 10, A}, {0x20A, 20, B}, {0x204, 21}, {0x206, 22}, {0x20A, 30, B}, {0x110, 40, B}}, {3}, true},
        {"an exit repeated at the next address",
         {{0x100, 0, A}, {0x200, 10, A}, {0x20A, 20, B}, {0x204, 21}, {0x206, 22}, {0x20C, 30, B}, {0x110, 40, B}}, {3}, true},
        {"an exit that a call made from the running function noted",
         {{0x100, 0, A}, {0x200, 10, A}, {0x20A, 20, B}, {0x300, 25, A}, {0x302, 26}, {0x310, 30, B}, {0x206, 31},
          {0x20A, 40, B}, {0x110, 50, B}}, {3}, true},
        {"a function of one return instruction run twice stands",
         {{0x100, 0, A}, {0x300, 1, A | B}, {0x180, 2}, {0x300, 3, A | B}, {0x110, 10, B}}, {}, false},
        {"an exit at the address the call just left had noted",
         {{0x100, 0, A}, {0x200, 10, A}, {0x210, 20, B}, {0x180, 21}, {0x100, 30, B}, {0x150, 40}}, {5}, false},
        {"an entry at the running function's own address",
         {{0x100, 0, A}, {0x400, 2, A}, {0x410, 4, B}, {0x200, 10, A}, {0x210, 20, B}, {0x180, 21}, {0x100, 30, A}, {0x110, 40, B}},
         {7}, false},
        {"the fetch right behind an exit",
         {{0x100, 0, A}, {0x200, 10, A}, {0x20A, 20, B}, {0x20C, 21, A}, {0x180, 22}, {0x110, 40, B}}, {4}, false},
        {"the fetch behind an exit with cycle flag bit 2 stands",
         {{0x100, 0, A}, {0x200, 10, A}, {0x20A, 20, B}, {0x20C, 21, A, true, 0, false, kBit2}, {0x180, 22}, {0x110, 40, B}}, {}, false},
        {"an interrupt entry behind an exit stands",
         {{0x100, 0, A}, {0x200, 10, A}, {0x20A, 20, B}, {0x20C, 21, A | C}, {0x180, 22}, {0x110, 40, B}}, {}, false},
        {"an entry at the next address after a fetch between stands",
         {{0x100, 0, A}, {0x200, 10, A}, {0x20A, 20, B}, {0x180, 21}, {0x20C, 22, A}, {0x110, 40, B}}, {}, false},
        {"an entry fetched again", {{0x100, 0, A}, {0x180, 1}, {0x100, 2, A}, {0x110, 40, B}}, {3}, false},
        {"an entry at the next address", {{0x100, 0, A}, {0x180, 1}, {0x102, 2, A}, {0x110, 40, B}}, {3}, false},
        {"an entry and exit at the next address", {{0x100, 0, A}, {0x180, 1}, {0x102, 2, A | B}, {0x110, 40, B}}, {3}, false},
        {"an entry right behind one with cycle flag bit 10",
         {{0x100, 0, A}, {0x300, 1, A, true, 0, false, kBit10}, {0x310, 5, B}, {0x110, 40, B}}, {2}, false},
        {"an entry right behind one without it stands", {{0x100, 0, A}, {0x300, 1, A}, {0x310, 5, B}, {0x110, 40, B}}, {}, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Summary clean;
        {
            std::vector<TestRecord> records = k.records;
            for (std::int32_t n : k.prefetched) records[static_cast<std::size_t>(n - 1)].marks = 0;
            TestSource src(records);
            StatContext c;
            EXPECT_EQ(Analyse(c, src), 1);
            clean = Lines(c);
        }
        {
            TRACE_StatSettings().prefetch = 1;
            TestSource src(k.records);
            StatContext c;
            EXPECT_EQ(Analyse(c, src), k.restart ? 2 : 1);
            EXPECT_EQ(c.status, STAT_OK);
            EXPECT_EQ(Marked(src), k.prefetched);
            EXPECT_EQ(Lines(c), clean);
            // The marks are valid now: a later analysis takes the bitmap alone and starts over no more.
            StatContext again;
            EXPECT_EQ(Analyse(again, src), 1);
            EXPECT_EQ(Lines(again), clean);
            TRACE_StatSettings().prefetch = 0;
        }
        // PreFetch OFF counts every mark and makes no bitmap.
        TestSource src(k.records);
        StatContext c;
        EXPECT_EQ(Analyse(c, src), 1);
        EXPECT_EQ(TRACE_IsRecordMarked(src.source(), 1), -1);
        EXPECT_EQ(Lines(c) == clean, k.prefetched.empty());
    }
}

TEST_F(NestingPrefetch, AStatisticWindowShowsTheLinesOfTheAnalysisStartedOver) {
    // f's return at 20 was only prefetched: by it main would end at 30 and the return at 40 would
    // make a third line for a call the trace began in.
    const std::vector<TestRecord> records = {{0x100, 0, A}, {0x200, 10, A}, {0x20A, 20, B}, {0x204, 21},
                                             {0x20A, 30, B}, {0x110, 40, B}};
    for (const bool on : {false, true}) {
        SCOPED_TRACE(on);
        TRACE_StatSettings().prefetch = on;
        TestSource src(records);
        StatView v;
        TRACE_InitStatContext(v.ctx, src.source(), STAT_FUNC, false);
        v.columns = {SC_COUNT};
        const std::vector<std::string> lines = TRACE_StatViewLines(v);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back().rfind(on ? "funcs: 2. " : "funcs: 3. ", 0), 0u) << lines.back();
    }
}

TEST_F(NestingPrefetch, AFrameListsTheLastTenExitsOfItsCalls) {
    // main calls the functions at 0x1000 + 0x100 * i in the order given, then one more exit comes
    // at a listed (or no longer listed) exit address.
    struct Case {
        const char* name;
        std::vector<std::uint32_t> calls;
        std::uint32_t repeated;
        int prefetchedCall;   // the call whose exit proves a prefetch, -1 none
    } cases[] = {
        {"an exit listed", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 1, 1},
        {"the oldest of eleven is dropped", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 0, -1},
        {"a listed address takes the newer record", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 5}, 0, 10},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        std::vector<TestRecord> records = {{0x100, 0, A}};
        std::vector<std::int32_t> exits;
        std::uint64_t t = 1;
        for (std::uint32_t f : k.calls) {
            records.push_back({0x1000 + 0x100 * f, t++, A});
            records.push_back({0x1010 + 0x100 * f, t++, B});
            exits.push_back(static_cast<std::int32_t>(records.size()));
        }
        records.push_back({0x180, t++});
        records.push_back({0x1010 + 0x100 * k.repeated, t++, B});
        records.push_back({0x110, t++, B});
        TRACE_StatSettings().prefetch = 1;
        TestSource src(records);
        StatContext c;
        const bool restart = k.prefetchedCall >= 0;
        EXPECT_EQ(Analyse(c, src), restart ? 2 : 1);
        EXPECT_EQ(Marked(src), restart ? std::set<std::int32_t>{exits[static_cast<std::size_t>(k.prefetchedCall)]} : std::set<std::int32_t>{});
    }
}

}  // namespace
