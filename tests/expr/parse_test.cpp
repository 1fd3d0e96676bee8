/*
 * Evaluates expression texts through the expression fixture and compares the rendered result, or
 * the raised key and its column, with the expected one. The shared state is g_par and the object
 * behind PAR_Result(), so checks on them must follow directly after the evaluation they describe.
 * Switches passed with a text change where an argument ends, how a leading sign is taken and
 * whether an error is raised or returned. A separate pass checks syntax alone and yields a set of
 * possible types instead of a value.
 */
#include <string>

#include "expr/par_internal.h"
#include "expr_fixture.h"

namespace {

// The count comes from sizeof, so cases must be a real array in scope; a pointer would give a
// wrong count. The ## drops the comma when no extra argument is passed.
#define RUN(cases, ...) RunCases(cases, sizeof(cases) / sizeof(cases[0]), ##__VA_ARGS__)

TEST_F(ExprTest, StructureAndEndingTokens) {
    // With these defined, a<b<c gets as far as the chained comparison; x and y stay undefined, so
    // "x y" fails at the lookup.
    TEST_DefineSymbol("a", ParAddress{11, 0x21000000, 0x10, 0});
    TEST_DefineSymbol("b", ParAddress{11, 0x21000000, 0x20, 0});
    TEST_DefineSymbol("c", ParAddress{11, 0x21000000, 0x30, 0});
    // The number after @ is the zero-based offset of the error: in 1==2==3 the second == starts at
    // 4, and 1+ fails at 2, just past the text. For 1+2*3<<1 the shift is done before the
    // addition: 2*3 is 6, shifted 12, plus 1 is 13, Hex:D.
    const EvalCase cases[] = {
        {"1<2<3", "##PAR_200@3"},
        {"a<b<c", "##PAR_200@3"},
        {"1==2==3", "##PAR_200@4"},
        {"1 2", "Hex:1"},                // a blank ends the argument
        {"1 /Byte", "Hex:1"},
        {"(1+2)*3", "Hex:9"},
        {"(1+2", "##PAR_246@4"},
        {"{1+2", "##PAR_252@4"},
        {"1+", "##PAR_253@2"},
        {"*2", "##PAR_253@0"},
        {"?", "##PAR_220@0"},
        {"1)", "##PAR_348@1"},
        {"1]", "##PAR_347@1"},
        {"1[", "##PAR_347@1"},
        {"(1+2))", "##PAR_348@5"},
        {"1@", "##PAR_130@1"},
        {"x y", "##sym_notfnd@0"},
        {"", "Empty"},
        {",", "Empty"},
        {";", "Empty"},
        {"/Byte", "Empty"},
        {"\n", "Empty"},
        {"-1--5", "##PAR_241@0"},         // the prefix minus takes the whole range
        {"(-1)--5", "R:0-5,FFFFFFFFFFFFFFFF-FFFFFFFFFFFFFFFF"},
        {"1+2*3<<1", "Hex:D"},
        {"1|2&3", "Hex:3"},
        {"2+3==5&&1", "##PAR_207@6"},
        {"(2+3==5)&&(1==1)", "B:1"},
    };
    RUN(cases);
    // Each switch turns its character from an error into an end of the argument: without one,
    // "(1+2))" gives ##PAR_348@5 in the table above.
    EXPECT_EQ(Outcome("(1+2))", PAR_SW_CLOSEPAREN), "Hex:3");
    EXPECT_EQ(Outcome("1(", PAR_SW_OPENPAREN), "Hex:1");
    EXPECT_EQ(Outcome("1@", PAR_SW_AT), "Hex:1");
    EXPECT_EQ(Outcome("1]", PAR_SW_CLOSEBRACKET), "Hex:1");
    // Record ranges: a leading sign is the range's bounds', and only the first operand's.
    const std::pair<const char*, const char*> signedStart[] = {
        {"-20--15", "R:FFFFFFFFFFFFFFE0-FFFFFFFFFFFFFFEB"},   // -20 to -15
        {"(-1)--5", "R:0-5,FFFFFFFFFFFFFFFF-FFFFFFFFFFFFFFFF"},   // across the wrap
        {"-2++5", "R:0-3,FFFFFFFFFFFFFFFE-FFFFFFFFFFFFFFFF"},   // a length is not negated
        {"-1", "Hex:FFFFFFFFFFFFFFFF"},
        {"+3--5", "R:3-5"},
        {"-3*2", "Hex:FFFFFFFFFFFFFFFA"},
        {"-(1--5)", "##PAR_241@0"},
        {"1--5", "R:1-5"},
    };
    // The numbers are hex, so -20 is FFFFFFFFFFFFFFE0. In -2++5 the end is -2 + 5 = 3, and since
    // the range crosses zero it is rendered as two pieces, the low one first. A minus before a
    // parenthesized range is still refused.
    for (const auto& [text, want] : signedStart) EXPECT_EQ(Outcome(text, PAR_SW_SIGNEDSTART), want) << text;
}

TEST_F(ExprTest, NextArgumentPositionAndScanInfo) {
    Interpret("1+2,3");
    // p_ib is left on the comma at offset 3, and last_symbol holds the comma's token number. With
    // PAR_SW_SKIPEND the separator is passed too, including a blank before it, which gives 5
    // below.
    EXPECT_EQ(PAR_Result().p_ib - Text(), 3);
    EXPECT_EQ(PAR_Result().scaninfo.last_symbol, 3u);
    Interpret("1+2 ,3", PAR_SW_SKIPEND);
    EXPECT_EQ(PAR_Result().p_ib - Text(), 5);
    Interpret("7\nnext", PAR_SW_SKIPEND);
    // The line feed is counted only when it is skipped; without the switch it stays unread at
    // offset 1.
    EXPECT_EQ(PAR_Result().scaninfo.skipped_LF, 1u);
    EXPECT_EQ(PAR_Result().p_ib - Text(), 2);
    Interpret("7\nnext");
    EXPECT_EQ(PAR_Result().scaninfo.skipped_LF, 0u);
    EXPECT_EQ(PAR_Result().p_ib - Text(), 1);
    Interpret("/Byte");
    EXPECT_EQ(PAR_Result().p_ib - Text(), 0);
    // the first value never occupies the value stack
    Interpret("1+2");
    EXPECT_EQ(g_par.stack_count, 0u);
    // Nested operands have to wait on the stack while the inner parentheses are worked out, so a
    // count of 0 shows that each push was matched by a pop.
    Interpret("(1+(2*(3-4)))<<1");
    EXPECT_EQ(g_par.stack_count, 0u);
}

TEST_F(ExprTest, VariableFlagFollowsTheLeftOperandAndBracesClearIt) {
    TEST_DefineSymbol("x", ParAddress{11, 0x21000000, 0x10, 0});
    Interpret("x");
    EXPECT_EQ(PAR_Result().s_variable, 1u);
    // Braces clear the flag but keep the value, which still renders as the address of x.
    Interpret("{x}");
    EXPECT_EQ(PAR_Result().s_variable, 0u);
    EXPECT_EQ(Render(PAR_Result()), "A11:21000000:10");
    Interpret("x+1");
    EXPECT_EQ(PAR_Result().s_variable, 1u);
    Interpret("1+x");  // any operand from a variable marks the result
    EXPECT_EQ(PAR_Result().s_variable, 1u);
    Interpret("1+{x}");
    EXPECT_EQ(PAR_Result().s_variable, 0u);
}

TEST_F(ExprTest, QuietErrorsReturnTheErrorResult) {
    Interpret("1+", PAR_SW_QUIET);
    // The reference is kept across the next Interpret call, so the later checks through r read the
    // new result, not this one.
    const ExprValue& r = PAR_Result();
    EXPECT_EQ(r.type, PAR_BIT_ERROR);
    EXPECT_EQ(r.value.error.no, 253u);
    EXPECT_STREQ(r.value.error.search_item, "##PAR_253");
    EXPECT_EQ(r.value.error.p_position - Text(), 2);
    EXPECT_FALSE(CBF_Failed());
    // a failed symbol lookup alone under switch 0x80
    Interpret("nosuch", PAR_SW_QUIETSYMBOL);
    EXPECT_EQ(r.type, PAR_BIT_ERROR);
    EXPECT_STREQ(r.value.error.search_item, "##sym_notfnd");
    // PAR_SW_QUIETSYMBOL does not cover syntax errors; an unfinished expression is still raised.
    EXPECT_EQ(InterpretRaise("1+", PAR_SW_QUIETSYMBOL).key, "##PAR_253");
}

TEST_F(ExprTest, CheckModeStaysSilentAtTheUnfinishedEnd) {
    PAR_HostSetExecuteMode(0);
    // In execute mode 0 these texts stop the evaluation with an empty key, as more input could
    // still complete them. 1+*2 below is wrong whatever follows, so it keeps its key.
    for (const char* text : {"", "1+", "1+ ", "(1", "\"abc", "P:"}) {
        SCOPED_TRACE(text);
        Raised r = InterpretRaise(text);
        EXPECT_TRUE(r.raised);
        EXPECT_EQ(r.key, "");
    }
    Raised r = InterpretRaise("1+*2");
    EXPECT_EQ(r.key, "##PAR_253");
    PAR_HostSetExecuteMode(1);
    EXPECT_EQ(InterpretRaise("1+ ").key, "##PAR_253");
    EXPECT_EQ(Outcome(""), "Empty");
}

// The syntax-check pass: the possible types, and its own errors.
TEST_F(ExprTest, SyntaxCheckTypeSets) {
    struct SetCase {
        const char* text;
        std::uint32_t set;
    };
    const SetCase cases[] = {
        {"1", PAR_BIT_HEX},
        {"1.", PAR_BIT_INTEGER},
        {"0y1+0x2", PAR_BIT_HEX},
        {"'a'+'b'", PAR_BIT_INTEGER},
        {"1.5*2", PAR_BIT_FLOAT},
        {"\"a\"+'b'", PAR_BIT_STRING},
        {"\"ab\"<<2", PAR_BIT_STRING},   // a string shift passes with the set String
        {"1<2", PAR_BIT_BOOLEAN},
        {"1--2", PAR_BIT_RANGE},
        {"1s--2s", PAR_BIT_TIMERANGE},
        {"P:1--2", PAR_BIT_ADDRRANGE},
        {"P:1", PAR_BIT_ADDRESS},
        {"P:(1--2)", PAR_BIT_ADDRRANGE},
        {"D:", PAR_BIT_EMPTY},
        {"nosuch", PAR_BIT_ADDRESS},     // no lookup in this pass
        {"F(1,\"x\",(2))", 0x4FFF},      // arguments are raw text here
        {"F()", 0x4FFF},
        {"!1", PAR_BIT_RANGE},
        {"P:1-P:2", PAR_BIT_HEX},
        {"", PAR_BIT_EMPTY},
    };
    for (const SetCase& c : cases) {
        SCOPED_TRACE(c.text);
        Raised r = InterpretRaise(c.text, 0, true);
        ASSERT_FALSE(r.raised) << r.key;
        // f_types is compared as a whole mask, so an extra possible type fails the case as well as
        // a missing one.
        EXPECT_EQ(PAR_Result().f_types, c.set);
    }
    struct ErrCase {
        const char* text;
        const char* key;
        long column;
    };
    // The column is not always the operator's: 1+"a" reports the + at 1, while 1=="a" reports the
    // right operand at 3.
    const ErrCase errors[] = {
        {"1==2==3", "##PAR_200", 4},
        {"1+\"a\"", "##PAR_229", 1},
        {"\"a\"-\"b\"", "##PAR_230", 3},
        {"(1==1)+1", "##PAR_232", 6},
        {"1==\"a\"", "##PAR_389", 3},
        {"\"a\"==1", "##PAR_218", 5},
        {"(1==1)<(2==2)", "##PAR_225", 6},
        {"1s==1", "##PAR_216", 4},
        {"F(1,)", "##PAR_253", 4},
        {"F(1", "##PAR_381", 3},
        {"F((1", "##PAR_384", 4},
        {"1+D:", "##PAR_269", 2},
        {"E:P:1", "##PAR_253", 2},
        {"-\"a\"", "##PAR_291", 0},
        {"~1.5", "##PAR_289", 0},
        {"\"a\"--1", "##PAR_244", 3},
        {"1s++1", "##PAR_247", 2},
        {"(1==1)||1", "##PAR_201", 6},
        {"(1==1)||(1--2)", "##PAR_201", 6},
        {"P:1&&1", "##PAR_337", 3},
        {"1||\"a\"", "##PAR_284", 1},
        {"\"a\"^^1", "##PAR_206", 3},
        {"1.5&1", "##PAR_215", 3},
        {"1|\"a\"", "##PAR_210", 1},
        {"\"a\"*2", "##PAR_235", 3},
        {"2<<\"a\"", "##PAR_236", 1},
    };
    for (const ErrCase& c : errors) {
        SCOPED_TRACE(c.text);
        Raised r = InterpretRaise(c.text, 0, true);
        EXPECT_EQ(r.key, c.key);
        EXPECT_EQ(r.column, c.column);
    }
}

}  // namespace

namespace {

TEST_F(ExprTest, ValueStackLimit) {
    std::string s(4000, 'a');
    std::string q = "\"" + s + "\"";
    // four long texts waiting for their right operands do not fit the 13,000-byte stack
    EXPECT_EQ(Outcome(q + "+(" + q + "+(" + q + "+(" + q + "+" + q + ")))").substr(0, 9), "##PAR_270");
    // Two long texts wait here, about 8,000 bytes, which fits. The right side is the longer string
    // with an equal start, so the comparison is true.
    EXPECT_EQ(Outcome(q + "<(" + q + "+'b')"), "B:1");
    std::string deep;
    // Small values reach the limit too: each "1+(" leaves one more operand waiting.
    for (int i = 0; i < 400; ++i) deep += "1+(";
    deep += "1";
    for (int i = 0; i < 400; ++i) deep += ")";
    EXPECT_EQ(Outcome(deep).substr(0, 9), "##PAR_270");
    EXPECT_EQ(Outcome("1+2"), "Hex:3");  // the next evaluation starts empty again
    EXPECT_EQ(g_par.stack_count, 0u);
}

}  // namespace
