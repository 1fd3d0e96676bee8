// Name lookup with its setting rules, the path resolver's keys, and the lookups by address with the
// caches that must give the answers of a plain search.
#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "sym/sym_internal.h"
#include "sym_fixture.h"

namespace {

// One register block serves the whole suite. The lookups reach it through the callback that SetUp
// installs, so a test moves the program counter by writing here, with no further registration.
SymRegisterBlock g_regs;
SymRegisterBlock* Regs() { return &g_regs; }

class Lookup : public SymTest {
  protected:
    void SetUp() override {
        SymTest::SetUp();
        // Clearing the block in each SetUp keeps a register written by an earlier test, such as
        // r[5] in VariableAtALocation, from leaking into the next one. The clearing also wipes
        // valid, so that is set again afterwards.
        g_regs = SymRegisterBlock{};
        g_regs.valid = 1;
        SYM_TargetAccess().currentRegisters = Regs;
    }
    // Both registers get the same value, so a test doesn't depend on which of the two a lookup
    // reads as the current position.
    static void AtPC(std::uint32_t pc) { g_regs.r[SYM_REG_PP] = g_regs.r[SYM_REG_PC] = pc; }

    // Program p: module m (0x1000..0x1FFF) with main (0x1000..0x10FF) and its block and locals,
    // module n (0x2000..0x2FFF) with its own static helper; globals and statics of one name.
    void Standard() {
        // Finish comes last, after all records are added, and the tests make their queries only
        // after it. A record added to this set belongs before that call.
        Program("p");
        m = Module("m", 0x1000, 0x1FFF);
        n = Module("n", 0x2000, 0x2FFF);
        src = Source("m.c", m);
        m->source = src;
        main = Function("main", 0x1000, 0x10FF, m);
        Function("helper", 0x1100, 0x11FF, m, 0x42);
        // This helper has the same name as the one in m but starts at 0x2100. The bare name is
        // therefore ambiguous from outside both modules, while the path through n gives exactly
        // this one.
        Function("helper", 0x2100, 0x21FF, n, 0x42);
        global = Static("value", SYM_KIND_VARIABLE, 0x41, 0x8000, 0x8003, m);
        SymbolTyped blk{};
        blk.kind = SYM_KIND_BLOCK;
        blk.start = 0x1040;
        blk.end = 0x107F;
        blk.parent = main->scope;
        block = SYM_AddLocal(&blk, "", 0);
        blockStatic = Local("value", 0x44, 0x8100, 0x8103, block, 0, 0);
        // The live range 0x1010..0x1020 covers only part of main. PC 0x1018 sees this variable,
        // while 0x1030 is still in main but past the range, which lets the static of the same name
        // through.
        autoVar = Local("count", 0x24, 0xFFFC, 0xFFFF, main->scope, 0x1010, 0x1020, nullptr, 15);
        Static("count", SYM_KIND_VARIABLE, 0x41, 0x8200, 0x8203, m);
        // This record lies just below main and carries the lowest line, 9. AddressQueries uses it
        // as the first line of the source, from which no move back is possible.
        Line(0x0FF0, 0x0FFF, 9, 9, src);
        Line(0x1000, 0x100F, 10, 12, src);
        Line(0x1000, 0x100F, 13, 13, src);
        Line(0x1010, 0x101F, 14, 14, src);
        Line(0x1020, 0x10FF, 17, 17, src);
        Finish();
    }
    SymbolModule* m = nullptr;
    SymbolModule* n = nullptr;
    SourceRecord* src = nullptr;
    FunctionRecord* main = nullptr;
    SymbolItem* global = nullptr;
    SymbolItem* block = nullptr;
    SymbolItem* blockStatic = nullptr;
    SymbolLocal* autoVar = nullptr;
};

TEST_F(Lookup, BlockLocalStaticIsChosenAndCountsAsAmbiguous) {
    Standard();
    // 0x1050 lies in the block 0x1040..0x107F, so the block's static and the global are both
    // visible. The three match settings then treat the same conflict differently: 1 takes the
    // inner symbol, 0 refuses with a key, and 2 takes the inner one and raises the choice flag.
    AtPC(0x1050);
    SYM_SetMatch(1);
    EXPECT_EQ(SYM_ResolvePath("value"), blockStatic);
    SYM_SetMatch(0);
    EXPECT_EQ(SYM_ResolvePath("value"), nullptr);
    EXPECT_STREQ(SYM_PendingErrorKey(), "##sym_notidy");
    SYM_SetMatch(2);
    EXPECT_EQ(SYM_ResolvePath("value"), blockStatic);
    EXPECT_TRUE(SYM_PathChoiceFlag());
    // Outside the block the global is the only visible one.
    SYM_SetMatch(0);
    AtPC(0x1090);
    EXPECT_EQ(SYM_ResolvePath("value"), global);
}

TEST_F(Lookup, ModuleLocalStaticInItsModule) {
    Program("p");
    SymbolModule* a = Module("a", 0x1000, 0x1FFF);
    SymbolModule* b = Module("b", 0x2000, 0x2FFF);
    SymbolItem* global = Static("state", SYM_KIND_VARIABLE, 0x41, 0x8000, 0x8003, a);
    SymbolItem* local = Static("state", SYM_KIND_VARIABLE, 0x42, 0x8100, 0x8103, b);
    Finish();
    SymbolItem* chosen = nullptr;
    // The result tells how clear the choice was. At 0x2010 module b's own symbol is chosen
    // although the global is visible too, which gives 1. At 0x1010 only the global is visible,
    // which gives 0. A name nobody has gives -1, and the output pointer is not examined then.
    EXPECT_EQ(SYM_ChooseInScope("state", 1, 0x2010, 0, &chosen), 1);
    EXPECT_EQ(chosen, local);
    EXPECT_EQ(SYM_ChooseInScope("state", 1, 0x1010, 0, &chosen), 0);
    EXPECT_EQ(chosen, global);
    EXPECT_EQ(SYM_ChooseInScope("nothing", 1, 0x1010, 0, &chosen), -1);
    AtPC(0x2010);
    SYM_SetMatch(0);
    EXPECT_EQ(SYM_ResolvePath("state"), nullptr);
    EXPECT_STREQ(SYM_PendingErrorKey(), "##sym_notidy");
    EXPECT_EQ(SYM_ResolvePath("\\b\\state"), local);  // the module path names it
}

TEST_F(Lookup, LiveAutoWinsOverTheGlobalOnlyWhileLive) {
    Standard();
    AtPC(0x1018);
    EXPECT_EQ(SYM_ResolvePath("count"), autoVar);
    AtPC(0x1030);  // the live range ended
    // Standard keeps no pointer to this static, so it is recognised by its kind and by its start
    // 0x8200. The start also tells it from the static named value at 0x8000.
    SymbolItem* g = SYM_ResolvePath("count");
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->kind, SYM_KIND_VARIABLE);
    EXPECT_EQ(g->start, 0x8200u);
}

