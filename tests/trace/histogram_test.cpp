// The duration and distance histograms and the distribution statistic on records the test
// builds: which intervals are measured between which events, which bin each falls into, and
// which class each record's time goes to.
#include <gtest/gtest.h>

#include "core/reset.h"
#include "test_source.h"
#include "trace/analysis/distribution.h"
#include "trace/analysis/duration.h"
#include "trace/analysis/nesting.h"

namespace {

constexpr std::uint8_t A = TRACE_MARK_A, B = TRACE_MARK_B;

// Each test starts from a full program reset and clears the bitmaps afterwards, so record marks
// set by one test do not reach the next.
class Histograms : public ::testing::Test {
protected:
    void SetUp() override { HOST_ResetAll(); }
    void TearDown() override { TRACE_ResetBitmapsForTests(); }
    // Fills in the settings first, then resets the histogram and calls the analysis until it
    // returns true, because one call need not reach the end. With the default arguments the scale
    // is automatic; a test that checks particular bins passes false with its own origin, width and
    // bin count.
    static Histogram Run(TestSource& src, std::uint32_t start, std::uint32_t end, bool autoScale = true,
                         std::uint64_t origin = 0, std::uint64_t width = DUR_DEFAULT_WIDTH, int bins = DUR_DEFAULT_BINS) {
        Histogram h;
        h.source = src.source();
        h.startMask = start;
        h.endMask = end;
        h.autoScale = autoScale;
        h.origin = origin;
        h.width = width;
        h.bins = bins;
        h.Reset(true);
        while (!TRACE_AnalyseDuration(h)) {
        }
        return h;
    }
};

// A later start event replaces an open one: A at 10, A at 30 and B at 35 give the single interval
// 5, not 25. When start and end are the same event, each hit closes one interval and opens the
// next, so 10, 30, 70 give 20 and 40. A start mask of 0 with any event as end measures between
// neighbouring records: 3, 6 and 1.
TEST_F(Histograms, TheMasksChooseTheIntervals) {
    struct Case {
        const char* name;
        std::vector<TestRecord> records;
        std::uint32_t start, end;
        std::uint32_t samples;
        std::uint64_t sum, min;
    } cases[] = {
        {"ATOB A A B", {{0x100, 10, A}, {0x100, 30, A}, {0x110, 35, B}}, DUR_EVENT_A, DUR_EVENT_B, 1, 5, 5},
        {"ATOA", {{0x100, 10, A}, {0x102, 12}, {0x100, 30, A}, {0x100, 70, A}}, DUR_EVENT_A, DUR_EVENT_A, 2, 60, 20},
        {"BTOA", {{0x110, 5, B}, {0x100, 9, A}, {0x110, 20, B}, {0x100, 21, A}}, DUR_EVENT_B, DUR_EVENT_A, 2, 5, 1},
        {"DIStance", {{0x100, 1}, {0x102, 4}, {0x104, 10}, {0x106, 11}}, 0, DUR_EVENT_ANY, 3, 10, 1},
    };
    for (const Case& k : cases) {
        TestSource src(k.records);
        const Histogram h = Run(src, k.start, k.end);
        EXPECT_EQ(h.samples, k.samples) << k.name;
        EXPECT_EQ(h.sum, k.sum) << k.name;
        EXPECT_EQ(h.min, k.min) << k.name;
    }
}

TEST_F(Histograms, AnExcludedRecordCancelsItsInterval) {
    TestSource src({{0x100, 10, A}, {0x102, 12}, {0x110, 20, B}, {0x100, 30, A}, {0x110, 34, B}});
    // Records count from 1, so this marks the one at time 12, between the first A and its B. The
    // interval 10 to 20 is dropped and only 30 to 34 remains.
    TRACE_SetRecordMarks(src.source(), 2, 1, true);
    const Histogram h = Run(src, DUR_EVENT_A, DUR_EVENT_B);
    EXPECT_EQ(h.samples, 1u);
    EXPECT_EQ(h.sum, 4u);
}

TEST_F(Histograms, IntervalsFallIntoTheBinThatHoldsThem) {
    TestSource src({{0x100, 0, A}, {0x110, 165, B}, {0x100, 200, A}, {0x110, 200, B}, {0x100, 300, A}, {0x110, 309, B}});
    // Sixteen bins of width 10 from 0 cover 0 to 159. Bin 0 and bin 17 lie outside that range,
    // below and above it, so bin k starts at (k - 1) * 10.
    const Histogram fixed = Run(src, DUR_EVENT_A, DUR_EVENT_B, false, 0, 10, 16);
    EXPECT_EQ(fixed.bin[17].count, 1u);   // 165: beyond the last bin
    EXPECT_EQ(fixed.bin[1].count, 2u);    // 0 and 9
    // An interval is filed under the record that ends it: record 4 closes the 0 and record 6
    // closes the 9.
    EXPECT_EQ(fixed.bin[1].first, 4);
    EXPECT_EQ(fixed.bin[1].longestRecord, 6);
    // The automatic scale grows until every interval sits in a bin of its range.
    std::vector<TestRecord> records;
    const std::uint64_t intervals[] = {40, 3, 1000, 77, 5000, 0, 640};
    std::uint64_t t = 0;
    for (std::uint64_t i : intervals) {
        records.push_back({0x100, t, A});
        records.push_back({0x110, t + i, B});
        // The extra 1 puts the next A after the previous B even when the interval is 0.
        t += i + 1;
    }
    TestSource many(records);
    const Histogram h = Run(many, DUR_EVENT_A, DUR_EVENT_B);
    std::uint32_t counted = 0;
    for (int k = 1; k <= h.bins; ++k) counted += h.bin[static_cast<std::size_t>(k)].count;
    EXPECT_EQ(counted, 7u);
    EXPECT_EQ(h.bin[0].count + h.bin[17].count, 0u);
    for (std::uint64_t i : intervals) {
        // The arithmetic is unsigned, so an interval below the origin would wrap to a huge bin
        // number; the two assertions below end the test before such a number indexes the array.
        const std::uint64_t k = (i - h.origin) / h.width + 1;
        ASSERT_GE(i, h.origin);
        ASSERT_LE(k, 16u) << i;
        EXPECT_GE(h.bin[k].count, 1u) << i;
    }
}

// Reuses the reset and cleanup, but its own Run hides the inherited one, which is then reached
// only by its qualified name.
class Distribution : public Histograms {
protected:
    // The class kind, direction and items are set between the initialisation and the full
    // analysis. Widths belong to the items by position.
    static StatContext Run(TestSource& src, std::uint8_t kind, bool before, std::vector<SearchTerm> items = {},
                           std::vector<std::uint8_t> widths = {}) {
        StatContext c;
        TRACE_InitStatContext(c, src.source(), STAT_DISTRIBUTION, false);
        c.distKind = kind;
        c.before = before;
        c.items = std::move(items);
        c.itemWidths = std::move(widths);
        TRACE_AnalyseFully(c);
        return c;
    }
    // The result points into the context's entries, so it is valid only while that context lives
    // unchanged; null means no class has the name.
    static const StatEntry* Named(const StatContext& c, const std::string& name) {
        for (const StatEntry& e : c.entries)
            if (e.name == name) return &e;
        return nullptr;
    }
};

// The data read at 15 neither gets a class nor splits the interval from 14 to 20. Looking after,
// 0x100 gets 4 and 0x200 gets 6; looking before, both intervals end at 0x200, which gets 10 while
// 0x100 gets 0.
TEST_F(Distribution, AfterAndBeforeGiveTheIntervalsToTheClassBeforeOrAfterThem) {
    // Fetches at 0x100 (t 10), 0x200 (t 14), a data read (t 15), 0x200 (t 20).
    const std::vector<TestRecord> records = {{0x100, 10}, {0x200, 14}, {0x300, 15, 0, false}, {0x200, 20}};
    TestSource src(records);
    const StatContext after = Run(src, DIST_ADDRESS, false);
    EXPECT_EQ(after.samples, 4u);   // the data read counts as a sample only
    ASSERT_GE(after.entries.size(), 3u);
    const StatEntry& other = after.entries[0];
    EXPECT_EQ(other.address, 0xFFFFFFFFu);
    EXPECT_EQ(other.count, 1u);   // the first record's interval (none: it starts the trace)
    EXPECT_EQ(other.incomplete, 1u);
    auto at = [](const StatContext& c, std::uint32_t a) {
        for (const StatEntry& e : c.entries)
            if (e.address == a) return &e;
        // The cast gives both returns the same pointer type, which the deduced return type of the
        // lambda requires.
        return static_cast<const StatEntry*>(nullptr);
    };
    ASSERT_TRUE(at(after, 0x100) && at(after, 0x200));
    EXPECT_EQ(at(after, 0x100)->sum, 4u);   // up to the next record
    EXPECT_EQ(at(after, 0x200)->sum, 6u);   // 14 to 20, and nothing after the end
    EXPECT_EQ(at(after, 0x300), nullptr);
    TestSource again(records);
    const StatContext before = Run(again, DIST_ADDRESS, true);
    EXPECT_EQ(at(before, 0x100)->sum, 0u);
    EXPECT_EQ(at(before, 0x200)->sum, 4u + 6u);
}

// A probe's records before its trigger carry times below 0: the intervals, the last class's time
// and the analysed time span across 0 as they do elsewhere.
TEST_F(Distribution, TimesBeforeTheTriggerCountAsTheyDoAfterIt) {
    // Negative times are stored as their unsigned 64-bit wraparound. Differences still come out
    // right, since subtraction wraps too: -10 minus -30 is 20.
    const auto t = [](std::int64_t v) { return static_cast<std::uint64_t>(v); };
    TestSource src({{0x100, t(-30)}, {0x200, t(-10)}, {0x100, t(5)}, {0x200, t(25)}});
    const StatContext c = Run(src, DIST_ADDRESS, false);
    // From the first record at -30 to the last at 25.
    EXPECT_EQ(c.analysed, 55u);
    const auto sumAt = [&c](std::uint32_t address) {
        for (const StatEntry& e : c.entries)
            if (e.address == address) return e.sum;
        return std::uint64_t{0};
    };
    EXPECT_EQ(sumAt(0x100), 20u + 20u);   // -30 to -10 and 5 to 25
    EXPECT_EQ(sumAt(0x200), 15u);         // -10 to 5
    TestSource histogram({{0x100, t(-12), A}, {0x110, t(3), B}});
    EXPECT_EQ(Histograms::Run(histogram, DUR_EVENT_A, DUR_EVENT_B).sum, 15u);
}

TEST_F(Distribution, ItemClassesNameTheirValuesAndWhatDoesNotFit) {
    TestSource src({{0x100, 0, 0, false, 0x12}, {0x100, 5, 0, false, 256}, {0x104, 6, 0, false, 0x12}});
    // The item is one byte wide, so 256 does not fit and goes to the class with question marks,
    // while both records with 0x12 share one class.
    const StatContext c = Run(src, DIST_ITEMS, true, {SearchTerm{SI_DATA}}, {1});
    EXPECT_NE(Named(c, "Data=0x12"), nullptr);
    ASSERT_NE(Named(c, "Data=??"), nullptr);
    EXPECT_EQ(Named(c, "Data=0x12")->count, 2u);
    // Items are joined by a blank, and the values are not padded to their widths.
    EXPECT_EQ(TRACE_ItemClassName({SearchTerm{SI_ADDRESS}, SearchTerm{SI_CYCLE}}, {4, 1}, {0x100, 3}),
              "Address=0x100 CYcle=0x3");
}

}  // namespace
