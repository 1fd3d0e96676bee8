// The builder interface: a program built through it reads back, the limits give their keys, and a
// reset leaves an empty database.
#include <vector>

#include "sym_fixture.h"

namespace {

using Builder = SymTest;

// Builds one program with an item of each common kind, then looks each one up by list, address and
// name after Finish.
TEST_F(Builder, ProgramReadsBackThroughItsListsAndIndexes) {
    SymbolProgram* p = Program("prog");
    SymbolModule* m = Module("main.c", 0x1000, 0x1FFF);
    SourceRecord* src = Source("main.c", m);
    FunctionRecord* f = Function("main", 0x1000, 0x10FF, m);
    SymbolItem* v = Static("counter", SYM_KIND_VARIABLE, 0x41, 0x8000, 0x8003, m);
    // Ends are inclusive, so an end one below the start marks a label that covers no bytes.
    SymbolItem* l = Static("start", SYM_KIND_LOADER_LABEL, 0x41, 0x1200, 0x11FF, m);
    Local("i", 0x24, 0xFFFC, 0xFFFF, f->scope, 0x1000, 0x10FF, nullptr, 15);
    Line(0x1000, 0x1003, 10, 10, src);
    Line(0x1004, 0x100F, 11, 11, src);
    ProgramFormat fmt{};
    fmt.languageFlags = 1;
    std::strcpy(fmt.name, "COFF-C");
    EXPECT_TRUE(SYM_SelectFormat(&fmt));
    EXPECT_FALSE(SYM_SelectFormat(&fmt));  // the same descriptor again
    // Index 0 is the built-in "UNKNOWN" format; the selected one is added behind it as index 1,
    // and modules made earlier are not changed.
    EXPECT_EQ(m->formatIndex, 0u);         // the module came before the format
    Finish();

    ASSERT_EQ(SYM_ProgramCount(), 1);
    EXPECT_EQ(SYM_Program(0), p);
    // Three statics, although only two were added by Static: the function brings one of its own.
    EXPECT_EQ(p->lists[SYM_LIST_STATICS].count, 3u);
    EXPECT_EQ(p->lists[SYM_LIST_FUNCTIONS].count, 1u);
    EXPECT_EQ(p->lists[SYM_LIST_LINES].count, 2u);
    // A FUNCTION static and its record share one name text; a loader label is stored as a label.
    EXPECT_EQ(f->name, SYM_FindSymbolBelow(0x1000)->name);
    EXPECT_EQ(l->kind, SYM_KIND_LABEL);
    EXPECT_EQ(l->end, l->start - 1);
    EXPECT_STREQ(v->name, "counter");
    EXPECT_EQ(v->nameLength, 7);
    // The addresses lie inside the ranges, not at their starts: 0x1080 is in main's 0x1000 to
    // 0x10FF, 0x1500 is in the module but past the function, and 0x1005 is in the second line's
    // 0x1004 to 0x100F.
    EXPECT_EQ(SYM_FindFunction(0x1080), f);
    EXPECT_EQ(SYM_FindModuleAt(0x1500), m);
    EXPECT_EQ(SYM_LineSource(SYM_FindLine(0x1005, nullptr, 0)), src);
    EXPECT_EQ(SYM_FirstByName("counter", 1), v);
    EXPECT_EQ(SYM_FormatCount(), 2);
    EXPECT_STREQ(SYM_Format(1)->name, "COFF-C");
    EXPECT_EQ(SYM_Format(1)->owner, p);
    // Every index holds exactly the program's items and the null entry.
    EXPECT_EQ(SYM_GetIndex(SYM_IX_STATICS).count, 3u);
    // The null entry follows the last item and is not part of the count, so a count of 3 puts it
    // at items[3].
    EXPECT_EQ(SYM_GetIndex(SYM_IX_STATICS).items[3], nullptr);
    EXPECT_EQ(SYM_GetIndex(SYM_IX_NAMES).count, 1u + 1u + 3u + 1u);  // program, module, statics, local
}

// Fills the database to its limit of 255; the next call must raise the key and leave the count
// unchanged.
TEST_F(Builder, TheTwoHundredFiftySixthProgramRaisesTmprog) {
    for (int i = 0; i < SYM_MAX_PROGRAMS; ++i) SYM_NewProgram();
    EXPECT_EQ(SYM_ProgramCount(), 255);
    EXPECT_EQ(Raised([] { SYM_NewProgram(); }), "#sym_tmprog");
    EXPECT_EQ(SYM_ProgramCount(), 255);
}

// Setting 0 keeps at most 100 records, the last being a marker; setting 1 keeps all 150 and
// setting 2 none. The case with 99 ranges stays just under the limit, so it gets no marker.
TEST_F(Builder, LoadedRangeLimitFollowsTheMapSetting) {
    struct Case {
        int setting;
        std::uint32_t ranges;
        std::uint32_t kept;  // records in the list
    } cases[] = {{0, 150, 100}, {2, 150, 0}, {1, 150, 150}, {0, 99, 99}};
    for (const Case& c : cases) {
        // Each case needs an empty database, because the counts are exact.
        SYM_Reset();
        SYM_Settings().loadedRangeLimit = c.setting;
        SymbolProgram* p = Program("p");
        // Ranges of 0x10 bytes placed 0x1000 apart (0x1000 to 0x100F, then 0x2000 to 0x200F) never
        // touch, so none are joined and each needs its own record.
        for (std::uint32_t i = 0; i < c.ranges; ++i) SYM_AddLoadedRange(0x1000 * (i + 1), SYM_PROGRAM_CLASS, 0x10);
        EXPECT_EQ(p->lists[SYM_LIST_RANGES].count, c.kept) << c.setting;
        if (c.setting == 0 && c.ranges >= 100) {
            auto* r = static_cast<LoadedRange*>(p->lists[SYM_LIST_RANGES].head);
            // 98 steps from the head reach the 99th record, the last real one before the marker.
            for (int i = 1; i < 99; ++i) r = r->next;
            EXPECT_EQ(r->order, 99u);  // ranges 1 to 99 are kept
            r = r->next;
            EXPECT_EQ(r->start, 0u);   // the 100th is the marker {0, 0, 0}
            EXPECT_EQ(r->end, 0u);
            EXPECT_EQ(r->order, 0u);
            SYM_AddLoadedRange(1, SYM_PROGRAM_CLASS, 1);  // contiguous with nothing: still ignored
            EXPECT_EQ(p->lists[SYM_LIST_RANGES].count, 100u);
        }
    }
}

// The first range ends at 0x10FF and the second starts at 0x1100, so they become one, ending at
// 0x1100 + 0x80 - 1 = 0x117F. The gap before 0x2000 starts a new record, which takes order 2
// because the joined write used no number.
TEST_F(Builder, ContiguousWritesJoinIntoOneRange) {
    SymbolProgram* p = Program("p");
    SYM_AddLoadedRange(0x1000, SYM_PROGRAM_CLASS, 0x100);
    SYM_AddLoadedRange(0x1100, SYM_PROGRAM_CLASS, 0x80);
    SYM_AddLoadedRange(0x2000, SYM_PROGRAM_CLASS, 0x10);
    ASSERT_EQ(p->lists[SYM_LIST_RANGES].count, 2u);
    auto* r = static_cast<LoadedRange*>(p->lists[SYM_LIST_RANGES].head);
    EXPECT_EQ(r->end, 0x117Fu);
    EXPECT_EQ(r->next->order, 2u);
}

TEST_F(Builder, OverlappingLoadedRangesWarnOnce) {
    // Static, so that the hook's lambda can reach it without a capture; it is cleared because it
    // would otherwise keep entries when the test is repeated.
    static std::vector<std::uint32_t> warned;
    warned.clear();
    SYM_Hooks().warnOverlap = [](std::uint32_t address, const char*) { warned.push_back(address); };
    Program("p");
    SYM_AddLoadedRange(0x1000, SYM_PROGRAM_CLASS, 0x100);
    SYM_AddLoadedRange(0x3000, SYM_PROGRAM_CLASS, 0x100);
    SYM_AddLoadedRange(0x1080, SYM_PROGRAM_CLASS, 0x10);
    SYM_AddLoadedRange(0x3010, SYM_PROGRAM_CLASS, 0x10);
    Finish();
    // Both late ranges overlap an earlier one, 0x1080 within 0x1000 to 0x10FF and 0x3010 within
    // 0x3000 to 0x30FF, but only the first is reported.
    EXPECT_EQ(warned, (std::vector<std::uint32_t>{0x1080}));
}

// Fills the statics, formats and source paths first, so that the reset has something to remove
// from each.
TEST_F(Builder, ResetLeavesTheEmptyDatabase) {
    Program("p");
    SymbolModule* m = Module("m", 0x100, 0x1FF);
    Static("x", SYM_KIND_VARIABLE, 0x41, 0x100, 0x103, m);
    ProgramFormat fmt{};
    std::strcpy(fmt.name, "ELF-C");
    SYM_SelectFormat(&fmt);
    Finish();
    SYM_AddSourcePath("/tmp");
    SYM_SetSourcePath("/usr", 3);
    // Read after all the building, so the difference of 1 below belongs to the reset alone.
    const std::uint32_t generation = SYM_Generation();
    SYM_Reset();
    EXPECT_EQ(SYM_ProgramCount(), 0);
    EXPECT_EQ(SYM_FormatCount(), 1);
    EXPECT_STREQ(SYM_Format(0)->name, "UNKNOWN");
    EXPECT_EQ(SYM_CurrentFormatIndex(), 0);
    EXPECT_EQ(SYM_Generation(), generation + 1);
    for (int k = 0; k < SYM_IX_COUNT; ++k) {
        const SymIndex& ix = SYM_GetIndex(static_cast<SymIndexKind>(k));
        EXPECT_EQ(ix.count, 0u);
        // Even an empty index has a readable first entry, so code that walks items up to the null
        // entry needs no separate test for emptiness.
        EXPECT_EQ(ix.items[0], nullptr);
    }
    EXPECT_EQ(SYM_GetIndex(SYM_IX_STATICS).items, SYM_GetIndex(SYM_IX_LINES).items);  // the shared empty array
    // Load paths go, user entries stay.
    ASSERT_EQ(SYM_SourcePathCount(), 1);
    EXPECT_STREQ(SYM_SourcePathEntry(0)->directory, "/usr");
    EXPECT_EQ(SYM_FirstByName("x", 1), nullptr);
}

// Covers a function, a line and a source as well as the program and module, so that several
// indexes hold entries before the deletion.
TEST_F(Builder, DeletingTheOnlyProgramEmptiesEveryIndex) {
    SymbolProgram* p = Program("p");
    SymbolModule* m = Module("m", 0x100, 0x1FF);
    Function("f", 0x100, 0x11F, m);
    Line(0x100, 0x10F, 1, 1, Source("m.c", m));
    Finish();
    SYM_DeleteProgram(p);
    EXPECT_EQ(SYM_ProgramCount(), 0);
    for (int k = 0; k < SYM_IX_COUNT; ++k) EXPECT_EQ(SYM_GetIndex(static_cast<SymIndexKind>(k)).count, 0u) << k;
    EXPECT_EQ(SYM_FindFunction(0x110), nullptr);
}

// The programs are finished one after the other, so the second Finish adds to a database already
// in use. Deleting the first must take out its items only.
TEST_F(Builder, DeletingOneOfTwoProgramsKeepsTheOther) {
    SymbolProgram* a = Program("a");
    Static("x", SYM_KIND_VARIABLE, 0x41, 0x100, 0x103, Module("ma", 0x100, 0x1FF));
    Finish();
    Program("b");
    SymbolItem* y = Static("y", SYM_KIND_VARIABLE, 0x41, 0x200, 0x203, Module("mb", 0x200, 0x2FF));
    Finish();
    SYM_DeleteProgram(a);
    EXPECT_EQ(SYM_ProgramCount(), 1);
    // The nearest remaining static starts at 0x200, above 0x101, so nothing lies below that
    // address once "x" is gone.
    EXPECT_EQ(SYM_FindSymbolBelow(0x101), nullptr);
    EXPECT_EQ(SYM_FindSymbolBelow(0x201), y);
    EXPECT_EQ(SYM_FirstByName("y", 1), y);
    EXPECT_EQ(SYM_FirstByName("x", 1), nullptr);
}

// No program is opened here: the first user symbol creates "User" itself, and
// SYM_FinishUserSymbols makes the symbols available to the lookups.
TEST_F(Builder, UserLabelsGoToTheUserProgram) {
    SYM_AddUserLabel(0x4000, SYM_DATA_CLASS, "mark");
    SYM_AddUserFunction(0x5000, 0x50FF, "handler");
    SYM_AddUserMacro("LIMIT(x)", "((x) > 9)");
    SYM_FinishUserSymbols();
    // The macro is found by its bare name of 5 characters, although it was defined with its
    // parameter list.
    MacroRecord* macro = SYM_FindMacro("LIMIT", 5);
    ASSERT_NE(macro, nullptr);
    EXPECT_STREQ(macro->value, "((x) > 9)");
    SymbolProgram* p = SYM_FindProgramByName("User");
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p->format, "(none)");
    SymbolItem* mark = SYM_StaticAt(0x4000);
    ASSERT_NE(mark, nullptr);
    // A user label covers no bytes either: its end is 0x4000 - 1.
    EXPECT_EQ(mark->end, 0x3FFFu);
    EXPECT_EQ(mark->location, SYM_DATA_CLASS);
    // The program's end comes from the function's last address, the highest among its symbols.
    EXPECT_EQ(p->end, 0x50FFu);
    EXPECT_NE(SYM_FindFunction(0x5010), nullptr);
}

