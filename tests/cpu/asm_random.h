// Random valid instruction lines for one CPU class, from a fixed seed: half made from the opcode
// rows with random operands, half from random byte sequences the decoder accepts. Each line is
// given in our syntax and in the reference assembler's, and is meant for its own 16-byte slot
// (line i at address 16 * i), which branch targets are relative to. Shared by the reference
// generator and the test.
#pragma once
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "asm_corpus.h"
#include "asm_decode_source.h"
#include "cpu/asm.h"
#include "cpu/cpucode.h"
#include "cpu/dis.h"
#include "dis_sweep_cases.h"

struct AsmRandomLine {
    std::string ours;
    std::string ref;
    // lines from the decoder: the bytes they were decoded from (the instruction's length)
    std::vector<std::uint8_t> bytes;
};

constexpr std::uint32_t kAsmRandomSeed = 20261227;
constexpr int kAsmRandomCount = 3000;  // per class, in all
constexpr std::uint32_t kAsmRandomSlot = 16;

inline CpuClass AsmRandomClass(char cls) {
    return cls == '0' ? CpuClass::H8_300 : cls == 'H' ? CpuClass::H8_300H : CpuClass::H8S;
}

namespace asm_random_detail {

struct Gen {
    std::mt19937 rng;
    char cls;
    bool h300, h8s;

    std::uint32_t pick(std::uint32_t n) { return rng() % n; }
    std::int64_t range(std::int64_t lo, std::int64_t hi) {
        return lo + std::int64_t(rng() % std::uint64_t(hi - lo + 1));
    }
    static std::string hex(std::uint32_t v) {
        char b[16];
        std::snprintf(b, sizeof b, "0x%X", v);
        return b;
    }
    // A signed number: ours may not begin with "-", so a negative value is written 0-n.
    static std::string signedOurs(std::int64_t v) {
        return v < 0 ? "0-" + hex(std::uint32_t(-v)) : hex(std::uint32_t(v));
    }
    static std::string signedRef(std::int64_t v) {
        return v < 0 ? "-" + hex(std::uint32_t(-v)) : hex(std::uint32_t(v));
    }
    // A value in our syntax: hex with 0x, bare hex or decimal with a trailing point.
    std::string number(std::uint32_t v) {
        switch (pick(4)) {
        case 0: return std::to_string(v) + ".";
        case 1: {
            char b[16];
            std::snprintf(b, sizeof b, "%X", v);
            // bare hex must not read as a register or start with a letter
            return b[0] >= 'A' ? hex(v) : b;
        }
        default: return hex(v);
        }
    }
    std::string reg8() { return std::string("r") + char('0' + pick(8)) + (pick(2) ? "l" : "h"); }
    std::string reg16(bool noE = false) {
        return std::string(!h300 && !noE && pick(2) ? "e" : "r") + char('0' + pick(8));
    }
    std::string reg32() {
        const std::uint32_t n = pick(8);
        return n == 7 && pick(2) ? "sp" : std::string("er") + char('0' + n);
    }
    std::string areg(bool word) { return std::string(word ? "r" : "er") + char('0' + pick(8)); }

