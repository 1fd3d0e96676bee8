// Loader-time type merging and the canonical names of unnamed types.
#include <string>
#include <vector>

#include "sym_fixture.h"

namespace {

// Tests how types are merged during a load and how unnamed ones get their names. Permanent adds a
// type straight to the program, and SYM_NameAndSizeTypes later fills in names and sizes. The
// SYM_TypeTable calls gather one unit's types in a temporary table, and a commit moves them into
// the program, where equal types share one record. The table is opened first, reset before each
// unit and closed at the end. The last tests cover binding globals to types and copying into the
// temporary arena.
class Types : public SymTest {
  public:
    void SetUp() override {
        SymTest::SetUp();
        Program("p");
        ProgramFormat fmt{};
        fmt.languageFlags = 1;
        std::strcpy(fmt.name, "COFF-C");
        SYM_SelectFormat(&fmt);
        // The built-ins are entered in the record that the database uses, so the format has to be
        // selected first. Both pointer types also count as types of the program.
        ProgramFormat* f = SYM_Format(SYM_CurrentFormatIndex());
        dataPtr = Permanent(1, 4);
        codePtr = Permanent(1, 4);
        f->builtin[15] = dataPtr;
        f->builtin[16] = codePtr;
    }
    // What data means depends on the kind: the target of a pointer, the result type of a function,
    // the bounds record of an array or the constants of an enum. Without a name, the type is left
    // for SYM_NameAndSizeTypes to name.
    static HllType* Permanent(std::uint8_t kind, std::uint32_t size, void* data = nullptr, const char* name = nullptr) {
        HllType t{};
        t.typeKind = kind;
        t.size = size;
        t.kindData = data;
        if (name) t.typeFlags = 0x04;
        return name ? SYM_AddNamedType(&t, name, static_cast<int>(std::strlen(name))) : SYM_AddType(&t);
    }
    static std::string Name(const HllType* t) { return std::string(t->name, t->nameLength); }
    HllType* dataPtr = nullptr;
    HllType* codePtr = nullptr;
};

TEST_F(Types, CanonicalTextsOfUnnamedTypes) {
    HllType* intType = Permanent(2, 4, nullptr, "int");
    HllType* charType = Permanent(2, 1, nullptr, "char");
    HllType* fn = Permanent(11, 0, intType);
    HllType* fnPtr = Permanent(1, 4, fn);
    auto* bounds = static_cast<HllArrayBounds*>(SYM_Alloc(sizeof(HllArrayBounds)));
    *bounds = HllArrayBounds{0, 9, charType, nullptr};
    // The size is left 0 for the naming pass to work out: elements 0 to 9 of one byte each make
    // 10.
    HllType* arr = Permanent(4, 0, bounds);
    HllType* arrPtr = Permanent(1, 4, arr);
    HllType* nearPtr = Permanent(1, 2, charType);
    HllType* st = Permanent(6, 8);
    HllType* st2 = Permanent(7, 8);
    SYM_NameAndSizeTypes(0);
    EXPECT_EQ(Name(fnPtr), "int (*)()");
    EXPECT_EQ(Name(arr), "char [10]");
    EXPECT_EQ(arr->size, 10u);
    EXPECT_EQ(Name(arrPtr), "char [10] *");
    // Half the size of the 4-byte built-in pointers, hence near; the 4-byte pointers above get no
    // such word.
    EXPECT_EQ(Name(nearPtr), "char near *");
    EXPECT_EQ(Name(st), "struct_@0");
    // Unnamed structs and unions draw on the same counter, so the union gets 1 although it is the
    // first of its kind.
    EXPECT_EQ(Name(st2), "union_@1");
}

TEST_F(Types, PascalArraysShowTheirBounds) {
    HllType* charType = Permanent(2, 1, nullptr, "char");
    auto* bounds = static_cast<HllArrayBounds*>(SYM_Alloc(sizeof(HllArrayBounds)));
    *bounds = HllArrayBounds{0, 9, charType, nullptr};
    HllType* arr = Permanent(4, 0, bounds);
    // The argument 1 selects the bounds form; with 0 the same array is named "char [10]", as in
    // the test above.
    SYM_NameAndSizeTypes(1);
    EXPECT_EQ(Name(arr), "char [0..9]");
}

TEST_F(Types, DeepChainsEndInAQuestionMark) {
    // The outermost pointer comes first, so naming it walks the whole chain.
    std::vector<HllType*> chain;
    for (int i = 0; i < 150; ++i) chain.push_back(Permanent(1, 4));
    for (int i = 0; i + 1 < 150; ++i) chain[static_cast<std::size_t>(i)]->kindData = chain[static_cast<std::size_t>(i) + 1];
    chain.back()->kindData = Permanent(13, 0, nullptr, "void");
    SYM_NameAndSizeTypes(0);
    const std::string outer = Name(chain.front());
    EXPECT_EQ(outer.rfind("? *", 0), 0u) << outer;  // past 100 levels the innermost text is "?"
    // The "?" belongs only to the walk from the outermost pointer. The last pointer is one step
    // from void and still gets its full name.
    EXPECT_EQ(Name(chain.back()), "void *");
}

TEST_F(Types, CommitMergesEqualTypesAcrossUnits) {
    SYM_TypeHashOpen(1000, 30, 0);
    SYM_TypeTableOpen(100);
    HllType* firstResult = nullptr;
    for (int unit = 0; unit < 2; ++unit) {
        SYM_TypeTableReset();
        HllType tmpl{};
        tmpl.typeKind = 2;
        tmpl.size = 4;
        tmpl.typeFlags = 0x04;
        HllType* i = SYM_TypeTableAdd(&tmpl, "int", 3);
        HllType ptr{};
        ptr.typeKind = 1;
        ptr.size = 4;
        // Points at the temporary record of int, so the commit has to redirect it to the permanent
        // one.
        ptr.kindData = i;
        HllType* p = SYM_TypeTableAdd(&ptr, "", 0);
        (void)p;
        SYM_TypeTableCommit(nullptr);
        EXPECT_EQ(SYM_TypeTableResult(1)->kindData, SYM_TypeTableResult(0));  // the pointer's target moved out
        // Results keep the order of adding: 0 is int, 1 the pointer. The second unit must get back
        // the first unit's pointer, not a copy.
        if (unit == 0) firstResult = SYM_TypeTableResult(1);
        else EXPECT_EQ(SYM_TypeTableResult(1), firstResult);
    }
    // Without merging, the two units would leave 2 + 2 * 2 = 6 types.
    EXPECT_EQ(SYM_CurrentProgram()->lists[SYM_LIST_TYPES].count, 4u);  // 2 built-ins + int + pointer
    SYM_TypeTableClose();
    SYM_TypeHashClose();
}

TEST_F(Types, IdentifyByNameMergesDifferentMembers) {
    // With 3 as the last argument, types of the same name merge even when their members differ;
    // the test above passes 0.
    SYM_TypeHashOpen(1000, 30, 3);
    SYM_TypeTableOpen(100);
    HllType* kept = nullptr;
    for (int unit = 0; unit < 2; ++unit) {
        SYM_TypeTableReset();
        auto* m = static_cast<HllMember*>(SYM_TypeTableAlloc(sizeof(HllMember)));
        *m = HllMember{static_cast<std::uint32_t>(unit * 8), unit ? "b" : "a", 1, 0, 0, nullptr};
        HllType st{};
        st.typeKind = 6;
        st.size = 4;
        st.count = 1;
        st.kindData = m;
        st.typeFlags = 0x04;
        SYM_TypeTableAdd(&st, "S", 1);
        SYM_TypeTableCommit(nullptr);
        if (unit == 0) kept = SYM_TypeTableResult(0);
        else EXPECT_EQ(SYM_TypeTableResult(0), kept);
    }
    // The first description wins. It is read after the table was reset for the second unit, so the
    // kept type must not depend on that unit's records.
    EXPECT_STREQ(static_cast<HllMember*>(kept->kindData)->name, "a");
    SYM_TypeTableClose();
    SYM_TypeHashClose();
}

TEST_F(Types, AReferenceResolvesWhenItsThirtiethTargetIsReal) {
    SYM_TypeTableOpen(100);
    for (int depth : {30, 31}) {
        // Record 0 is the outermost reference; each refers to the next; the last is the real type.
        SYM_TypeTableReset();
        HllType ref{};
        ref.typeKind = 12;
        for (int i = 0; i < depth; ++i) SYM_TypeTableAdd(&ref, "", 0);
        HllType real{};
        real.typeKind = 2;
        real.size = 2;
        SYM_TypeTableAdd(&real, "short", 5);
        // Linked only now because a record's target is added after it. With depth 30, record 0
        // reaches the real type, record 30, at its 30th target.
        for (int i = 0; i < depth; ++i) SYM_TypeTableRecord(i)->kindData = SYM_TypeTableRecord(i + 1);
        SYM_ResolveTypeReferences();
        HllType* outer = SYM_TypeTableRecord(0);
        if (depth == 30) {  // targets 1 to 29 are references, the 30th the real type
            EXPECT_EQ(outer->typeKind, 2);
            EXPECT_EQ(Name(outer), "short");
            EXPECT_EQ(outer->next, SYM_TypeTableRecord(depth));
        } else {
            EXPECT_EQ(outer->typeKind, 12);  // the first 30 targets are references: left unchanged
            // Record 1 is one step nearer: its 30th target is record 31, the real type, so it
            // resolves while record 0 does not.
            EXPECT_EQ(SYM_TypeTableRecord(1)->typeKind, 2);
        }
    }
    SYM_TypeTableClose();
}

TEST_F(Types, TemporaryTableOverflowAndEnumTrim) {
    SYM_TypeTableOpen(3);
    HllType t{};
    SYM_TypeTableAdd(&t, "", 0);
    SYM_TypeTableAdd(&t, "", 0);
    // A table opened for 3 takes two records and raises on the third.
    EXPECT_EQ(Raised([&] { SYM_TypeTableAdd(&t, "", 0); }), "#load_mtypeov");
    SYM_TypeTableClose();
    auto* c = static_cast<HllEnumConstant*>(SYM_Alloc(2 * sizeof(HllEnumConstant)));
    char* n0 = static_cast<char*>(SYM_Alloc(16));
    std::strcpy(n0, "RED__ENUM");
    c[0] = HllEnumConstant{0, n0, 9};
    c[1] = HllEnumConstant{1, "GREEN", 5};
    // Permanent leaves the count at 0, so it is set here, before the trim has to know how many
    // constants there are.
    Permanent(9, 1, c)->count = 2;
    SYM_TrimEnumNames();
    // "RED__ENUM" loses everything from the double underscore on, 9 characters down to 3; GREEN
    // has none and keeps its 5.
    EXPECT_EQ(c[0].nameLength, 3);
    EXPECT_STREQ(c[0].name, "RED");
    EXPECT_EQ(c[1].nameLength, 5);
}

}  // namespace