// A second round of user symbols extends the existing program, so the count stays at 2. The new
// "a" replaces the old one by name, leaving nothing at 0x4000, while "keep" and the loaded program
// are untouched.
TEST_F(Builder, ExtendingTheUserProgramReplacesRedefinedSymbols) {
    Program("p");
    Static("loaded", SYM_KIND_VARIABLE, 0x41, 0x100, 0x103, Module("m", 0x100, 0x1FF));
    Finish();
    SYM_AddUserLabel(0x4000, SYM_DATA_CLASS, "a");
    SYM_AddUserLabel(0x4100, SYM_DATA_CLASS, "keep");
    SYM_FinishUserSymbols();
    SYM_AddUserLabel(0x5000, SYM_DATA_CLASS, "a");  // the open edit extends "User"
    SYM_AddUserLabel(0x5100, SYM_DATA_CLASS, "b");
    SYM_FinishUserSymbols();
    EXPECT_EQ(SYM_ProgramCount(), 2);
    EXPECT_EQ(SYM_GetIndex(SYM_IX_STATICS).count, 4u);  // loaded, keep, a (new), b
    SymbolItem* a = SYM_FirstByName("a", 1);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->start, 0x5000u);
    EXPECT_EQ(SYM_NextByName("a", 1), nullptr);
    EXPECT_NE(SYM_FirstByName("keep", 1), nullptr);
    EXPECT_NE(SYM_FirstByName("loaded", 1), nullptr);
    EXPECT_EQ(SYM_StaticAt(0x4000), nullptr);
}