    // One operand of the kind a row takes: our text and the reference's.
    void operand(std::uint32_t k, AsmEncOp enc, const std::string& m, std::uint32_t slot,
                 std::string& o, std::string& g) {
        const bool jump = m == "JMP" || m == "JSR";
        o.clear();
        g.clear();
        if (k == ASK_REG8) o = reg8();
        else if (k == ASK_REG16) o = reg16(enc == AEN_REG_LO7);
        else if (k == ASK_REG32) o = reg32();
        else if (k == ASK_IND_R) o = "@" + areg(true);
        else if (k == ASK_IND_ER) o = "@" + areg(false);
        else if (k == ASK_POSTINC_R) o = "@" + areg(true) + "+";
        else if (k == ASK_POSTINC_ER) o = "@" + areg(false) + "+";
        else if (k == ASK_PREDEC_R) o = "@-" + areg(true);
        else if (k == ASK_PREDEC_ER) o = "@-" + areg(false);
        else if (k == ASK_DISP16) {
            const std::string r = areg(h300);
            if (h300) {
                const std::uint32_t d = pick(0x10000);
                o = "@(" + number(d) + "," + r + ")";
                g = "@(" + hex(d) + ":16," + r + ")";
            } else {
                const std::int64_t d = range(-0x8000, 0x7FFF);
                o = "@(" + signedOurs(d) + "," + r + ")";
                g = "@(" + signedRef(d) + ":16," + r + ")";
            }
        } else if (k == ASK_DISP32) {
            // beyond 16 bits; 24 bits outside the H8S
            std::int64_t d = range(0x8000, h8s ? 0x7FFFFFFF : 0x7FFFFF);
            if (pick(2)) d = -d - 1;
            const std::string r = areg(false);
            o = "@(" + signedOurs(d) + "," + r + ")";
            g = "@(" + signedRef(d) + ":32," + r + ")";
        } else if (k == ASK_ABS8) {
            const std::uint32_t a = pick(0x100);
            o = "@" + number(a);
            g = "@" + hex(a) + ":8";
        } else if (k == ASK_ABS16) {
            std::uint32_t a = std::uint32_t(range(0x100, 0xFFFF));
            o = "@" + number(a);
            if (pick(4) == 0) {  // the 16-bit field chosen by the suffix
                a = pick(2) ? pick(0x100) : pick(0x10000);
                o = "@" + hex(a) + ":16";
            }
            // the jumps have a 24-bit field, whose high byte the 16-bit form leaves 0
            g = "@" + hex(a) + (!jump ? ":16" : h300 ? "" : ":24");
        } else if (k == ASK_ABS24) {
            // 32-bit addresses in the H8S class, but not for the jumps' 24-bit field
            const std::uint32_t a = h8s && !jump && pick(3) == 0
                                        ? std::uint32_t(rng()) | 0x1000000
                                        : std::uint32_t(range(0x10000, 0xFFFFFF));
            o = "@" + number(a);
            g = "@" + hex(a) + (jump ? ":24" : ":32");
        } else if (k == ASK_MEMIND) {
            const std::uint32_t a = pick(0x80) * 2;
            o = "@@" + number(a);
            g = "@@" + hex(a);
        } else if (k == ASK_IMM3) {
            o = "#" + std::to_string(pick(m == "TRAPA" ? 4 : 8));
        } else if (k == ASK_IMM8) {
            const std::uint32_t v = pick(0x100);
            o = "#" + number(v);
            g = "#" + hex(v);
        } else if (k == ASK_IMM16) {
            const std::uint32_t v = pick(0x10000);
            o = "#" + number(v);
            g = "#" + hex(v);
        } else if (k == ASK_IMM32) {
            const std::uint32_t v = pick(3) ? std::uint32_t(rng()) : pick(0x10000);
            o = "#" + number(v);
            g = "#" + hex(v);
        } else if (k == ASK_COUNT1) o = "#1";
        else if (k == ASK_COUNT2) o = "#2";
        else if (k == ASK_COUNT4) o = "#4";
        else if (k == (ASK_BRANCH8 | ASK_STAR8) || k == (ASK_BRANCH16 | ASK_STAR16)) {
            // the displacement from the end of a 2-byte instruction; even, as code addresses are
            const bool near = k & ASK_BRANCH8;
            const std::int64_t d = near ? range(-64, 63) * 2
                                        : range(64, 0x3FFF) * 2 * (pick(2) ? 1 : -1);
            const std::int64_t off = d + 2;  // from the instruction's own address
            const std::int64_t target = std::int64_t(slot) + off;
            if (pick(2) && target >= 0) o = hex(std::uint32_t(target));
            else o = off < 0 ? "*-" + hex(std::uint32_t(-off)) : "*+" + hex(std::uint32_t(off));
            g = off < 0 ? ".-" + hex(std::uint32_t(-off)) : ".+" + hex(std::uint32_t(off));
        } else if (k == ASK_CCR) o = "ccr";
        else if (k == ASK_EXR) o = "exr";
        else if (k == (ASK_MACH | ASK_MACL)) o = pick(2) ? "mach" : "macl";
        else if (k == ASK_SP_POSTINC) o = "@sp+";
        else if (k == ASK_SP_PREDEC) o = "@-sp";
        else if (k == ASK_REGLIST) {
            static const int lists[][2] = {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {0, 2},
                                           {4, 6}, {0, 3}, {4, 7}};
            const auto& l = lists[pick(8)];
            g = "er" + std::to_string(l[0]) + "-er" + std::to_string(l[1]);
            o = "(" + g + ")";
        } else {
            o = "?";
        }
        if (g.empty()) g = o;
    }