TEST_F(Lookup, ResolverKeys) {
    Standard();
    // 0x3000 is outside both modules, so no local scope helps to settle a name. The two helpers
    // stay ambiguous, and value can only mean the global.
    AtPC(0x3000);
    struct Case {
        const char* path;
        const char* key;
        // Zero-based position in the path where the component at fault begins. In value\x the x is
        // at index 6, after five letters and one separator. In \m\42 the number starts at index 3.
        int column;
    } cases[] = {
        {"nosuch", "##sym_notfnd", 0},
        {"helper", "##sym_notidy", 0},          // two module statics, none visible
        {"value\\\\x", "##sym_syntax", 6},      // an empty component
        {"value\\x", "##sym_notfunc", 6},
        {"\\m\\42", "##sym_lnotfnd", 3},
        {"\\m\\14", "##sym_isline", 3},
        {"main\\1", "##sym_isline", 5},
        {"main\\1x", "##sym_syntax", 5},
        {"\\\\nope", "##sym_notfnd", 2},
        {"\\nope\\x", "##sym_notfnd", 1},
        {"\\m\\nope", "##sym_notfnd", 3},
    };
    // The key is asserted non-null before it is compared, so a path that fails without leaving a
    // key ends the test here with the path printed. The cases run in order on one shared state,
    // each one replacing the error of the case before.
    for (const Case& c : cases) {
        EXPECT_EQ(SYM_ResolvePath(c.path), nullptr) << c.path;
        ASSERT_NE(SYM_PendingErrorKey(), nullptr) << c.path;
        EXPECT_STREQ(SYM_PendingErrorKey(), c.key) << c.path;
        EXPECT_EQ(SYM_PendingErrorColumn(), c.column) << c.path;
    }
    // Earlier paths in the table named existing lines, but the last one, \m\nope, names none. The
    // line result must not survive from those earlier calls.
    EXPECT_EQ(SYM_PathLineResult(), nullptr);
    SYM_ResolvePath("main\\2");  // two lines after the last line (12) of the record at main
    ASSERT_NE(SYM_PathLineResult(), nullptr);
    EXPECT_EQ(SYM_PathLineResult()->start, 0x1010u);
}

