// The decoder against the reference disassembler over every first word and the inner words of
// every prefix, in each CPU class: validity, length and instruction agree, and the decoder reads
// no byte past the twelfth.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include "asm_decode_source.h"
#include "cpu/cpucode.h"
#include "cpu/dis.h"
#include "dis_sweep_cases.h"

namespace {

struct RefLine {
    int length = 0;
    std::string text;  // empty: undefined bytes
};

std::vector<RefLine> LoadRef(const std::string& machine) {
    std::vector<RefLine> out;
    std::ifstream in(std::string(ZQ7_BINARY_DIR) + "/dis_ref/" + machine + ".txt");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream ls(line);
        std::size_t idx;
        int len;
        ls >> idx >> len;
        std::string rest;
        std::getline(ls, rest);
        if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
        if (out.size() <= idx) out.resize(idx + 1);
        out[idx] = {len, rest.rfind(".word", 0) == 0 ? std::string() : rest};
    }
    return out;
}

std::string Hex(std::uint32_t v) {
    char b[16];
    std::snprintf(b, sizeof b, "0x%x", v);
    return b;
}

std::string Bytes(const DisSweepCase& c) {
    std::string s;
    for (auto b : c) {
        char x[4];
        std::snprintf(x, sizeof x, "%02X ", b);
        s += x;
    }
    return s;
}

// Our operand slots written in the reference's syntax, so that the two texts compare directly.
std::string RefOperand(const DisDecodeState& st, int i, std::uint32_t address, bool wide) {
    const DisOperandSlot& s = st.slot[i];
    const std::uint32_t v = s.value;
    const std::string areg = std::string(wide ? "er" : "r") + char('0' + (v & 7));
    if (std::string t = DecodedRegisterOperand(s, areg); !t.empty()) return t;
    switch (s.kind) {
    case OPK_DISP:
        return v & DIS_DISP32 ? "@(" + Hex(s.extra) + ":32," + areg + ")"
                              : "@(" + Hex(s.extra & 0xFFFF) + ":16," + areg + ")";
    case OPK_ABS8: return "@" + Hex(v & 0xFF) + ":8";
    case OPK_ABS16: return "@" + Hex(v & 0xFFFF) + ":16";
    case OPK_ABS24: return "@" + Hex(v) + ":24";
    case OPK_ABS32: return "@" + Hex(v) + ":32";
    case OPK_MEMIND: return "@@" + std::to_string(v) + " (" + Hex(v) + ")";
    case OPK_IMM: case OPK_IMMBIT: case OPK_IMM16: case OPK_IMM32: return "#" + Hex(v);
    case OPK_IMMCOUNT: return "#" + std::to_string(v);
    case OPK_BRANCH8:
    case OPK_BRANCH16: {
        const std::int32_t d =
            s.kind == OPK_BRANCH8 ? std::int8_t(v & 0xFF) : std::int16_t(v & 0xFFFF);
        const std::uint32_t t = address + d + (s.kind == OPK_BRANCH8 ? 2 : 4);
        return "." + (d > 0 ? "+" + std::to_string(d) : std::to_string(d)) + " (" + Hex(t) + ")";
    }
    case OPK_REGLIST:
        return "er" + std::to_string(v) + "-er" + std::to_string(s.extra);
    default: return "?";
    }
}

std::string StripSize(std::string m) {
    if (m.size() > 2 && m[m.size() - 2] == '.') m.resize(m.size() - 2);
    return m;
}

std::string RefText(const DisDecodeState& st, std::uint32_t address, bool wide) {
    std::string m = StripSize(st.plain);
    std::string ops;
    // The reference writes push and pop as the moves they are.
    if (m == "push" || m == "pop") {
        const bool l = st.access[0].size == 4;
        const std::string r = l ? "er" + std::to_string(st.slot[0].value & 7)
                                : RefOperand(st, 0, address, wide);
        const std::string sp = wide ? "er7" : "r7";
        return std::string("mov\t") + (m == "push" ? r + ",@-" + sp : "@" + sp + "+," + r);
    }
    for (int i = 0; i < 3 && st.slot[i].kind != OPK_NONE; ++i) {
        if (i) ops += ",";
        ops += RefOperand(st, i, address, wide);
    }
    if ((m == "stm" || m == "ldm") && !ops.empty()) {
        for (auto* from : {"@-er7", "@er7+"}) {
            auto at = ops.find(from);
            if (at != std::string::npos) ops.replace(at, 5, from[1] == '-' ? "@-sp" : "@sp+");
        }
    }
    return ops.empty() ? m : m + "\t" + ops;
}

