// The assembler over a corpus with a line for every opcode row in every class: each line selects
// the row it was made for, gives the same code as the reference assembler, and survives the
// round trip assemble -> decode -> assemble.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>

#include "asm_corpus.h"
#include "core/error.h"
#include "cpu/asm.h"
#include "cpu/cpucode.h"
#include "cpu/dis.h"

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

std::string Hex(const std::uint8_t* b, std::size_t n) {
    std::string s;
    char x[4];
    for (std::size_t i = 0; i < n; ++i) {
        std::snprintf(x, sizeof x, "%02X ", b[i]);
        s += x;
    }
    return s;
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
            EXPECT_EQ(Hex(a.code.data(), a.code.size()), Hex(&ref[at], a.code.size()));
            for (std::size_t i = a.code.size(); i < 16; ++i)
                EXPECT_EQ(ref[at + i], 0) << "the reference code is longer";
        }
    }
}

// Our source text for a decoded instruction, in the class it was decoded for.
std::string SourceFromDecode(char cls, std::uint32_t address) {
    const DisDecodeState& st = DIS_State();
    const bool h300 = cls == '0', h8s = cls == 'S';
    std::string m = st.plain;
    // keywords that exist only in some classes, or not at all
    if (m == "bf") m = "brn";
    if (m == "subs.l") m = "subs";
    if (!h8s && (m == "ldc.b" || m == "ldc.w")) m = "ldc";
    if (!h8s && (m == "stc.w")) m = "stc";
    if (!h8s && m == "mulxu.b") m = "mulxu";
    char buf[64];
    auto reg16 = [](std::uint32_t v) { return std::string(v & 8 ? "e" : "r") + char('0' + (v & 7)); };
    auto areg = [&](std::uint32_t v) {
        if (!h300 && (v & 7) == 7) return std::string("sp");
        return std::string(h300 ? "r" : "er") + char('0' + (v & 7));
    };
    if (h300 && (m == "push" || m == "pop")) {
        const std::string r = reg16(st.slot[0].value);
        return m == "push" ? "mov.w " + r + ",@-r7" : "mov.w @r7+," + r;
    }
    std::string ops;
    for (int i = 0; i < 3 && st.slot[i].kind != OPK_NONE; ++i) {
        const DisOperandSlot& s = st.slot[i];
        const std::uint32_t v = s.value;
        std::string o;
        switch (s.kind) {
        case OPK_REG8: o = std::string("r") + char('0' + (v & 7)) + (v & 8 ? "l" : "h"); break;
        case OPK_REG16: o = reg16(v); break;
        case OPK_REG32: o = std::string("er") + char('0' + (v & 7)); break;
        case OPK_IND: o = "@" + areg(v); break;
        case OPK_POSTINC: o = "@" + areg(v) + "+"; break;
        case OPK_PREDEC: o = "@-" + areg(v); break;
        case OPK_DISP: {
            const bool wide = v & DIS_DISP32;
            std::int64_t d = wide ? std::int32_t(s.extra) : h300 ? std::int64_t(s.extra & 0xFFFF)
                                                                 : std::int16_t(s.extra & 0xFFFF);
            if (d < 0)
                std::snprintf(buf, sizeof buf, "@(0-0x%llX,%s)", static_cast<unsigned long long>(-d),
                              areg(v).c_str());
            else
                std::snprintf(buf, sizeof buf, "@(0x%llX,%s)", static_cast<unsigned long long>(d),
                              areg(v).c_str());
            o = buf;
            break;
        }
        case OPK_ABS8: std::snprintf(buf, sizeof buf, "@0x%X:8", v & 0xFF); o = buf; break;
        case OPK_ABS16:
            std::snprintf(buf, sizeof buf, (v & 0xFFFF) <= 0xFF ? "@0x%X:16" : "@0x%X", v & 0xFFFF);
            o = buf;
            break;
        case OPK_ABS24: std::snprintf(buf, sizeof buf, "@0x%X", v); o = buf; break;
        case OPK_ABS32:
            std::snprintf(buf, sizeof buf, v <= 0xFFFF ? "@0x%X:24" : "@0x%X", v);
            o = buf;
            break;
        case OPK_MEMIND: std::snprintf(buf, sizeof buf, "@@0x%X", v); o = buf; break;
        case OPK_IMM:
        case OPK_IMM16:
        case OPK_IMM32: std::snprintf(buf, sizeof buf, "#0x%X", v); o = buf; break;
        case OPK_IMMBIT:
        case OPK_IMMCOUNT: o = "#" + std::to_string(v); break;
        case OPK_BRANCH8:
        case OPK_BRANCH16:
            std::snprintf(buf, sizeof buf, "0x%X", DIS_OperandTarget(i, address));
            o = buf;
            break;
        case OPK_REGLIST: o = "(er" + std::to_string(v) + "-er" + std::to_string(s.extra) + ")"; break;
        case OPK_CCR: o = "ccr"; break;
        case OPK_EXR: o = "exr"; break;
        case OPK_MACH: o = "mach"; break;
        case OPK_MACL: o = "macl"; break;
        default: o = "?"; break;
        }
        ops += (i ? "," : " ") + o;
    }
    return m + ops;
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
        EXPECT_EQ(Hex(b.code.data(), b.code.size()), Hex(a.code.data(), a.code.size())) << again;
    }
}

}  // namespace