// A location word holds either up to four pieces, one per byte from the lowest up, or an index
// into the location table. The result is the number of pieces, and an entry of size 255 follows
// the last one.
TEST_F(Builder, RegisterWordsDecodeIntoPieces) {
    SymLocationPiece pieces[8];
    EXPECT_EQ(SYM_DecodeRegisterLocation(5, pieces, 8), 1);
    EXPECT_EQ(pieces[0].reg, 5);
    EXPECT_EQ(pieces[1].size, 255);
    // The lowest byte, 0x02, is the first piece; the next, 0x01, gives register 1 for the second.
    EXPECT_EQ(SYM_DecodeRegisterLocation(0x20000102u, pieces, 8), 2);
    EXPECT_EQ(pieces[1].reg, 1);
    // The third byte is 0xFF, whose low seven bits are 0x7F. That piece has size 0 but still
    // counts, so the result is 4.
    EXPECT_EQ(SYM_DecodeRegisterLocation(0x80FF0102u, pieces, 8), 4);
    EXPECT_EQ(pieces[2].size, 0);  // 0x7F in a seven-bit field is empty
    // Upper half 0x8000: the location table, not four pieces.
    SYM_GrowLocationTable(2);
    // Fetched after the growth, so that the pointer refers to the grown table.
    SymLocationPiece* table = SYM_LocationTable();
    table[3] = SymLocationPiece{16, 9, {}, 0, 9};
    table[4] = SymLocationPiece{255, 0, {}, 0, 0};
    // The lower half, 3, is the index of the first entry. Reading stops at table[4], whose size is
    // 255, so one piece with register 9 comes back.
    EXPECT_EQ(SYM_DecodeRegisterLocation(0x80000003u, pieces, 8), 1);
    EXPECT_EQ(pieces[0].reg, 9);
}