std::string RefNormalized(std::string t) {
    auto tab = t.find('\t');
    std::string m = StripSize(t.substr(0, tab));
    std::string ops = tab == std::string::npos ? "" : t.substr(tab + 1);
    while (!ops.empty() && (ops.back() == ' ' || ops.back() == '\t')) ops.pop_back();
    return ops.empty() ? m : m + "\t" + ops;
}

// Reference listings that decode bytes as instructions of a later CPU generation (delay-slot and
// conditional bit forms, two memory operands, 2-bit displacements, block moves, short immediates
// in register opcodes, vbr/sbr, 32-bit jump addresses, shifts by 4 to 16, register lists outside
// er0-er7), which no class of ours has.
bool BeyondOurClasses(const DisSweepCase& c, const std::string& t) {
    static const char* const mnemonicMarks[] = {"/", "mova", "movmd", "movsd", "bstz", "bistz",
                                                "bpt"};
    static const char* const operandMarks[] = {":2,", "vbr", "sbr", ".b", ".w", "#4,", "#8,", "#16,",
                                               "er-", "er8", "er9"};
    auto tab = t.find('\t');
    const std::string m = t.substr(0, tab);
    const std::string ops = tab == std::string::npos ? "" : t.substr(tab + 1);
    for (const char* mark : mnemonicMarks)
        if (m.find(mark) != std::string::npos) return true;
    for (const char* mark : operandMarks)
        if (ops.find(mark) != std::string::npos) return true;
    // two memory operands, or an immediate stored to memory
    if ((ops[0] == '@' || ops[0] == '#') && ops.find(",@") != std::string::npos) return true;
    if ((m == "jmp" || m == "jsr") && (ops.find(":32") != std::string::npos ||
                                       (ops.rfind("@@", 0) == 0 && c[0] != 0x5B && c[0] != 0x5F)))
        return true;
    if ((m == "exts" || m == "extu") && ops.rfind("#2,", 0) == 0) return true;
    if (ops[0] == '#' && (c[0] < 0x20 || (c[0] == 0x7A && (c[1] & 8)))) return true;
    if ((m == "bra" || m == "bsr") && (ops[0] == 'r' || ops[0] == 'e')) return true;
    if (c[0] == 0x78 && (c[1] & 0x80)) return true;
    if ((m == "ldm" || m == "stm") && c[1] != 0x10 && c[1] != 0x20 && c[1] != 0x30) return true;
    if (m == "ldm" || m == "stm") {
        int first = -1, last = -1;
        if (std::sscanf(ops.c_str() + (m == "ldm" ? 5 : 0), "er%d-er%d", &first, &last) == 2 &&
            (first >= last || last > 7))
            return true;
    }
    return false;
}

// Forms where our decoder differs from the reference by design:
// - 57 70 is brk; the reference ignores the low bits of trapa and shows 57 70 as trapa #3, and
//   we show a trapa with the whole high nibble of its second byte;
// - 56 F0 is rtb, which the reference does not know.
// - condition 1 prints "bf";
bool KnownDifference(const DisSweepCase& c, const std::string& ours, const std::string& ref) {
    if (c[0] == 0x57) return true;
    // odd branch displacements: plain branches here, the reference rejects them or shows the
    // delay-slot form of a later CPU generation ("bra/s")
    if (((c[0] & 0xF0) == 0x40 || c[0] == 0x55) && (c[1] & 1)) return true;
    if ((c[0] == 0x58 || c[0] == 0x5C) && (c[3] & 1)) return true;
    if (c[0] == 0x56 && c[1] == 0xF0) return true;
    // condition 1 is written "bf" here and "brn" by the reference, which rejects it with an odd
    // displacement
    return ours.rfind("bf\t", 0) == 0 && (ref.empty() || ref.rfind("brn\t", 0) == 0);
}

// The reference ignores bit 3 of some register fields that the encoding leaves zero; we reject
// such bytes. True when clearing one such bit gives the reference's instruction here.
bool IgnoresZeroBit(const DisSweepCase& c, std::uint32_t address, bool wide,
                    const std::string& theirs) {
    for (int combo = 1; combo < 64; ++combo) {
        DisSweepCase d = c;
        for (int k = 0; k < 3; ++k)
            d[1 + 2 * k] &= std::uint8_t(~(((combo >> (2 * k)) & 1 ? 0x08 : 0) |
                                          ((combo >> (2 * k)) & 2 ? 0x80 : 0)));
        if (d == c) continue;
        DisDecodeState& st = DIS_State();
        st.code = d.data();
        DIS_DecodeH8();
        if (!st.invalid && RefText(st, address, wide) == theirs) return true;
    }
    return false;
}