TEST_F(Lookup, ProgramModuleAndFunctionPaths) {
    Standard();
    AtPC(0x1018);
    // Two leading separators start the path at a program, one starts it at a module, and none
    // starts it at a name in scope. The PC at 0x1018 is inside the live range of count, which the
    // longest path below ends in.
    EXPECT_EQ(SYM_ResolvePath("\\\\p"), SYM_Program(0));
    EXPECT_EQ(SYM_ResolvePath("\\\\p\\m"), m);
    EXPECT_EQ(SYM_ResolvePath("\\m"), m);
    EXPECT_EQ(SYM_ResolvePath("\\n\\helper")->start, 0x2100u);
    EXPECT_EQ(SYM_ResolvePath("\\\\p\\m\\main\\count"), autoVar);
    // The backquotes only enclose the name and are not part of it, so this finds the same function
    // as the bare name would.
    EXPECT_EQ(SYM_ResolvePath("`main`")->kind, SYM_KIND_FUNCTION);
}

TEST_F(Lookup, CaseStripAndPrefixRules) {
    Standard();
    EXPECT_EQ(SYM_ResolvePath("Main"), nullptr);
    SYM_SetCase(false);
    EXPECT_NE(SYM_ResolvePath("Main"), nullptr);
    SYM_SetCase(true);
    // The first program is dropped here so that the names below stand alone. Case sensitivity was
    // turned back on just before, as the strip and prefix checks are about exact case.
    SYM_Reset();
    Program("q");
    SymbolModule* mod = Module("mod", 0x100, 0x1FF);
    SymbolItem* cut = Static("verylong", SYM_KIND_VARIABLE, 0x41, 0x100, 0x101, mod);
    Static("verylongname2", SYM_KIND_VARIABLE, 0x41, 0x102, 0x103, mod);
    SymbolItem* um = Static("_main", SYM_KIND_VARIABLE, 0x41, 0x104, 0x105, mod);
    SymbolItem* uum = Static("__x", SYM_KIND_VARIABLE, 0x41, 0x106, 0x107, mod);
    Finish();
    // With a strip length of 8, verylongname is reduced to verylong and meets the stored short
    // name. With 0 the full text counts, and verylongname2 is no match for it either.
    SYM_SetStrip(8);
    EXPECT_EQ(SYM_ResolvePath("verylongname"), cut);
    SYM_SetStrip(0);
    EXPECT_EQ(SYM_ResolvePath("verylongname"), nullptr);
    EXPECT_EQ(SYM_FirstByName("main", 1), nullptr);
    // With this prefix a typed main also finds _main, and _main still finds itself. The last check
    // passes 0 as the second argument and expects the same answer, so the prefix applies under
    // both values.
    SYM_SetPrefix('_', 0);
    EXPECT_EQ(SYM_FirstByName("main", 1), um);
    EXPECT_EQ(SYM_FirstByName("_main", 1), um);
    EXPECT_EQ(SYM_FirstByName("_x", 1), uum);  // the second attempt
    EXPECT_EQ(SYM_FirstByName("main", 0), um);
}

TEST_F(Lookup, ManyNamesWithALongCommonStart) {
    Program("q");
    SymbolModule* mod = Module("mod", 0x100, 0xFFFFF);
    std::vector<std::string> names;
    // Even numbers get the capital C and odd ones the small c, so the names share 13 letters and
    // differ only by case and number. No two are equal even when case is ignored, which is why
    // each lookup has one right answer.
    for (int i = 0; i < 700; ++i) names.push_back((i % 2 ? "commonprefix_" : "Commonprefix_") + std::to_string(i));
    for (int i = 0; i < 300; ++i) names.push_back("z" + std::to_string(i * 7));
    std::vector<SymbolItem*> items;
    std::uint32_t a = 0x100;
    for (const std::string& n : names) {
        // items and names grow in step, so items[i] is the symbol stored for names[i]. The
        // comparisons below depend on that.
        items.push_back(Static(n.c_str(), SYM_KIND_VARIABLE, 0x41, a, a + 1, mod));
        a += 2;
    }
    Finish();
    for (std::size_t i = 0; i < names.size(); ++i) ASSERT_EQ(SYM_FirstByName(names[i].c_str(), 1), items[i]) << names[i];
    EXPECT_EQ(SYM_FirstByName("commonprefix_2", 1), nullptr);  // stored as Commonprefix_2
    SYM_SetCase(false);
    EXPECT_EQ(SYM_FirstByName("commonprefix_2", 1), items[2]);
    EXPECT_EQ(SYM_FirstByName("COMMONPREFIX_3", 1), items[3]);
    // The shared start by itself is not a stored name. A search that compared only the length of
    // the typed text would wrongly find one of the 700 here.
    EXPECT_EQ(SYM_FirstByName("commonprefix_", 1), nullptr);
}