    bool tableLine(std::uint32_t slot, AsmRandomLine& out) {
        const auto& rows = ASS_Opcodes();
        const std::uint8_t mask = h300 ? ASM_CLASS_300 : h8s ? ASM_CLASS_S : ASM_CLASS_300H;
        const AsmOpcode& r = rows[pick(std::uint32_t(rows.size()))];
        const std::string m = r.mnemonic;
        if (!(r.cpu_mask & mask) || m == "EQU" || m == "ORG" || m == "UNDEF") return false;
        std::string ours = m;
        for (auto& ch : ours) ch = char(std::tolower(static_cast<unsigned char>(ch)));
        if (pick(4) == 0) ours = m;  // keywords are matched without regard to case
        std::string ref = ours;
        for (auto& ch : ref) ch = char(std::tolower(static_cast<unsigned char>(ch)));
        for (int j = 0; j < 4 && !(r.kinds[j] & ASK_NONE); ++j) {
            std::string o, g;
            operand(r.kinds[j], r.enc[j].op, m, slot, o, g);
            ours += (j ? "," : " ") + o;
            ref += (j ? "," : "\t") + g;
        }
        out.ours = ours;
        out.ref = h300 ? ref : AdvancedReferenceSyntax(ref);
        out.bytes.clear();
        return true;
    }

    // A sweep encoding with random bytes mixed in, kept when the decoder takes it.
    bool decodedLine(std::uint32_t slot, const std::vector<DisSweepCase>& seeds, AsmRandomLine& out) {
        DisSweepCase c = seeds[pick(std::uint32_t(seeds.size()))];
        for (auto& b : c)
            if (pick(3) == 0) b = std::uint8_t(rng());
        CPU_Select(AsmRandomClass(cls));
        DisDecodeState& st = DIS_State();
        st.code = c.data();
        DIS_DecodeH8();
        if (st.invalid) return false;
        out.bytes.assign(c.begin(), c.begin() + st.length);
        out.ours = SourceFromDecode(cls, slot);
        out.ref = ReferenceSourceFromDecode(cls);
        return true;
    }
};

}  // namespace asm_random_detail

// The random lines of one class ('0', 'H' or 'S'); selects that class as it goes.
inline std::vector<AsmRandomLine> AsmRandomLines(char cls) {
    asm_random_detail::Gen g{std::mt19937(kAsmRandomSeed + std::uint32_t(cls)), cls, cls == '0',
                             cls == 'S'};
    const auto seeds = DisSweepCases();
    std::vector<AsmRandomLine> out;
    AsmRandomLine l;
    while (out.size() < std::size_t(kAsmRandomCount)) {
        const std::uint32_t slot = std::uint32_t(out.size()) * kAsmRandomSlot;
        const bool ok = out.size() % 2 ? g.decodedLine(slot, seeds, l) : g.tableLine(slot, l);
        if (ok) out.push_back(l);
    }
    CPU_Select(AsmRandomClass(cls));
    return out;
}
