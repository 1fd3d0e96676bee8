// The assembler over a corpus with a line for every opcode row in every class: each line selects
// the row it was made for, gives the same code as the reference assembler, and survives the
// round trip assemble -> decode -> assemble.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>

#include "asm_corpus.h"
#include "asm_decode_source.h"
#include "core/error.h"
#include "cpu/asm.h"
#include "cpu/cpucode.h"
#include "cpu/dis.h"
#include "hex_bytes.h"

namespace {

CpuClass ClassOf(char c) {
    return c == '0' ? CpuClass::H8_300 : c == 'H' ? CpuClass::H8_300H : CpuClass::H8S;
}

struct Assembled {
    bool ok = false;
    std::vector<std::uint8_t> code;
    std::string key;
    int row = -1;
};

Assembled Assemble(char cls, const std::string& line, std::uint32_t address) {
    CPU_Select(ClassOf(cls));
    ASS_ResetForCpu();
    Assembled a;
    ASS_Context().last_row = -1;
    a.ok = CBF_RunCatching([&] { a.code = ASS_AssembleLine(line, address); }) == 1;
    if (!a.ok) a.key = CBF_LastRaisedKey() ? CBF_LastRaisedKey() : "";
    a.row = ASS_Context().last_row;
    return a;
}

class AsmCorpusTest : public ::testing::Test {
protected:
    void TearDown() override {
        CPU_Select(CpuClass::H8S);
        ASS_ResetContext();
        DIS_ResetState();
    }
};

TEST_F(AsmCorpusTest, EveryRowIsReachedByItsLine) {
    std::set<int> reached;
    for (const AsmCorpusLine& l : AsmCorpus()) {
        const Assembled a = Assemble(l.cls, l.ours, 0x100);
        SCOPED_TRACE(std::string(1, l.cls) + " " + l.ours);
        ASSERT_TRUE(a.ok) << a.key;
        if (l.row < 0) continue;
        EXPECT_EQ(a.row, l.row) << "won by " << ASS_Opcodes()[std::size_t(a.row)].mnemonic;
        reached.insert(a.row);
    }
    for (std::size_t r = 0; r < ASS_Opcodes().size(); ++r) {
        const std::string m = ASS_Opcodes()[r].mnemonic;
        if (m == "EQU" || m == "ORG" || m == "UNDEF") continue;
        EXPECT_TRUE(reached.count(int(r))) << "row " << r << " " << m;
    }
}

// Lines the reference assembler refuses although the row exists on the chip: it takes no
// register list of four registers starting at er4 and no pair er6-er7 (neither occurs here), so
// nothing is expected in this list today.
bool ReferenceMayReject(const AsmCorpusLine&) { return false; }

TEST_F(AsmCorpusTest, MatchesTheReferenceAssembler) {
    for (char cls : {'0', 'H', 'S'}) {
        const std::string base = std::string(ZQ7_BINARY_DIR) + "/asm_ref/" + cls;
        std::ifstream bin(base + ".bin", std::ios::binary);
        if (!bin) GTEST_SKIP() << "reference code not built";
        const std::vector<std::uint8_t> ref((std::istreambuf_iterator<char>(bin)),
                                            std::istreambuf_iterator<char>());
        std::set<std::uint32_t> rejected;
        std::ifstream rj(base + ".bin.rejected");
        std::string hex;
        while (rj >> hex) rejected.insert(std::uint32_t(std::stoul(hex, nullptr, 16)));
        std::uint32_t address = 0;
        for (const AsmCorpusLine& l : AsmCorpus()) {
            if (l.cls != cls) continue;
            SCOPED_TRACE(std::string(1, cls) + " " + l.ours + "  |  " + l.ref);
            const std::uint32_t at = address;
            address += 16;
            if (rejected.count(at)) {
                EXPECT_TRUE(ReferenceMayReject(l)) << "the reference assembler rejects it";
                continue;
            }
            const Assembled a = Assemble(cls, l.ours, at);
            ASSERT_TRUE(a.ok) << a.key;
            ASSERT_LE(at + 16, ref.size());
            EXPECT_EQ(HexBytes(a.code.data(), a.code.size()), HexBytes(&ref[at], a.code.size()));
            for (std::size_t i = a.code.size(); i < 16; ++i)
                EXPECT_EQ(ref[at + i], 0) << "the reference code is longer";
        }
    }
}

TEST_F(AsmCorpusTest, RoundTripThroughTheDecoder) {
    for (const AsmCorpusLine& l : AsmCorpus()) {
        const std::uint32_t address = 0x1000;
        const Assembled a = Assemble(l.cls, l.ours, address);
        SCOPED_TRACE(std::string(1, l.cls) + " " + l.ours);
        ASSERT_TRUE(a.ok) << a.key;
        std::vector<std::uint8_t> bytes = a.code;
        bytes.resize(12, 0);
        CPU_Select(ClassOf(l.cls));
        DisDecodeState& st = DIS_State();
        st.code = bytes.data();
        DIS_DecodeH8();
        ASSERT_FALSE(st.invalid);
        EXPECT_EQ(st.length, a.code.size());
        const std::string again = SourceFromDecode(l.cls, address);
        const Assembled b = Assemble(l.cls, again, address);
        ASSERT_TRUE(b.ok) << again << ": " << b.key;
        EXPECT_EQ(HexBytes(b.code.data(), b.code.size()), HexBytes(a.code.data(), a.code.size())) << again;
    }
}

}  // namespace
