// The line assembler on single lines: the code of each form, the candidate choice by operand
// kinds and class, and every error key at the column of the failing operand.
#include <gtest/gtest.h>

#include <cstring>

#include "core/error.h"
#include "cpu/asm.h"
#include "cpu/cpucode.h"

namespace {

enum Cls { C300, C300H, CS, CALL };  // CALL: the same result in every class

struct LineCase {
    Cls cls;
    std::uint32_t address;
    const char* line;
    std::vector<std::uint8_t> code;  // expected code when key is null
    const char* key = nullptr;
    int column = 0;
};

struct Result {
    std::vector<std::uint8_t> code;
    std::string key;
    std::size_t column = 0;
};

void Select(CpuClass c) {
    CPU_Select(c);
    ASS_ResetForCpu();
}

Result Assemble(CpuClass c, std::uint32_t address, const std::string& line) {
    Select(c);
    Result r;
    const int ok = CBF_RunCatching([&] { r.code = ASS_AssembleLine(line, address); });
    if (!ok) {
        r.key = CBF_LastRaisedKey() ? CBF_LastRaisedKey() : "";
        r.column = ASS_Context().error_offset;
    }
    return r;
}

std::string Hex(const std::vector<std::uint8_t>& b) {
    std::string s;
    char x[4];
    for (auto v : b) {
        std::snprintf(x, sizeof x, "%02X ", v);
        s += x;
    }
    return s;
}

class AsmLine : public ::testing::Test {
protected:
    void TearDown() override {
        CPU_Select(CpuClass::H8S);
        ASS_ResetContext();
    }
};

using B = std::vector<std::uint8_t>;

TEST_F(AsmLine, CodeAndErrors) {
    const LineCase cases[] = {
        {CALL, 0, "nop", {0x00, 0x00}},
        {CALL, 0, "MoV.b R1h,r2L", {0x0C, 0x1A}},
        {CALL, 0, "mov.b r1h , r2l", {0x0C, 0x1A}},
        {CALL, 0, "  mov.b r1h,r2l ; copy", {0x0C, 0x1A}},
        {CALL, 0, "mov.w #0x1234,r0", {0x79, 0x00, 0x12, 0x34}},
        {CS, 0, "mov.l @(0x10,er1),er2", {0x01, 0x00, 0x6F, 0x12, 0x00, 0x10}},
        {CS, 0, "mov.b @(0x7fff,er1),r0l", {0x6E, 0x18, 0x7F, 0xFF}},
        {CS, 0, "mov.b @(0x8000,er1),r0l", {0x78, 0x10, 0x6A, 0x28, 0x00, 0x00, 0x80, 0x00}},
        {CS, 0, "mov.l er2,@(0x12345678,er1)",
         {0x01, 0x00, 0x78, 0x90, 0x6B, 0xA2, 0x12, 0x34, 0x56, 0x78}},
        {CALL, 0, "mov.b @0x12,r0l", {0x28, 0x12}},
        {CALL, 0, "mov.b @0xffff,r0l", {0x6A, 0x08, 0xFF, 0xFF}},
        {CS, 0, "mov.b @0x10000,r0l", {0x6A, 0x28, 0x00, 0x01, 0x00, 0x00}},
        {C300H, 0, "mov.b @0x123456,r0l", {0x6A, 0x28, 0x00, 0x12, 0x34, 0x56}},
        {C300H, 0, "mov.b @0x1234567,r0l", {}, "##ASS_Const_to_larg", 6},
        {CS, 0, "mov.b @0x12345678,r0l", {0x6A, 0x28, 0x12, 0x34, 0x56, 0x78}},
        // bit operations on 16- and 32-bit absolute addresses exist on the H8S only
        {CS, 0, "bset #3,@0xff12", {0x6A, 0x18, 0xFF, 0x12, 0x70, 0x30}},
        {C300H, 0, "bset #3,@0xff12", {}, "##ASS_CPU_Type", 5},
        {CS, 0, "band #5,@0x1234", {0x6A, 0x10, 0x12, 0x34, 0x76, 0x50}},
        {CS, 0, "bclr r1l,@0x1234", {0x6A, 0x18, 0x12, 0x34, 0x62, 0x90}},
        {CALL, 0, "bset #3,@0x12", {0x7F, 0x12, 0x70, 0x30}},
        {CALL, 0, "btst r1l,@r6", {0x7C, 0x60, 0x63, 0x90}},
        {CALL, 0, "mov.w r1,@r6", {0x69, 0xE1}},
        {CALL, 0x1000, "bra 0x1010", {0x40, 0x0E}},
        {CS, 0x1000, "bra 0x1100", {0x58, 0x00, 0x00, 0xFC}},
        {C300, 0x1000, "bra 0x1100", {}, "##ASS_CPU_Type", 4},
        {CS, 0x1000, "bra 0x1081", {0x40, 0x7F}},
        {CS, 0x1000, "bra 0x1082", {0x58, 0x00, 0x00, 0x7E}},
        {CS, 0x1000, "bra 0x0F82", {0x40, 0x80}},
        {CS, 0x1000, "bra 0x0F81", {0x58, 0x00, 0xFF, 0x7D}},
        {CALL, 0x1000, "bra *", {0x40, 0xFE}},
        {CALL, 0x1000, "bra *-2", {0x40, 0xFC}},
        {CALL, 0x1000, "bra *+4", {0x40, 0x02}},
        {CS, 0x1000, "bra *+0x100", {0x58, 0x00, 0x00, 0xFC}},
        {CS, 0x1000, "bra *-0x80", {0x58, 0x00, 0xFF, 0x7C}},
        {CS, 0x1000, "bra 0x1200:8", {}, "##ASS_Addr_to_far", 4},
        {CS, 0x1000, "bsr 0x1010", {0x55, 0x0E}},
        {CALL, 0, "mov.b #10.,r0l", {0xF8, 0x0A}},
        {CALL, 0, "mov.b #10,r0l", {0xF8, 0x10}},
        {CALL, 0, "mov.b #0y101,r0l", {0xF8, 0x05}},
        {CALL, 0, "mov.b #'A',r0l", {0xF8, 0x41}},
        {CALL, 0, "mov.b #2*3+1,r0l", {0xF8, 0x07}},
        {CALL, 0, "mov.w #0-1,r0", {0x79, 0x00, 0xFF, 0xFF}},
        {CALL, 0, "mov.w #-1,r0", {}, "##ASS_Syntax_Error", 7},
        {CALL, 0, "mov.b #0x1ff:8,r0l", {}, "##ASS_Const_to_larg", 6},
        {CALL, 0, "mov.b #0x12:9,r0l", {}, "##ASS_Syntax_Error", 11},
        {CALL, 0, "mov.b #0x1g,r0l", {}, "##PAR_109", 10},
        {CALL, 0, "mov.b #1:99999999999,r0l", {}, "##ASS_Syntax_Error", 8},
        {CS, 0, "mov.l #0x123456789,er0", {}, "##ASS_Const_to_larg", 6},
        {CS, 0, "mov.l #0xffffffff,er0", {0x7A, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}},
        {CS, 0, "stm.l (er0-er1),@-sp", {0x01, 0x10, 0x6D, 0xF0}},
        {C300H, 0, "stm.l (er0-er1),@-sp", {}, "##ASS_CPU_Type", 6},
        {CS, 0, "stm (er4-er7),@-sp", {0x01, 0x30, 0x6D, 0xF4}},
        // the load names the last register of the list in its field
        {CS, 0, "ldm @sp+,(er4-er6)", {0x01, 0x20, 0x6D, 0x76}},
        {CS, 0, "stm (er1-er2),@-sp", {}, "##ASS_Register", 4},
        {CS, 0, "ldm @er7+,(er0-er1)", {}, "##ASS_Register", 4},
        {CS, 0, "stm (er0-er1),@-er6", {}, "##ASS_Register", 14},
        {CALL, 0, "undef #0x12", {0xCD, 0xED, 0x12}},
        {CALL, 0, "foo", {}, "##ASS_Syntax_Error", 0},
        {CALL, 0, "", {}},
        {CALL, 0, "; only a comment", {}},
        {CALL, 0, "here:", {}},
        {CALL, 0, "equ #0x1234", {}},
        {CALL, 0, "mov.b r1h", {}, "##ASS_WaitFor_Comma", 6},
        {CALL, 0, "mov.b r1h,", {}, "##ASS_No_More_Input", 10},
        {CALL, 0, "mov.b r1h,r2l,r3l", {}, "##ASS_Syntax_Error", 14},
        {CALL, 0, "mov.b r1h r2l", {}, "##ASS_Syntax_Error", 10},
        {CALL, 0, "jmp", {}, "##ASS_Operand_w", 3},
        {CALL, 0, "jmp @@0x100", {}, "##ASS_Const_to_larg", 4},
        {CALL, 0, "jmp @@0x10", {0x5B, 0x10}},
        {C300, 0, "mov.w r3,@-r7", {0x6D, 0xF3}},
        {C300, 0, "mov.b @(0x10,r7),r2h", {0x6E, 0x72, 0x00, 0x10}},
        {C300, 0, "mov.w r3,@-sp", {}, "##ASS_CPU_Type", 6},
        {C300, 0, "mov.b @(0x10,sp),r2h", {}, "##ASS_Register", 6},
        {C300, 0, "mov.w e1,r0", {}, "##ASS_Register", 6},
        // adds.w and subs.w name their register in a long-register field
        {C300H, 0, "subs.w #1,e3", {}, "##ASS_Register", 10},
        {CS, 0, "adds.w #2,e6", {}, "##ASS_Register", 10},
        {CS, 0, "subs.w #2,r6", {0x1B, 0x86}},
        {CS, 0, "mov.b @(0x10,sp),r2h", {0x6E, 0x72, 0x00, 0x10}},
        {CS, 0, "mov.b @(0x10,r1),r2h", {}, "##ASS_Register", 6},
        {C300H, 0, "mov.b @(0x1000000,er1),r0l", {}, "##ASS_AddrDisp", 6},
        {CALL, 0, "mov.b #0x100,r0l", {}, "##ASS_Unkn_Adr_Art", 6},
        {CALL, 0, "nop r0", {}, "##ASS_Unkn_Adr_Art", 4},
        {CS, 0, "jsr @0x12345", {0x5E, 0x01, 0x23, 0x45}},
        {C300, 0, "jsr @0x12345", {}, "##ASS_CPU_Type", 4},
        {CALL, 0, "jmp @0x1234", {0x5A, 0x00, 0x12, 0x34}},
        {CS, 0, "subs #4,er5", {0x1B, 0x95}},
        {CS, 0, "adds #4,er5", {0x0B, 0x95}},
        {C300, 0, "adds.w #2,r5", {0x0B, 0x85}},
        {CS, 0, "or.l #1,er0", {0x7A, 0x40, 0x00, 0x00, 0x00, 0x01}},
        {CS, 0, "and.l #1,er0", {0x7A, 0x60, 0x00, 0x00, 0x00, 0x01}},
        {CS, 0, "ldc @er3+,exr", {0x01, 0x41, 0x6D, 0x30}},
        {CS, 0, "ldc.w @er3+,exr", {0x01, 0x41, 0x6D, 0x30}},
        {CS, 0, "tas @er4", {0x01, 0xE0, 0x7B, 0x4C}},
        {CS, 0, "ldmac er4,macl", {0x03, 0x34}},
        {CS, 0, "stmac mach,er4", {0x02, 0x24}},
        {CS, 0, "mac @er1+,@er2+", {0x01, 0x60, 0x6D, 0x12}},
        {C300H, 0, "clrmac", {}, "##ASS_CPU_Type", 0},
        {C300H, 0, "bt 0x10", {}, "##ASS_CPU_Type", 3},
        {C300H, 0, "bf 0x10", {}, "##ASS_CPU_Type", 3},
        {C300H, 0, "bhs 0x10", {}, "##ASS_CPU_Type", 4},
        {C300H, 0, "blo 0x10", {}, "##ASS_CPU_Type", 4},
        {C300H, 0, "adds.w #1,r0", {}, "##ASS_CPU_Type", 7},
        {C300H, 0, "subs.w #1,r0", {0x1B, 0x00}},
        {CS, 0, "bhs 0x10", {0x44, 0x0E}},
        {CS, 0, "adds.w #1,r0", {0x0B, 0x00}},
        {C300H, 0, "ldc @er1,ccr", {0x01, 0x40, 0x69, 0x10}},
        {C300H, 0, "ldc.w @er1,ccr", {}, "##ASS_CPU_Type", 6},
        {CS, 0, "stc exr,@(0x12345678,er1)",
         {0x01, 0x41, 0x78, 0x10, 0x6B, 0xA0, 0x12, 0x34, 0x56, 0x78}},
        {CALL, 0, "mov.b @0x1234,r0l", {0x6A, 0x08, 0x12, 0x34}},
        {CS, 0, "trapa #3", {0x57, 0x30}},
        // trapa has four vectors; 57 70 is another instruction
        {CS, 0, "trapa #7", {}, "##ASS_Const_to_larg", 6},
        {CS, 0, "mov.w #0x12345,r0", {}, "##ASS_Unkn_Adr_Art", 6},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.line);
        const CpuClass classes[3] = {CpuClass::H8_300, CpuClass::H8_300H, CpuClass::H8S};
        for (int k = 0; k < 3; ++k) {
            if (c.cls != CALL && int(c.cls) != k) continue;
            SCOPED_TRACE(k);
            const Result r = Assemble(classes[k], c.address, c.line);
            if (c.key) {
                EXPECT_EQ(r.key, c.key);
                EXPECT_EQ(r.column, std::size_t(c.column));
            } else {
                EXPECT_EQ(r.key, "");
                EXPECT_EQ(Hex(r.code), Hex(c.code));
            }
        }
    }
}

