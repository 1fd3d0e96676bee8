// The assembler's keyword table and its opcode rows in candidate order, family by family.
#include <cctype>
#include <cstring>

#include "cpu/asm.h"

namespace {

// Mnemonic and directive keywords in keyword-number order, then the register names.
const char* const kMnemonics[ASM_MNEMONIC_COUNT] = {
    "ADD.B",   "ADD.W",   "ADDX.B",  "ADDS.W",  "AND.B",   "ANDC",    "BAND",    "BRA",
    "BT",      "BRN",     "BF",      "BHI",     "BLS",     "BHS",     "BCC",     "BLO",
    "BCS",     "BNE",     "BEQ",     "BVC",     "BVS",     "BPL",     "BMI",     "BGE",
    "BLT",     "BGT",     "BLE",     "BCLR",    "BIAND",   "BILD",    "BIOR",    "BIST",
    "BIXOR",   "BLD",     "BNOT",    "BOR",     "BSET",    "BSR",     "BST",     "BTST",
    "BXOR",    "CMP.B",   "CMP.W",   "DAA",     "DAS",     "DEC.B",   "DIVXU",   "EEPMOV",
    "INC.B",   "JMP",     "JSR",     "LDC",     "MOV.B",   "MOV.W",   "MOVFPE",  "MOVTPE",
    "MULXU",   "NEG.B",   "NOP",     "NOT.B",   "OR.B",    "ORC",     "ROTXL.B", "ROTXR.B",
    "ROTL.B",  "ROTR.B",  "RTE",     "RTS",     "SHAL.B",  "SHAR.B",  "SHLL.B",  "SHLR.B",
    "SLEEP",   "STC",     "SUB.B",   "SUB.W",   "SUBX.B",  "SUBS.W",  "XOR.B",   "XORC",
    "EQU",     "ORG",     "UNDEF",   "ADD.L",   "ADDS",    "AND.W",   "AND.L",   "CMP.L",
    "DEC.W",   "DEC.L",   "DIVXU.W", "DIVXS.B", "DIVXS.W", "EEPMOV.B", "EEPMOV.W", "EXTU.W",
    "EXTU.L",  "EXTS.W",  "EXTS.L",  "INC.W",   "INC.L",   "MOV.L",   "MULXU.W", "MULXS.B",
    "MULXS.W", "NEG.W",   "NEG.L",   "NOT.W",   "NOT.L",   "OR.W",    "OR.L",    "POP.W",
    "PUSH.W",  "POP.L",   "PUSH.L",  "ROTXL.W", "ROTXL.L", "ROTXR.W", "ROTXR.L", "ROTL.W",
    "ROTL.L",  "ROTR.W",  "ROTR.L",  "SHAL.W",  "SHAL.L",  "SHAR.W",  "SHAR.L",  "SHLL.W",
    "SHLL.L",  "SHLR.W",  "SHLR.L",  "SUB.L",   "SUBS",    "TRAPA",   "XOR.W",   "XOR.L",
    "DIVXU.B", "ADDS.L",  "DIVXS",   "ADDX",    "CLRMAC",  "MAC",     "LDMAC",   "STMAC",
    "MULXS",   "MULXU.B", "LDC.B",   "LDC.W",   "LDM",     "LDM.L",   "STC.B",   "STC.W",
    "STM",     "STM.L",   "TAS",
};

// A register name and its code. The upper digit of the code separates the widths, and the low bits
// are the register number as encoded. SP has a code of its own beside ER7, so that instructions
// bound to the stack pointer can insist on it.
struct RegName {
    const char* name;
    std::uint8_t code;
};
// The size comes from the keyword counts, so a new register needs ASM_KEYWORD_COUNT raised with
// it. A list that is too short would leave null names, which the constructor hands to strlen.
const RegName kRegisters[ASM_KEYWORD_COUNT - ASM_MNEMONIC_COUNT] = {
    {"R0H", 0x10}, {"R1H", 0x11}, {"R2H", 0x12}, {"R3H", 0x13}, {"R4H", 0x14}, {"R5H", 0x15},
    {"R6H", 0x16}, {"R7H", 0x17}, {"R0L", 0x18}, {"R1L", 0x19}, {"R2L", 0x1A}, {"R3L", 0x1B},
    {"R4L", 0x1C}, {"R5L", 0x1D}, {"R6L", 0x1E}, {"R7L", 0x1F}, {"R0", 0x20},  {"R1", 0x21},
    {"R2", 0x22},  {"R3", 0x23},  {"R4", 0x24},  {"R5", 0x25},  {"R6", 0x26},  {"R7", 0x27},
    {"E0", 0x28},  {"E1", 0x29},  {"E2", 0x2A},  {"E3", 0x2B},  {"E4", 0x2C},  {"E5", 0x2D},
    {"E6", 0x2E},  {"E7", 0x2F},  {"ER0", 0x40}, {"ER1", 0x41}, {"ER2", 0x42}, {"ER3", 0x43},
    {"ER4", 0x44}, {"ER5", 0x45}, {"ER6", 0x46}, {"ER7", 0x47}, {"SP", 0x48},  {"EXR", 0x18},
    {"CCR", 0x19}, {"PC", 0x38},  {"MAC", 0x50}, {"MACH", 0x50}, {"MACL", 0x51},
};

// What the lookups below read. keywords holds the mnemonics first and then the registers;
// candidates holds, for each mnemonic number, indexes into rows in the order in which they are
// tried. Indexes are used because rows moves its elements as it grows.
struct Tables {
    AsmKeyword keywords[ASM_KEYWORD_COUNT];
    std::vector<AsmOpcode> rows;
    std::vector<std::vector<std::int16_t>> candidates;
    Tables();
};

// Compares exactly, so a row must spell its keyword as kMnemonics does, in upper case and with its
// size suffix.
int KeywordNumber(const char* name) {
    for (int i = 0; i < ASM_MNEMONIC_COUNT; ++i)
        if (std::strcmp(kMnemonics[i], name) == 0) return i;
    return -1;
}

// Row builder.
struct Rows {
    Tables& t;
    // Appends one opcode row and enters it as the last candidate of its keyword. kinds and enc
    // both follow the operand order of the source text, while the positions inside enc are byte
    // indexes into templ. The slots of r that a short list does not reach keep their defaults.
    void add(const char* kw, std::uint8_t cpu, std::initializer_list<std::uint32_t> kinds,
             std::initializer_list<std::uint8_t> templ, std::initializer_list<AsmEnc> enc) {
        AsmOpcode r;
        r.cpu_mask = cpu;
        int i = 0;
        for (auto b : templ) r.templ[i++] = b;
        r.templ_length = std::uint8_t(i);
        i = 0;
        for (auto k : kinds) r.kinds[i++] = k;
        i = 0;
        for (auto e : enc) r.enc[i++] = e;
        std::strncpy(r.mnemonic, kw, sizeof r.mnemonic - 1);
        const int n = KeywordNumber(kw);
        // The row's index is taken before the row is pushed, so it equals the current size. The
        // keyword's number is used as an index directly: kw must be in kMnemonics.
        t.candidates[std::size_t(n)].push_back(std::int16_t(t.rows.size()));
        t.rows.push_back(r);
    }
};

// Short forms for the encoder entries. lo and hi put a register into the low or high half of
// template byte p, and e makes the other operations.
constexpr AsmEnc lo(int p) { return {AEN_REG_LO, std::uint8_t(p)}; }
constexpr AsmEnc hi(int p) { return {AEN_REG_HI, std::uint8_t(p)}; }
constexpr AsmEnc e(AsmEncOp op, int p = 0) { return {op, std::uint8_t(p)}; }
// Fills the slot of an operand that the template already expresses, such as CCR, so that the other
// operand's entry keeps its place in the list.
constexpr AsmEnc none{};

constexpr std::uint8_t ALL = ASM_CPU_ALL, H = ASM_CPU_H, S = ASM_CPU_S, O = ASM_CPU_300;
constexpr std::uint32_t RB = ASK_REG8, RW = ASK_REG16, RL = ASK_REG32, IND = ASK_IND_R,
                        INDL = ASK_IND_ER, PINC = ASK_POSTINC_R, PINCL = ASK_POSTINC_ER,
                        PDEC = ASK_PREDEC_R, PDECL = ASK_PREDEC_ER, D16 = ASK_DISP16,
                        D32 = ASK_DISP32, A8 = ASK_ABS8, A16 = ASK_ABS16, A24 = ASK_ABS24,
                        I3 = ASK_IMM3, I8 = ASK_IMM8, I16 = ASK_IMM16, I32 = ASK_IMM32,
                        BR8 = ASK_BRANCH8 | ASK_STAR8, BR16 = ASK_BRANCH16 | ASK_STAR16;

// Arithmetic and logic with two operands, for the three widths. The byte immediates have an opcode
// each; the word and long immediates share 0x79 and 0x7A and tell the operation by the upper half
// of byte 1.
void Bytes(Rows& r) {
    struct F {
        const char* kw;
        std::uint8_t imm, reg;
    };
    const F fam[] = {{"ADD.B", 0x80, 0x08},  {"ADDX.B", 0x90, 0x0E}, {"ADDX", 0x90, 0x0E},
                     {"AND.B", 0xE0, 0x16},  {"CMP.B", 0xA0, 0x1C},  {"OR.B", 0xC0, 0x14},
                     {"SUBX.B", 0xB0, 0x1E}, {"XOR.B", 0xD0, 0x15}};
    for (const F& f : fam) {
        // The immediate form keeps the register in the opcode byte itself: adding 0x12 to R1L,
        // whose nibble is 9, gives 89 12.
        r.add(f.kw, ALL, {I8, RB}, {f.imm, 0}, {e(AEN_IMM8, 1), lo(0)});
        // Source in the high half and destination in the low half: ADD.B R0H,R1L gives 08 09.
        r.add(f.kw, ALL, {RB, RB}, {f.reg, 0}, {hi(1), lo(1)});
    }
    // Only the register form exists for SUB.B, so it stands outside the family table.
    r.add("SUB.B", ALL, {RB, RB}, {0x18, 0}, {hi(1), lo(1)});

    struct W {
        const char* kw;
        std::uint8_t reg, imm;
    };
    for (W w : {W{"ADD.W", 0x09, 0x10}, W{"CMP.W", 0x1D, 0x20}, W{"SUB.W", 0x19, 0x30}}) {
        r.add(w.kw, ALL, {RW, RW}, {w.reg, 0}, {hi(1), lo(1)});
        // 0x1234 added to R2 gives 79 12 12 34: byte 1 joins the operation 0x10 with the register
        // 2.
        r.add(w.kw, H, {I16, RW}, {0x79, w.imm, 0, 0}, {e(AEN_IMM16, 2), lo(1)});
    }
    for (W w : {W{"AND.W", 0x66, 0x60}, W{"OR.W", 0x64, 0x40}, W{"XOR.W", 0x65, 0x50}}) {
        r.add(w.kw, H, {I16, RW}, {0x79, w.imm, 0, 0}, {e(AEN_IMM16, 2), lo(1)});
        r.add(w.kw, H, {RW, RW}, {w.reg, 0}, {hi(1), lo(1)});
    }
    for (W w : {W{"ADD.L", 0x0A, 0x10}, W{"SUB.L", 0x1A, 0x30}, W{"CMP.L", 0x1F, 0x20}}) {
        r.add(w.kw, H, {I32, RL}, {0x7A, w.imm, 0, 0, 0, 0}, {e(AEN_IMM32, 2), lo(1)});
        // Bit 7 of byte 1 is fixed here. A long register number has three bits, so the source fits
        // below it: ADD.L ER1,ER2 gives 0A 92.
        r.add(w.kw, H, {RL, RL}, {w.reg, 0x80}, {hi(1), lo(1)});
    }
    for (W w : {W{"AND.L", 0x66, 0x60}, W{"OR.L", 0x64, 0x40}, W{"XOR.L", 0x65, 0x50}}) {
        r.add(w.kw, H, {I32, RL}, {0x7A, w.imm, 0, 0, 0, 0}, {e(AEN_IMM32, 2), lo(1)});
        // The long logic forms reuse the opcode of the word form behind the prefix 01 F0, so the
        // registers go to byte 3: AND.L ER1,ER2 gives 01 F0 66 12.
        r.add(w.kw, H, {RL, RL}, {0x01, 0xF0, w.reg, 0}, {hi(3), lo(3)});
    }
}

void Counts(Rows& r) {
    // The encoder writes nothing for a count. Each allowed count therefore needs a row of its own,
    // with the count built into byte 1.
    const AsmEnc cnt = e(AEN_COUNT);
    // the word forms share the field of the long ones, which has no E registers
    const AsmEnc r7 = e(AEN_REG_LO7, 1);
    r.add("ADDS.W", O, {ASK_COUNT1, RW}, {0x0B, 0x00}, {cnt, r7});
    r.add("ADDS.W", O, {ASK_COUNT2, RW}, {0x0B, 0x80}, {cnt, r7});
    r.add("SUBS.W", ALL, {ASK_COUNT1, RW}, {0x1B, 0x00}, {cnt, r7});
    r.add("SUBS.W", ALL, {ASK_COUNT2, RW}, {0x1B, 0x80}, {cnt, r7});
    for (const char* kw : {"ADDS", "ADDS.L", "SUBS"}) {
        // The first letter separates the adding names from the subtracting one.
        const std::uint8_t op = kw[0] == 'A' ? 0x0B : 0x1B;
        r.add(kw, H, {ASK_COUNT1, RL}, {op, 0x00}, {cnt, lo(1)});
        r.add(kw, H, {ASK_COUNT2, RL}, {op, 0x80}, {cnt, lo(1)});
        // ADDS #4,ER3 gives 0B 93.
        r.add(kw, H, {ASK_COUNT4, RL}, {op, 0x90}, {cnt, lo(1)});
    }
    r.add("INC.B", ALL, {RB}, {0x0A, 0x00}, {lo(1)});
    r.add("DEC.B", ALL, {RB}, {0x1A, 0x00}, {lo(1)});
    // n1 and n2 are the second bytes for a count of 1 and of 2: INC.W #2,R1 takes n2 and gives 0B
    // D1.
    struct I {
        const char* kw;
        std::uint8_t op, n1, n2;
        std::uint32_t reg;
    };
    for (I i : {I{"INC.W", 0x0B, 0x50, 0xD0, RW}, I{"DEC.W", 0x1B, 0x50, 0xD0, RW},
                I{"INC.L", 0x0B, 0x70, 0xF0, RL}, I{"DEC.L", 0x1B, 0x70, 0xF0, RL}}) {
        r.add(i.kw, H, {ASK_COUNT1, i.reg}, {i.op, i.n1}, {cnt, lo(1)});
        r.add(i.kw, H, {ASK_COUNT2, i.reg}, {i.op, i.n2}, {cnt, lo(1)});
    }
    struct U {
        const char* kw;
        std::uint8_t op, b1;
        std::uint8_t cpu;
        std::uint32_t reg;
    };
    // Instructions with a single register in the low half of byte 1. PUSH.W and POP.W are the
    // stack moves with SP already in the template: MOV.W with 0x80 for the store and register 7 in
    // the high half makes the same 0xF0 as here.
    const U one[] = {{"DAA", 0x0F, 0x00, ALL, RB},    {"DAS", 0x1F, 0x00, ALL, RB},
                     {"NOT.B", 0x17, 0x00, ALL, RB},  {"NEG.B", 0x17, 0x80, ALL, RB},
                     {"NOT.W", 0x17, 0x10, H, RW},    {"NEG.W", 0x17, 0x90, H, RW},
                     {"EXTU.W", 0x17, 0x50, H, RW},   {"EXTS.W", 0x17, 0xD0, H, RW},
                     {"NOT.L", 0x17, 0x30, H, RL},    {"NEG.L", 0x17, 0xB0, H, RL},
                     {"EXTU.L", 0x17, 0x70, H, RL},   {"EXTS.L", 0x17, 0xF0, H, RL},
                     {"PUSH.W", 0x6D, 0xF0, H, RW},   {"POP.W", 0x6D, 0x70, H, RW}};
    for (const U& u : one) r.add(u.kw, u.cpu, {u.reg}, {u.op, u.b1}, {lo(1)});
    r.add("PUSH.L", H, {RL}, {0x01, 0x00, 0x6D, 0xF0}, {lo(3)});
    r.add("POP.L", H, {RL}, {0x01, 0x00, 0x6D, 0x70}, {lo(3)});
}

// Builds the mnemonics from eight operations and three sizes. An operation's nib and the size code
// are joined into the upper half of byte 1.
void Shifts(Rows& r) {
    struct Sh {
        const char* name;
        std::uint8_t op, nib;
    };
    const Sh sh[] = {{"SHLL", 0x10, 0x0}, {"SHAL", 0x10, 0x8}, {"SHLR", 0x11, 0x0},
                     {"SHAR", 0x11, 0x8}, {"ROTXL", 0x12, 0x0}, {"ROTL", 0x12, 0x8},
                     {"ROTXR", 0x13, 0x0}, {"ROTR", 0x13, 0x8}};
    static std::string names[8][3];
    for (int i = 0; i < 8; ++i) {
        const char* sfx[3] = {".B", ".W", ".L"};
        const std::uint8_t size[3] = {0, 1, 3};
        const std::uint32_t reg[3] = {RB, RW, RL};
        for (int k = 0; k < 3; ++k) {
            names[i][k] = std::string(sh[i].name) + sfx[k];
            const char* kw = names[i][k].c_str();
            // SHAR.L joins 8 and 3 to 0xB, so byte 1 is 0xB0 and SHAR.L ER2 gives 11 B2.
            const std::uint8_t b1 = std::uint8_t((sh[i].nib | size[k]) << 4);
            r.add(kw, k == 0 ? ALL : H, {reg[k]}, {sh[i].op, b1}, {lo(1)});
            // The form with a count of 2. The size codes 0, 1 and 3 and the nib values leave bit 6
            // of byte 1 clear, so adding 0x40 just sets it: SHAR.L #2,ER2 gives 11 F2.
            r.add(kw, S, {ASK_COUNT2, reg[k]}, {sh[i].op, std::uint8_t(b1 + 0x40)},
                  {e(AEN_COUNT), lo(1)});
        }
    }
}

// The source is one size smaller than the destination: byte with word, or word with long. The
// signed forms put a two-byte prefix before the opcode of the unsigned ones, which moves the
// register byte from 1 to 3.
void MulDiv(Rows& r) {
    r.add("MULXU", ALL, {RB, RW}, {0x50, 0}, {hi(1), lo(1)});
    r.add("MULXU.B", S, {RB, RW}, {0x50, 0}, {hi(1), lo(1)});
    r.add("MULXU.W", H, {RW, RL}, {0x52, 0}, {hi(1), lo(1)});
    r.add("DIVXU", ALL, {RB, RW}, {0x51, 0}, {hi(1), lo(1)});
    r.add("DIVXU.B", H, {RB, RW}, {0x51, 0}, {hi(1), lo(1)});
    r.add("DIVXU.W", H, {RW, RL}, {0x53, 0}, {hi(1), lo(1)});
    r.add("MULXS", S, {RB, RW}, {0x01, 0xC0, 0x50, 0}, {hi(3), lo(3)});
    r.add("MULXS.B", H, {RB, RW}, {0x01, 0xC0, 0x50, 0}, {hi(3), lo(3)});
    r.add("MULXS.W", H, {RW, RL}, {0x01, 0xC0, 0x52, 0}, {hi(3), lo(3)});
    r.add("DIVXS", H, {RB, RW}, {0x01, 0xD0, 0x51, 0}, {hi(3), lo(3)});
    // Shares its name with the row above. The operand widths choose between the two: DIVXS R1,ER2
    // fails the byte kinds and gives 01 D0 53 12.
    r.add("DIVXS", H, {RW, RL}, {0x01, 0xD0, 0x53, 0}, {hi(3), lo(3)});
    r.add("DIVXS.B", H, {RB, RW}, {0x01, 0xD0, 0x51, 0}, {hi(3), lo(3)});
    r.add("DIVXS.W", H, {RW, RL}, {0x01, 0xD0, 0x53, 0}, {hi(3), lo(3)});
}

void Branches(Rows& r) {
    // The position in this array is the condition number that goes into the opcode, so the order
    // must not change.
    const char* const cond[16] = {"BRA", "BRN", "BHI", "BLS", "BCC", "BCS", "BNE", "BEQ",
                                  "BVC", "BVS", "BPL", "BMI", "BGE", "BLT", "BGT", "BLE"};
    for (int c = 0; c < 16; ++c) {
        // The short form comes first, so choose() prefers it when the operand's kind allows both.
        // BEQ has the index 7: 47 in the short form, 58 70 in the long one.
        r.add(cond[c], ALL, {BR8}, {std::uint8_t(0x40 + c), 0}, {e(AEN_BRANCH8, 1)});
        r.add(cond[c], H, {BR16}, {0x58, std::uint8_t(c << 4), 0, 0}, {e(AEN_BRANCH16, 2)});
    }
    struct A {
        const char* kw;
        std::uint8_t op;
    };
    // Second names for conditions in the array above: BT has the opcode of BRA, BF of BRN, BHS of
    // BCC and BLO of BCS. These have the short form only.
    for (A a : {A{"BT", 0x40}, A{"BF", 0x41}, A{"BHS", 0x44}, A{"BLO", 0x45}})
        r.add(a.kw, O, {BR8}, {a.op, 0}, {e(AEN_BRANCH8, 1)});
    r.add("BSR", ALL, {BR8}, {0x55, 0}, {e(AEN_BRANCH8, 1)});
    r.add("BSR", H, {BR16}, {0x5C, 0, 0, 0}, {e(AEN_BRANCH16, 2)});

    r.add("JMP", ALL, {ASK_MEMIND}, {0x5B, 0}, {e(AEN_ABS8, 1)});
    r.add("JMP", ALL, {IND}, {0x59, 0}, {hi(1)});
    // The address goes to bytes 2 and 3 and leaves byte 1 at zero: 0x1234 gives 5A 00 12 34. The
    // 24-bit row below fills bytes 1 to 3, so 0x12345 gives 5A 01 23 45.
    r.add("JMP", ALL, {A16}, {0x5A, 0, 0, 0}, {e(AEN_ABS16, 2)});
    r.add("JMP", H, {INDL}, {0x59, 0}, {hi(1)});
    r.add("JMP", H, {A24}, {0x5A, 0, 0, 0}, {e(AEN_ADDR24, 1)});
    r.add("JSR", ALL, {IND}, {0x5D, 0}, {hi(1)});
    r.add("JSR", ALL, {ASK_MEMIND}, {0x5F, 0}, {e(AEN_ABS8, 1)});
    r.add("JSR", ALL, {A16}, {0x5E, 0, 0, 0}, {e(AEN_ABS16, 2)});
    r.add("JSR", H, {INDL}, {0x5D, 0}, {hi(1)});
    r.add("JSR", H, {A24}, {0x5E, 0, 0, 0}, {e(AEN_ADDR24, 1)});
}

void Bits(Rows& r) {
    // One bit instruction. op and b1 form the word with an immediate bit number, and regOp is the
    // opcode when a register holds that number. modifying tells whether memory is written, which
    // selects the prefix bytes.
    struct Bit {
        const char* kw;
        std::uint8_t op, b1;  // instruction word with #xx:3
        std::uint8_t regOp;   // register-number form, 0 when none
        bool modifying;
    };
    const Bit bits[] = {
        {"BSET", 0x70, 0x00, 0x60, true},   {"BNOT", 0x71, 0x00, 0x61, true},
        {"BCLR", 0x72, 0x00, 0x62, true},   {"BTST", 0x73, 0x00, 0x63, false},
        {"BOR", 0x74, 0x00, 0, false},      {"BIOR", 0x74, 0x80, 0, false},
        {"BXOR", 0x75, 0x00, 0, false},     {"BIXOR", 0x75, 0x80, 0, false},
        {"BAND", 0x76, 0x00, 0, false},     {"BIAND", 0x76, 0x80, 0, false},
        {"BLD", 0x77, 0x00, 0, false},      {"BILD", 0x77, 0x80, 0, false},
        {"BST", 0x67, 0x00, 0, true},       {"BIST", 0x67, 0x80, 0, true},
    };
    // The bit number lies in the last byte of the instruction, and the four positions match
    // templates of 2, 4, 6 and 8 bytes.
    const AsmEnc bit1 = e(AEN_BITNUM, 1), bit3 = e(AEN_BITNUM, 3), bit5 = e(AEN_BITNUM, 5),
                 bit7 = e(AEN_BITNUM, 7);
    for (const Bit& b : bits) {
        // For memory operands the prefix comes first and carries the address; the word that would
        // act on a register follows. Instructions that change memory use the higher prefix of each
        // pair.
        const std::uint8_t pr = b.modifying ? 0x7D : 0x7C, pa = b.modifying ? 0x7F : 0x7E;
        const std::uint8_t p16 = b.modifying ? 0x18 : 0x10, p32 = b.modifying ? 0x38 : 0x30;
        const std::uint8_t rop = b.regOp;
        r.add(b.kw, ALL, {I3, RB}, {b.op, b.b1}, {bit1, lo(1)});
        // BSET #3,@ER2 gives 7D 20 70 30: the address register in byte 1, the bit number in byte
        // 3. The row for @ER2 further down has the same template and differs in register kind and
        // CPU mask.
        r.add(b.kw, ALL, {I3, IND}, {pr, 0, b.op, b.b1}, {bit3, hi(1)});
        r.add(b.kw, ALL, {I3, A8}, {pa, 0, b.op, b.b1}, {bit3, e(AEN_ABS8, 1)});
        if (rop) {
            r.add(b.kw, ALL, {RB, RB}, {rop, 0}, {hi(1), lo(1)});
            // Both registers go into high halves: the one holding the bit number into byte 3, the
            // address register into byte 1.
            r.add(b.kw, ALL, {RB, IND}, {pr, 0, rop, 0}, {hi(3), hi(1)});
            r.add(b.kw, ALL, {RB, A8}, {pa, 0, rop, 0}, {hi(3), e(AEN_ABS8, 1)});
        }
        r.add(b.kw, H, {I3, INDL}, {pr, 0, b.op, b.b1}, {bit3, hi(1)});
        if (rop) r.add(b.kw, H, {RB, INDL}, {pr, 0, rop, 0}, {hi(3), hi(1)});
        // the 16- and 32-bit absolute bit forms exist on the H8S only
        r.add(b.kw, S, {I3, A16}, {0x6A, p16, 0, 0, b.op, b.b1}, {bit5, e(AEN_ABS16, 2)});
        r.add(b.kw, S, {I3, A24}, {0x6A, p32, 0, 0, 0, 0, b.op, b.b1}, {bit7, e(AEN_ADDR32, 2)});
        if (rop) {
            r.add(b.kw, S, {RB, A16}, {0x6A, p16, 0, 0, rop, 0}, {hi(5), e(AEN_ABS16, 2)});
            r.add(b.kw, S, {RB, A24}, {0x6A, p32, 0, 0, 0, 0, rop, 0}, {hi(7), e(AEN_ADDR32, 2)});
        }
    }
}

// Rows for the moves between registers, immediates and memory. Loads and stores of one form share
// an opcode, and the store is marked by 0x80 in the byte that holds the address register. The
// order of the rows is the order in which choose() tries them, so moving a row can change the
// encoding picked for an operand that fits more than one.
void Moves(Rows& r) {
    // byte and word moves share one list shape
    for (int word = 0; word < 2; ++word) {
        const char* kw = word ? "MOV.W" : "MOV.B";
        const std::uint32_t R = word ? RW : RB;
        // The word opcode is one above the byte opcode in the rows that add o, for example 68 and
        // 69.
        const std::uint8_t o = std::uint8_t(word);
        // The second opcode in the forms with a 32-bit displacement, where 0x78 takes the first
        // place for both sizes.
        const std::uint8_t in78 = word ? 0x6B : 0x6A;
        r.add(kw, ALL, {R, R}, {std::uint8_t(0x0C + o), 0}, {hi(1), lo(1)});
        r.add(kw, H, {PINCL, R}, {std::uint8_t(0x6C + o), 0}, {hi(1), lo(1)});
        r.add(kw, ALL, {IND, R}, {std::uint8_t(0x68 + o), 0}, {hi(1), lo(1)});
        r.add(kw, ALL, {D16, R}, {std::uint8_t(0x6E + o), 0, 0, 0}, {e(AEN_DISP, 1), lo(1)});
        r.add(kw, O, {PINC, R}, {std::uint8_t(0x6C + o), 0}, {hi(1), lo(1)});
        // Only byte moves have this two-byte form. It keeps the data register in the opcode byte,
        // hence lo(0).
        if (!word) r.add(kw, ALL, {A8, R}, {0x20, 0}, {e(AEN_ABS8, 1), lo(0)});
        r.add(kw, ALL, {A16, R}, {std::uint8_t(0x6A + o), 0, 0, 0}, {e(AEN_ABS16, 2), lo(1)});
        // In a store the data register is the first operand, so lo comes before hi; the entries
        // follow the operands, not the bytes.
        r.add(kw, ALL, {R, IND}, {std::uint8_t(0x68 + o), 0x80}, {lo(1), hi(1)});
        r.add(kw, ALL, {R, D16}, {std::uint8_t(0x6E + o), 0x80, 0, 0}, {lo(1), e(AEN_DISP, 1)});
        r.add(kw, O, {R, PDEC}, {std::uint8_t(0x6C + o), 0x80}, {lo(1), hi(1)});
        if (!word) r.add(kw, ALL, {R, A8}, {0x30, 0}, {lo(0), e(AEN_ABS8, 1)});
        r.add(kw, ALL, {R, A16}, {std::uint8_t(0x6A + o), 0x80, 0, 0}, {lo(1), e(AEN_ABS16, 2)});
        r.add(kw, H, {INDL, R}, {std::uint8_t(0x68 + o), 0}, {hi(1), lo(1)});
        // AEN_DISP at 1 puts the address register into byte 1 and the displacement into bytes 4 to
        // 7. MOV.B @(0x12345,ER1),R2H gives 78 10 6A 22 00 01 23 45.
        r.add(kw, H, {D32, R}, {0x78, 0, in78, 0x20, 0, 0, 0, 0}, {e(AEN_DISP, 1), lo(3)});
        if (word)
            r.add(kw, ALL, {I16, R}, {0x79, 0, 0, 0}, {e(AEN_IMM16, 2), lo(1)});
        else
            r.add(kw, ALL, {I8, R}, {0xF0, 0}, {e(AEN_IMM8, 1), lo(0)});
        r.add(kw, H, {A24, R}, {std::uint8_t(0x6A + o), 0x20, 0, 0, 0, 0},
              {e(AEN_ADDR32, 2), lo(1)});
        r.add(kw, H, {R, INDL}, {std::uint8_t(0x68 + o), 0x80}, {lo(1), hi(1)});
        r.add(kw, H, {R, D32}, {0x78, 0, in78, 0xA0, 0, 0, 0, 0}, {lo(3), e(AEN_DISP, 1)});
        r.add(kw, H, {R, PDECL}, {std::uint8_t(0x6C + o), 0x80}, {lo(1), hi(1)});
        r.add(kw, H, {R, A24}, {std::uint8_t(0x6A + o), 0xA0, 0, 0, 0, 0},
              {lo(1), e(AEN_ADDR32, 2)});
    }
    const char* L = "MOV.L";
    // The long moves from memory are the word opcodes behind the prefix 01 00, which moves their
    // register byte to 3. The immediate and register forms have opcodes of their own and no
    // prefix.
    r.add(L, H, {I32, RL}, {0x7A, 0, 0, 0, 0, 0}, {e(AEN_IMM32, 2), lo(1)});
    r.add(L, H, {PINCL, RL}, {0x01, 0, 0x6D, 0}, {hi(3), lo(3)});
    r.add(L, H, {INDL, RL}, {0x01, 0, 0x69, 0}, {hi(3), lo(3)});
    // Loading ER4 from 0x10 above ER3 gives 01 00 6F 34 00 10.
    r.add(L, H, {D16, RL}, {0x01, 0, 0x6F, 0, 0, 0}, {e(AEN_DISP, 3), lo(3)});
    // The address register stays in byte 3 and the data register moves to byte 5, because the 0x78
    // word stands between the prefix and the real opcode. The displacement begins at byte 6.
    r.add(L, H, {D32, RL}, {0x01, 0, 0x78, 0, 0x6B, 0x20, 0, 0, 0, 0}, {e(AEN_DISP, 3), lo(5)});
    r.add(L, H, {RL, RL}, {0x0F, 0x80}, {hi(1), lo(1)});
    r.add(L, H, {A16, RL}, {0x01, 0, 0x6B, 0, 0, 0}, {e(AEN_ABS16, 4), lo(3)});
    r.add(L, H, {A24, RL}, {0x01, 0, 0x6B, 0x20, 0, 0, 0, 0}, {e(AEN_ADDR32, 4), lo(3)});
    r.add(L, H, {RL, INDL}, {0x01, 0, 0x69, 0x80}, {lo(3), hi(3)});
    r.add(L, H, {RL, D16}, {0x01, 0, 0x6F, 0x80, 0, 0}, {lo(3), e(AEN_DISP, 3)});
    // the long store through a 32-bit displacement also marks the store in the 78 word
    r.add(L, H, {RL, D32}, {0x01, 0, 0x78, 0x80, 0x6B, 0xA0, 0, 0, 0, 0}, {lo(5), e(AEN_DISP, 3)});
    r.add(L, H, {RL, PDECL}, {0x01, 0, 0x6D, 0x80}, {lo(3), hi(3)});
    r.add(L, H, {RL, A16}, {0x01, 0, 0x6B, 0x80, 0, 0}, {lo(3), e(AEN_ABS16, 4)});
    r.add(L, H, {RL, A24}, {0x01, 0, 0x6B, 0xA0, 0, 0, 0, 0}, {lo(3), e(AEN_ADDR32, 4)});
    r.add("MOVFPE", ALL, {A16, RB}, {0x6A, 0x40, 0, 0}, {e(AEN_ABS16, 2), lo(1)});
    r.add("MOVTPE", ALL, {RB, A16}, {0x6A, 0xC0, 0, 0}, {lo(1), e(AEN_ABS16, 2)});
}

// Memory forms of ldc/stc with ccr (p = 0x40) or exr (p = 0x41).
void ControlMemory(Rows& r, const char* kw, std::uint8_t cpu, std::uint8_t p, bool store,
                   std::uint32_t cr) {
    // The store bit, ORed into the byte that holds the address register in most forms below.
    const std::uint8_t s = store ? 0x80 : 0;
    // Adds one memory form in the right direction. The control register comes first in a store and
    // second in a load, and its encoder entry is none in both, since p and the template already
    // name it.
    auto mem = [&](std::uint32_t form, std::initializer_list<std::uint8_t> t, AsmEnc enc) {
        if (store)
            r.add(kw, cpu, {cr, form}, t, {none, enc});
        else
            r.add(kw, cpu, {form, cr}, t, {enc, none});
    };
    auto ind = [&] { mem(INDL, {0x01, p, 0x69, s}, hi(3)); };
    auto d16 = [&] { mem(D16, {0x01, p, 0x6F, s, 0, 0}, e(AEN_DISP, 3)); };
    auto d32 = [&] {
        // The store bit goes into byte 5 only. The byte after 0x78 stays zero, unlike in the
        // matching MOV.L store.
        mem(D32, {0x01, p, 0x78, 0, 0x6B, std::uint8_t(0x20 | s), 0, 0, 0, 0}, e(AEN_DISP, 3));
    };
    // A load increments after the access and a store decrements before it, as with a stack: STC
    // CCR,@-ER5 gives 01 40 6D D0.
    auto incdec = [&] { mem(store ? PDECL : PINCL, {0x01, p, 0x6D, s}, hi(3)); };
    auto a16 = [&] { mem(A16, {0x01, p, 0x6B, s, 0, 0}, e(AEN_ABS16, 4)); };
    auto a24 = [&] {
        mem(A24, {0x01, p, 0x6B, std::uint8_t(0x20 | s), 0, 0, 0, 0}, e(AEN_ADDR32, 4));
    };
    // The order of these calls is the order of the candidates.
    ind();
    d16();
    d32();
    incdec();
    a16();
    a24();
}

void Control(Rows& r) {
    // LDC: the ccr forms, then the same with exr
    for (int x = 0; x < 2; ++x) {
        // The CCR register and immediate forms exist on each CPU and its memory forms from the H
        // class up, while what concerns EXR is limited to S.
        const std::uint8_t cpuMem = x ? S : H, cpuReg = x ? S : ALL;
        const std::uint8_t p = x ? 0x41 : 0x40;
        const std::uint32_t cr = x ? ASK_EXR : ASK_CCR;
        // LDC is written out here because its rows stand in a different order from that of
        // ControlMemory.
        r.add("LDC", cpuMem, {PINCL, cr}, {0x01, p, 0x6D, 0}, {hi(3), none});
        r.add("LDC", cpuReg, {RB, cr}, {0x03, std::uint8_t(x ? 0x10 : 0)}, {lo(1), none});
        r.add("LDC", cpuMem, {INDL, cr}, {0x01, p, 0x69, 0}, {hi(3), none});
        r.add("LDC", cpuMem, {D16, cr}, {0x01, p, 0x6F, 0, 0, 0}, {e(AEN_DISP, 3), none});
        r.add("LDC", cpuMem, {D32, cr}, {0x01, p, 0x78, 0, 0x6B, 0x20, 0, 0, 0, 0},
              {e(AEN_DISP, 3), none});
        // EXR needs the prefix 01 41, so its immediate moves to byte 3; the CCR form is just 07
        // and the value.
        if (x)
            r.add("LDC", S, {I8, cr}, {0x01, 0x41, 0x07, 0}, {e(AEN_IMM8, 3), none});
        else
            r.add("LDC", ALL, {I8, cr}, {0x07, 0}, {e(AEN_IMM8, 1), none});
        r.add("LDC", cpuMem, {A16, cr}, {0x01, p, 0x6B, 0, 0, 0}, {e(AEN_ABS16, 4), none});
        r.add("LDC", cpuMem, {A24, cr}, {0x01, p, 0x6B, 0x20, 0, 0, 0, 0},
              {e(AEN_ADDR32, 4), none});
    }
    r.add("LDC.B", S, {I8, ASK_CCR}, {0x07, 0}, {e(AEN_IMM8, 1), none});
    r.add("LDC.B", S, {RB, ASK_CCR}, {0x03, 0x00}, {lo(1), none});
    r.add("LDC.B", S, {I8, ASK_EXR}, {0x01, 0x41, 0x07, 0}, {e(AEN_IMM8, 3), none});
    r.add("LDC.B", S, {RB, ASK_EXR}, {0x03, 0x10}, {lo(1), none});
    ControlMemory(r, "LDC.W", S, 0x40, false, ASK_CCR);
    ControlMemory(r, "LDC.W", S, 0x41, false, ASK_EXR);

    r.add("STC", ALL, {ASK_CCR, RB}, {0x02, 0x00}, {none, lo(1)});
    ControlMemory(r, "STC", H, 0x40, true, ASK_CCR);
    r.add("STC", S, {ASK_EXR, RB}, {0x02, 0x10}, {none, lo(1)});
    ControlMemory(r, "STC", S, 0x41, true, ASK_EXR);
    r.add("STC.B", ALL, {ASK_CCR, RB}, {0x02, 0x00}, {none, lo(1)});
    r.add("STC.B", S, {ASK_EXR, RB}, {0x02, 0x10}, {none, lo(1)});
    ControlMemory(r, "STC.W", S, 0x40, true, ASK_CCR);
    ControlMemory(r, "STC.W", S, 0x41, true, ASK_EXR);

    struct C {
        const char* kw;
        std::uint8_t op;
    };
    // Logic on the control registers has only immediate forms. The EXR variant puts the same
    // opcode behind the prefix 01 41.
    for (C c : {C{"ANDC", 0x06}, C{"ORC", 0x04}, C{"XORC", 0x05}}) {
        r.add(c.kw, ALL, {I8, ASK_CCR}, {c.op, 0}, {e(AEN_IMM8, 1), none});
        r.add(c.kw, S, {I8, ASK_EXR}, {0x01, 0x41, c.op, 0}, {e(AEN_IMM8, 3), none});
    }
}

void Others(Rows& r) {
    // ASK_NONE as the first kind lets generate() accept the line without operands.
    r.add("NOP", ALL, {ASK_NONE}, {0x00, 0x00}, {});
    r.add("SLEEP", ALL, {ASK_NONE}, {0x01, 0x80}, {});
    r.add("RTE", ALL, {ASK_NONE}, {0x56, 0x70}, {});
    r.add("RTS", ALL, {ASK_NONE}, {0x54, 0x70}, {});
    r.add("EEPMOV", ALL, {ASK_NONE}, {0x7B, 0x5C, 0x59, 0x8F}, {});
    r.add("EEPMOV.B", H, {ASK_NONE}, {0x7B, 0x5C, 0x59, 0x8F}, {});
    r.add("EEPMOV.W", H, {ASK_NONE}, {0x7B, 0xD4, 0x59, 0x8F}, {});
    // The vector number shares the bit-number encoder and lands in the high half of byte 1: TRAPA
    // #2 gives 57 20.
    r.add("TRAPA", H, {I3}, {0x57, 0x00}, {e(AEN_BITNUM, 1)});
    r.add("CLRMAC", S, {ASK_NONE}, {0x01, 0xA0}, {});
    r.add("MAC", S, {PINCL, PINCL}, {0x01, 0x60, 0x6D, 0x00}, {hi(3), lo(3)});
    const std::uint32_t mac = ASK_MACH | ASK_MACL;
    // The template stands for MACH, and AEN_MAC adds 0x10 for MACL: LDMAC ER3,MACL gives 03 33.
    r.add("LDMAC", S, {RL, mac}, {0x03, 0x20}, {lo(1), e(AEN_MAC, 1)});
    r.add("STMAC", S, {mac, RL}, {0x02, 0x20}, {e(AEN_MAC, 1), lo(1)});
    // The 0x10 in byte 1 is only a start value, as the encoder replaces that byte with the
    // register count. AEN_SP writes nothing and only insists on SP.
    for (const char* kw : {"LDM", "LDM.L"})
        r.add(kw, S, {ASK_SP_POSTINC, ASK_REGLIST}, {0x01, 0x10, 0x6D, 0x70},
              {e(AEN_SP), e(AEN_REGLIST_LDM)});
    for (const char* kw : {"STM", "STM.L"})
        r.add(kw, S, {ASK_REGLIST, ASK_SP_PREDEC}, {0x01, 0x10, 0x6D, 0xF0},
              {e(AEN_REGLIST_STM), e(AEN_SP)});
    r.add("TAS", S, {INDL}, {0x01, 0xE0, 0x7B, 0x0C}, {hi(3)});
    // The directives have empty templates. generate() handles both by name and returns before it
    // would encode.
    r.add("EQU", ALL, {I16}, {}, {});
    r.add("ORG", ALL, {ASK_ABS8 | ASK_ABS16 | ASK_ABS24 | ASK_BRANCH8 | ASK_BRANCH16}, {}, {});
    r.add("UNDEF", ALL, {I8}, {0xCD, 0xED, 0x00}, {e(AEN_IMM8, 2)});
}

// candidates gets its full size here, before a family function runs, because Rows::add indexes
// into it.
Tables::Tables() : candidates(ASM_MNEMONIC_COUNT) {
    for (int i = 0; i < ASM_MNEMONIC_COUNT; ++i)
        keywords[i] = {kMnemonics[i], ASM_TK_MNEMONIC, std::uint8_t(std::strlen(kMnemonics[i])),
                       std::uint8_t(i), 0};
    for (int i = ASM_MNEMONIC_COUNT; i < ASM_KEYWORD_COUNT; ++i) {
        const RegName& rn = kRegisters[i - ASM_MNEMONIC_COUNT];
        // Registers have the keyword number 0, which is also that of ADD.B, so a caller must check
        // token_kind before using the number.
        keywords[i] = {rn.name, ASM_TK_REGISTER, std::uint8_t(std::strlen(rn.name)), 0, rn.code};
    }
    Rows r{*this};
    // No keyword gets rows from two of these functions, so their order does not affect which row
    // is chosen. It does affect the row numbers, which reach callers through ASS_Candidates and
    // the context's last_row.
    Bytes(r);
    Counts(r);
    Shifts(r);
    MulDiv(r);
    Branches(r);
    Bits(r);
    Moves(r);
    Control(r);
    Others(r);
}

const Tables& T() {
    // Built on the first use and constant from then on, so the pointers and references handed out
    // below stay valid while the program runs.
    static const Tables t;
    return t;
}

}  // namespace

const AsmKeyword* ASS_Keywords() { return T().keywords; }

// Finds a whole keyword, ignoring the case of the given text. The name need not be terminated, as
// only length characters are read.
const AsmKeyword* ASS_FindKeyword(const char* name, std::size_t length) {
    for (const AsmKeyword& k : T().keywords) {
        // Equal length is required, so "ADD" does not match "ADD.B", and an empty name finds
        // nothing.
        if (k.name_length != length) continue;
        std::size_t i = 0;
        while (i < length && std::toupper(static_cast<unsigned char>(name[i])) == k.name[i]) ++i;
        if (i == length) return &k;
    }
    return nullptr;
}

const std::vector<AsmOpcode>& ASS_Opcodes() { return T().rows; }

// The number is not checked: it must be that of a mnemonic, from 0 to ASM_MNEMONIC_COUNT - 1.
// Line::run takes it from a keyword entry, and ASS_AssistHookPlain turns negative numbers away
// first.
const std::vector<std::int16_t>& ASS_Candidates(int keyword) {
    return T().candidates[std::size_t(keyword)];
}
