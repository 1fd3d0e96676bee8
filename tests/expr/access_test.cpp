/*
 * Evaluates texts with access classes, segment names and symbol paths, mostly as tables that pair
 * a text with its expected rendering. An expectation with an @ names the raised key and the column
 * where it was raised; the others show the completed result. The fixture's set-up clears the
 * symbols and installs the debugger device's function table before each test, so a test may define
 * symbols or replace the table without undoing it.
 */
#include <cstring>

#include "expr/access_h8.h"
#include "expr/par_internal.h"
#include "expr_fixture.h"

namespace {

#define RUN(cases, ...) RunCases(cases, sizeof(cases) / sizeof(cases[0]), ##__VA_ARGS__)

TEST_F(ExprTest, AccessClassesOnTheDebuggerDevice) {
    const EvalCase cases[] = {
        {"P:0x1000", "A11:11000000:1000"},
        {"p:0x1000", "A11:11000000:1000"},
        {"E:P:0x1000", "##PAR_253@2"},         // a class cannot follow a class
        {"E:(P:0x1000)", "A11:91000000:1000"},
        {"E:(D:1)", "A11:A1000000:1"},
        {"E:(C:1)", "A11:BF100000:1"},
        {"E:(J:1--2)", "AR:800B0000:1-2"},
        {"E:(VM:0x10)", "##PAR_339@0"},
        {"E:(EEPROM:1)", "##PAR_339@0"},
        {"E:1", "A11:BF100000:1"},
        {"D:", "Empty:21000000"},
        {"1+D:", "##PAR_269@2"},
        {"D:(0x100--0x1FF)", "AR:21000000:100-1FF"},
        {"D:0x100--0x1FF", "AR:21000000:100-1FF"},
        {"D:(P:0x10)", "A11:21000000:10"},     // the class is replaced
        {"D:0x123456789", "A11:21000000:23456789"},
        {"D:'a'", "A11:21000000:61"},
        {"D:1.5", "##PAR_294@0"},
        {"D:\"a\"", "##PAR_294@0"},
        {"XYZ:0x10", "##PAR_293@0"},           // an unknown class name is a segment name
        {"10:0x100", "##PAR_293@0"},
        {"D:XYZ:1", "##PAR_293@2"},
        {"D:+1", "##PAR_253@2"},
    };
    RUN(cases);
    // Both texts are evaluated again because later rows of the table have raised other keys since;
    // the message parameter has to be read right after the raise it belongs to.
    EXPECT_EQ(Outcome("E:(EEPROM:1)"), "##PAR_339@0");
    EXPECT_STREQ(PAR_MessageParameter(), "EEPROM");
    EXPECT_EQ(Outcome("E:(VM:0x10)"), "##PAR_339@0");
    EXPECT_STREQ(PAR_MessageParameter(), "VM");
    // D:(a range of more than 40 bounds)
    std::string many = "D:(1";
    // The values 10, 13 and so on up to 70 never touch each other or the leading 1, so nothing can
    // merge: 22 single values with two bounds each make 44 bounds.
    for (int i = 0; i < 21; ++i) many += "||" + std::to_string(3 * i + 10) + ".";
    many += ")";
    EXPECT_EQ(Outcome(many), "##PAR_297@0");
}

TEST_F(ExprTest, AccessClassesOffTheDebuggerDevice) {
    PAR_SetDeviceFunctionTable(PAR_GeneralBaseTable());
    EXPECT_EQ(Outcome("P:0x10"), "##PAR_280@0");
    // No symbol is defined here either, yet the key differs from the ##sym_notfnd of SymbolPaths:
    // without the debugger device the lookup itself is unavailable.
    EXPECT_EQ(Outcome("sym"), "#sym_notavail@0");
    EXPECT_EQ(Outcome("\\\\prog\\mod\\sym"), "#sym_notavail@0");
    PAR_SetDeviceFunctionTable(nullptr);
    EXPECT_EQ(Outcome("P:0x10"), "##PAR_358@0");
    EXPECT_EQ(PAR_LookupAccessClass("P"), -1);
}

TEST_F(ExprTest, SymbolPaths) {
    // Each doubled backslash is one character of the text, which matters for the columns: in
    // \\prog\mod\nosuch column 10 is the backslash before nosuch.
    TEST_DefineSymbol("\\\\prog\\mod\\x", ParAddress{11, 0x11000000, 0x400, 0});
    TEST_DefineSymbol("\\mod\\12", ParAddress{11, 0x11000000, 0x420, 0});
    TEST_DefineSymbol("mod\\y", ParAddress{11, 0x21000000, 0x500, 0});
    TEST_DefineSymbol("`a b`", ParAddress{11, 0x21000000, 0x600, 0});
    const EvalCase cases[] = {
        {"\\\\prog\\mod\\x", "A11:11000000:400"},
        {"\\\\prog\\mod\\x+4", "A11:11000000:404"},
        {"\\mod\\12", "A11:11000000:420"},
        {"mod\\y", "A11:21000000:500"},
        {"`a b`", "A11:21000000:600"},
        {"E:mod\\y", "A11:A1000000:500"},
        {"\\\\prog\\mod\\nosuch", "##sym_notfnd@10"},
        {"nosuch", "##sym_notfnd@0"},
    };
    RUN(cases);
    // the order of the parts, checked without lookups
    EXPECT_EQ(InterpretRaise("\\\\prog\\\\q", 0, true).key, "##PAR_222");
    EXPECT_EQ(InterpretRaise("mod\\\\x", 0, true).key, "##PAR_220");
    // A part made of digits is refused with one name after it, but passes with two.
    EXPECT_EQ(InterpretRaise("\\12\\x", 0, true).key, "##PAR_221");
    EXPECT_FALSE(InterpretRaise("\\12\\m\\x", 0, true).raised);
    Interpret("mod\\y");
    EXPECT_EQ(PAR_Result().scaninfo.s_segment_scanned, 1u);
    EXPECT_EQ(g_par.stack_count, 0u);
}

TEST_F(ExprTest, ClassNamesAndVariants) {
    char name[32];
    PAR_Convert_AccessMode_To_String(11, 0x11000000, name);
    EXPECT_STREQ(name, "P");
    // The low digits do not affect the name: 0x91000005 still gives EP, whose own word is
    // 0x91000000.
    PAR_Convert_AccessMode_To_String(11, 0x91000005, name);
    EXPECT_STREQ(name, "EP");
    PAR_Convert_AccessMode_To_String(11, 0x1234, name);
    EXPECT_STREQ(name, "empty:");
    EXPECT_EQ(PAR_LookupAccessClass("ep"), 0x91000000);
    EXPECT_EQ(PAR_LookupAccessClass("nope"), -1);
    EXPECT_EQ(PAR_LookupAccessClass(""), -1);
    // An entry with an empty name ends the table. A class added to it is expected to have an E:
    // form unless its name joins the five exceptions here.
    for (const AccessClassEntry* e = PAR_H8_AccessClasses; e->name[0]; ++e) {
        bool none = std::strcmp(e->name, "EEPROM") == 0 || std::strcmp(e->name, "EE") == 0 ||
                    std::strcmp(e->name, "VM") == 0 || std::strcmp(e->name, "USR") == 0 ||
                    std::strcmp(e->name, "AVM") == 0;
        EXPECT_EQ(PAR_Unvalid_E_AccessMode(11, e->word), none ? -1 : 0) << e->name;
    }
    EXPECT_EQ(PAR_Bitaddress_AccessMode(0x30000), 0);  // the H8 has no bit addresses
}

}  // namespace