TEST_F(Lookup, PostfixRule) {
    SYM_SetPostfix('_');
    Program("q");
    SymbolModule* mod = Module("mod", 0x100, 0x1FF);
    SymbolItem* plain = Static("foo", SYM_KIND_VARIABLE, 0x41, 0x100, 0x101, mod);
    SymbolItem* post = Static("foo_", SYM_KIND_VARIABLE, 0x41, 0x102, 0x103, mod);
    Finish();
    // The typed name yields the exact match first and the postfixed one second. The rule works one
    // way only: typing foo_ does not lead back to foo. SYM_NextByName continues the walk begun by
    // the latest SYM_FirstByName, so the calls must stay in this order.
    EXPECT_EQ(SYM_FirstByName("foo", 1), plain);
    EXPECT_EQ(SYM_NextByName("foo", 1), post);
    EXPECT_EQ(SYM_NextByName("foo", 1), nullptr);
    EXPECT_EQ(SYM_FirstByName("foo_", 1), post);
    EXPECT_EQ(SYM_NextByName("foo_", 1), nullptr);
}

TEST_F(Lookup, AddressQueries) {
    Standard();
    EXPECT_EQ(SYM_FindFunction(0x1080), main);
    EXPECT_EQ(SYM_FindFunction(0x3000), nullptr);
    EXPECT_EQ(SYM_FindSymbolBelow(0x8002), global);
    EXPECT_EQ(SYM_FindSymbolBelow(0x8004), nullptr);  // the nearest static ends below
    EXPECT_EQ(SYM_FindSymbolBelow(0x10), nullptr);
    int count = 0;
    LineRecord* r = SYM_FindLine(0x1004, &count, 0);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(count, 4);  // 10 to 12, and 13
    // The full count is 3 + 1 = 4. With the cut at 1 it falls to 2, which equals the number of
    // records at 0x1000. The setting is put back to 0 before the cursor checks.
    SYM_SetCutLine(1);
    SYM_FindLine(0x1004, &count, 0);
    EXPECT_EQ(count, 2);
    SYM_SetCutLine(0);
    // A move back from the first line of the source fails and stays there.
    LineRecord* first = SYM_FindLine(0x0FF0, nullptr, 0);
    LineRecord* out = nullptr;
    int slot = -1;
    EXPECT_EQ(SYM_MoveLineCursor(first, nullptr, -1, 1, &out, &slot), 0);
    EXPECT_EQ(out, first);
    std::uint32_t a = 0x1010;
    // The address is updated in place, so the second call starts from 0x1020. The last argument
    // selects the direction: 0 goes on to the next line's address, 1 goes back.
    EXPECT_EQ(SYM_NextLineAddress(&a, 0), 1);
    EXPECT_EQ(a, 0x1020u);
    EXPECT_EQ(SYM_NextLineAddress(&a, 1), 1);
    EXPECT_EQ(a, 0x1010u);
}

TEST_F(Lookup, SectionPaths) {
    SymbolProgram* p = Program("p");
    SymbolModule* mod = Module("m", 0x100, 0x1FF);
    SectionRecord st{};
    st.parent = p;
    SectionRecord* text = SYM_AddSection(&st, "text", 4);
    // The template record is reused, and only its parent changes. The sections added from here on
    // belong to the module, while text above belongs to the program.
    st.parent = mod;
    SectionRecord* data = SYM_AddSection(&st, "data", 4);
    // Two sections with one name and one parent are both kept, so the bare name is reported as
    // ambiguous and not as missing.
    SYM_AddSection(&st, "twice", 5);
    SYM_AddSection(&st, "twice", 5);
    Finish();
    EXPECT_EQ(SYM_ResolveSectionPath("text"), text);
    EXPECT_EQ(SYM_ResolveSectionPath("\\\\p\\text"), text);
    // A path that stops at the program gives the program record itself, without any section.
    EXPECT_EQ(SYM_ResolveSectionPath("\\\\p"), p);
    EXPECT_EQ(SYM_ResolveSectionPath("\\m\\data"), data);
    struct Case {
        const char* path;
        const char* key;
    } cases[] = {{"nosuch", "##sym_notfnd"}, {"twice", "##sym_notidy"}, {"\\\\q\\text", "##sym_notfnd"},
                 {"\\\\p\\m", "##sym_syntax"}, {"\\m\\\\data", "##sym_syntax"}};
    for (const Case& c : cases) {
        EXPECT_EQ(SYM_ResolveSectionPath(c.path), nullptr) << c.path;
        EXPECT_STREQ(SYM_PendingErrorKey(), c.key) << c.path;
    }
}

