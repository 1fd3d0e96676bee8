/*
 * Runs PAR_Evaluate and PAR_Evaluate_Bounded on arguments at the host cursor and checks the type
 * mask, the bounds and the final cursor position. The text may go on after the argument, so
 * evaluation ends at a comma or a line end. A failure arrives as a raised key, or with
 * PAR_SW_QUIET as an error value in the result record.
 */
#include "expr_fixture.h"

namespace {

constexpr std::uint32_t kNumbers = PAR_BIT_HEX | PAR_BIT_INTEGER;

TEST_F(ExprTest, EvaluateChecksTypesAndMovesTheCursor) {
    struct Case {
        const char* text;
        std::uint32_t mask;
        std::uint32_t switches;
        std::uint32_t type;   // expected result-type bit when nothing is raised
        const char* key;      // expected key, or null
        long cursor;          // cursor afterwards (when nothing is raised)
    };
    // In 1+2,3 the cursor stops on the comma at column 3, and PAR_SW_SKIPEND moves it past to 4.
    // An accepted empty argument steps over its comma even without that switch, while /Byte leaves
    // the cursor at 0.
    const Case cases[] = {
        {"1+2,3", kNumbers, 0, PAR_BIT_HEX, nullptr, 3},
        {"1+2,3", kNumbers, PAR_SW_SKIPEND, PAR_BIT_HEX, nullptr, 4},
        {"\"abc\"", kNumbers, 0, 0, "##STDPAR_101", 0},
        {"", kNumbers, 0, 0, "##STDPAR_100", 0},
        {",x", kNumbers, 0, 0, "##STDPAR_100", 0},
        {",x", kNumbers | PAR_BIT_EMPTY, 0, PAR_BIT_EMPTY, nullptr, 1},
        {"/Byte", kNumbers | PAR_BIT_EMPTY, 0, PAR_BIT_EMPTY, nullptr, 0},
        {"1==1", PAR_BIT_BOOLEAN, 0, PAR_BIT_BOOLEAN, nullptr, 4},
        {"1+", kNumbers, 0, 0, "##PAR_253", 0},
        // without the syntax-check pass the evaluating pass finds the wrong type
        {"\"abc\"", kNumbers, PAR_SW_NOSYNTAX, 0, "##STDPAR_101", 0},
        {"P:1", PAR_BIT_ADDRESS, PAR_SW_SYNTAXONLY, PAR_BIT_ADDRESS, nullptr, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::uint32_t type = 0;
        Raised r = Evaluate(c.text, c.mask, c.switches, &type);
        if (c.key) {
            ASSERT_TRUE(r.raised);
            EXPECT_EQ(r.key, c.key);
            // Only the ##STDPAR keys, which reject the argument as a whole, are tied to column 0;
            // the ##PAR_253 row goes without a column check.
            if (std::string(c.key).rfind("##STDPAR", 0) == 0) {
                EXPECT_EQ(r.column, 0);  // at the start of the argument
            }
            continue;
        }
        ASSERT_FALSE(r.raised) << r.key;
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(CursorColumn(), c.cursor);
    }
}

TEST_F(ExprTest, EvaluateQuietlyAndCountConsumedLineEnds) {
    std::uint32_t type = 0;
    Raised r = Evaluate("\"abc\"", kNumbers, PAR_SW_QUIET, &type);
    EXPECT_FALSE(r.raised);
    EXPECT_EQ(type, PAR_BIT_ERROR);
    // The number repeats only the digits of the key, so it does not tell ##STDPAR from ##PAR;
    // search_item holds the full key.
    EXPECT_EQ(PAR_Result().value.error.no, 101u);
    EXPECT_STREQ(PAR_Result().value.error.search_item, "##STDPAR_101");

    r = Evaluate("1+*", kNumbers, PAR_SW_QUIET, &type);
    EXPECT_FALSE(r.raised);
    EXPECT_EQ(type, PAR_BIT_ERROR);
    EXPECT_EQ(PAR_Result().value.error.no, 253u);

    // The counter is compared with its earlier value, so the test does not depend on where it
    // starts.
    std::uint32_t before = PAR_HostConsumedLineEnds();
    r = Evaluate("5\n6", kNumbers, PAR_SW_SKIPEND, &type);
    EXPECT_FALSE(r.raised);
    EXPECT_EQ(PAR_HostConsumedLineEnds(), before + 1);
    EXPECT_EQ(CursorColumn(), 2);
}

TEST_F(ExprTest, EvaluateBounded) {
    struct Case {
        const char* text;
        int report;
        int result;
        const char* key;
    };
    // The bounds are 2 and 0x10. With report set, 1 returns 1 for too low and 0x20 returns 2 for
    // too high; without it the same texts raise. An accepted empty argument returns 0, like a
    // value in range.
    const Case cases[] = {
        {"5", 0, 0, nullptr}, {"1", 1, 1, nullptr},          {"0x20", 1, 2, nullptr},
        {"1", 0, 0, "##STDPAR_103"}, {"0x20", 0, 0, "##STDPAR_104"}, {"P:1", 0, 0, "##STDPAR_105"},
        {",", 0, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The cursor points into text_, so the string must stay unchanged until the evaluation is
        // over.
        text_ = c.text;
        PAR_HostSetCursor(text_.c_str());
        // No case expects -1, so a call that never delivered a result cannot pass for one that
        // returned 0.
        int got = -1;
        int ok = CBF_RunCatching([&] {
            got = PAR_Evaluate_Bounded(2, 0x10, kNumbers | PAR_BIT_ADDRESS | PAR_BIT_EMPTY, c.report, 0);
        });
        if (c.key) {
            EXPECT_EQ(ok, 0);
            EXPECT_STREQ(CBF_LastRaisedKey(), c.key);
        } else {
            EXPECT_EQ(ok, 1);
            EXPECT_EQ(got, c.result);
        }
    }
}

}  // namespace
