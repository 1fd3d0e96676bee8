// Name order (collation, PREFIX, POSTFIX), address order of equal starts, and index builds.
#include <string>
#include <vector>

#include "sym_fixture.h"

namespace {

using Index = SymTest;

// Returns the variables in the order of the name index. Items of other kinds are passed over, so
// that the expected lists hold only the names a test gave. The text is built from pointer and
// length, because the length says where the name ends.
std::vector<std::string> NameOrder() {
    std::vector<std::string> out;
    const SymIndex& ix = SYM_GetIndex(SYM_IX_NAMES);
    for (std::uint32_t i = 0; i < ix.count; ++i) {
        auto* it = static_cast<SymbolItem*>(ix.items[i]);
        if (it->kind == SYM_KIND_VARIABLE) out.emplace_back(it->name, it->nameLength);
    }
    return out;
}

// Loads a program with one 2-byte variable for each name, at rising addresses from 0x100 in the
// order given. Address order is therefore the order of the list, and a different order in the name
// index can only come from the comparison.
void Variables(SymTest& t, const std::vector<const char*>& names) {
    t.Program("p");
    SymbolModule* m = t.Module("m", 0x100, 0xFFFF);
    std::uint32_t a = 0x100;
    for (const char* n : names) {
        t.Static(n, SYM_KIND_VARIABLE, 0x41, a, a + 1, m);
        a += 2;
    }
    t.Finish();
}

TEST_F(Index, CollationFoldsCaseAndPlacesPunctuationBeforeLetters) {
    Variables(*this, {"ABC", "b", "Abc", "_name", "abc", "9lives", "zeta", "[x", "@at"});
    // Digits come first, then punctuation, then letters. Names equal but for case stay together
    // with lower case ahead, so all three forms of abc come before b.
    EXPECT_EQ(NameOrder(), (std::vector<std::string>{"9lives", "[x", "_name", "@at", "abc", "Abc", "ABC", "b", "zeta"}));
    bool identical = true;
    // Case still decides the order when the letters are the same, and the flag tells an exact
    // match from one that differs in case. The caller can pass null for it, as below.
    EXPECT_LT(SYM_CompareNames("abc", 3, "Abc", 3, &identical), 0);
    EXPECT_FALSE(identical);
    EXPECT_EQ(SYM_CompareNames("abc", 3, "abc", 3, &identical), 0);
    EXPECT_TRUE(identical);
    EXPECT_LT(SYM_CompareNames("ab", 2, "abc", 3, nullptr), 0);  // a leading part sorts first
}

TEST_F(Index, PrefixAndPostfixOrders) {
    // Set before the load, since the index is sorted in Finish. With the prefix left out of the
    // comparison _main goes directly behind main; compared as punctuation it would come before
    // maim.
    SYM_Settings().prefix = '_';
    Variables(*this, {"_main", "main", "maim", "mains"});
    EXPECT_EQ(NameOrder(), (std::vector<std::string>{"maim", "main", "_main", "mains"}));
    SYM_SetPostfix('_');  // re-sorts the name index
    SYM_Reset();
    Variables(*this, {"foo_", "fooa", "foo", "fo"});
    EXPECT_EQ(NameOrder(), (std::vector<std::string>{"fo", "foo", "foo_", "fooa"}));
}

// The four items share the start 0x200 and are added in the reverse of the expected order, so an
// index that merely kept the order of loading would fail. The function comes before a variable of
// the same range, the larger variable before the smaller, and the label last.
TEST_F(Index, EqualStartsOrderByKindThenLargerRange) {
    Program("p");
    SymbolModule* m = Module("m", 0x100, 0xFFFF);
    SymbolItem* label = Label("here", 0x200, m);
    SymbolItem* small = Static("inner", SYM_KIND_VARIABLE, 0x41, 0x200, 0x203, m);
    SymbolItem* big = Static("outer", SYM_KIND_VARIABLE, 0x41, 0x200, 0x2FF, m);
    SymbolItem* fn = Static("fn", SYM_KIND_FUNCTION, 0x41, 0x200, 0x2FF, m);
    Finish();
    const SymIndex& ix = SYM_GetIndex(SYM_IX_STATICS);
    ASSERT_EQ(ix.count, 4u);
    EXPECT_EQ(ix.items[0], fn);
    EXPECT_EQ(ix.items[1], big);
    EXPECT_EQ(ix.items[2], small);
    EXPECT_EQ(ix.items[3], label);
    EXPECT_EQ(fn->next, big);  // relinked in index order
}

// The second load lies between the two variables of the first, both by address and by name, so
// appending its items behind the sorted ones would not be enough.
TEST_F(Index, TwoLoadsInterleaveByAddressAndName) {
    Program("a");
    SymbolModule* ma = Module("ma", 0x100, 0x1FF);
    SymbolItem* a1 = Static("alpha", SYM_KIND_VARIABLE, 0x41, 0x100, 0x103, ma);
    SymbolItem* a2 = Static("gamma", SYM_KIND_VARIABLE, 0x41, 0x300, 0x303, ma);
    Finish();
    Program("b");
    SymbolModule* mb = Module("mb", 0x200, 0x2FF);
    SymbolItem* b1 = Static("beta", SYM_KIND_VARIABLE, 0x41, 0x200, 0x203, mb);
    Finish();
    const SymIndex& st = SYM_GetIndex(SYM_IX_STATICS);
    ASSERT_EQ(st.count, 3u);
    EXPECT_EQ(st.items[0], a1);
    EXPECT_EQ(st.items[1], b1);
    EXPECT_EQ(st.items[2], a2);
    EXPECT_EQ(NameOrder(), (std::vector<std::string>{"alpha", "beta", "gamma"}));
    EXPECT_EQ(SYM_Program(0)->next, SYM_Program(1));
}

TEST_F(Index, MoreDefersLookupsUntilALoadWithoutIt) {
    SYM_Settings().sorting = false;  // Data.LOAD /MORE
    Program("a");
    SymbolModule* ma = Module("ma", 0x100, 0x1FF);
    Static("late", SYM_KIND_VARIABLE, 0x41, 0x180, 0x183, ma);
    Line(0x100, 0x17F, 3, 3, Source("a.c", ma));
    Finish();
    // The records are stored already, but with sorting off Finish leaves them out of reach of both
    // name and line lookups.
    EXPECT_EQ(SYM_FirstByName("late", 1), nullptr);
    EXPECT_EQ(SYM_FindLine(0x100, nullptr, 0), nullptr);
    SYM_Settings().sorting = true;
    Program("b");
    SymbolModule* mb = Module("mb", 0x0, 0xFF);
    Static("early", SYM_KIND_VARIABLE, 0x41, 0x10, 0x13, mb);
    Finish();
    // The load of b brings in what was left over from a, although nothing of a is loaded again.
    EXPECT_NE(SYM_FirstByName("late", 1), nullptr);
    EXPECT_NE(SYM_FirstByName("early", 1), nullptr);
    EXPECT_NE(SYM_FindLine(0x120, nullptr, 0), nullptr);
    const SymIndex& st = SYM_GetIndex(SYM_IX_STATICS);
    EXPECT_EQ(static_cast<SymbolItem*>(st.items[0])->start, 0x10u);  // sorted across both files
}

TEST_F(Index, LocalPrefixCleanUp) {
    Program("p");
    SymbolModule* m = Module("m", 0x100, 0x1FF);
    FunctionRecord* f = Function("f", 0x100, 0x1FF, m);
    // An underscore with a number behind it is removed, and _1_x keeps its second underscore. The
    // form with two leading underscores loses its numbers and all separators, so __3_45_x becomes
    // x. Without a number after the underscore the name stays whole.
    struct Case {
        const char* stored;
        const char* cleaned;
    } cases[] = {{"_12count", "count"}, {"__3_45_x", "x"}, {"_1_x", "_x"}, {"_count", "_count"}};
    std::vector<SymbolLocal*> locals;
    for (const Case& c : cases) locals.push_back(Local(c.stored, 0x24, 0, 1, f->scope, 0x100, 0x1FF));
    SYM_StripLocalPrefixes();
    for (std::size_t i = 0; i < locals.size(); ++i)
        EXPECT_EQ(std::string(locals[i]->name, locals[i]->nameLength), cases[i].cleaned) << cases[i].stored;
}

TEST_F(Index, FrameOffsetRecordsOfOneAddressMerge) {
    Program("p");
    for (StackRecord r : {StackRecord{0x100, 1, nullptr, 0}, StackRecord{0x100, 4, nullptr, 0},
                          StackRecord{0x80, 2, nullptr, 0}})
        SYM_AddFrameOffsetRecord(&r);
    Finish();
    const SymIndex& ix = SYM_GetIndex(SYM_IX_FRAMEOFFSETS);
    ASSERT_EQ(ix.count, 2u);
    // The two values at 0x100 are added, 1 + 4 = 5. The record at 0x80 was added last but sorts
    // first, so the merged one is at position 1.
    EXPECT_EQ(static_cast<StackRecord*>(ix.items[1])->value, 5u);
}

// Both programs hold the same module with the same source, line, function and variable. One copy
// of each has to remain, and what remains must refer to the module that was kept, since a parent
// link to the dropped one would lead out of the index.
TEST_F(Index, CleanupDropsModulesLoadedTwice) {
    for (const char* name : {"a", "b"}) {
        Program(name);
        SymbolModule* m = Module("m", 0x100, 0x1FF);
        SourceRecord* src = Source("m.c", m);
        Function("f", 0x100, 0x17F, m);
        Static("v", SYM_KIND_VARIABLE, 0x41, 0x180, 0x183, m);
        Line(0x100, 0x17F, 1, 1, src);
        Finish();
    }
    ASSERT_EQ(SYM_GetIndex(SYM_IX_MODULES).count, 2u);
    SYM_CleanupModules();
    ASSERT_EQ(SYM_GetIndex(SYM_IX_MODULES).count, 1u);
    auto* kept = static_cast<SymbolItem*>(SYM_GetIndex(SYM_IX_MODULES).items[0]);
    EXPECT_EQ(SYM_GetIndex(SYM_IX_SOURCES).count, 1u);
    EXPECT_EQ(SYM_GetIndex(SYM_IX_LINES).count, 1u);
    // Two, because the function has an entry among the statics next to the variable.
    EXPECT_EQ(SYM_GetIndex(SYM_IX_STATICS).count, 2u);
    EXPECT_EQ(SYM_GetIndex(SYM_IX_FUNCTIONS).count, 1u);
    EXPECT_EQ(SYM_FindFunction(0x110)->parent, kept);
    SymbolItem* v = SYM_FirstByName("v", 1);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->parent, kept);
    EXPECT_EQ(SYM_NextByName("v", 1), nullptr);
}

TEST_F(Index, CleanupCompletesAndMergesNamedTypes) {
    Program("p");
    HllType t{};
    t.typeKind = 6;
    t.typeFlags = 0x04;
    SYM_AddNamedType(&t, "S", 1);  // incomplete
    // The same local is filled in further and added again, so S exists once without a size and
    // once with 8 bytes. The cleanup must keep the complete one, whichever came first.
    t.size = 8;
    SYM_AddNamedType(&t, "S", 1);
    SYM_AddNamedType(&t, "T", 1);
    HllType u{};
    SYM_AddType(&u);
    Finish();
    ASSERT_EQ(SYM_NamedTypeCount(), 3u);
    SYM_CleanupTypes();
    EXPECT_EQ(SYM_NamedTypeCount(), 2u);
    EXPECT_EQ(SYM_GetIndex(SYM_IX_TYPES).count, 3u);  // the unnamed part moved down
    HllType* s = SYM_LookupTypeName("S");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->size, 8u);
    // Takes no name and goes on from the lookup of S above, so nothing may look up another type
    // between the two. Null shows that no second S is left.
    EXPECT_EQ(SYM_NextTypeByName(), nullptr);
}

}  // namespace