TEST_F(AsmLine, CheckWithoutCodeRaisesOnlySyntaxErrors) {
    Select(CpuClass::H8S);
    const bool no = false;
    ASS_Context().code_wanted = &no;
    Result r;
    ASSERT_EQ(CBF_RunCatching([&] { r.code = ASS_AssembleLine("mov.b #0x100,r0l", 0); }), 1);
    EXPECT_TRUE(r.code.empty());
    ASSERT_EQ(CBF_RunCatching([&] { r.code = ASS_AssembleLine("mov.b r1h,r2l", 0); }), 1);
    EXPECT_TRUE(r.code.empty());
    EXPECT_EQ(CBF_RunCatching([&] { ASS_AssembleLine("mov.b r1h r2l", 0); }), 0);
    EXPECT_STREQ(CBF_LastRaisedKey(), "##ASS_Syntax_Error");
    ASS_Context().code_wanted = nullptr;
}

TEST_F(AsmLine, AssistHookSeesTheEventsOfALine) {
    Select(CpuClass::H8S);
    static std::vector<int> events;
    events.clear();
    ASS_Context().assist = [](int ev, int, int) { events.push_back(ev); };
    ASS_AssembleLine("mov.b r1h,r2l", 0);
    EXPECT_EQ(events, (std::vector<int>{1, 2, 3, 4, 5}));
}