struct ClassCase {
    CpuClass cls;
    const char* machine;
};

class DisSweep : public ::testing::TestWithParam<ClassCase> {};

TEST_P(DisSweep, AgreesWithReference) {
    const ClassCase cc = GetParam();
    const auto ref = LoadRef(cc.machine);
    const auto cases = DisSweepCases();
    if (ref.size() != cases.size()) GTEST_SKIP() << "reference listing not built";
    const bool wide = cc.cls != CpuClass::H8_300;
    int mismatches = 0;
    // reference-valid instructions we reject, by mnemonic: count and first example
    std::map<std::string, std::pair<int, std::string>> missing;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const DisSweepCase& c = cases[i];
        const std::uint32_t address = std::uint32_t(i * 20);
        // exactly 12 bytes on the heap: a read past them is an error under the sanitizers
        std::unique_ptr<std::uint8_t[]> buf(new std::uint8_t[12]);
        std::memcpy(buf.get(), c.data(), 12);
        CPU_Select(cc.cls);
        DisDecodeState& st = DIS_State();
        st.code = buf.get();
        DIS_DecodeH8();
        const bool ok = !st.invalid;
        const std::uint32_t len = st.length;
        const std::string ours = ok ? RefText(st, address, wide) : "";
        const RefLine& r = ref[i];
        const std::string theirs = r.text.empty() ? "" : RefNormalized(r.text);
        ASSERT_LE(len, 12u);
        if (ok) {
            if (theirs.empty() || std::int32_t(len) != r.length || ours != theirs) {
                if (KnownDifference(c, ours, theirs)) continue;
                if (++mismatches <= 15)
                    ADD_FAILURE() << "case " << i << " bytes " << Bytes(c) << ": ours " << len
                                  << " '" << ours << "' ref " << r.length << " '" << theirs << "'";
            }
        } else if (!theirs.empty()) {
            // Rejected here but known to the reference: either gated by the class (valid in
            // H8S here) or beyond every class of ours.
            CPU_Select(CpuClass::H8S);
            st.code = buf.get();
            DIS_DecodeH8();
            if (!st.invalid) continue;
            if (BeyondOurClasses(c, theirs) || KnownDifference(c, "", theirs)) continue;
            if (IgnoresZeroBit(c, address, wide, theirs)) continue;
            ++mismatches;
            auto& m = missing[theirs.substr(0, theirs.find('\t'))];
            if (m.first++ == 0)
                m.second = Bytes(c) + " '" + theirs + "'";
        }
    }
    EXPECT_EQ(mismatches, 0);
    for (auto& [m, n] : missing)
        ADD_FAILURE() << "rejected " << n.first << "x " << m << ", first: " << n.second;
    CPU_Select(CpuClass::H8S);
}

INSTANTIATE_TEST_SUITE_P(Classes, DisSweep,
                         ::testing::Values(ClassCase{CpuClass::H8_300, "h8300"},
                                           ClassCase{CpuClass::H8_300H, "h8300s"},
                                           ClassCase{CpuClass::H8S, "h8300s"}),
                         [](const auto& info) {
                             return std::string(info.param.cls == CpuClass::H8_300 ? "H8_300"
                                                : info.param.cls == CpuClass::H8_300H ? "H8_300H"
                                                                                     : "H8S");
                         });

// The decoder's result depends only on the bytes of the instruction itself.
TEST(DisSweepBounds, ResultIgnoresBytesPastTheInstruction) {
    for (const auto& c : DisSweepCases()) {
        std::uint8_t a[16], b[16];
        std::memcpy(a, c.data(), 12);
        std::memcpy(b, c.data(), 12);
        std::memset(a + 12, 0x00, 4);
        std::memset(b + 12, 0xFF, 4);
        DisDecodeState& st = DIS_State();
        st.code = a;
        DIS_DecodeH8();
        const std::string ta = st.plain;
        const std::uint32_t la = st.length;
        const auto s0 = st.slot[0].value, s1 = st.slot[1].value, x0 = st.slot[0].extra,
                   x1 = st.slot[1].extra;
        st.code = b;
        DIS_DecodeH8();
        ASSERT_EQ(ta, st.plain);
        ASSERT_EQ(la, st.length);
        ASSERT_EQ(s0, st.slot[0].value);
        ASSERT_EQ(s1, st.slot[1].value);
        ASSERT_EQ(x0, st.slot[0].extra);
        ASSERT_EQ(x1, st.slot[1].extra);
    }
}

}  // namespace
