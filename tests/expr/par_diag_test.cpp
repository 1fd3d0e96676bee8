// The parser's diagnostic dump: its lines after a pass and before an error is raised.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/services.h"
#include "expr/par_diag.h"
#include "expr_fixture.h"

namespace {

std::vector<std::string> g_lines;

class ParDiagTest : public ExprTest {
protected:
    void SetUp() override {
        ExprTest::SetUp();
        saved_ = HOST_Display().printInfo;
        HOST_Display().printInfo = [](const char* t) {
            g_lines.emplace_back(t);
            return 1;
        };
        g_lines.clear();
    }
    void TearDown() override {
        HOST_Display().printInfo = saved_;
        PAR_SetDiagOption(0);
    }
    int (*saved_)(const char*) = nullptr;
};

TEST_F(ParDiagTest, OffByDefaultAndOnlyBitZeroOfTheLowByteCounts) {
    Interpret("10.");
    EXPECT_TRUE(g_lines.empty());
    PAR_SetDiagOption(0x100);   // the word's higher bytes are not the dump's
    Interpret("10.");
    EXPECT_TRUE(g_lines.empty());
    PAR_SetDiagOption(1);
    Interpret("10.");
    EXPECT_FALSE(g_lines.empty());
}

TEST_F(ParDiagTest, InterpreterDumpOfADecimalNumber) {
    PAR_SetDiagOption(1);
    Interpret("10.");
    ASSERT_EQ(g_lines.size(), 15u);
    const std::vector<std::string> head = {
        "----- PAR-Diagnose : Interpreter-Version -----",
        "\"10.\"",
        "    ^",
        "Result.type       :  8 : Integer",
        "Result.value.i    : 0A : 10.",
        "Result.length     : 8",
        "Result.s_variable : FALSE",
        "Result.s_adr      : FALSE",
        "Result.s_tos      : FALSE",
    };
    for (std::size_t i = 0; i < head.size(); ++i) EXPECT_EQ(g_lines[i], head[i]) << i;
    EXPECT_EQ(g_lines[9].rfind("Result.p_ib       : ", 0), 0u);
    EXPECT_EQ(g_lines[10], "s_switches        : 0");
    EXPECT_EQ(g_lines[11].rfind("Result.scaninfo.last_symbol      : ", 0), 0u);
    EXPECT_EQ(g_lines[12].rfind("Result.scaninfo.skipped_LF       : ", 0), 0u);
    EXPECT_EQ(g_lines[13], "Result.scaninfo.s_segment_scanned: FALSE");
    EXPECT_EQ(g_lines[14], "Result.scaninfo.s_bankno_scanned : FALSE");
}

TEST_F(ParDiagTest, SyntaxCheckListsThePossibleTypes) {
    PAR_SetDiagOption(1);
    PAR_Syntaxcheck("1+2", 0);
    ASSERT_GE(g_lines.size(), 4u);
    EXPECT_EQ(g_lines[0], "----- PAR-Diagnose : Syntaxcheck-Version -----");
    EXPECT_EQ(g_lines[1], "\"1+2\"");
    EXPECT_EQ(g_lines[3].rfind("moegliche Resulttypen :  f_types : ", 0), 0u);
    // One name line per set bit, in the table's order, before the common lines.
    std::size_t at = 4;
    std::vector<std::string> names;
    while (at < g_lines.size() && g_lines[at].rfind("Result.", 0) != 0) names.push_back(g_lines[at++]);
    EXPECT_FALSE(names.empty());
    EXPECT_EQ(g_lines[at].rfind("Result.length", 0), 0u);
}

TEST_F(ParDiagTest, AnErrorShowsItsCodePositionAndKeyBeforeItIsRaised) {
    PAR_SetDiagOption(1);
    Raised r = InterpretRaise("1+)");
    ASSERT_TRUE(r.raised);
    ASSERT_GE(g_lines.size(), 7u);
    EXPECT_EQ(g_lines[0], "----- PAR-Diagnose : Interpreter-Version -----");
    EXPECT_EQ(g_lines[1], "\"1+)\"");
    EXPECT_EQ(g_lines[2], std::string(static_cast<std::size_t>(r.column) + 1, ' ') + "^");
    EXPECT_EQ(g_lines[3], "Result.type       :  20000000 : Error");
    const std::string key = PAR_Result().value.error.search_item;
    EXPECT_EQ(key.rfind("##PAR_", 0), 0u);
    EXPECT_EQ(g_lines[4], "Result.value.error.no          : " + std::to_string(PAR_Result().value.error.no) + ".");
    EXPECT_NE(g_lines[5].find(" : relativ " + std::to_string(r.column) + "."), std::string::npos) << g_lines[5];
    EXPECT_EQ(g_lines[6], "Result.value.error.search_item : \"" + key + "\"");
}

TEST_F(ParDiagTest, AQuietErrorIsDumpedOnceAtTheEndOfThePass) {
    PAR_SetDiagOption(1);
    Interpret("1+)", PAR_SW_QUIET);
    int titles = 0;
    for (const std::string& l : g_lines) titles += l.rfind("----- PAR-Diagnose", 0) == 0;
    EXPECT_EQ(titles, 1);
    EXPECT_EQ(g_lines[3], "Result.type       :  20000000 : Error");
}

// The value lines of the whole 64-bit integer and of a range's pairs, two bounds each.
TEST_F(ParDiagTest, ValueLinesOfIntegersAndRanges) {
    const struct {
        const char* input;
        std::vector<std::string> lines;
    } cases[] = {
        {"9223372036854775807.", {"Result.value.i    : 7FFFFFFFFFFFFFFF : 9223372036854775807."}},
        {"4294967296.", {"Result.value.i    : 100000000 : 4294967296."}},
        {"-1.", {"Result.value.i    : FFFFFFFFFFFFFFFF : 18446744073709551615."}},
        {"10..20", {"Result.value.r.elnumber : 2.", "Result.value.r.elemente : 10--20"}},
        {"(1--5)||(7--9)", {"Result.value.r.elnumber : 4.", "Result.value.r.elemente : 1--5:O:7--9"}},
    };
    PAR_SetDiagOption(1);
    for (const auto& c : cases) {
        g_lines.clear();
        Interpret(c.input);
        ASSERT_GT(g_lines.size(), 4u + c.lines.size()) << c.input;
        for (std::size_t i = 0; i < c.lines.size(); ++i) EXPECT_EQ(g_lines[4 + i], c.lines[i]) << c.input;
    }
}

TEST_F(ParDiagTest, StringsAndOtherKinds) {
    PAR_SetDiagOption(1);
    Interpret("\"abc\"");
    bool found = false;
    for (const std::string& l : g_lines) found |= l == "Result.value.s    : \"abc\"";
    EXPECT_TRUE(found);
    g_lines.clear();
    PAR_DIAG(PAR_DIAG_COMPILER, "x", 0);
    EXPECT_EQ(g_lines[0], "----- PAR-Diagnose : Compiler-Version    -----");
    EXPECT_EQ(g_lines[3], "momentan noch nicht implementiert !!!");
    g_lines.clear();
    PAR_DIAG(9, "x", 0);
    ASSERT_EQ(g_lines.size(), 1u);
    EXPECT_EQ(g_lines[0], "internal Error: PAR_DIAG_1 !!!");
}

TEST_F(ParDiagTest, ACaretFarBehindTheStartBecomesTheEndMarker) {
    PAR_SetDiagOption(1);
    Interpret(std::string(300, ' ') + "1");
    ASSERT_GE(g_lines.size(), 3u);
    EXPECT_EQ(g_lines[1].size(), 257u);   // quotes and 255 characters
    EXPECT_EQ(g_lines[2], std::string(256, ' ') + ">");
}

}  // namespace
