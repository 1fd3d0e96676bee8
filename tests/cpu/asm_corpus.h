// The assembler corpus: one source line for every opcode row in every class the row serves,
// with operands that make that row win the candidate choice, plus lines that the rows alone do
// not show (e registers, other register numbers, suffixes). Each line also in the syntax of the
// reference assembler, which differs only in how sizes and the current address are written.
// Shared by the reference generator and the tests.
#pragma once
#include <cctype>
#include <string>
#include <vector>

#include "cpu/asm.h"

struct AsmCorpusLine {
    char cls;          // '0' H8/300, 'H' H8/300H, 'S' H8S
    int row;           // the opcode row the line is made for, -1 for the extra lines
    std::string ours;  // our syntax
    std::string ref;   // the reference assembler's syntax
};

// The reference assembler writes address registers of the advanced classes as er registers, and
// adds/subs there take only er registers (same code).
inline std::string AdvancedReferenceSyntax(std::string t) {
    for (std::size_t at = 0; (at = t.find("@r", at)) != std::string::npos; at += 3)
        if (std::isdigit(static_cast<unsigned char>(t[at + 2]))) t.insert(at + 1, "e");
    for (std::size_t at = 0; (at = t.find("@-r", at)) != std::string::npos; at += 4)
        if (std::isdigit(static_cast<unsigned char>(t[at + 3]))) t.insert(at + 2, "e");
    for (const char* w : {"adds.w\t", "subs.w\t"}) {
        if (t.rfind(w, 0) != 0) continue;
        t = t.substr(0, 4) + "\t" + t.substr(7);
        const auto comma = t.find(",r");
        if (comma != std::string::npos) t.insert(comma + 1, "e");
    }
    return t;
}