TEST_F(Builder, LocalCopiedUnderAnotherNameIsCountedButNotLinked) {
    Program("p");
    SymbolModule* m = Module("m", 0x100, 0x1FF);
    FunctionRecord* f = Function("f", 0x100, 0x17F, m);
    SymbolLocal* v = Local("v", 0x24, static_cast<std::uint32_t>(-4), static_cast<std::uint32_t>(-1), f->scope, 0x100, 0x17F);
    // A reference, so the later check sees the list's current count, whereas `before` keeps the
    // old number.
    const SymList& locals = SYM_CurrentProgram()->lists[SYM_LIST_LOCALS];
    const std::uint32_t before = locals.count;
    SymbolItem* copy = SYM_CopyLocalRenamed(v, "w", 1);
    EXPECT_EQ(locals.count, before + 1);
    // The name is compared through its stored length, so the check does not depend on a
    // terminator.
    EXPECT_EQ(std::string(copy->name, copy->nameLength), "w");
    EXPECT_EQ(copy->start, v->start);
    EXPECT_EQ(static_cast<SymbolLocal*>(copy)->liveEnd, 0x17Fu);
    EXPECT_EQ(copy->next, nullptr);
    EXPECT_EQ(v->next, nullptr);  // the original stays where it was: the last local
    // This test never finishes its program, so the one still loading has to be dropped here.
    SYM_DropLoadingProgram();
}