TEST_F(Lookup, VariableAtALocation) {
    Program("p");
    SymbolModule* mod = Module("m", 0x1000, 0x1FFF);
    FunctionRecord* f = Function("f", 0x1000, 0x10FF, mod);
    SymbolLocal* inReg = Local("inreg", 0x14, 3, 3, f->scope, 0x1000, 0x1010);
    SymbolLocal* onStack = Local("onstack", 0x24, static_cast<std::uint32_t>(-4), static_cast<std::uint32_t>(-1), f->scope,
                                 0x1000, 0x10FF, nullptr, 7);
    SymbolItem* at2010 = Static("table", SYM_KIND_VARIABLE, 0x41, 0x2010, 0x201F, mod);
    Finish();
    SYM_Settings().frameRegister = 7;
    // The last argument says how the second is to be read: -2 as a register number, -1 as a plain
    // address, and otherwise as an offset from that register. The first argument is the code
    // address that decides which locals are live.
    EXPECT_EQ(SYM_FindVariableAt(0x1008, 3, -2), inReg);
    EXPECT_EQ(SYM_FindVariableAt(0x1020, 3, -2), nullptr);  // the live range ended
    EXPECT_EQ(SYM_FindVariableAt(0x1008, static_cast<std::uint32_t>(-4), 7), onStack);
    EXPECT_EQ(SYM_FindVariableAt(0x1008, 0x2010, -1), at2010);
    SYM_Settings().staticRegister = 5;
    // With register 5 as the static base, offset 0x10 becomes 0x2000 + 0x10 = 0x2010, the start of
    // table.
    g_regs.r[5] = 0x2000;
    EXPECT_EQ(SYM_FindVariableAt(0x1008, 0x10, 5), at2010);
}

TEST_F(Lookup, StackAndFrameOffsetRecordsBeyondTheLast) {
    Program("p");
    for (std::uint32_t at : {0x100u, 0x200u}) {
        StackRecord r{at, at / 0x100, nullptr, 0};
        SYM_AddStackRecord(&r);
        // The same record feeds both tables, so any difference in the answers below comes from the
        // lookups. Past the last record the stack lookup goes on returning it, while the frame
        // offset lookup returns null at 0x9000 but still finds 0x200 itself.
        SYM_AddFrameOffsetRecord(&r);
    }
    Finish();
    EXPECT_EQ(SYM_FindStackRecord(0x80), nullptr);
    EXPECT_EQ(SYM_FindStackRecord(0x150)->address, 0x100u);
    EXPECT_EQ(SYM_FindStackRecord(0x9000)->address, 0x200u);
    EXPECT_EQ(SYM_FindFrameOffsetRecord(0x150)->address, 0x100u);
    EXPECT_EQ(SYM_FindFrameOffsetRecord(0x9000), nullptr);
    EXPECT_EQ(SYM_FindFrameOffsetRecord(0x200)->address, 0x200u);
}

