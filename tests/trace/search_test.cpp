// The search terms and the set of distinct values of FindSet on records the test builds.
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "core/cmd.h"
#include "core/error.h"
#include "core/timing.h"
#include "expr/genfunc_neighbours.h"
#include "test_source.h"
#include "trace/search/search.h"

namespace {

SearchTerm Address(std::uint32_t lo, std::uint32_t hi) { return SearchTerm{SI_ADDRESS, lo, hi}; }
SearchTerm Data(std::uint32_t v) { return SearchTerm{SI_DATA, v, 0}; }
SearchTerm Cycle(std::uint32_t c) { return SearchTerm{SI_CYCLE, c, 0}; }
SearchTerm Or() { return SearchTerm{SI_OR}; }
SearchTerm At(std::int32_t offset) { return SearchTerm{SI_AT, static_cast<std::uint32_t>(offset), 0}; }

TEST(SearchTerms, GroupsOfTermsAndOffsetRecordsMatch) {
    // 1 fetch 0x100, 2 read 0x200 data 5, 3 write 0x200 data 6, 4 fetch 0x102.
    TestSource src({{0x100, 0}, {0x200, 1, 0, false, 5}, {0x200, 2, 0, false, 6, true}, {0x102, 3}});
    auto matches = [&](const std::vector<SearchTerm>& terms) {
        std::vector<int> out;
        TraceRecord r;
        for (std::int32_t n = 1; n <= 4; ++n) {
            src.source()->readRecord(n, &r);
            if (TRACE_MatchTerms(terms, src.source(), n, r)) out.push_back(n);
        }
        return out;
    };
    struct Case {
        const char* name;
        std::vector<SearchTerm> terms;
        std::vector<int> found;
    } cases[] = {
        {"address", {Address(0x200, 0x200)}, {2, 3}},
        {"address and write", {Address(0x200, 0x200), Cycle(SC_WRITE)}, {3}},
        {"data", {Data(5)}, {2}},
        {"either group", {Address(0x100, 0x100), Or(), Data(6)}, {1, 3}},
        {"a failed group does not fail the next", {Data(9), Cycle(SC_READ), Or(), Cycle(SC_FETCH)}, {1, 4}},
        {"at the next record", {At(1), Cycle(SC_WRITE)}, {2}},
        {"at the record before, none before the first", {At(-1), Cycle(SC_FETCH)}, {2}},
        {"at, then the group after OR tests the record itself", {At(2), Cycle(SC_FETCH), Or(), Data(6)}, {2, 3}},
    };
    for (const Case& k : cases) EXPECT_EQ(matches(k.terms), k.found) << k.name;
}

// A Find command line on the current source; its error key, empty when it ran.
std::string Find(const std::string& arguments) {
    static const CommandEntry kRoot[] = {
        {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
        {CMD_SUBCOMMAND, "F", "FIND", "  Find   ", 0, TRACE_FindCommand, "emu:a.f"},
        {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
    };
    static std::string line;
    line = "Find " + arguments;
    if (CBF_RunOverText(line.c_str(), [](void*) { CBF_DispatchCommand(kRoot); }, nullptr)) return "";
    return CBF_LastRaisedKey() ? CBF_LastRaisedKey() : "?";
}

TEST(SearchCommands, FindGoesOnFromTheCurrentRecordOrTheRecordGivenAndNoFindOnlyPlacesIt) {
    // The fetches of 0x100 at records 2, 5 and 7 of eight.
    std::vector<TestRecord> records(8, TestRecord{0x180, 0});
    for (std::size_t n : {2u, 5u, 7u}) records[n - 1].address = 0x100;
    TestSource src(records);
    TraceSource* saved = TRACE_CurrentSource();
    TRACE_CurrentSource() = src.source();
    struct Step {
        const char* arguments;
        std::int32_t current;
        bool found;
    } steps[] = {
        {"Address 0x100", 2, true},
        {"", 5, true},               // alone: the next after the current record
        {"5.", 7, true},             // a record alone: after it, with the terms kept
        {"1. /NoFind", 1, false},    // places the search there and searches nothing
        {"", 2, true},
        {"8. /Back", 7, true},
        {"/Back", 5, true},
        {"Address 0x9999", TRACE_NOT_GIVEN, false},
    };
    for (const Step& st : steps) {
        HOST_ShowBusyMessage(0, "");
        ASSERT_EQ(Find(st.arguments), "") << st.arguments;
        EXPECT_STREQ(HOST_BusyText(), std::strstr(st.arguments, "NoFind") ? "" : "Searching...") << st.arguments;
        EXPECT_EQ(*src.source()->currentRecord, st.current) << st.arguments;
        EXPECT_EQ(PAR_Neighbours().found != 0, st.found) << st.arguments;
    }
    TRACE_ResetSearchForTests();
    TRACE_CurrentSource() = saved;
}

TEST(DistinctValues, ValuesAreNewOnceZeroIncludedAndNeverOverwritten) {
    DistinctValueSet set;
    EXPECT_EQ(set.Insert(0), DistinctValueSet::kNew);
    EXPECT_EQ(set.Insert(0), DistinctValueSet::kSeen);
    // Values of the same slot each keep their own.
    const std::uint32_t a = 77, b = 77 + DistinctValueSet::kSlots, c = 77 + 2 * DistinctValueSet::kSlots;
    for (std::uint32_t v : {a, b, c}) EXPECT_EQ(set.Insert(v), DistinctValueSet::kNew) << v;
    for (std::uint32_t v : {a, b, c}) EXPECT_EQ(set.Insert(v), DistinctValueSet::kSeen) << v;
    EXPECT_EQ(set.count(), 4u);
    // Past a full table nothing is stored over a kept value: every value taken stays seen.
    std::set<std::uint32_t> taken = {a, b, c};
    for (std::uint32_t v = 1; v < 40000; ++v)
        if (set.Insert(v * 7 + 3) == DistinctValueSet::kNew) taken.insert(v * 7 + 3);
    EXPECT_LE(set.count(), DistinctValueSet::kSlots + 1);
    EXPECT_EQ(set.count(), taken.size() + 1);
    for (std::uint32_t v : taken) EXPECT_EQ(set.Insert(v), DistinctValueSet::kSeen) << v;
    EXPECT_EQ(set.Insert(1234567), DistinctValueSet::kFull);
}

TEST(FindAllList, KeepsItsFirstTenThousandRecordsAndStartsOverOnNewData) {
    std::vector<TestRecord> records(10050, TestRecord{0x200, 0, 0, false, 1});
    for (std::size_t i = 0; i < records.size(); ++i) records[i].time = i;
    records[5].address = 0x300;
    TestSource src(records);
    FindAllState f;
    f.source = src.source();
    f.stamp = TRACE_SourceStamp(f.source);
    f.terms = {Address(0x200, 0x200)};
    while (!TRACE_FindAllStep(f)) {
    }
    ASSERT_EQ(f.found.size(), TRACE_FINDALL_CAPACITY);
    EXPECT_EQ(f.found[4], 5);
    EXPECT_EQ(f.found[5], 7);   // record 6 is elsewhere
    EXPECT_EQ(f.found.back(), 10001);
    // A new recording: the list is searched again over the new records.
    src.records().resize(20);
    src.Resize();
    while (!TRACE_FindAllStep(f)) {
    }
    EXPECT_EQ(f.found.size(), 19u);
}

}  // namespace
