// Whole source texts: labels over as many passes as they need, ORG ranges, the limits of the
// output, and where an error in a later line is reported.
#include <gtest/gtest.h>

#include "core/error.h"
#include "cpu/asm.h"
#include "cpu/cpucode.h"

namespace {

using B = std::vector<std::uint8_t>;

class AsmSource : public ::testing::Test {
protected:
    void SetUp() override {
        CPU_Select(CpuClass::H8S);
        ASS_ResetForCpu();
    }
    void TearDown() override { ASS_ResetContext(); }

    // Assembles, returning the raised key ("" when none).
    std::string Run(const std::string& text, std::uint32_t address, B* code = nullptr) {
        B out;
        const int ok = CBF_RunCatching([&] { out = ASS_AssembleSource(text, address); });
        if (code) *code = out;
        return ok ? "" : CBF_LastRaisedKey();
    }
};

TEST_F(AsmSource, ForwardAndBackwardLabels) {
    B code;
    ASSERT_EQ(Run("start: bra fwd\n nop\nfwd: rts\n bra start\nloop: bra loop\n", 0x1000, &code), "");
    EXPECT_EQ(code, (B{0x40, 0x02, 0x00, 0x00, 0x54, 0x70, 0x40, 0xF8, 0x40, 0xFE}));
}

TEST_F(AsmSource, LabelsMoveWhenABranchNeedsItsLongForm) {
    // the first pass takes the unknown label as near; the branch then needs 4 bytes, which moves
    // "mid" and "far" by 2 as well
    std::string text = " bra far\nmid: nop\n";
    for (int i = 0; i < 100; ++i) text += " nop\n";
    text += "far: bra mid\n";
    B code;
    ASSERT_EQ(Run(text, 0, &code), "");
    ASSERT_EQ(code.size(), 4u + 2 + 200 + 4);
    // bra far: far is at 4 + 2 + 200 = 206, displacement from 4
    EXPECT_EQ(B(code.begin(), code.begin() + 4), (B{0x58, 0x00, 0x00, 0xCA}));
    // bra mid at 206: mid is at 4, displacement 4 - 210 = -0xCE
    EXPECT_EQ(B(code.end() - 4, code.end()), (B{0x58, 0x00, 0xFF, 0x32}));
}

TEST_F(AsmSource, UnknownLabelIsAnError) {
    // neither a label nor a symbol: the evaluator's key (no symbols without a symbol table)
    EXPECT_EQ(Run(" bra nowhere\n", 0), "#sym_notavail");
    EXPECT_EQ(ASS_Context().error_offset, 5u);
}

TEST_F(AsmSource, OrgOpensRanges) {
    B code;
    ASSERT_EQ(Run(" nop\n org 0x2000\n rts\n rte\n org 0x3000\n sleep\n", 0x100, &code), "");
    EXPECT_EQ(code, (B{0x00, 0x00, 0x54, 0x70, 0x56, 0x70, 0x01, 0x80}));
    const AsmContext& c = ASS_Context();
    ASSERT_EQ(c.range_count, 3);
    EXPECT_EQ(c.ranges[0].start, 0x100u);
    EXPECT_EQ(c.ranges[0].end, 0x102u);
    EXPECT_EQ(c.ranges[1].start, 0x2000u);
    EXPECT_EQ(c.ranges[1].end, 0x2004u);
    EXPECT_EQ(c.ranges[2].start, 0x3000u);
    EXPECT_EQ(c.ranges[2].end, 0x3002u);
    EXPECT_EQ(c.next_address, 0x3002u);
    // without ORG the code is one block
    ASSERT_EQ(Run(" nop\n nop\n", 0x100, &code), "");
    EXPECT_EQ(ASS_Context().range_count, 0);
    EXPECT_EQ(ASS_Context().next_address, 0x104u);
}

TEST_F(AsmSource, Limits) {
    std::string ranges;
    for (int i = 0; i < 27; ++i) ranges += " org " + std::to_string(1000 + 10 * i) + ".\n nop\n";
    EXPECT_EQ(Run(ranges, 0), "");
    const std::string tooMany = ranges + " org 0x8000\n";
    EXPECT_EQ(Run(tooMany, 0), "##ASS_ToMuchRanges");
    EXPECT_EQ(ASS_Context().error_offset, tooMany.rfind("0x8000"));
    std::string big;
    for (int i = 0; i < 1249; ++i) big += " nop\n";
    B code;
    EXPECT_EQ(Run(big, 0, &code), "");
    EXPECT_EQ(code.size(), 2498u);
    EXPECT_EQ(Run(big + " nop\n", 0), "##ASS_CodeToLong");
    EXPECT_EQ(ASS_Context().error_offset, big.size() + 1);
    EXPECT_EQ(ASS_Context().error_line, 1250);
}

TEST_F(AsmSource, ErrorInALaterLine) {
    const std::string text = " nop\r\n nop\r\nhere: mov.b #0x100,r0l\r\n nop\r\n";
    EXPECT_EQ(Run(text, 0), "##ASS_Unkn_Adr_Art");
    const AsmContext& c = ASS_Context();
    EXPECT_EQ(c.error_line, 3);
    EXPECT_EQ(c.error_offset, text.find("#0x100"));
    EXPECT_EQ(c.input, c.error_offset + text.c_str());
}

}  // namespace