TEST_F(AsmLine, PlainAssistHookRejectsMnemonicsOfOtherClasses) {
    for (const char* line : {"  clrmac", "  mac @er1+,@er2+", "  stm.l (er0-er1),@-sp"}) {
        SCOPED_TRACE(line);
        Select(CpuClass::H8_300H);
        ASS_Context().assist = ASS_AssistHookPlain;
        EXPECT_EQ(CBF_RunCatching([&] { ASS_AssembleLine(line, 0); }), 0);
        EXPECT_STREQ(CBF_LastRaisedKey(), "##ASS_Mnemo_CPU");
        EXPECT_EQ(ASS_Context().error_offset, 2u);
    }
    Select(CpuClass::H8S);
    ASS_Context().assist = ASS_AssistHookPlain;
    EXPECT_EQ(ASS_AssembleLine("clrmac", 0), (B{0x01, 0xA0}));
}

TEST_F(AsmLine, CpuSelectionSetsTheClassMask) {
    CPU_Select(CpuClass::H8_300);
    ASS_SetCpuClass();
    EXPECT_EQ(ASS_Context().class_mask, ASM_CLASS_300);
    CPU_Select(CpuClass::H8_300H);
    ASS_SetCpuClass();
    EXPECT_EQ(ASS_Context().class_mask, ASM_CLASS_300H);
    CPU_Select(CpuClass::H8S);
    ASS_Context().label_value = [](const std::string&, std::uint32_t*) { return true; };
    ASS_ResetForCpu();
    EXPECT_EQ(ASS_Context().class_mask, ASM_CLASS_S);
    EXPECT_EQ(ASS_Context().label_value, nullptr);
}

TEST_F(AsmLine, TablesHaveEveryKeyword) {
    const AsmKeyword* k = ASS_Keywords();
    int registers = 0;
    for (int i = 0; i < ASM_KEYWORD_COUNT; ++i) registers += k[i].token_kind == ASM_TK_REGISTER;
    EXPECT_EQ(registers, ASM_KEYWORD_COUNT - ASM_MNEMONIC_COUNT);
    for (int i = 0; i < ASM_MNEMONIC_COUNT; ++i) {
        SCOPED_TRACE(k[i].name);
        EXPECT_FALSE(ASS_Candidates(i).empty());
        for (auto row : ASS_Candidates(i))
            EXPECT_STREQ(ASS_Opcodes()[std::size_t(row)].mnemonic, k[i].name);
    }
    EXPECT_EQ(ASS_FindKeyword("mov.b", 5)->number, 52);
    EXPECT_EQ(ASS_FindKeyword("Sp", 2)->register_code, 0x48);
    EXPECT_EQ(ASS_FindKeyword("mov", 3), nullptr);
}

}  // namespace
