// The symbol database with this layer's demangler: demangled display names, lookups through the
// mangled forms of typed names, the class of the current method and "this".
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "hll/hll_demangle.h"
#include "hll/register.h"
#include "sym/sym_fixture.h"

namespace {

// Builds a small program whose functions and types are stored under mangled names, then checks
// what the symbol database shows and finds once demangling is on. SetUp installs the demangler's
// hooks before any symbol is added and calls Finish after the last one, before the first query.
// Each test picks the mangling style and switches demangling itself, and moves the program counter
// by writing to g_regs, which the database reads through Regs.
SymRegisterBlock g_regs;
SymRegisterBlock* Regs() { return &g_regs; }

class Symbols : public SymTest {
  public:
    void SetUp() override {
        SymTest::SetUp();
        HLL_InstallSymbolHooks();
        g_regs = SymRegisterBlock{};
        g_regs.valid = 1;
        SYM_TargetAccess().currentRegisters = Regs;
        Program("cpp");
        m = Module("foo.cc", 0x1000, 0x1FFF);
        method = Function("foo__3Fooi", 0x1000, 0x10FF, m);
        Function("bar__Fv", 0x1100, 0x11FF, m);
        Function("__Q21A1B", 0x1200, 0x12FF, m);
        HllType cls{};
        cls.typeKind = 6;
        cls.typeFlags = 0x04;
        cls.size = 4;
        SYM_AddNamedType(&cls, "Foo", 3);
        SYM_AddNamedType(&cls, "__Q21A1B", 8);
        // Valid only in the method's scope and from 0x1000 to 0x10FF, so the method has to be
        // created first and "this" is not found from bar.
        thisVar = Local("this", 0x24, 0xFFFC, 0xFFFF, method->scope, 0x1000, 0x10FF);
        Finish();
    }
    SymbolModule* m = nullptr;
    FunctionRecord* method = nullptr;
    SymbolItem* thisVar = nullptr;
};

TEST_F(Symbols, DemangledDisplayAndPaths) {
    SYM_Settings().demangleStyle = HLL_DM_GNU;
    char buf[4096];
    SYM_DisplayName(buf, "foo__3Fooi");
    EXPECT_STREQ(buf, "foo__3Fooi");  // demangling is off
    // The second argument decides about the parameters: 0 shows "(int)", -1 further down leaves it
    // out.
    SYM_SetDemangle(true, 0);
    SYM_DisplayName(buf, "foo__3Fooi");
    EXPECT_STREQ(buf, "Foo::foo(int)");
    SYM_SetDemangle(true, -1);
    SYM_DisplayName(buf, "foo__3Fooi");
    EXPECT_STREQ(buf, "Foo::foo");
    SYM_FormatAddressSymbol(buf, 0x1010);
    EXPECT_STREQ(buf, "\\\\cpp\\foo.cc\\Foo::foo+0x10");  // module and program names stay as stored
}

TEST_F(Symbols, TypedQualifiedNamesFindTheMangledSymbols) {
    SYM_Settings().demangleStyle = HLL_DM_GNU;
    // With demangling off the typed name is compared as it stands, and no symbol is stored as
    // "Foo::foo".
    EXPECT_EQ(SYM_FirstByName("Foo::foo", 1), nullptr);
    SYM_SetDemangle(true, -1);
    SymbolItem* it = SYM_FirstByName("Foo::foo", 1);
    ASSERT_NE(it, nullptr);
    EXPECT_EQ(std::string(it->name, it->nameLength), "foo__3Fooi");
    // Continues the search started by SYM_FirstByName; one symbol matches, so the second step ends
    // it.
    EXPECT_EQ(SYM_NextByName("Foo::foo", 1), nullptr);
    EXPECT_NE(SYM_FirstByName("bar", 1), nullptr);  // plain names are found as before
    EXPECT_EQ(SYM_FirstByName("Foo::nothing", 1), nullptr);
}

TEST_F(Symbols, MethodClassAndThisAtTheProgramCounter) {
    SYM_Settings().demangleStyle = HLL_DM_GNU;
    SYM_SetDemangle(true, -1);
    // 0x1010 lies in foo__3Fooi, and the class comes from the mangled name of that function.
    g_regs.r[SYM_REG_PP] = 0x1010;
    HllType* cls = SYM_CurrentMethodClass();
    ASSERT_NE(cls, nullptr);
    EXPECT_EQ(std::string(cls->name, cls->nameLength), "Foo");
    EXPECT_EQ(SYM_FindThis(), thisVar);
    g_regs.r[SYM_REG_PP] = 0x1110;  // in bar: neither
    EXPECT_EQ(SYM_CurrentMethodClass(), nullptr);
    EXPECT_EQ(SYM_FindThis(), nullptr);
    EXPECT_EQ(SYM_FindThis(), nullptr);  // answered from the cache
}

TEST_F(Symbols, TypeNamesThroughTheQualifierForm) {
    SYM_Settings().demangleStyle = HLL_DM_ARM;
    // The failed lookup leaves a pending error key instead of raising it. With demangling on, the
    // same text finds the type through its mangled form.
    EXPECT_EQ(SYM_FindTypeByName("A::B", 0), nullptr);
    EXPECT_STREQ(SYM_PendingErrorKey(), "##sym_notfnd");
    SYM_SetDemangle(true, 0);
    HllType* t = SYM_FindTypeByName("A::B", 0);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(std::string(t->name, t->nameLength), "__Q21A1B");
    EXPECT_STREQ(HLL_DemangleForDisplay("__Q21A1B", 0), "A::B");
}

}  // namespace