namespace {

TEST_F(Types, GlobalLabelsTakeTheTypeOfTheirDescription) {
    SYM_SetPrefix('_', 0);
    HllType* intType = Permanent(2, 4, nullptr, "int");
    HllType* longType = Permanent(2, 8, nullptr, "long");
    SymbolModule* m = Module("m", 0x100, 0xFFFF);
    // Entered with a single byte, 0x200 to 0x200; binding the 4-byte int stretches it to 0x203.
    SymbolItem* plain = Static("counter", SYM_KIND_VARIABLE, 0x41, 0x200, 0x200, m);
    SymbolItem* label = Label("_flag", 0x300, m);
    // Has no description, so it must come through the binding as it is and still count among the
    // statics.
    Label("_other", 0x400, m);
    SYM_CreateLoaderArena();
    SYM_CreateItemHash(100, 30);
    SymbolTyped desc{};
    desc.kind = SYM_KIND_VARIABLE;
    desc.type = intType;
    SYM_HashFindOrCopyItem(&desc, "counter", 7);
    SymbolItem* again = SYM_HashFindOrCopyItem(&desc, "counter", 7);
    EXPECT_EQ(again, SYM_HashFindOrCopyItem(&desc, "counter", 7));  // one pending item per name
    desc.type = longType;
    // A second way in: this description goes straight into the arena, not through the item hash.
    // Its name lacks the prefix, and it still has to find the label "_flag".
    SYM_ArenaCopyRecord(&desc, "flag", 4);
    SYM_BindGlobalsToTypes();
    EXPECT_EQ(static_cast<SymbolTyped*>(plain)->type, intType);
    EXPECT_EQ(plain->end, 0x203u);
    SymbolItem* flag = SYM_StaticAt(0x300);
    EXPECT_EQ(flag, nullptr);  // not indexed yet: look in the list
    for (auto* it = static_cast<SymbolItem*>(SYM_CurrentProgram()->lists[SYM_LIST_STATICS].head); it; it = it->next)
        if (it->start == 0x300) flag = it;
    ASSERT_NE(flag, nullptr);
    EXPECT_NE(flag, label);  // replaced by a record with room for the type
    EXPECT_EQ(flag->kind, SYM_KIND_VARIABLE);
    EXPECT_EQ(std::string(flag->name, flag->nameLength), "flag");
    EXPECT_EQ(static_cast<SymbolTyped*>(flag)->type, longType);
    // 0x300 plus the 8 bytes of long, less one.
    EXPECT_EQ(flag->end, 0x307u);
    // counter, flag and _other: the new record takes the label's place in the list instead of
    // adding a fourth.
    EXPECT_EQ(SYM_CurrentProgram()->lists[SYM_LIST_STATICS].count, 3u);
    SYM_FreeItemHash();
    SYM_FreeLoaderArena();
}

TEST_F(Types, CopiesInTheTemporaryTypeArena) {
    SYM_TypeTableOpen(10);
    void* copy = nullptr;
    // The length leaves out the terminator, so the copy is compared as 6 bytes and not as a
    // string.
    EXPECT_EQ(SYM_TypeTableAllocCopy(&copy, "bounds", 6), 6);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(std::memcmp(copy, "bounds", 6), 0);
    SYM_TypeTableClose();
}

}  // namespace