inline std::vector<AsmCorpusLine> AsmCorpus() {
    std::vector<AsmCorpusLine> out;
    const auto& rows = ASS_Opcodes();
    const char classes[3] = {'0', 'H', 'S'};
    const std::uint8_t masks[3] = {ASM_CLASS_300, ASM_CLASS_300H, ASM_CLASS_S};
    for (std::size_t ri = 0; ri < rows.size(); ++ri) {
        const AsmOpcode& r = rows[ri];
        std::string m = r.mnemonic;
        if (m == "EQU" || m == "ORG" || m == "UNDEF") continue;
        for (int c = 0; c < 3; ++c) {
            if (!(r.cpu_mask & masks[c])) continue;
            const bool h300 = c == 0;
            std::string ours = m, ref = m;
            for (auto& ch : ours) ch = char(std::tolower(static_cast<unsigned char>(ch)));
            ref = ours;
            for (int j = 0; j < 4 && !(r.kinds[j] & ASK_NONE); ++j) {
                const std::uint32_t k = r.kinds[j];
                const bool second = j > 0;
                std::string o, g;
                const bool jump = m == "JMP" || m == "JSR";
                if (k == ASK_REG8) o = second ? "r5l" : "r3h";
                else if (k == ASK_REG16) o = second ? "r5" : "r3";
                else if (k == ASK_REG32) o = second ? "er5" : "er3";
                else if (k == ASK_IND_R) o = "@r4";
                else if (k == ASK_IND_ER) o = "@er4";
                else if (k == ASK_POSTINC_R) o = "@r4+";
                else if (k == ASK_POSTINC_ER) o = second ? "@er6+" : "@er4+";
                else if (k == ASK_PREDEC_R) o = "@-r4";
                else if (k == ASK_PREDEC_ER) o = "@-er4";
                else if (k == ASK_DISP16) {
                    o = h300 ? "@(0x1234,r4)" : "@(0x1234,er4)";
                    g = h300 ? "@(0x1234:16,r4)" : "@(0x1234:16,er4)";
                } else if (k == ASK_DISP32) {
                    o = "@(0x123456,er4)";
                    g = "@(0x123456:32,er4)";
                } else if (k == ASK_ABS8) {
                    o = "@0x12";
                    g = "@0x12:8";
                } else if (k == ASK_ABS16) {
                    o = "@0x1234";
                    g = "@0x1234:16";
                } else if (k == ASK_ABS24) {
                    o = "@0x123456";
                    g = jump ? "@0x123456:24" : "@0x123456:32";
                } else if (k == ASK_MEMIND) o = "@@0x20";
                else if (k == ASK_IMM3) o = m == "TRAPA" ? "#2" : "#5";
                else if (k == ASK_IMM8) o = "#0x5A";
                else if (k == ASK_IMM16) o = "#0x1234";
                else if (k == ASK_IMM32) o = "#0x12345678";
                else if (k == ASK_COUNT1) o = "#1";
                else if (k == ASK_COUNT2) o = "#2";
                else if (k == ASK_COUNT4) o = "#4";
                else if (k == (ASK_BRANCH8 | ASK_STAR8)) {
                    o = "*+0x10";
                    g = ".+0x10";
                } else if (k == (ASK_BRANCH16 | ASK_STAR16)) {
                    o = "*+0x1000";
                    g = ".+0x1000";
                } else if (k == ASK_CCR) o = "ccr";
                else if (k == ASK_EXR) o = "exr";
                else if (k == (ASK_MACH | ASK_MACL)) o = "macl";
                else if (k == ASK_SP_POSTINC) o = "@sp+";
                else if (k == ASK_SP_PREDEC) o = "@-sp";
                else if (k == ASK_REGLIST) {
                    o = "(er4-er5)";
                    g = "er4-er5";
                } else o = "?";
                if (g.empty()) g = o;
                ours += (j ? "," : " ") + o;
                ref += (j ? "," : "\t") + g;
            }
            if (c > 0) ref = AdvancedReferenceSyntax(ref);
            out.push_back({classes[c], int(ri), ours, ref});
        }
    }
    struct Extra {
        const char* cls;
        const char* ours;
        const char* ref;
    };
    const Extra extra[] = {
        {"HS", "add.w e1,r7", "add.w e1,r7"},
        {"HS", "mov.w e7,@er2", "mov.w e7,@er2"},
        {"0HS", "mov.b r7l,r0h", "mov.b r7l,r0h"},
        {"0HS", "mov.b r1l,@0xff", "mov.b r1l,@0xff:8"},
        {"HS", "mov.l er7,er0", "mov.l er7,er0"},
        {"HS", "mov.l sp,@-er1", "mov.l sp,@-er1"},
        {"S", "stm (er0-er3),@-sp", "stm.l er0-er3,@-sp"},
        {"S", "ldm @sp+,(er0-er2)", "ldm.l @sp+,er0-er2"},
        {"S", "stm (er4-er6),@-sp", "stm.l er4-er6,@-sp"},
        {"S", "ldm @sp+,(er2-er3)", "ldm.l @sp+,er2-er3"},
        {"HS", "mov.b @(0x8000,er1),r0l", "mov.b @(0x8000:32,er1),r0l"},
        {"HS", "mov.b @(0-0x8000,er1),r0l", "mov.b @(-0x8000:16,er1),r0l"},
        {"0HS", "bra *-0x7e", "bra .-0x7e"},
        {"HS", "bne *-0x1000", "bne .-0x1000"},
        {"0HS", "bld #7,r7l", "bld #7,r7l"},
        {"0HS", "bist #0,@r7", "bist #0,@r7"},
        {"S", "ldc #0xff,exr", "ldc #0xff,exr"},
        {"S", "stmac macl,er7", "stmac macl,er7"},
        {"HS", "trapa #0", "trapa #0"},
        {"HS", "trapa #3", "trapa #3"},
        {"0HS", "jmp @@0xfe", "jmp @@0xfe"},
        {"0HS", "ldc #0x00,ccr", "ldc #0x00,ccr"},
        {"0HS", "mov.w #0xffff,r6", "mov.w #0xffff,r6"},
        {"HS", "mov.l #0xffffffff,er6", "mov.l #0xffffffff,er6"},
    };
    for (const Extra& e : extra)
        for (const char* c = e.cls; *c; ++c) {
            std::string ours = e.ours;
            if (*c == '0') {
                // the H8/300 class writes memory operands with word registers
                for (auto at = ours.find("er"); at != std::string::npos; at = ours.find("er"))
                    ours.erase(at, 1);
            }
            std::string ref = e.ref;
            if (*c == '0')
                for (auto at = ref.find("er"); at != std::string::npos; at = ref.find("er"))
                    ref.erase(at, 1);
            else
                ref = AdvancedReferenceSyntax(ref);
            out.push_back({*c, -1, ours, ref});
        }
    return out;
}