TEST_F(Lookup, CachesAnswerAsTheUncachedSearch) {
    Program("p");
    SymbolModule* mod = Module("m", 0, 0xFFFFF);
    SourceRecord* s = Source("m.c", mod);
    // The fixed seed, used with plain remainders, gives the same layout and queries on every run,
    // so a failing address can be reproduced.
    std::mt19937 rng(11);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> funcs;
    std::uint32_t a = 0x100;
    for (int i = 0; i < 300; ++i) {
        const std::uint32_t len = 16 + rng() % 200;
        const std::string name = "f" + std::to_string(i);
        Function(name.c_str(), a, a + len - 1, mod);
        for (std::uint32_t l = 0; l < len; l += 8) Line(a + l, a + l - 1, i * 100 + static_cast<int>(l), i * 100 + static_cast<int>(l), s);
        funcs.push_back({a, a + len - 1});
        a += len + rng() % 64;  // gaps between functions
    }
    Finish();
    auto plainFunction = [&](std::uint32_t x) -> std::uint32_t {
        for (auto& f : funcs)
            if (f.first <= x && x <= f.second) return f.first;
        return 0xFFFFFFFFu;
    };
    auto plainLine = [&](std::uint32_t x) -> LineRecord* {
        // The reference answer reads the records from the finished index, with the ends they hold
        // by then. The extra test on the start accepts an address at a record whose end lies below
        // its start, as the Line calls above pass them.
        const SymIndex& ix = SYM_GetIndex(SYM_IX_LINES);
        LineRecord* best = nullptr;
        for (std::uint32_t i = 0; i < ix.count; ++i) {
            auto* r = static_cast<LineRecord*>(ix.items[i]);
            if (r->start <= x && (x <= r->end || r->start == x) && (!best || r->start > best->start)) best = r;
        }
        return best;
    };
    // Random and ascending queries, with the caches warm.
    std::vector<std::uint32_t> queries;
    for (int i = 0; i < 2000; ++i) queries.push_back(rng() % (a + 100));
    // The ascending sweep in steps of 3 often stays in one record for several queries and then
    // crosses into the next or into a gap. A cache that kept its last answer past the record's end
    // would show up here.
    for (std::uint32_t x = 0; x < a + 100; x += 3) queries.push_back(x);
    for (std::uint32_t x : queries) {
        FunctionRecord* f = SYM_FindFunction(x);
        EXPECT_EQ(f ? f->start : 0xFFFFFFFFu, plainFunction(x)) << x;
        EXPECT_EQ(SYM_FindLine(x, nullptr, 0), plainLine(x)) << x;
    }
}


// The bucket tables of the address indexes: addresses in two far-apart areas (most buckets empty, a
// few crowded), many records at one start, and queries below, between and above them all.
TEST_F(Lookup, BucketTablesAnswerAsAPlainSearch) {
    Program("p");
    SymbolModule* mod = Module("m", 0, 0xFFFFFFFEu);
    SourceRecord* s = Source("m.c", mod);
    std::mt19937 rng(5);
    struct Range {
        std::uint32_t start, end;
    };
    std::vector<Range> funcs;
    std::vector<SymbolItem*> statics;
    int line = 1;
    // The areas sit near both ends of the address space. The upper one adds at most 1500 * 48 + 6
    // * 0x10000 = 465216 bytes to 0xFFF00000, so the addresses don't wrap past 32 bits.
    for (std::uint32_t area : {0x1000u, 0xFFF00000u}) {
        std::uint32_t a = area;
        for (int i = 0; i < 1500; ++i) {
            const std::uint32_t len = 2 + rng() % 40;
            const std::string name = "f" + std::to_string(a);
            Function(name.c_str(), a, a + len - 1, mod);
            funcs.push_back({a, a + len - 1});
            for (std::uint32_t l = 0; l < len; l += 2) Line(a + l, a + l - 1, line, line, s), ++line;
            if (i % 100 == 7)  // labels at a function's start
                for (int k = 0; k < 40; ++k) Label(("l" + std::to_string(a) + "_" + std::to_string(k)).c_str(), a, mod);
            a += len + (i % 250 == 0 ? 0x10000 : rng() % 8);
        }
    }
    Finish();
    // Without these checks the test would still pass if no bucket table had been built, and would
    // then prove nothing about them.
    ASSERT_NE(SYM_GetIndex(SYM_IX_LINES).radix, nullptr);
    ASSERT_NE(SYM_GetIndex(SYM_IX_STATICS).radix, nullptr);
    ASSERT_NE(SYM_GetIndex(SYM_IX_FUNCTIONS).radix, nullptr);
    // The last entry whose start is not above the address, by a plain scan of the keys.
    auto plainSlot = [](SymIndexKind k, std::uint32_t x) {
        // The scan relies on ascending keys and stops at the first larger one. With keys 5, 5, 9
        // the address 5 gives slot 1, the last of the equal ones, and the address 4 gives the
        // count 3, which stands for no entry.
        const SymIndex& ix = SYM_GetIndex(k);
        std::uint32_t found = ix.count;
        for (std::uint32_t i = 0; i < ix.count && ix.keys[i] <= x; ++i) found = i;
        return found;
    };
    std::vector<std::uint32_t> queries{0, 1, 0xFFF, 0x1000, 0xFFFFFFFFu, 0xFFEFFFFFu, 0xFFF00000u};
    for (int i = 0; i < 3000; ++i) {
        const Range& f = funcs[rng() % funcs.size()];
        // The offset runs up to 49 bytes past the function's end, so these queries hit the
        // function, the gap behind it and its neighbours. The fully random ones mostly land in the
        // wide empty stretch between the areas.
        queries.push_back(f.start + rng() % (f.end - f.start + 50));
        queries.push_back(rng());
    }
    for (std::uint32_t x : queries) {
        for (SymIndexKind k : {SYM_IX_LINES, SYM_IX_STATICS, SYM_IX_FUNCTIONS})
            ASSERT_EQ(SYM_SearchIndex(SYM_GetIndex(k), x), plainSlot(k, x)) << k << " " << x;
        FunctionRecord* f = SYM_FindFunction(x);
        std::uint32_t want = 0xFFFFFFFFu;
        // The functions don't overlap, so at most one range can match and the loop needs no early
        // exit.
        for (const Range& r : funcs)
            if (r.start <= x && x <= r.end) want = r.start;
        EXPECT_EQ(f ? f->start : 0xFFFFFFFFu, want) << x;
    }
}

