// Address sorts and the repair of the line table after a load.
#include <algorithm>
#include <random>
#include <vector>

#include "sym_fixture.h"

namespace {

using Lines = SymTest;

// The sort and run routines take plain void pointers with no offset or accessor, so start has to
// stay the first member, where they look for the address. Only TagTie reads tag.
struct Rec {
    std::uint32_t start;
    std::uint32_t tag;
};

// Returns pointers into v itself, so v must not grow afterwards: a reallocation would leave them
// dangling. The sorts permute these pointers and the records stay put.
std::vector<void*> Ptrs(std::vector<Rec>& v) {
    std::vector<void*> p;
    for (Rec& r : v) p.push_back(&r);
    return p;
}

// Compares instead of subtracting, because the difference of two unsigned tags far apart would get
// the wrong sign as an int.
int TagTie(const void* a, const void* b) {
    const auto* x = static_cast<const Rec*>(a);
    const auto* y = static_cast<const Rec*>(b);
    return x->tag == y->tag ? 0 : (x->tag < y->tag ? -1 : 1);
}

// The result of SYM_FindSortedRuns has three meanings here: 0 for input already in order, -1 for
// more runs than the limit, otherwise the number of runs written to the array.
TEST_F(Lines, RunDetectionTellsSortedFromScattered) {
    std::vector<Rec> sorted;
    for (std::uint32_t i = 0; i < 1000; ++i) sorted.push_back({i * 4, 0});
    auto p = Ptrs(sorted);
    SymRun runs[40];
    EXPECT_EQ(SYM_FindSortedRuns(p.data(), 1000, runs, 20, nullptr), 0);
    // Steps of more than 100 bytes end a run at every element: more runs than allowed.
    std::vector<Rec> wide;
    for (std::uint32_t i = 0; i < 1000; ++i) wide.push_back({i * 200, 0});
    auto w = Ptrs(wide);
    EXPECT_EQ(SYM_FindSortedRuns(w.data(), 1000, runs, 20, nullptr), -1);
    // Two interleaved blocks give two runs that merge.
    std::vector<Rec> two;
    // The first block covers 100000 to 101996 and the second 0 to 1996. The address falls once, at
    // index 500, which makes two runs, and the merge has to bring the second half to the front.
    for (std::uint32_t i = 0; i < 500; ++i) two.push_back({100000 + i * 4, 0});
    for (std::uint32_t i = 0; i < 500; ++i) two.push_back({i * 4, 0});
    auto t = Ptrs(two);
    ASSERT_EQ(SYM_FindSortedRuns(t.data(), 1000, runs, 20, nullptr), 2);
    EXPECT_EQ(SYM_MergeSortedRuns(t.data(), 1000, runs, 2, nullptr), 0);
    EXPECT_EQ(SYM_IsUnsortedByAddress(t.data(), 1000, nullptr), 0);
}

// The runs 10, 20, 30 and 15, 25 overlap, so neither can go as a whole before the other. The merge
// then answers -1 and leaves the order to a full sort.
TEST_F(Lines, OverlappingRunsAreNotMerged) {
    std::vector<Rec> v = {{10, 0}, {20, 0}, {30, 0}, {15, 0}, {25, 0}};
    auto p = Ptrs(v);
    SymRun runs[4];
    ASSERT_EQ(SYM_FindSortedRuns(p.data(), 5, runs, 4, nullptr), 2);
    EXPECT_EQ(SYM_MergeSortedRuns(p.data(), 5, runs, 2, nullptr), -1);
}

TEST_F(Lines, ArraySortOrdersByStartThenTieBreak) {
    std::mt19937 rng(7);
    // The value below 300 is shifted by 0, 8, 16 or 24 bits and anything past bit 31 drops off:
    // 299 is 0x12B and becomes 0x2B000000 at shift 24. Every seventh record also gets a top byte
    // of 0xFF.
    std::vector<Rec> v;
    // Starts in every byte of the address, many of them equal.
    for (int i = 0; i < 5000; ++i)
        v.push_back({static_cast<std::uint32_t>(rng() % 300) << (8 * (i % 4)) | (i % 7 ? 0 : 0xFF000000u),
                     static_cast<std::uint32_t>(rng() % 5)});
    auto p = Ptrs(v);
    SYM_SortArrayByAddress(p.data(), static_cast<std::uint32_t>(p.size()), TagTie);
    EXPECT_EQ(SYM_IsUnsortedByAddress(p.data(), static_cast<std::uint32_t>(p.size()), TagTie), 0);
    std::vector<void*> q = p;
    // Sorting both vectors by pointer value removes the order the sort made, so a lost or doubled
    // pointer shows up as a difference.
    std::sort(q.begin(), q.end());
    std::vector<void*> orig = Ptrs(v);
    std::sort(orig.begin(), orig.end());
    EXPECT_EQ(q, orig);  // a permutation of the input
}

TEST_F(Lines, ListsSortByAddressAndRelink) {
    SymbolItem items[5] = {};
    // The start 10 occurs at index 1 and index 3. As kind is set to the index, the tie break must
    // put items[1] first.
    const std::uint32_t starts[5] = {50, 10, 40, 10, 30};
    for (int i = 0; i < 5; ++i) {
        items[i].start = starts[i];
        items[i].kind = static_cast<std::uint8_t>(i);
        items[i].next = i < 4 ? &items[i + 1] : nullptr;
    }
    SymbolItem* head = &items[0];
    SymbolItem* tail = nullptr;
    SYM_SortByAddress(5, &head, &tail, SYM_StaticAddressTieBreak);
    std::vector<std::uint32_t> order;
    for (SymbolItem* it = head; it; it = it->next) order.push_back(it->start);
    EXPECT_EQ(order, (std::vector<std::uint32_t>{10, 10, 30, 40, 50}));
    EXPECT_EQ(head->kind, 1);  // of equal starts the smaller kind first
    // The old head has the highest start, 50, so it becomes the last item and both ends of the
    // list have to be updated.
    EXPECT_EQ(tail, &items[0]);
}

TEST_F(Lines, EqualLinesFoldAndTheRestEndsBeforeTheNextAddress) {
    Program("p");
    SymbolModule* m = Module("m", 0x1000, 0x1FFF);
    // Each record below enters with an end one below its start, which is an empty range. The ends
    // checked later are therefore the work of SYM_SortLines.
    SourceRecord* src = Source("m.c", m);
    // Three records at one address with lines 5, 5 and 7, then one 16 bytes higher.
    Line(0x1000, 0x0FFF, 5, 5, src);
    Line(0x1000, 0x0FFF, 5, 5, src);
    Line(0x1000, 0x0FFF, 7, 7, src);
    Line(0x1010, 0x100F, 8, 8, src);
    SymbolProgram* p = SYM_CurrentProgram();
    SYM_SortLines(0);
    ASSERT_EQ(p->lists[SYM_LIST_LINES].count, 3u);
    LineRecord** a = p->lineArray;
    EXPECT_EQ(a[0]->firstLine, 5);
    EXPECT_EQ(a[0]->end, 0x100Fu);  // one byte before the higher record
    EXPECT_EQ(a[1]->firstLine, 7);
    // The end comes from the next higher address, not from the next record. Otherwise the first
    // record, followed by one at the same address, would end at 0x0FFF.
    EXPECT_EQ(a[1]->end, 0x100Fu);
}

TEST_F(Lines, EndAddressesFollowTheGapRules) {
    struct Case {
        const char* what;
        std::uint32_t second;     // start of the second record (0: none)
        std::uint32_t moduleEnd;
        std::uint32_t firstEnd;   // end of the first record after the repair
    } cases[] = {
        {"next line close behind", 0x1040, 0x1FFF, 0x103F},
        {"next line 5000 bytes further stays without extent", 0x1000 + 5000, 0x3FFF, 0x0FFF},
        {"last line, module ends 300 bytes later", 0, 0x1000 + 300, 0x0FFF},
        {"last line, module ends 200 bytes later", 0, 0x1000 + 200, 0x1000 + 200},
    };
    for (const Case& c : cases) {
        // Without the reset the earlier case's records would stay in the table and index 0 could
        // belong to them.
        SYM_Reset();
        Program("p");
        SymbolModule* m = Module("m", 0x1000, c.moduleEnd);
        SourceRecord* src = Source("m.c", m);
        Line(0x1000, 0x0FFF, 1, 1, src);
        if (c.second) Line(c.second, c.second - 1, 2, 2, src);
        SYM_SortLines(0);
        EXPECT_EQ(SYM_CurrentProgram()->lineArray[0]->end, c.firstEnd) << c.what;
    }
}

TEST_F(Lines, SortLinesRepairsOutOfOrderInput) {
    Program("p");
    SymbolModule* m = Module("m", 0, 0xFFFFF);
    SourceRecord* src = Source("m.c", m);
    std::mt19937 rng(3);
    std::vector<std::uint32_t> starts;
    for (std::uint32_t i = 0; i < 2000; ++i) starts.push_back(i * 8);
    // Nearly sorted: a few swapped neighbours.
    for (int k = 0; k < 40; ++k) std::swap(starts[rng() % 1999], starts[rng() % 1999]);
    // The line number is derived from the address, so each record keeps its own line wherever the
    // swaps put it. For s = 0 the end wraps to 0xFFFFFFFF, again one below the start.
    for (std::uint32_t s : starts) Line(s, s - 1, static_cast<int>(s / 8 + 1), static_cast<int>(s / 8 + 1), src);
    SYM_SortLines(0);
    SymbolProgram* p = SYM_CurrentProgram();
    ASSERT_EQ(p->lists[SYM_LIST_LINES].count, 2000u);
    for (std::uint32_t i = 0; i < 2000; ++i) {
        EXPECT_EQ(p->lineArray[i]->start, i * 8);
        // The last record has no extent: its module ends far behind it.
        EXPECT_EQ(p->lineArray[i]->end, i < 1999 ? i * 8 + 7 : i * 8 - 1) << i;
    }
}

// A reader that replaces the one record it is given by two, four bytes apart.
int SplittingReader(SourceRecord* source, SymLineList* lines) {
    LineRecord* old = lines->items[0];
    // Clearing the source id takes the old record out of the table: the test below counts three
    // lines, not four.
    old->sourceId = 0;
    LineRecord a{old->start, old->start + 3, 1, 1, -1, source->id};
    LineRecord b{old->start + 4, old->end, 2, 2, -1, source->id};
    SYM_LineListAppend(lines, SYM_NewLineRecord(&a));
    SYM_LineListAppend(lines, SYM_NewLineRecord(&b));
    return 2;
}

TEST_F(Lines, AReaderReplacesTheRecordsOfItsSource) {
    Program("p");
    SymbolModule* m = Module("m", 0x1000, 0x1FFF);
    SourceRecord* s = Source("gen.asm", m);
    SourceRecord* other = Source("other.c", m);
    Line(0x1000, 0x100F, 1, 1, s);
    Line(0x1010, 0x101F, 5, 5, other);
    Finish();
    // Set only after Finish, so the reader runs on the first lookup, and that lookup must already
    // answer from the replaced records.
    s->reader = SplittingReader;
    LineRecord* r = SYM_FindLine(0x1006, nullptr, 0);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->start, 0x1004u);
    EXPECT_EQ(r->firstLine, 2);
    EXPECT_EQ(SYM_GetIndex(SYM_IX_LINES).count, 3u);
    EXPECT_EQ(SYM_FindLine(0x1002, nullptr, 0)->firstLine, 1);
    EXPECT_EQ(SYM_LineSource(SYM_FindLine(0x1012, nullptr, 0)), other);
    EXPECT_EQ(s->lineCount, 2);
}

