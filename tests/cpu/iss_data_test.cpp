// Register data instructions: results and flags per class, class gating, known bits.
#include <cctype>
#include <string>
#include <utility>
#include <vector>

#include "cpu/iss_fixture.h"

namespace {

// Steps single register instructions and compares registers, flags and known-bit masks with values
// worked out beforehand. One table gives the state before and after a step, with a mask for the
// flags that count; a second gives just the status a CPU class must return for an encoding. Later
// tests lower known masks first to see how far the lack of knowledge spreads, and the last two
// call ISS_SetFlags directly. Registers live in the one interpreter context behind ISS_Context(),
// so a machine must be constructed before a test sets registers or routines.
struct FlagCase {
    const char* name;
    CpuClass cls;
    // Words in fetch order. Prefixes, second opcode words and immediates all belong to the one
    // instruction, since the test takes a single step.
    std::vector<std::uint16_t> code;
    std::vector<std::pair<int, std::uint32_t>> regs;  // register words before
    std::uint32_t ccr_before;
    // Registers left out of this list are not compared: the row for BTST of a set bit leaves it
    // empty and checks Z alone.
    std::vector<std::pair<int, std::uint32_t>> want;  // register words after
    std::uint32_t ccr_want;
    // A mask of 0 skips the flags altogether, as in the MULXU rows; 0x0F covers N, Z, V and C but
    // leaves H (0x20) out.
    std::uint32_t ccr_mask;  // flags that are checked
};

// Worked from the first row: 0x7F + 1 = 0x80 carries out of the low nibble (H, 0x20), sets the top
// bit (N, 0x08) and passes the largest positive byte (V, 0x02) without a carry, so CCR is 0x2A
// under the mask 0x2F. The SUBX rows pin a class difference: a zero result leaves Z as it was on
// the H8/300 but sets it on the H8S.
const FlagCase kFlagCases[] = {
    {"ADD.B #1 to 0x7F", CpuClass::H8S, {0x8801}, {{0, 0x7F}}, 0, {{0, 0x80}}, 0x2A, 0x2F},
    {"INC.W #1 of 0x7FFF", CpuClass::H8S, {0x0B50}, {{0, 0x7FFF}}, 0, {{0, 0x8000}}, 0x0A, 0x0E},
    {"INC.B of 0x7F", CpuClass::H8_300, {0x0A08}, {{0, 0x7F}}, 0, {{0, 0x80}}, 0x0A, 0x0E},
    {"DEC.B of 0x80", CpuClass::H8_300, {0x1A08}, {{0, 0x80}}, 0x01, {{0, 0x7F}}, 0x03, 0x0F},
    {"SUBX zero result H8/300 keeps Z clear", CpuClass::H8_300, {0xB800}, {{0, 0}}, 0, {{0, 0}},
     0x00, 0x0F},
    {"SUBX zero result H8/300 keeps Z set", CpuClass::H8_300, {0xB800}, {{0, 0}}, 0x04, {{0, 0}},
     0x04, 0x0F},
    {"SUBX zero result H8S sets Z", CpuClass::H8S, {0xB800}, {{0, 0}}, 0, {{0, 0}}, 0x04, 0x0F},
    {"SUBX nonzero result clears Z", CpuClass::H8_300, {0xB800}, {{0, 5}}, 0x04, {{0, 5}}, 0x00,
     0x0F},
    {"ADDX nonzero result clears Z", CpuClass::H8_300H, {0x9801}, {{0, 0}}, 0x05, {{0, 2}}, 0x00,
     0x0F},
    {"ADDX carry chain keeps Z", CpuClass::H8_300, {0x0E98}, {{0, 0xFF}, {1, 0}}, 0x05, {{0, 0}},
     0x05, 0x0F},
    {"CMP.W equal", CpuClass::H8_300, {0x1D12}, {{1, 0x1234}, {2, 0x1234}}, 0x01, {{2, 0x1234}},
     0x04, 0x0F},
    {"CMP.B #imm borrow", CpuClass::H8_300, {0xA805}, {{0, 0x03}}, 0, {{0, 0x03}}, 0x29, 0x2F},
    {"SUB.B 0 - 1", CpuClass::H8_300, {0x1898}, {{0, 0}, {1, 1}}, 0, {{0, 0xFF}}, 0x29, 0x2F},
    {"SUB.W overflow", CpuClass::H8_300, {0x1910}, {{0, 0x8000}, {1, 1}}, 0, {{0, 0x7FFF}}, 0x22,
     0x2F},
    {"ADD.L wraps to zero", CpuClass::H8_300H, {0x0A90}, {{0, 0xFFFFFFFF}, {1, 1}}, 0, {{0, 0}},
     0x25, 0x2F},
    {"SUB.L #imm", CpuClass::H8_300H, {0x7A30, 0x0001, 0x0000}, {{0, 0x10000}}, 0, {{0, 0}}, 0x04,
     0x2F},
    {"CMP.L #5", CpuClass::H8S, {0x7A20, 0x0000, 0x0005}, {{0, 5}}, 0, {{0, 5}}, 0x04, 0x0F},
    {"ADD.W #imm half carry", CpuClass::H8_300H, {0x7910, 0x0800}, {{0, 0x0800}}, 0,
     {{0, 0x1000}}, 0x20, 0x2F},
    {"NEG.W of 0x8000", CpuClass::H8_300H, {0x1790}, {{0, 0x8000}}, 0, {{0, 0x8000}}, 0x0B, 0x0F},
    {"NEG.B of 1", CpuClass::H8_300, {0x1788}, {{0, 1}}, 0, {{0, 0xFF}}, 0x29, 0x2F},
    {"NOT.L", CpuClass::H8_300H, {0x1730}, {{0, 0x0F0F0F0F}}, 0x02, {{0, 0xF0F0F0F0}}, 0x08, 0x0E},
    {"SHAL.B of 0x40 sets V", CpuClass::H8_300, {0x1088}, {{0, 0x40}}, 0, {{0, 0x80}}, 0x0A, 0x0F},
    {"SHAL.B #2 of 0x20", CpuClass::H8S, {0x10C8}, {{0, 0x20}}, 0, {{0, 0x80}}, 0x0A, 0x0F},
    {"SHAL.B #2 of 0x60", CpuClass::H8S, {0x10C8}, {{0, 0x60}}, 0, {{0, 0x80}}, 0x09, 0x0F},
    {"SHLR.W", CpuClass::H8_300H, {0x1110}, {{0, 0x8001}}, 0, {{0, 0x4000}}, 0x01, 0x0F},
    {"SHAR.L", CpuClass::H8_300H, {0x11B0}, {{0, 0x80000001}}, 0, {{0, 0xC0000000}}, 0x09, 0x0F},
    {"SHLL.L #2", CpuClass::H8S, {0x1070}, {{0, 0x40000001}}, 0, {{0, 0x00000004}}, 0x01, 0x0F},
    {"ROTXL.B through carry", CpuClass::H8_300, {0x1208}, {{0, 0x80}}, 0x01, {{0, 0x01}}, 0x01,
     0x0F},
    {"ROTL.B", CpuClass::H8_300, {0x1288}, {{0, 0x81}}, 0, {{0, 0x03}}, 0x01, 0x0F},
    {"ROTR.W", CpuClass::H8_300H, {0x1390}, {{0, 0x0001}}, 0, {{0, 0x8000}}, 0x09, 0x0F},
    {"ROTXR.B", CpuClass::H8_300, {0x1308}, {{0, 0x01}}, 0, {{0, 0x00}}, 0x05, 0x0F},
    {"DAA 0x9A", CpuClass::H8_300, {0x0F08}, {{0, 0x9A}}, 0, {{0, 0x00}}, 0x05, 0x05},
    {"DAA half carry", CpuClass::H8_300, {0x0F08}, {{0, 0x12}}, 0x20, {{0, 0x18}}, 0x20, 0x2D},
    {"DAA carry", CpuClass::H8_300, {0x0F08}, {{0, 0x15}}, 0x01, {{0, 0x75}}, 0x01, 0x0D},
    {"DAS after borrow", CpuClass::H8_300, {0x1F08}, {{0, 0x1F}}, 0x21, {{0, 0xB9}}, 0x09, 0x0D},
    {"MULXU.B", CpuClass::H8_300, {0x5090}, {{0, 0xFF}, {1, 0xFF}}, 0, {{0, 0xFE01}}, 0, 0},
    {"MULXU.W", CpuClass::H8_300H, {0x5210}, {{0, 0xFFFF}, {1, 0xFFFF}}, 0, {{0, 0xFFFE0001}}, 0, 0},
    {"MULXS.B", CpuClass::H8_300H, {0x01C0, 0x5090}, {{0, 0xFF}, {1, 0x02}}, 0, {{0, 0xFFFE}}, 0x08,
     0x0C},
    {"MULXS.W", CpuClass::H8S, {0x01C0, 0x5210}, {{0, 0xFFFF}, {1, 0xFFFF}}, 0, {{0, 1}}, 0x00,
     0x0C},
    {"DIVXU.B", CpuClass::H8_300, {0x5190}, {{0, 1000}, {1, 7}}, 0, {{0, (6u << 8) | 142}}, 0x08,
     0x0C},
    {"DIVXU.B by zero", CpuClass::H8_300, {0x5190}, {{0, 0x1234}, {1, 0}}, 0, {{0, 0x1234}}, 0x04,
     0x04},
    {"DIVXU.W", CpuClass::H8_300H, {0x5310}, {{0, 100007}, {1, 10}}, 0, {{0, 0x00072710}}, 0, 0x0C},
    {"DIVXS.W negative", CpuClass::H8_300H, {0x01D0, 0x5310}, {{0, 0xFFFFFFF9}, {1, 2}}, 0,
     {{0, 0xFFFFFFFD}}, 0x08, 0x0C},
    {"DIVXS.B by zero", CpuClass::H8S, {0x01D0, 0x5190}, {{0, 0x4321}, {1, 0}}, 0, {{0, 0x4321}},
     0x04, 0x04},
    {"DIVXS.W most negative by -1", CpuClass::H8S, {0x01D0, 0x5310}, {{0, 0x80000000}, {1, 0xFFFF}},
     0, {{0, 0}, {1, 0xFFFF}}, 0, 0},
    {"EXTS.L", CpuClass::H8_300H, {0x17F0}, {{0, 0x00008000}}, 0, {{0, 0xFFFF8000}}, 0x08, 0x0E},
    {"EXTU.W", CpuClass::H8_300H, {0x1750}, {{0, 0xAB12FF}}, 0, {{0, 0xAB00FF}}, 0x00, 0x0E},
    {"MOV.W #imm to E0", CpuClass::H8_300H, {0x7908, 0x8000}, {{0, 0x1234}}, 0, {{0, 0x80001234}},
     0x08, 0x0E},
    {"MOV.B R1H,R0L", CpuClass::H8_300, {0x0C18}, {{0, 0x1234}, {1, 0x8000}}, 0x02, {{0, 0x1280}},
     0x08, 0x0E},
    {"MOV.L ER1,ER0 zero", CpuClass::H8_300H, {0x0F90}, {{0, 7}, {1, 0}}, 0, {{0, 0}}, 0x04, 0x0E},
    {"XOR.L", CpuClass::H8_300H, {0x01F0, 0x6510}, {{0, 0xFF00FF00}, {1, 0x0FF00FF0}}, 0,
     {{0, 0xF0F0F0F0}}, 0x08, 0x0E},
    {"AND.W", CpuClass::H8_300H, {0x6610}, {{0, 0xFFFF00F0}, {1, 0x0F}}, 0, {{0, 0xFFFF0000}}, 0x04,
     0x0E},
    {"OR.B #imm", CpuClass::H8_300, {0xC880}, {{0, 0x01}}, 0, {{0, 0x81}}, 0x08, 0x0E},
    {"ADDS #4", CpuClass::H8_300H, {0x0B90}, {{0, 0xFFFFFFFE}}, 0x00, {{0, 2}}, 0x00, 0x2F},
    {"SUBS #2 on H8/300 stays 16 bits", CpuClass::H8_300, {0x1B80}, {{0, 0x0001}}, 0,
     {{0, 0xFFFF}}, 0, 0x2F},
    {"DEC.L #2", CpuClass::H8_300H, {0x1BF0}, {{0, 1}}, 0, {{0, 0xFFFFFFFF}}, 0x08, 0x0E},
    {"ORC sets C", CpuClass::H8_300, {0x0401}, {}, 0x00, {}, 0x01, 0xFF},
    {"ANDC clears C", CpuClass::H8_300, {0x06FE}, {}, 0x0F, {}, 0x0E, 0xFF},
    {"XORC", CpuClass::H8_300, {0x0581}, {}, 0x01, {}, 0x80, 0xFF},
    {"LDC #imm", CpuClass::H8_300, {0x07A5}, {}, 0x00, {}, 0xA5, 0xFF},
    {"STC CCR,R0L", CpuClass::H8_300, {0x0208}, {{0, 0x1200}}, 0x85, {{0, 0x1285}}, 0x85, 0xFF},
    {"LDC R1L,CCR", CpuClass::H8_300, {0x0309}, {{1, 0x4C}}, 0x00, {}, 0x4C, 0xFF},
    {"BSET #3,R0L", CpuClass::H8_300, {0x7038}, {{0, 0x00}}, 0, {{0, 0x08}}, 0, 0},
    {"BNOT R1L,R0H", CpuClass::H8_300, {0x6190}, {{0, 0xFF00}, {1, 0x0F}}, 0, {{0, 0x7F00}}, 0, 0},
    {"BCLR #0,R0L", CpuClass::H8_300, {0x7208}, {{0, 0xFF}}, 0, {{0, 0xFE}}, 0, 0},
    {"BTST #3 of a clear bit", CpuClass::H8_300, {0x7338}, {{0, 0xF7}}, 0, {{0, 0xF7}}, 0x04, 0x04},
    {"BTST #3 of a set bit", CpuClass::H8_300, {0x7338}, {{0, 0x08}}, 0x04, {}, 0x00, 0x04},
    {"BLD #7,R0H", CpuClass::H8_300, {0x7770}, {{0, 0x8000}}, 0, {}, 0x01, 0x01},
    {"BILD #1,R2H", CpuClass::H8_300, {0x7792}, {{2, 0x0000}}, 0, {}, 0x01, 0x01},
    {"BST #2,R3L", CpuClass::H8_300, {0x672B}, {{3, 0x00}}, 0x01, {{3, 0x04}}, 0x01, 0x01},
    {"BIST #2,R3L", CpuClass::H8_300, {0x67AB}, {{3, 0xFF}}, 0x01, {{3, 0xFB}}, 0x01, 0x01},
    {"BXOR #1,R0L", CpuClass::H8_300, {0x7518}, {{0, 0x02}}, 0x01, {}, 0x00, 0x01},
    {"BIOR #0,R0L", CpuClass::H8_300, {0x7488}, {{0, 0x00}}, 0x00, {}, 0x01, 0x01},
    {"BAND #0,R0L", CpuClass::H8_300, {0x7608}, {{0, 0x00}}, 0x01, {}, 0x00, 0x01},
    {"STC EXR,R1L", CpuClass::H8S, {0x0219}, {{ISS_EXR, 0x87}, {1, 0}}, 0, {{1, 0x87}}, 0, 0},
    {"ORC EXR", CpuClass::H8S, {0x0141, 0x0401}, {{ISS_EXR, 0x80}}, 0, {{ISS_EXR, 0x81}}, 0, 0},
    {"LDMAC and STMAC", CpuClass::H8S, {0x0331}, {{1, 0xCAFE}}, 0, {{ISS_MACL, 0xCAFE}}, 0, 0},
};

class IssFlags : public ::testing::TestWithParam<FlagCase> {};

// Loads the row into a new machine, lays its words out from kCode and takes one step. No row in
// the table branches, so the address after the last word doubles as the expected PC: three words
// from 0x100 give 0x106.
TEST_P(IssFlags, ResultAndFlags) {
    const FlagCase& tc = GetParam();
    IssMachine m(tc.cls);
    // The index may name a control register as well: the STC EXR row sets ISS_EXR this way.
    for (auto [i, v] : tc.regs) m.R(i) = v;
    m.R(ISS_CCR) = tc.ccr_before;
    const std::vector<std::uint16_t>& words = tc.code;
    std::uint32_t at = IssMachine::kCode;
    for (auto w : words) {
        m.PutW(at, w);
        at += 2;
    }
    // A refused instruction ends the test here, because the checks below describe the state after
    // execution.
    ASSERT_EQ(m.Step(), 0);
    EXPECT_EQ(m.R(ISS_PC), at);
    // All 32 bits are compared, so an operation that spills into the rest of the register fails:
    // EXTU.W must turn 0xAB12FF into 0xAB00FF.
    for (auto [i, v] : tc.want) EXPECT_EQ(m.R(i), v) << "register word " << i;
    EXPECT_EQ(m.Ccr() & tc.ccr_mask, tc.ccr_want & tc.ccr_mask);
}

// GoogleTest accepts only letters, digits and underscores in these names and requires them to be
// unique, so two rows must not differ in punctuation alone. "ADD.B #1 to 0x7F" becomes
// ADD_B__1_to_0x7F.
INSTANTIATE_TEST_SUITE_P(Table, IssFlags, ::testing::ValuesIn(kFlagCases),
                         [](const auto& info) {
                             std::string n;
                             for (const char* p = info.param.name; *p; ++p) {
                                 // The cast keeps a negative char from reaching isalnum, which is
                                 // defined only for unsigned char values and EOF.
                                 n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             }
                             return n;
                         });

struct GateCase {
    CpuClass cls;
    std::vector<std::uint16_t> code;
    // Status of the step: 0 when the class executes the encoding, 1 when it refuses it.
    int want;
};

// Rows that repeat a word under another class mark where support begins: 0x10C8 gives 1 on the
// H8/300H and 0 on the H8S. Many of the H8S rows hold encodings that are one bit or one word away
// from a real instruction and must not be taken for it.
const GateCase kGateCases[] = {
    {CpuClass::H8_300, {0x0D90}, 1},          // MOV.W E1,R0
    {CpuClass::H8_300H, {0x0D90}, 0},
    {CpuClass::H8_300, {0x0BD0}, 1},          // INC.W #2
    {CpuClass::H8_300H, {0x0BD0}, 0},
    {CpuClass::H8_300, {0x0A90}, 1},          // ADD.L
    {CpuClass::H8_300, {0x0100, 0x6900}, 1},  // MOV.L @ER0,ER0
    {CpuClass::H8_300, {0x5720}, 1},          // TRAPA
    {CpuClass::H8_300, {0x5770}, 0},          // stop on every class
    {CpuClass::H8_300, {0x7910, 0x0001}, 1},  // ADD.W #imm
    {CpuClass::H8_300, {0x7908, 0x0001}, 1},  // MOV.W #imm,E0
    {CpuClass::H8_300, {0x7900, 0x0001}, 0},
    {CpuClass::H8_300, {0x1090}, 1},          // SHAL.W
    {CpuClass::H8_300, {0x1708}, 0},          // NOT.B
    {CpuClass::H8_300, {0x1710}, 1},          // NOT.W
    {CpuClass::H8_300, {0x0180}, 0},          // SLEEP
    {CpuClass::H8_300, {0x5800, 0x0000}, 1},  // BRA d:16
    {CpuClass::H8_300, {0x0B90}, 1},          // ADDS #4
    {CpuClass::H8_300, {0x0B80}, 0},          // ADDS #2
    {CpuClass::H8_300, {0x01A0}, 1},          // CLRMAC
    {CpuClass::H8_300, {0x5090}, 0},          // MULXU.B R1L,R0
    {CpuClass::H8_300, {0x5098}, 1},          // MULXU.B R1L,E0
    {CpuClass::H8_300, {0x5A01, 0x0000}, 1},  // JMP @aa:24 beyond 64 KB
    {CpuClass::H8_300H, {0x10C8}, 1},         // SHAL.B #2
    {CpuClass::H8S, {0x10C8}, 0},
    {CpuClass::H8_300H, {0x0110, 0x6DF4}, 1}, // STM
    {CpuClass::H8_300H, {0x0141, 0x0401}, 1}, // ORC #,EXR
    {CpuClass::H8_300H, {0x0219}, 1},         // STC EXR
    {CpuClass::H8_300H, {0x01A0}, 0},         // CLRMAC needs only the extended class
    {CpuClass::H8_300H, {0x6A18, 0x1234, 0x7030}, 1},  // bit operation on @aa:16
    {CpuClass::H8S, {0x0001}, 1},             // not a NOP
    {CpuClass::H8S, {0x5471}, 1},
    {CpuClass::H8S, {0x5672}, 1},
    {CpuClass::H8S, {0x56F0}, 0},
    {CpuClass::H8S, {0x6A40, 0x1234}, 1},     // MOVFPE
    {CpuClass::H8S, {0x6AC0, 0x1234}, 1},     // MOVTPE
    {CpuClass::H8S, {0x0A10}, 1},             // 0A1x is neither INC.B nor ADD.L
    {CpuClass::H8S, {0x0A98}, 1},             // ADD.L with bit 3 of the destination
    {CpuClass::H8S, {0x7B5C, 0x5990}, 1},     // EEPMOV with a wrong second word
    {CpuClass::H8S, {0x7080}, 1},             // BSET # with bit 7 of the second byte
    {CpuClass::H8S, {0x0100, 0x6800}, 1},     // long prefix before a byte move
    {CpuClass::H8S, {0x0102}, 1},
    {CpuClass::H8S, {0x7A70, 0, 0}, 1},
};

// Takes one step per row on a new machine, so neither PC nor registers carry over from the row
// before.
TEST(IssGate, ClassRefusesWhatItLacks) {
    for (const GateCase& tc : kGateCases) {
        IssMachine m(tc.cls);
        std::uint32_t at = IssMachine::kCode;
        for (auto w : tc.code) {
            m.PutW(at, w);
            at += 2;
        }
        // EXPECT lets the loop go on after a mismatch. The message carries the class and the first
        // word because the rows share one test and have no names.
        EXPECT_EQ(m.Step(), tc.want) << "class " << int(tc.cls) << " word 0x" << std::hex
                                     << tc.code[0];
    }
}

// ADD.W with an immediate is refused on the H8/300, and R0 and CCR must keep their values. PC is
// left out of the checks because fetching the words may already have moved it.
TEST(IssGate, InvalidChangesNothingButConsumedWords) {
    IssMachine m(CpuClass::H8_300);
    m.R(0) = 0x1234;
    m.R(ISS_CCR) = 0x05;
    ASSERT_EQ(m.Run({0x7910, 0x0001}), 1);
    EXPECT_EQ(m.R(0), 0x1234u);
    EXPECT_EQ(m.Ccr(), 0x05u);
}

// Bits set in a known mask mark register bits whose value can be relied on. An unknown operand
// must spoil what the instruction computes from it and nothing else.
TEST(IssKnown, ArithmeticWithAnUnknownInput) {
    IssMachine m(CpuClass::H8S);
    m.R(0) = 0x11223344;
    m.R(1) = 0x01;
    m.K(1) = 0;  // ER1 unknown
    m.K(ISS_CCR) = 0xFF;
    ASSERT_EQ(m.Run({0x0898}), 0);  // ADD.B R1L,R0L
    // Only R0L is written, so just the low eight bits become unknown and the upper 24 stay known.
    EXPECT_EQ(m.K(0), 0xFFFFFF00u);
    // The addition sets H, N, Z, V and C (0x2F together), which all depend on the unknown operand;
    // the other CCR bits keep their knownness, leaving 0xD0.
    EXPECT_EQ(m.K(ISS_CCR) & 0xFF, 0xFFu & ~0x2Fu);
}

TEST(IssKnown, MovesImmediatesAndLoads) {
    IssMachine m(CpuClass::H8S);
    // Just the low four bits of R1L count as known, which lets the test tell a copied mask from
    // one set as a whole.
    m.K(1) = 0x0000000F;
    m.K(0) = 0;
    ASSERT_EQ(m.Run({0x0C98}), 0);  // MOV.B R1L,R0L copies the source's known bits
    EXPECT_EQ(m.K(0), 0x0000000Fu);
    // With half of the moved byte unknown, N, Z and V (0x0E) cannot be relied on either.
    EXPECT_EQ(m.K(ISS_CCR) & 0x0E, 0u);
    // Run writes at kCode but steps from the current PC, which stands at 0x102 after the first
    // move; without this line the new words would not be executed.
    m.R(ISS_PC) = IssMachine::kCode;
    ASSERT_EQ(m.Run({0x7900, 0x1234}), 0);  // MOV.W #imm,R0 makes R0 known
    // The word move covers the low 16 bits only, so the upper half keeps the unknown state set at
    // the start.
    EXPECT_EQ(m.K(0), 0x0000FFFFu);
    EXPECT_EQ(m.K(ISS_CCR) & 0x0E, 0x0Eu);
}

TEST(IssKnown, LoadTakesTheReadRoutinesMask) {
    IssMachine m(CpuClass::H8S);
    // The routine ignores the address and reports the value 0x8001 with only its low byte known.
    // It captures nothing, so it converts to the plain function pointer the context holds.
    ISS_Context().read = [](std::uint32_t, int, std::uint32_t* v, std::uint32_t,
                            std::uint32_t* k) {
        *v = 0x8001;
        *k = 0x00FF;
    };
    m.K(0) = 0;
    m.R(1) = 0x2000;
    ASSERT_EQ(m.Run({0x6910}), 0);  // MOV.W @ER1,R0
    // The value arrives in full, even the bits marked unknown; the mask alone records what can be
    // relied on.
    EXPECT_EQ(m.R(0) & 0xFFFF, 0x8001u);
    EXPECT_EQ(m.K(0), 0x000000FFu);
    EXPECT_EQ(m.K(ISS_CCR) & 0x0E, 0u);  // flags of a partly known value are unknown
}

// A logic operation with an immediate can settle a bit whatever it held before: OR with 1 always
// gives 1 and AND with 0 always gives 0. The steps build on one another, so their order matters.
TEST(IssKnown, CcrImmediateKnownness) {
    IssMachine m(CpuClass::H8_300);
    m.K(ISS_CCR) = 0;
    ASSERT_EQ(m.Run({0x0401}), 0);  // ORC #1
    // Bit 0 is now certainly 1; the other bits were ORed with 0 and remain unknown.
    EXPECT_EQ(m.K(ISS_CCR), 0x01u);
    m.R(ISS_PC) = IssMachine::kCode;
    ASSERT_EQ(m.Run({0x06F7}), 0);  // ANDC #0xF7
    // 0xF7 has a 0 in bit 3, which forces that bit to a known 0 and adds 0x08 to the 0x01 from
    // before.
    EXPECT_EQ(m.K(ISS_CCR), 0x09u);
    m.R(ISS_PC) = IssMachine::kCode;
    ASSERT_EQ(m.Run({0x05FF}), 0);  // XORC leaves knownness
    EXPECT_EQ(m.K(ISS_CCR), 0x09u);
    m.R(ISS_PC) = IssMachine::kCode;
    ASSERT_EQ(m.Run({0x0700}), 0);  // LDC # makes all known
    EXPECT_EQ(m.K(ISS_CCR), 0xFFu);
}

TEST(IssKnown, BitNumberFromAnUnknownRegister) {
    IssMachine m(CpuClass::H8_300);
    m.K(1) = 0;
    ASSERT_EQ(m.Run({0x6098}), 0);  // BSET R1L,R0L
    // With the bit number unknown, any of the eight bits of R0L may have been set, so the whole
    // byte becomes unknown while R0H stays known.
    EXPECT_EQ(m.K(0) & 0xFF, 0u);
    EXPECT_EQ(m.K(0) & 0xFF00, 0xFF00u);
}

// Shifting 0x81 left gives 0x02 and moves a 1 into C. The value of C is updated, but its known bit
// stays as it was before the shift, here 0.
TEST(IssKnown, ShiftCarryKeepsItsKnownness) {
    IssMachine m(CpuClass::H8_300);
    m.K(ISS_CCR) = 0;
    m.R(0) = 0x81;
    ASSERT_EQ(m.Run({0x1008}), 0);  // SHLL.B R0L
    EXPECT_EQ(m.Ccr() & ISS_C, ISS_C);
    EXPECT_EQ(m.K(ISS_CCR) & ISS_C, 0u);
    EXPECT_EQ(m.K(ISS_CCR) & 0x0E, 0x0Eu);  // N Z V from a known result
}

TEST(IssSetFlags, FlagWordSelectsFlagsAndKnownness) {
    IssMachine m(CpuClass::H8S);
    m.R(ISS_CCR) = ISS_C | ISS_I;
    m.K(ISS_CCR) = 0xFF;
    // Subtraction 0x10 - 0x20 = 0xF0, only N and Z named, result partly unknown.
    ISS_SetFlags(0xF0, 0x0F, 0x10, 0x20, 0x80 | ISS_N | ISS_Z, 2);
    EXPECT_EQ(m.Ccr(), ISS_C | ISS_I | ISS_N);
    // The upper four result bits are unknown, so N and Z lose their known bits; flags that are not
    // named keep theirs.
    EXPECT_EQ(m.K(ISS_CCR), 0xFFu & ~(ISS_N | ISS_Z));
    // Kind 0 takes C from bit 4 of the flag word and clears V and H.
    m.R(ISS_CCR) = ISS_V | ISS_H;
    // Here 0x8000 marks a word operation, 0x2F names the five flags and 0x10 supplies the carry.
    // The zero result sets Z.
    ISS_SetFlags(0, 0xFFFFFFFF, 0, 0, 0x8000 | 0x2F | 0x10, 0);
    EXPECT_EQ(m.Ccr(), ISS_Z | ISS_C);
    EXPECT_EQ(m.K(ISS_CCR), 0xFFu);
    // Long addition: overflow and carry at bit 31, half carry at bit 27.
    ISS_SetFlags(0x00000000, 0xFFFFFFFF, 0x80000000, 0x80000000, 0x80000000u | 0x2F, 1);
    EXPECT_EQ(m.Ccr(), ISS_Z | ISS_V | ISS_C);
    // The low 28 bits add up to 0x10000000, one more than they can hold, which is the half carry;
    // bit 31 is not reached, so V and C stay clear.
    ISS_SetFlags(0x10000000, 0xFFFFFFFF, 0x08000000, 0x08000000, 0x80000000u | 0x2F, 1);
    EXPECT_EQ(m.Ccr(), ISS_H);
}

// Every flag of an addition or subtraction with or without a carry in, against the arithmetic
// itself: all byte operands, and the values at the edges of each nibble and sign for words and longs.
TEST(IssSetFlags, AdditionAndSubtractionMatchTheArithmetic) {
    IssMachine m(CpuClass::H8S);
    for (int bytes : {1, 2, 4}) {
        const int bits = 8 * bytes;
        // half covers the bits below the top nibble: 0x0F, 0x0FFF or 0x0FFFFFFF. With 64-bit
        // arithmetic the shift by 32 is defined and a carry out of a long stays visible.
        const std::uint64_t mask = (std::uint64_t{1} << bits) - 1, half = (std::uint64_t{1} << (bits - 4)) - 1;
        const std::uint64_t sign = std::uint64_t{1} << (bits - 1);
        std::vector<std::uint64_t> values;
        if (bytes == 1) {
            for (std::uint64_t v = 0; v <= mask; ++v) values.push_back(v);
        } else {
            // All pairs of words or longs would be far too many. For words the bases are 0,
            // 0x1000, 0x8000 and 0xF000, each with its neighbours up to 3 away on both sides; the
            // mask wraps those below 0.
            for (std::uint64_t base : {std::uint64_t{0}, half + 1, sign, mask - half})
                for (std::uint64_t d : {0, 1, 2, 3})
                    values.insert(values.end(), {(base + d) & mask, (base - d) & mask});
        }
        for (std::uint64_t x : values)
            for (std::uint64_t y : values)
                for (std::uint64_t carry : {0, 1})
                    for (int kind : {1, 2}) {
                        const bool add = kind == 1;
                        // A subtraction below zero wraps in 64 bits and the mask brings it back to
                        // size: 0 - 1 - 1 gives 0xFE for bytes.
                        const std::uint64_t a = (add ? x + y + carry : x - y - carry) & mask;
                        // Flipping the sign bit and subtracting its weight extends the sign: 0xFF
                        // becomes 0x7F, and 0x7F - 0x80 = -1.
                        const auto sx = std::int64_t(x ^ sign) - std::int64_t(sign);
                        const auto sy = std::int64_t(y ^ sign) - std::int64_t(sign);
                        // The signed result before any wrapping. V is due when it does not fit the
                        // operand size: 0x7F + 0 + 1 = 128 exceeds the byte maximum of 127.
                        const std::int64_t exact = add ? sx + sy + std::int64_t(carry) : sx - sy - std::int64_t(carry);
                        std::uint32_t want = 0;
                        // y + carry may reach one past the mask without wrapping. For bytes, 0xFF
                        // - 0xFF - 1 compares 0xFF with 0x100 and rightly gives a borrow.
                        if (add ? x + y + carry > mask : x < y + carry) want |= ISS_C;
                        if (add ? (x & half) + (y & half) + carry > half : (x & half) < (y & half) + carry) want |= ISS_H;
                        if (exact < -std::int64_t(sign) || exact >= std::int64_t(sign)) want |= ISS_V;
                        if (a == 0) want |= ISS_Z;
                        if (a & sign) want |= ISS_N;
                        // Clears the flags left by the previous combination and sets I, which the
                        // flag word does not name and which must therefore survive.
                        m.R(ISS_CCR) = ISS_I;
                        // The carry in is not passed, so it has to show through the result: 0xFF -
                        // 0xFF gives 0 without a borrow in and 0xFF with one.
                        ISS_SetFlags(std::uint32_t(a), 0xFFFFFFFF, std::uint32_t(x), std::uint32_t(y),
                                     std::uint32_t(sign) | 0x2F, kind);
                        if (m.Ccr() != (want | ISS_I)) {
                            ADD_FAILURE() << bits << "-bit " << (add ? "addition " : "subtraction ") << std::hex << x
                                          << (add ? " + " : " - ") << y << " carry " << carry << ": " << m.Ccr();
                            // Leaves at the first mismatch, since ADD_FAILURE alone does not stop
                            // the loops and one wrong rule would report a flood of combinations.
                            return;
                        }
                    }
    }
}

}  // namespace