// The name hash that the sort builds from its keys is the one built by visiting the sorted index:
// equal names short and long, names of one long start, case variants, prefixed and postfixed names.
TEST_F(Lookup, NameHashFromTheSortIsTheIndexWalksOwn) {
    Program("p");
    SymbolModule* mod = Module("mod", 0x100, 0xFFFFF);
    std::vector<std::string> names;
    for (int i = 0; i < 200; ++i) {
        // Numbers repeat after 70, so each of these bases occurs two or three times among the 200
        // rounds, which produces runs of equal names in the sorted index.
        const std::string b = "v" + std::to_string(i % 70);
        for (const std::string& n : std::vector<std::string>{b, "V" + b.substr(1), "_" + b, "__" + b, b + "_", "a_long_common_start_" + b,
                                     "A_LONG_COMMON_START_" + b, "twelve_chars" + b.substr(1), std::string("twelve_chars")})
            names.push_back(n);
    }
    std::uint32_t a = 0x100;
    for (const std::string& n : names) {
        Static(n.c_str(), SYM_KIND_VARIABLE, 0x41, a, a + 1, mod);
        a += 2;
    }
    Finish();
    struct Rules {
        bool caseSensitive;
        char prefix, postfix;
    };
    for (const Rules& r : {Rules{true, 0, 0}, Rules{false, 0, 0}, Rules{true, '_', 0}, Rules{false, '_', 0}, Rules{true, 0, '_'}}) {
        SYM_SetCase(r.caseSensitive);
        // Both affixes are reset before the new ones apply, so a round doesn't inherit the postfix
        // or prefix of the round before it.
        SYM_SetPostfix(0);
        SYM_SetPrefix(r.prefix, 0);
        if (r.postfix) SYM_SetPostfix(r.postfix);
        const SymState& s = SYM_State();
        ASSERT_NE(s.nameHash, nullptr);
        // A copy is needed because the rebuild below renews the table in the state. The comparison
        // is slot by slot, so a table with the same entries in other places fails as well.
        const std::vector<std::uint32_t> sorted(s.nameHash, s.nameHash + s.nameHashSize);
        SYM_IndexRebuildKeys(SYM_IX_NAMES);
        ASSERT_EQ(std::vector<std::uint32_t>(s.nameHash, s.nameHash + s.nameHashSize), sorted)
            << "case " << r.caseSensitive << " prefix " << (r.prefix ? r.prefix : ' ') << " postfix " << (r.postfix ? r.postfix : ' ');
    }
}