TEST_F(Lines, GenLinesBuildsEachSourcesLineArray) {
    Program("p");
    SymbolModule* m = Module("m", 0x1000, 0x1FFF);
    SourceRecord* a = Source("a.c", m);
    SourceRecord* b = Source("b.c", m);
    Line(0x1000, 0x100F, 3, 3, a);
    Line(0x1010, 0x101F, 2, 2, b);
    Line(0x1020, 0x102F, 7, 7, a);
    Line(0x1030, 0x103F, 7, 7, a);  // the same line again: dropped without /MultiLine
    Finish();
    SYM_GenerateLines();
    ASSERT_EQ(a->lineArrayCount, 2u);
    // lineCount is the highest line number, while lineArrayCount is the number of records.
    EXPECT_EQ(a->lineCount, 7);
    EXPECT_EQ(a->lines[0]->firstLine, 1);  // rule A: the first record covers lines 1 to its own
    EXPECT_EQ(a->lines[0]->lastLine, 3);
    EXPECT_EQ(a->lines[1]->firstLine, 4);
    EXPECT_EQ(a->lines[1]->lastLine, 7);
    EXPECT_EQ(b->lineArrayCount, 1u);
    EXPECT_EQ(SYM_GetIndex(SYM_IX_LINES).count, 3u);
    // The dropped record's addresses stay without a line; the record before it is not stretched
    // over them.
    EXPECT_EQ(SYM_FindLine(0x1034, nullptr, 0), nullptr);
    LineRecord** collected = nullptr;
    EXPECT_EQ(SYM_CollectSourceLines(a, &collected), 2u);
    EXPECT_EQ(collected[1]->start, 0x1020u);
    // The collected array belongs to the caller and is released with free.
    std::free(collected);
}

}  // namespace
