/*
 * Drives the tokenizer directly, one PAR_Scan call at a time, and inspects the token number,
 * value, token text and read position it leaves in g_par. A table covers single tokens under the
 * three radix modes, and separate tests cover sequences, where a later scan continues from the
 * position the previous one left. The input must stay alive between scans because g_par points
 * into it. Raised errors are caught and turned into a key and a column.
 */
#include <cstring>

#include "expr/par_internal.h"
#include "expr_fixture.h"

namespace {

// A row with an error checks just key and column, so its token, type and value are not read. A
// type of 0 skips the type and value checks, as for operators. A null error with column -1 asks
// merely that the scan succeeds.
struct ScanCase {
    const char* text;
    int radix;            // 16 Hex, 10 Decimal, 0 Classic
    std::uint32_t token;  // 0 when an error is expected
    std::uint32_t type;
    std::uint64_t value;
    const char* error;    // expected key, or null
    long column;          // error column (-1: not checked)
};

// A trailing point makes a number decimal in each mode: "10" is 0x10 in modes 16 and 0, but "10."
// is 10. Times are counted in units of 1/12,800,000,000 s and cut to whole units: 1ns is 12.8,
// stored as 12. The largest whole second count is 720575940, giving 9223372032000000000; one more
// second would pass the signed 64-bit maximum. Leading zeros do not count towards the size of a
// hex number.
const ScanCase kCases[] = {
    // numbers by radix mode
    {"10", 16, 46, PAR_HEX, 0x10, nullptr, 0},
    {"10", 0, 46, PAR_HEX, 0x10, nullptr, 0},
    {"10", 10, 47, PAR_INTEGER, 10, nullptr, 0},
    {"10.", 16, 47, PAR_INTEGER, 10, nullptr, 0},
    {"10.", 10, 47, PAR_INTEGER, 10, nullptr, 0},
    {"1E3", 16, 46, PAR_HEX, 0x1E3, nullptr, 0},
    {"1E3", 10, 0, 0, 0, "##PAR_385", 0},
    {"0x", 16, 0, 0, 0, "##PAR_132", 2},
    {"0xFFFFFFFFFFFFFFFF", 16, 46, PAR_HEX, ~0ull, nullptr, 0},
    {"0x0000FFFFFFFFFFFFFFFF", 16, 46, PAR_HEX, ~0ull, nullptr, 0},
    {"0x1FFFFFFFFFFFFFFFF", 16, 0, 0, 0, "##PAR_298", 17},
    {"9223372036854775807.", 16, 47, PAR_INTEGER, 0x7FFFFFFFFFFFFFFFull, nullptr, 0},
    {"9223372036854775808.", 16, 0, 0, 0, "##PAR_298", 18},
    {"0y101", 16, 45, PAR_BINARY, 5, nullptr, 0},
    {"0y", 16, 0, 0, 0, "##PAR_131", 2},
    {"0y12", 16, 0, 0, 0, "##PAR_121", 3},
    {"101!", 0, 45, PAR_BINARY, 5, nullptr, 0},
    {"101!", 16, 0, 0, 0, "##PAR_385", 3},
    {"12G", 16, 0, 0, 0, "##PAR_108", 2},
    {"0x12(", 16, 0, 0, 0, "##PAR_108", 4},
    // time values: 1/12,800,000,000 s
    {"1.5ms", 16, 49, PAR_TIME, 19200000, nullptr, 0},
    {"1ns", 16, 49, PAR_TIME, 12, nullptr, 0},
    {"3s", 10, 49, PAR_TIME, 38400000000ull, nullptr, 0},
    {"2KS", 16, 49, PAR_TIME, 25600000000000ull, nullptr, 0},
    {"1.5us", 16, 49, PAR_TIME, 19200, nullptr, 0},
    {"1.5ns", 16, 0, 0, 0, "##PAR_245", 0},
    {"720575940s", 16, 49, PAR_TIME, 9223372032000000000ull, nullptr, 0},
    {"720575941s", 16, 0, 0, 0, "##PAR_298", 0},
    {"99999999999999999999s", 16, 0, 0, 0, "##PAR_298", 0},
    {"1.5e3s", 16, 0, 0, 0, "##PAR_114", 5},
    {"10m", 16, 0, 0, 0, "##PAR_124", 3},
    // characters and strings
    {"'a'", 16, 50, PAR_ASCII, 0x61, nullptr, 0},
    {"''", 16, 50, PAR_ASCII, 0, nullptr, 0},
    {"'''", 16, 50, PAR_ASCII, 0x27, nullptr, 0},
    {"'ab'", 16, 0, 0, 0, "##PAR_105", 2},
    {"\"abc", 16, 0, 0, 0, "##PAR_106", 4},
    // operators, Classic forms
    {"=", 16, 0, 0, 0, "##PAR_104", 1},
    {".", 16, 0, 0, 0, "##PAR_386", 1},
    {"=<", 16, 0, 0, 0, "##PAR_385", 0},
    {"=<", 0, 59, 0, 0, nullptr, 0},
    {"<>", 0, 61, 0, 0, nullptr, 0},
    {"<>", 16, 0, 0, 0, "##PAR_385", 0},
    {":A:", 0, 54, 0, 0, nullptr, 0},
    {":A:", 16, 0, 0, 0, "##PAR_385", 0},
    {"#O#", 0, 55, 0, 0, nullptr, 0},
    {"N:", 0, 70, 0, 0, nullptr, 0},
    {"||", 16, 52, 0, 0, nullptr, 0},
    {"^^", 16, 53, 0, 0, nullptr, 0},
    {"..", 16, 73, 0, 0, nullptr, 0},
    {"++", 16, 72, 0, 0, nullptr, 0},
    {"<<", 16, 68, 0, 0, nullptr, 0},
    {"!=", 16, 61, 0, 0, nullptr, 0},
    {"%", 16, 88, 0, 0, nullptr, 0},
    {" ,", 16, 3, 0, 0, nullptr, 0},
    {"  ", 16, 2, 0, 0, nullptr, 0},
    {"\n", 16, 5, 0, 0, nullptr, 0},
    // names
    {"P:0x100", 16, 83, 0, 0, nullptr, 0},
    {"\\x", 16, 38, PAR_ADDRESS, 0, nullptr, 0},
    {"\\12", 16, 33, PAR_ADDRESS, 0, nullptr, 0},
    {"\\\\", 16, 0, 0, 0, "##PAR_122", 2},
    {"@", 16, 0, 0, 0, nullptr, -1},  // an ordinary name character without switch 0x2000
};

class ScanTest : public ExprTest {
protected:
    // Scans the first token of text in the evaluating pass.
    Raised ScanOne(const char* text, std::uint32_t switches = 0) {
        // The text is copied into the fixture because g_par.pos keeps pointing into it after the
        // return; tests go on with PAR_Scan from there.
        text_ = text;
        Raised r;
        // CBF_RunCatching gives 0 when an error was raised and 1 otherwise. The switches are
        // assigned on each call, so one scan's switches do not carry over to the next.
        int ok = CBF_RunCatching([&] {
            g_par.switches = switches;
            g_par.input_start = g_par.pos = text_.c_str();
            PAR_Init();
            PAR_Scan();
        });
        if (!ok) {
            r.raised = true;
            // A null key must not reach std::string, so it becomes an empty one.
            r.key = CBF_LastRaisedKey() ? CBF_LastRaisedKey() : "";
            // The error position is a pointer into text_, so the column is valid only while text_
            // is unchanged.
            r.column = PAR_HostErrorPosition() - text_.c_str();
        }
        return r;
    }
};

TEST_F(ScanTest, TokensTypesValuesAndErrorsByRadixMode) {
    for (const ScanCase& c : kCases) {
        SCOPED_TRACE(std::string(c.text) + " radix " + std::to_string(c.radix));
        PAR_SetRadixMode(static_cast<std::uint8_t>(c.radix));
        // Rows that expect errors come before others in the table; clearing here keeps one row's
        // failure out of the next.
        CBF_ClearFailed();
        Raised r = ScanOne(c.text);
        if (c.error) {
            ASSERT_TRUE(r.raised);
            EXPECT_EQ(r.key, c.error);
            if (c.column >= 0) {
                EXPECT_EQ(r.column, c.column);
            }
            continue;
        }
        if (c.column < 0) {
            EXPECT_FALSE(r.raised);
            continue;
        }
        ASSERT_FALSE(r.raised) << r.key;
        EXPECT_EQ(g_par.token, c.token);
        if (c.type) {
            EXPECT_EQ(g_par.result.type, c.type);
            // Address rows carry 0 as a filler value, so only token and type are compared for
            // them.
            if (c.type != PAR_ADDRESS) {
                EXPECT_EQ(g_par.result.value.u, c.value);
            }
        }
    }
}

TEST_F(ScanTest, FloatsStringsAndNames) {
    ASSERT_FALSE(ScanOne("1.5e3").raised);
    EXPECT_EQ(g_par.token, 48u);
    EXPECT_EQ(FLOAT_ToInt64(g_par.result.value.f), 1500);
    EXPECT_EQ(g_par.result.length, 16u);

    ASSERT_FALSE(ScanOne("\"\"\"\"").raised);  // a doubled quote stands for one
    EXPECT_STREQ(g_par.result.value.s, "\"");
    // The length includes the terminating zero: one quote character plus one gives 2.
    EXPECT_EQ(g_par.result.length, 2u);

    ASSERT_FALSE(ScanOne("\"a\nb\"").raised);
    EXPECT_STREQ(g_par.result.value.s, "a\nb");

    ASSERT_FALSE(ScanOne("A::B+1").raised);
    EXPECT_EQ(g_par.token, 38u);
    EXPECT_STREQ(g_par.toktext, "A::B");

    // A name directly followed by a parenthesis becomes one token: the parenthesis is consumed,
    // the text is put in capitals and the position is on the first argument. With PAR_SW_OPENPAREN
    // the name stands alone and the parenthesis is the next token, 74.
    ASSERT_FALSE(ScanOne("name(1)").raised);
    EXPECT_EQ(g_par.token, 14u);
    EXPECT_STREQ(g_par.toktext, "NAME");
    EXPECT_EQ(*g_par.pos, '1');

    ASSERT_FALSE(ScanOne("name(1)", PAR_SW_OPENPAREN).raised);
    EXPECT_EQ(g_par.token, 38u);
    PAR_Scan();
    EXPECT_EQ(g_par.token, 74u);

    ASSERT_FALSE(ScanOne("P:0x100").raised);
    EXPECT_STREQ(g_par.toktext, "P");
    PAR_Scan();
    EXPECT_EQ(g_par.token, 46u);
    EXPECT_EQ(g_par.result.value.u, 0x100u);

    ASSERT_FALSE(ScanOne("a@b", PAR_SW_AT).raised);
    EXPECT_EQ(g_par.token, 38u);
    EXPECT_STREQ(g_par.toktext, "a");
    PAR_Scan();
    EXPECT_EQ(g_par.token, 89u);
}

TEST_F(ScanTest, RangesOfRadixNumbersAndDecimals) {
    // The first point must not be taken as the decimal suffix: 10 stays 0x10 and both points form
    // the range token.
    ASSERT_FALSE(ScanOne("10..20").raised);
    EXPECT_EQ(g_par.token, 46u);
    EXPECT_EQ(g_par.result.value.u, 0x10u);
    PAR_Scan();
    EXPECT_EQ(g_par.token, 73u);
    PAR_Scan();
    EXPECT_EQ(g_par.result.value.u, 0x20u);

    // Here the point does belong to the number, giving decimal 10, and -- yields the same token 73
    // as the two points above.
    ASSERT_FALSE(ScanOne("10.--20.").raised);
    EXPECT_EQ(g_par.token, 47u);
    EXPECT_EQ(g_par.result.value.u, 10u);
    PAR_Scan();
    EXPECT_EQ(g_par.token, 73u);
}

TEST_F(ScanTest, ClassicNameWithOperatorBetween) {
    PAR_SetRadixMode(0);
    // In Classic mode :A: ends the name and is an operator of its own, although a name may contain
    // :: as in A::B.
    ASSERT_FALSE(ScanOne("name:A:x").raised);
    EXPECT_EQ(g_par.token, 38u);
    EXPECT_STREQ(g_par.toktext, "name");
    PAR_Scan();
    EXPECT_EQ(g_par.token, 54u);
    PAR_Scan();
    EXPECT_EQ(g_par.token, 38u);
    EXPECT_STREQ(g_par.toktext, "x");
}

TEST_F(ScanTest, MasksAndTheOddDontCareWarning) {
    ASSERT_FALSE(ScanOne("0y1X01").raised);
    EXPECT_EQ(g_par.token, 80u);
    // An X sets its bit in mask_bits and leaves 0 in value_bits: 1X01 gives 1001 and 0100. In a
    // hex mask one X covers four bits, so 0x1X gives 0x10 and 0x0F.
    EXPECT_EQ(g_par.result.value.bitmask.value_bits, 0b1001u);
    EXPECT_EQ(g_par.result.value.bitmask.mask_bits, 0b0100u);

    PAR_HostSetExecuteMode(0);  // only checked: no warning
    ASSERT_FALSE(ScanOne("0x1X").raised);
    EXPECT_STREQ(PAR_HostLastWarning(), "");
    PAR_HostSetExecuteMode(1);
    ASSERT_FALSE(ScanOne("0x1X").raised);
    EXPECT_EQ(g_par.token, 81u);
    EXPECT_EQ(g_par.result.value.bitmask.value_bits, 0x10u);
    EXPECT_EQ(g_par.result.value.bitmask.mask_bits, 0x0Fu);
    EXPECT_STREQ(PAR_HostLastWarning(), "##PAR_499");
}

TEST_F(ScanTest, TokenTextLimit) {
    std::string longname(4096, 'a');
    Raised r = ScanOne(longname.c_str());
    ASSERT_TRUE(r.raised);
    EXPECT_EQ(r.key, "##PAR_329");
    // The longest token text is 4095 characters; the error points at the first one that does not
    // fit, at zero-based offset 4095.
    EXPECT_EQ(r.column, 4095);
    std::string fits(4095, 'a');
    EXPECT_FALSE(ScanOne(fits.c_str()).raised);
}

TEST_F(ScanTest, RawArguments) {
    struct RawCase {
        const char* text;
        std::uint32_t token;
        const char* value;
        const char* rest;
    };
    // A comma inside parentheses or quotes does not end the argument, and enclosing quotes are
    // dropped from the value. After an argument text the separator stays unread, whereas a
    // separator found first is itself consumed as the token.
    const RawCase cases[] = {
        {"  )", 75, nullptr, ""},
        {" , x", 3, nullptr, " x"},
        {"x(1,2),3", 51, "x(1,2)", ",3"},
        {"\"a,b\")", 51, "a,b", ")"},
        {"a b\nc", 51, "a b", "\nc"},
    };
    for (const RawCase& c : cases) {
        SCOPED_TRACE(c.text);
        text_ = c.text;
        g_par.input_start = g_par.pos = text_.c_str();
        PAR_Init();
        g_par.raw = 1;
        ASSERT_EQ(CBF_RunCatching([] { PAR_Scan(); }), 1);
        EXPECT_EQ(g_par.token, c.token);
        if (c.value) {
            EXPECT_STREQ(g_par.result.value.s, c.value);
        }
        EXPECT_STREQ(g_par.pos, c.rest);
        // The scan clears raw, so it applies to one token and has to be set again before each raw
        // scan.
        EXPECT_EQ(g_par.raw, 0);
    }
    // The end of the text does not end a raw argument: even plain abc is an error without a
    // separator after it. An open quote and an open parenthesis have their own keys.
    for (auto [text, key] : {std::pair{"\"abc", "##PAR_383"}, std::pair{"f(1", "##PAR_384"},
                             std::pair{"abc", "##PAR_381"}}) {
        text_ = text;
        g_par.input_start = g_par.pos = text_.c_str();
        PAR_Init();
        g_par.raw = 1;
        ASSERT_EQ(CBF_RunCatching([] { PAR_Scan(); }), 0);
        EXPECT_STREQ(CBF_LastRaisedKey(), key);
    }
}

}  // namespace