// The name hash beside the name index gives what the search over the index alone gives, under
// every CASE, PREFIX and POSTFIX setting: equal names in several modules, case variants, prefixed and
// postfixed names, long common starts.
TEST_F(Lookup, NameHashAnswersAsTheIndexSearch) {
    Program("p");
    std::vector<SymbolModule*> mods;
    for (int i = 0; i < 4; ++i) {
        const std::string n = "mod" + std::to_string(i);
        mods.push_back(Module(n.c_str(), 0x10000u * (i + 1), 0x10000u * (i + 1) + 0xFFFF));
    }
    std::vector<std::string> names;
    for (int i = 0; i < 300; ++i) {
        const std::string b = "name" + std::to_string(i);
        names.push_back(b);
        if (i % 3 == 0) names.push_back("Name" + std::to_string(i));
        if (i % 5 == 0) names.push_back("NAME" + std::to_string(i));
        if (i % 4 == 0) names.push_back("_" + b);
        if (i % 6 == 0) names.push_back("__" + b);
        if (i % 7 == 0) names.push_back(b + "_");
        if (i % 8 == 0) names.push_back("a_rather_long_common_start_of_many_names_" + b);
    }
    std::mt19937 rng(9);
    std::uint32_t a = 0;
    for (const std::string& n : names) {
        const int copies = 1 + static_cast<int>(rng() % 3);  // one name in up to three modules
        for (int c = 0; c < copies; ++c) {
            SymbolModule* m = mods[rng() % mods.size()];
            // The counter runs across all copies and so gives each its own offset. The list has
            // 666 names with at most three copies each, so offsets stay below 4000, well inside a
            // module's 0x10000 bytes.
            const std::uint32_t at = m->start + (a++ % 0xFFF0) * 2;
            Static(n.c_str(), SYM_KIND_VARIABLE, c ? 0x42 : 0x41, at, at + 1, m);
        }
    }
    Finish();
    std::vector<std::string> typed = names;
    // These inputs probe the edges of the rules. NAME1 is not stored in that case and can match
    // only when case is ignored, and name7__ has one postfix more than the stored name7_.
    for (const char* extra : {"nosuch", "NAME1", "nAmE3", "_", "__", "", "name", "Name", "_name0", "___name0", "name7_", "name7__"})
        typed.push_back(extra);
    struct Rules {
        bool caseSensitive;
        char prefix, prefix2, postfix;
    };
    for (const Rules& r : {Rules{true, 0, 0, 0}, Rules{false, 0, 0, 0}, Rules{true, '_', 0, 0}, Rules{false, '_', '$', 0},
                           Rules{true, 0, 0, '_'}, Rules{false, 0, 0, '_'}}) {
        SYM_SetCase(r.caseSensitive);
        SYM_SetPostfix(0);
        SYM_SetPrefix(r.prefix, r.prefix2);
        if (r.postfix) SYM_SetPostfix(r.postfix);
        ASSERT_NE(SYM_State().nameHash, nullptr);
        for (const std::string& t : typed)
            for (int rules = 0; rules < 2; ++rules) {
                std::vector<SymbolItem*> withHash, without;
                for (SymbolItem* it = SYM_FirstByName(t.c_str(), rules); it; it = SYM_NextByName(t.c_str(), rules)) withHash.push_back(it);
                std::uint32_t* hash = SYM_State().nameHash;
                // With the pointer taken away the same calls must search the index alone. It is
                // put back before the first ASSERT below, because a failing ASSERT leaves the test
                // at once and would leave the state without its table.
                SYM_State().nameHash = nullptr;
                for (SymbolItem* it = SYM_FirstByName(t.c_str(), rules); it; it = SYM_NextByName(t.c_str(), rules)) without.push_back(it);
                SYM_State().nameHash = hash;
                const std::string what = t + " rules " + std::to_string(rules) + " case " + std::to_string(r.caseSensitive) +
                                         " prefix " + (r.prefix ? r.prefix : ' ') + " postfix " + (r.postfix ? r.postfix : ' ');
                // Here both ways must give the same symbols in the same order. The other branch,
                // reached by the two rule sets that ignore case and have a prefix or postfix, only
                // requires that the hash misses nothing the index search finds.
                if (r.caseSensitive || !(r.prefix || r.postfix)) {
                    ASSERT_EQ(withHash, without) << what;
                } else {
                    // Without CASE the index's order within equal names (by case first) is not the
                    // comparison's (by prefix or postfix alone), and the halving search may miss a
                    // name the run holds: the hash, which takes the run in order, finds all it finds.
                    for (SymbolItem* it : without)
                        ASSERT_NE(std::find(withHash.begin(), withHash.end(), it), withHash.end()) << what;
                }
                if (r.caseSensitive && !r.prefix && !r.postfix) {
                    // A check against the source list itself, since both searches could agree on a
                    // wrong answer. Only presence is compared, as the number of copies of a name
                    // is random.
                    const auto n = static_cast<std::size_t>(std::count_if(names.begin(), names.end(), [&](const std::string& x) { return x == t; }));
                    EXPECT_EQ(withHash.empty(), n == 0) << t;
                }
            }
    }
}

}  // namespace
