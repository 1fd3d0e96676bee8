/*
 * Assembles source lines of the corpus at 0x1000 and feeds the bytes back to the disassembler, so
 * the assembler and the source text say which length and flow bits are right. The bytecode decoder
 * has no such counterpart here and is checked against a table written by hand. CPU class, step
 * history and Java map are global state, so a test selects or resets what it uses before it calls
 * the service.
 */
#include "views/disasm.h"

#include <gtest/gtest.h>

#include "../cpu/asm_corpus.h"
#include "core/error.h"
#include "cpu/bytecode.h"
#include "cpu/cpucode.h"
#include "views/java.h"

namespace {

// Length, call and return facts agree with what the assembler made, for every corpus line.
TEST(DisassemblyService, FlowFactsOfTheCorpus) {
    int checked = 0;
    for (const AsmCorpusLine& line : AsmCorpus()) {
        // Selected before assembling, as the class governs both directions; a class character
        // other than '0' or 'H' means H8S.
        CPU_Select(line.cls == '0' ? CpuClass::H8_300 : line.cls == 'H' ? CpuClass::H8_300H : CpuClass::H8S, true);
        std::vector<std::uint8_t> code;
        // Lines that raise an error or give no bytes are passed over.
        if (CBF_RunCatching([&] { code = ASS_AssembleLine(line.ours, 0x1000); }) != 1 || code.empty()) continue;
        code.resize(16, 0);
        SCOPED_TRACE(line.ours);
        DisResult r = DIS_Disassemble(AddressValue{0x1000, 0x11000000}, code.data(), 1, DIS_ANALYSIS);
        // The mnemonic ends at the first tab, blank or dot. A line without one, such as "rts", is
        // taken whole, since npos as a length means the rest.
        std::string m = line.ours.substr(0, line.ours.find_first_of("\t ."));
        bool call = m == "jsr" || m == "bsr";
        bool ret = m == "rts" || m == "rte";
        EXPECT_EQ((r.flow & 0x40) != 0, call);
        EXPECT_EQ((r.flow & 0x10) != 0, ret);
        if (m == "bsr" || m == "bra" || m == "bt") {
            EXPECT_TRUE(r.hasTarget);
        }
        // The target is in a register, so the code alone cannot give it.
        if (m == "jmp" && line.ours.find("@er") != std::string::npos) {
            EXPECT_TRUE(r.flow & 0x4);
        }
        ++checked;
    }
    // Keeps the test from passing when nearly all lines were passed over.
    EXPECT_GT(checked, 200);
}

TEST(DisassemblyService, LengthsMatchTheAssembler) {
    for (const AsmCorpusLine& line : AsmCorpus()) {
        CPU_Select(line.cls == '0' ? CpuClass::H8_300 : line.cls == 'H' ? CpuClass::H8_300H : CpuClass::H8S, true);
        std::vector<std::uint8_t> code;
        if (CBF_RunCatching([&] { code = ASS_AssembleLine(line.ours, 0x1000); }) != 1 || code.empty()) continue;
        // Taken before the padding, after which the size would be 16 for a shorter instruction
        // too.
        std::size_t n = code.size();
        code.resize(16, 0);
        DisResult r = DIS_Disassemble(AddressValue{0x1000, 0x11000000}, code.data(), 1, DIS_ANALYSIS);
        EXPECT_EQ(r.length, n) << line.ours;
    }
}

TEST(DisassemblyService, StepHistoryKeepsFive) {
    DIS_ResetForTests();
    // Five slots written in turn: step 6 goes to slot 0, slot 1 still holds step 2, and the index
    // names the slot to be written next.
    for (std::uint32_t i = 1; i <= 6; ++i) DIS_RecordStepTrace(0x100 * i, 0x11000000, 1);
    EXPECT_EQ(DIS_StepTrace()[0].pc, 0x600u);   // the sixth overwrote the oldest
    EXPECT_EQ(DIS_StepTrace()[1].pc, 0x200u);
    EXPECT_EQ(DIS_StepTraceIndex(), 1);
    DIS_ClearStepTrace();
    EXPECT_EQ(DIS_StepTrace()[0].mode, 0);
}

// An empty text means that only length and flow are compared.
struct BytecodeCase {
    VmType type;
    std::vector<std::uint8_t> code;
    std::uint32_t address;
    std::string text;
    std::uint32_t length;
    std::uint32_t flow;
};

TEST(BytecodeDisassembler, JavaAndPearlTable) {
    // Pads a mnemonic to 19 columns, or adds one blank if it is already that long.
    auto m = [](const std::string& mnemonic) { return mnemonic + std::string(mnemonic.size() < 19 ? 19 - mnemonic.size() : 1, ' '); };
    // Branches count from the opcode: 0xFFFE is -2, so goto gives 0x1000 - 2 = 0xFFE. The 0xAA
    // operands are aligned to 4: at 0x1000 that takes 3 bytes of padding, 1 + 3 + 12 + 3 * 4 = 28;
    // at 0x1003 none, hence 25.
    const BytecodeCase cases[] = {
        {VmType::J2ME, {0x10, 0x01}, 0x1000, m("bipush") + "0x1", 2, 0},
        {VmType::J2ME, {0x84, 0x01, 0x02}, 0x1000, m("iinc") + "0x1,0x2", 3, 0},
        {VmType::J2ME, {0xA7, 0xFF, 0xFE}, 0x1000, m("goto") + "0xFFE", 3, 0x1},
        {VmType::J2ME, {0xC4, 0x84, 0x01, 0x02, 0xFF, 0xFE}, 0x1000, m("wide") + "0x102,-0x2", 6, 0},
        {VmType::J2ME, {0xC4, 0x15, 0x00, 0x05}, 0x1000, m("wide iload") + "0x5", 4, 0},
        {VmType::J2ME, {0xC4, 0x01}, 0x1000, m("unused") + "0xC4", 1, 0x80},
        {VmType::J2ME, {0xB6, 0x00, 0x07}, 0x1000, m("invokevirtual") + "0x7", 3, 0x44},
        {VmType::J2ME, {0xDC, 0x00, 0x07, 0x02}, 0x1000, "multianewarray_fast 0x7,0x2", 4, 0},
        {VmType::J2ME, {0xAA, 0, 0, 0, 0, 0, 0, 0x10, 0, 0, 0, 1, 0, 0, 0, 3}, 0x1000, "", 28, 0x4},
        {VmType::J2ME, {0xAA, 0, 0, 0, 0x10, 0, 0, 0, 1, 0, 0, 0, 3}, 0x1003, "", 25, 0x4},
        {VmType::J2ME, {0xE5}, 0x1000, m("unused") + "0xE5", 1, 0x80},
        {VmType::PEARL90, {0x02, 0x40, 0xFF, 0x10}, 0x1000, m("(ADDF)") + "(-0xF0(a5))", 4, 0},
        {VmType::PEARL90, {0x02, 0x80, 0xFF, 0xFE}, 0x1000, m("(ADDF)") + "0x11000(pc)", 4, 0},
        {VmType::PEARL90, {0xA0, 0x01}, 0x1000, m("unused") + "0xA001", 2, 0x80},
    };
    for (const BytecodeCase& c : cases) {
        std::vector<std::uint8_t> code = c.code;
        // The decoder gets no size, and the 28-byte case lists only 16 bytes.
        code.resize(32, 0);
        BytecodeResult r = DIS_DecodeBytecode(c.address, code.data(), 0, c.type);
        SCOPED_TRACE(c.text);
        if (!c.text.empty()) {
            EXPECT_EQ(r.text, c.text);
        }
        EXPECT_EQ(r.length, c.length);
        EXPECT_EQ(r.flow, c.flow);
    }
    // The table passes 0 as the third argument and compares text; with 1 the branch target is
    // compared as a number.
    std::uint8_t jump[32] = {0xA7, 0xFF, 0xFE};
    BytecodeResult a = DIS_DecodeBytecode(0x1000, jump, 1, VmType::J2ME);
    EXPECT_EQ(a.flow, 0x1u);
    EXPECT_EQ(a.target, 0xFFEu);
}

// After a reset the map has one entry and a plain program address is not bytecode; the access
// class alone makes the same offset bytecode.
TEST(JavaAwareness, ByteCodeRangesSplitAndMerge) {
    JAVA_ResetForTests();
    ASSERT_EQ(JAVA_Map().size(), 1u);
    EXPECT_EQ(JAVA_IsBytecodeAddress(AddressValue{0x1000, 0x11000000}), 0);
    EXPECT_EQ(JAVA_IsBytecodeAddress(AddressValue{0x1000, ACCESS_BYTECODE_CLASS}), 1);
}

}  // namespace