TEST_F(Builder, UserProgramDeletedByName) {
    Program("loaded");
    SymbolModule* m = Module("m", 0x100, 0x1FF);
    Function("f", 0x100, 0x17F, m);
    Finish();
    SYM_AddUserLabel(0x4000, SYM_DATA_CLASS, "mark");
    SYM_AddUserFunction(0x5000, 0x50FF, "handler");
    SYM_FinishUserSymbols();
    ASSERT_EQ(SYM_ProgramCount(), 2);
    // The name exists but belongs to a loaded program, so the call must do nothing.
    SYM_DeleteUserProgramByName("loaded");  // not a user program: kept
    EXPECT_EQ(SYM_ProgramCount(), 2);
    // An empty text from Raised means that no error key was raised, so the deletion itself
    // succeeded.
    EXPECT_EQ(Raised([] { SYM_DeleteUserProgramByName("User"); }), "");
    EXPECT_EQ(SYM_ProgramCount(), 1);
    EXPECT_EQ(SYM_FindProgramByName("User"), nullptr);
    EXPECT_EQ(SYM_StaticAt(0x4000), nullptr);
    EXPECT_EQ(SYM_FindFunction(0x5010), nullptr);
    EXPECT_EQ(SYM_FirstByName("handler", 1), nullptr);
    // The loaded program must still be found both by name and by address; 0x110 lies within f's
    // 0x100 to 0x17F.
    EXPECT_NE(SYM_FirstByName("f", 1), nullptr);
    EXPECT_NE(SYM_FindFunction(0x110), nullptr);
}

}  // namespace
