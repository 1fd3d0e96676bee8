// Random valid lines of every class (a fixed seed, a bounded count) through our assembler and
// the reference assembler: the code agrees, lines decoded from bytes assemble back to those
// bytes, and our code decodes to a line that assembles to it again. Every difference from the
// reference or the bytes must be one that a rule of the table below explains.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

#include "asm_random.h"
#include "core/error.h"
#include "hex_bytes.h"

namespace {

struct Outcome {
    char cls;
    const AsmRandomLine* line;
    bool ok;                          // our assembler took the line
    std::string key;                  // else the key it raised
    std::vector<std::uint8_t> code;   // our code
    bool refRejected, refWarned;
    std::vector<std::uint8_t> ref;    // the reference's code, as long as ours (or 10 bytes)
};

bool Has(const std::string& s, const char* p) { return s.find(p) != std::string::npos; }

// The value written before the first size suffix ":N" of a line (our syntax), or -1.
std::int64_t SuffixedValue(const std::string& line, int* bits) {
    for (std::size_t c = line.find(':'); c != std::string::npos; c = line.find(':', c + 1)) {
        std::size_t b = c;
        while (b > 0 && std::isxdigit(static_cast<unsigned char>(line[b - 1]))) --b;
        const bool x = b >= 2 && line[b - 1] == 'x' && line[b - 2] == '0';
        if (x) b -= 2;
        if (b == c) continue;
        *bits = std::atoi(line.c_str() + c + 1);
        return std::stoll(line.substr(x ? b + 2 : b, c - (x ? b + 2 : b)), nullptr, 16);
    }
    return -1;
}

// Differences between the two assemblers, and between a decoded encoding and our code for it,
// that the Parts' syntax and encodings explain: each rule names its cause. (The syntax itself
// differs as well, without a difference in code: our plain numbers are hexadecimal and "N." is
// decimal; our expressions do not begin with "-", so a negative value or a signed 32-bit
// absolute at 0x80000000 and above is written 0-n; "*" is the instruction's address where the
// reference writes "."; register lists are parenthesised; the unsuffixed keywords of the
// instruction table (adds.w, ldc, stc, mulxu, eepmov, ...) and "@rn" addresses in the advanced
// classes are ours alone. The generator writes each line in both syntaxes.)
struct Rule {
    const char* cause;
    bool (*explains)(const Outcome&);
};

const Rule kRules[] = {
    {"size suffix ranges: ':8', ':16' and ':24' take signed ranges (-0x8000..0x7FFF for :16), "
     "the reference the unsigned field",
     [](const Outcome& o) {
         int bits = 0;
         const std::int64_t v = SuffixedValue(o.line->ours, &bits);
         if (o.ok || o.key != "##ASS_Const_to_larg" || (bits != 16 && bits != 24)) return false;
         const std::int64_t half = std::int64_t(1) << (bits - 1);
         return v >= half && v < 2 * half;
     }},
    {"an absolute address is the contents of its field: an H8/300 jump's field has a high byte "
     "of 0, which the reference fills with the sign of the 16-bit address",
     [](const Outcome& o) {
         return o.cls == '0' && o.ok && o.code.size() == 4 && !o.refRejected &&
                (o.code[0] == 0x5A || o.code[0] == 0x5E) && o.code[1] == 0 && o.ref[1] == 0xFF &&
                o.code[0] == o.ref[0] && o.code[2] == o.ref[2] && o.code[3] == o.ref[3];
     }},
    {"the H8/300H has 24 address bits: an absolute or a displacement beyond them is refused, "
     "where the reference and the decoder take the whole 32-bit field",
     [](const Outcome& o) {
         return o.cls == 'H' && !o.ok &&
                (o.key == "##ASS_Const_to_larg" || o.key == "##ASS_AddrDisp") &&
                Has(o.line->ref, ":32");
     }},
    {"brk and rtb decode, but the instruction table has no keyword for them (nor has the "
     "reference)",
     [](const Outcome& o) {
         return !o.ok && o.key == "##ASS_Syntax_Error" && o.refRejected &&
                (o.line->ours == "brk" || o.line->ours == "rtb");
     }},
    {"register lists: the decoder takes any run of 2 to 4 registers within ER0-ER7, the "
     "instruction table only pairs from an even register and triples and quads from ER0 or ER4",
     [](const Outcome& o) {
         const auto& b = o.line->bytes;
         return !o.ok && o.key == "##ASS_Register" && o.refRejected && b.size() == 4 &&
                b[0] == 0x01 && (b[1] == 0x10 || b[1] == 0x20 || b[1] == 0x30) && b[2] == 0x6D;
     }},
    {"mac and clrmac decode on both advanced classes; the instruction table has them for the "
     "H8S only, as has the reference",
     [](const Outcome& o) {
         const auto& b = o.line->bytes;
         return o.cls == 'H' && !o.ok && o.key == "##ASS_CPU_Type" && b.size() >= 2 &&
                b[0] == 0x01 && (b[1] == 0x60 || b[1] == 0xA0);
     }},
    {"trapa: the decoder takes the bits the CPU ignores (bits 7-6 and 3-0 of the second byte); "
     "the line assembles to the encoding without them",
     [](const Outcome& o) {
         const auto& b = o.line->bytes;
         return b.size() == 2 && b[0] == 0x57 && o.ok && o.code.size() == 2 &&
                o.code[0] == 0x57 && o.code[1] == (b[1] & 0x30) && !o.refRejected &&
                o.ref == o.code;
     }},
    {"the reference refuses 8-bit branches of displacement 0x7E and 0x7F, or takes its 16-bit "
     "form for them, and mishandles 0x7D",
     [](const Outcome& o) {
         return o.ok && o.code.size() == 2 &&
                ((o.code[0] & 0xF0) == 0x40 || o.code[0] == 0x55) && o.code[1] >= 0x7D &&
                o.code[1] <= 0x7F && (o.line->bytes.empty() || o.line->bytes == o.code);
     }},
    {"the reference refuses the register lists er4-er7 and er6-er7 of ldm and stm",
     [](const Outcome& o) {
         return o.ok && o.refRejected &&
                (Has(o.line->ours, "(er4-er7)") || Has(o.line->ours, "(er6-er7)"));
     }},
};

class AsmRandom : public ::testing::TestWithParam<char> {
protected:
    void TearDown() override {
        CPU_Select(CpuClass::H8S);
        ASS_ResetContext();
        DIS_ResetState();
    }
};

TEST_P(AsmRandom, AgreesWithTheReferenceAndTheDecoder) {
    const char cls = GetParam();
    const std::string base = std::string(ZQ7_BINARY_DIR) + "/asm_random/" + cls;
    std::ifstream bin(base + ".bin", std::ios::binary);
    if (!bin) GTEST_SKIP() << "reference code not built";
    const std::vector<std::uint8_t> ref((std::istreambuf_iterator<char>(bin)),
                                        std::istreambuf_iterator<char>());
    auto slots = [&](const char* ext) {
        std::set<std::uint32_t> out;
        std::ifstream in(base + ext);
        std::string hex;
        while (in >> hex) out.insert(std::uint32_t(std::stoul(hex, nullptr, 16)));
        return out;
    };
    const auto rejected = slots(".bin.rejected"), warned = slots(".bin.warned");
    const auto lines = AsmRandomLines(cls);
    std::map<std::string, int> explained;
    int faults = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const AsmRandomLine& l = lines[i];
        const std::uint32_t at = std::uint32_t(i) * kAsmRandomSlot;
        Outcome o{cls, &l, false, "", {}, rejected.count(at) != 0, warned.count(at) != 0, {}};
        CPU_Select(AsmRandomClass(cls));
        ASS_ResetForCpu();
        o.ok = CBF_RunCatching([&] { o.code = ASS_AssembleLine(l.ours, at); }) != 0;
        if (!o.ok) o.key = CBF_LastRaisedKey() ? CBF_LastRaisedKey() : "";
        ASSERT_LE(at + kAsmRandomSlot, ref.size());
        const std::size_t n = o.ok ? o.code.size() : 10;
        o.ref.assign(ref.begin() + at, ref.begin() + at + n);
        bool refLonger = false;
        for (std::size_t k = n; k < kAsmRandomSlot; ++k) refLonger |= ref[at + k] != 0;

        if (o.ok && l.bytes.empty() && !o.code.empty()) {
            // our code decodes to a line that assembles to the same code
            std::uint8_t b[12] = {};
            std::copy(o.code.begin(), o.code.end(), b);
            DisDecodeState& st = DIS_State();
            st.code = b;
            DIS_DecodeH8();
            std::string again;
            std::vector<std::uint8_t> code2;
            if (!st.invalid && st.length == o.code.size()) {
                again = SourceFromDecode(cls, at);
                ASS_ResetForCpu();
                CBF_RunCatching([&] { code2 = ASS_AssembleLine(again, at); });
            }
            if (code2 != o.code) {
                ++faults;
                ADD_FAILURE() << "'" << l.ours << "' gives " << HexBytes(o.code.data(), o.code.size())
                              << (st.invalid ? "which does not decode" : ", decoded '" + again + "'")
                              << " gives " << HexBytes(code2.data(), code2.size());
            }
        }
        const bool agrees = o.ok && !o.refRejected && !refLonger && o.code == o.ref &&
                            (l.bytes.empty() || o.code == l.bytes);
        if (agrees) continue;
        const Rule* why = nullptr;
        for (const Rule& r : kRules)
            if (r.explains(o)) {
                why = &r;
                break;
            }
        if (why) {
            ++explained[why->cause];
            continue;
        }
        ++faults;
        ADD_FAILURE() << "'" << l.ours << "' | '" << l.ref << "': "
                      << (o.ok ? "ours " + HexBytes(o.code.data(), o.code.size()) : "ours " + o.key)
                      << (o.refRejected ? " ref rejects" : " ref " + HexBytes(o.ref.data(), o.ref.size()))
                      << (refLonger ? "(longer)" : "") << (o.refWarned ? " (warned)" : "")
                      << (l.bytes.empty() ? "" : " from " + HexBytes(l.bytes.data(), l.bytes.size()));
    }
    for (const auto& [cause, count] : explained)
        std::printf("  %c: %d explained by: %s\n", cls, count, cause.c_str());
    EXPECT_EQ(faults, 0);
}

INSTANTIATE_TEST_SUITE_P(Classes, AsmRandom, ::testing::Values('0', 'H', 'S'),
                         [](const auto& info) {
                             return std::string(info.param == '0'   ? "H8_300"
                                                : info.param == 'H' ? "H8_300H"
                                                                    : "H8S");
                         });

}  // namespace
