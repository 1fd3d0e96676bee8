// The decoder's texts, lengths, flow flags, data accesses and stack deltas on the forms whose
// rules are easy to get wrong: pointer-width dependent register and address printing, class gates,
// prefixes and the invalid result.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "cpu/cpucode.h"
#include "cpu/dis.h"

namespace {

struct Mode {
    CpuClass cls;
    bool advancedMode;
};
constexpr Mode k300{CpuClass::H8_300, false};
constexpr Mode k300HNormal{CpuClass::H8_300H, false};
constexpr Mode k300H{CpuClass::H8_300H, true};
constexpr Mode kS{CpuClass::H8S, true};

struct TextCase {
    Mode mode;
    std::vector<std::uint8_t> bytes;
    std::uint32_t address;
    const char* text;
    std::uint32_t length;
};

std::string Decode(const Mode& m, std::vector<std::uint8_t> bytes, std::uint32_t address,
                   std::string* alt = nullptr) {
    CPU_Select(m.cls, m.advancedMode);
    bytes.resize(12, 0xA5);
    static std::vector<std::uint8_t> keep;
    keep = bytes;
    return DIS_LineH8(keep.data(), address, alt);
}

class DisDecode : public ::testing::Test {
protected:
    void TearDown() override {
        CPU_Select(CpuClass::H8S);
        DIS_ResetState();
    }
};

TEST_F(DisDecode, TextAndLength) {
    const TextCase cases[] = {
        {kS, {0x01, 0x80, 0x6D, 0xF3}, 0, "sleep", 2},
        {k300, {0x01, 0x80, 0xFF, 0xFF}, 0, "sleep", 2},
        {k300, {0x57, 0x70}, 0, "brk", 2},
        {kS, {0x57, 0x70}, 0, "brk", 2},
        {k300H, {0x57, 0x10}, 0, "trapa\t#0x1", 2},
        {k300, {0x57, 0x10}, 0, "undef\t0x5710", 2},
        // every other second byte is a trapa; mac and clrmac need only the advanced classes
        {k300H, {0x57, 0xB1}, 0, "trapa\t#0xB", 2},
        {k300H, {0x01, 0x60, 0x6D, 0x12}, 0, "mac\t@er1+,@er2+", 4},
        {k300H, {0x01, 0xA0}, 0, "clrmac", 2},
        {k300, {0x01, 0xA0}, 0, "undef\t0x1A0", 2},
        {k300, {0x0D, 0x17}, 0, "mov.w\tr1,sp", 2},
        {kS, {0x0D, 0x17}, 0, "mov.w\tr1,r7", 2},
        {k300H, {0x0F, 0xF7}, 0, "mov.l\tsp,sp", 2},
        {k300HNormal, {0x0F, 0xF7}, 0, "mov.l\tsp,sp", 2},
        {kS, {0x6B, 0x00, 0x80, 0x00}, 0, "mov.w\t@0FF8000,r0", 4},
        {k300, {0x6B, 0x00, 0x80, 0x00}, 0, "mov.w\t@8000,r0", 4},
        {kS, {0x6E, 0x00, 0x80, 0x00}, 0, "mov.b\t@(8000,er0),r0h", 4},
        {k300, {0x6E, 0xF2, 0x00, 0x10}, 0, "mov.b\tr2h,@(10,sp)", 4},
        {kS, {0x40, 0x10}, 0x1000, "bra\t1012", 2},
        {kS, {0x40, 0xF0}, 0x1000, "bra\t0FF2", 2},
        {kS, {0x58, 0x70, 0xFF, 0x00}, 0x1000, "beq\t0F04", 4},
        {k300, {0x58, 0x70, 0xFF, 0x00}, 0x1000, "undef\t0x5870", 2},
        {kS, {0x41, 0x00}, 0, "bf\t2", 2},
        {kS, {0x30, 0x12}, 0, "mov.b\tr0h,@0FFFF12:8", 2},
        {k300, {0x30, 0x12}, 0, "mov.b\tr0h,@0FF12:8", 2},
        // the field of stm.l names the first register, that of ldm.l the last
        {kS, {0x01, 0x10, 0x6D, 0xF2}, 0, "stm.l\t(er2-er3),@-sp", 4},
        {kS, {0x01, 0x20, 0x6D, 0x76}, 0, "ldm.l\t@sp+,(er4-er6)", 4},
        {k300H, {0x01, 0x10, 0x6D, 0xF2}, 0, "undef\t0x110", 2},
        {kS, {0x5F, 0x10}, 0, "jsr\t@@10:8", 2},
        {k300, {0x09, 0x18}, 0, "undef\t0x918", 2},
        {k300H, {0x09, 0x18}, 0, "add.w\tr1,e0", 2},
        {k300, {0x0B, 0x87}, 0, "adds.w\t#0x2,sp", 2},
        {k300H, {0x0B, 0x97}, 0, "adds.l\t#0x4,sp", 2},
        {k300, {0x6D, 0xF3}, 0, "push\tr3", 2},
        {kS, {0x6D, 0x73}, 0, "pop.w\tr3", 2},
        {k300, {0x02, 0x03}, 0, "stc\tccr,r3h", 2},
        {kS, {0x02, 0x13}, 0, "stc.b\texr,r3h", 2},
        {k300H, {0x02, 0x13}, 0, "undef\t0x213", 2},
        {kS, {0x10, 0xCD}, 0, "shal.b\t#0x2,r5l", 2},
        {kS, {0x7A, 0x00, 0x80, 0x00, 0x00, 0x00}, 0, "mov.l\t#0x80000000,er0", 6},
        {kS, {0x6A, 0x28, 0x80, 0x00, 0x00, 0x00}, 0, "mov.b\t@-80000000,r0l", 6},
        {kS, {0x5A, 0x12, 0x34, 0x56}, 0, "jmp\t@123456", 4},
        {k300, {0x5A, 0x12, 0x34, 0x56}, 0, "undef\t0x5A12", 2},
        {k300, {0x5A, 0x00, 0x34, 0x56}, 0, "jmp\t@3456", 4},
        {kS, {0x78, 0x10, 0x6A, 0x28, 0x00, 0x00, 0x80, 0x00}, 0, "mov.b\t@(8000,er1),r0l", 8},
        {kS, {0x78, 0x10, 0x6A, 0x28, 0xFF, 0xFF, 0x80, 0x00}, 0, "mov.b\t@(-8000,er1),r0l", 8},
        {kS, {0x01, 0x00, 0x78, 0x90, 0x6B, 0xA2, 0x12, 0x34, 0x56, 0x78}, 0,
         "mov.l\ter2,@(12345678,er1)", 10},
        {kS, {0x01, 0x41, 0x06, 0x11}, 0, "andc\t#0x11,exr", 4},
        {kS, {0x01, 0x60, 0x6D, 0x12}, 0, "mac\t@er1+,@er2+", 4},
        {kS, {0x01, 0xE0, 0x7B, 0x4C}, 0, "tas\t@er4", 4},
        {kS, {0x7C, 0x60, 0x63, 0x90}, 0, "btst\tr1l,@er6", 4},
        {k300, {0x7C, 0x60, 0x63, 0x90}, 0, "btst\tr1l,@r6", 4},
        {kS, {0x6A, 0x18, 0xFF, 0x12, 0x70, 0x30}, 0, "bset\t#0x3,@0FFFF12", 6},
        {k300, {0x6A, 0x18, 0xFF, 0x12, 0x70, 0x30}, 0, "undef\t0x6A18", 2},
        {kS, {0x7E, 0x12, 0x77, 0xA0}, 0, "bild\t#0x2,@0FFFF12:8", 4},
        // a bit prefix takes only the instructions that fit it, with a zero register nibble
        {kS, {0x7C, 0x60, 0x70, 0x30}, 0, "undef\t0x7C60", 2},
        {kS, {0x7D, 0x60, 0x70, 0x31}, 0, "undef\t0x7D60", 2},
        {kS, {0x7B, 0x5C, 0x59, 0x8F}, 0, "eepmov.b", 4},
        {k300, {0x7B, 0x5C, 0x59, 0x8F}, 0, "eepmov", 4},
        {k300, {0x7B, 0xD4, 0x59, 0x8F}, 0, "undef\t0x7BD4", 2},
        {kS, {0x70, 0x80}, 0, "undef\t0x7080", 2},
        {kS, {0x0A, 0x88}, 0, "undef\t0xA88", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Decode(c.mode, c.bytes, c.address), c.text);
        EXPECT_EQ(DIS_State().length, c.length);
        EXPECT_EQ(DIS_State().invalid != 0, std::string(c.text).rfind("undef", 0) == 0);
    }
}

TEST_F(DisDecode, AlternativeTextUsesSymbolsAndDecimals) {
    DIS_SetSymbolLookup([](std::uint32_t a, int) {
        return a == 0x1012 ? std::string("loop") : std::string();
    });
    std::string alt;
    EXPECT_EQ(Decode(kS, {0x40, 0x10}, 0x1000, &alt), "bra\t1012");
    EXPECT_EQ(alt, "bra\tloop");
    EXPECT_TRUE(DIS_State().alt_worth_keeping);
    EXPECT_EQ(Decode(kS, {0xF8, 0xFF}, 0, &alt), "mov.b\t#0xFF,r0l");
    EXPECT_EQ(alt, "mov.b\t#-1,r0l");
    EXPECT_TRUE(DIS_State().alt_worth_keeping);
    // counts are not worth an alternative line
    EXPECT_EQ(Decode(kS, {0x0B, 0x00}, 0, &alt), "adds.l\t#0x1,er0");
    EXPECT_FALSE(DIS_State().alt_worth_keeping);
}

TEST_F(DisDecode, AlternativeTextNamesRegisterRelativeVariables) {
    DIS_SetRegisterVariableLookup([](int reg, std::int32_t d, int) {
        if (reg == 6 && d == -4) return std::string("count");
        if (reg == 2 && d == 0) return std::string("head");
        return std::string();
    });
    std::string alt;
    EXPECT_EQ(Decode(kS, {0x6E, 0x60, 0xFF, 0xFC}, 0, &alt), "mov.b\t@(0FFFC,er6),r0h");
    EXPECT_EQ(alt, "mov.b\t@(count,er6),r0h");
    EXPECT_EQ(Decode(kS, {0x68, 0x20}, 0, &alt), "mov.b\t@er2,r0h");
    EXPECT_EQ(alt, "mov.b\thead,r0h");
    EXPECT_TRUE(DIS_State().alt_worth_keeping);
    EXPECT_EQ(Decode(kS, {0x68, 0x30}, 0, &alt), "mov.b\t@er3,r0h");
    EXPECT_EQ(alt, "mov.b\t@er3,r0h");
    EXPECT_FALSE(DIS_State().alt_worth_keeping);
}

struct FactsCase {
    Mode mode;
    std::vector<std::uint8_t> bytes;
    std::uint32_t flow;
    DisDataAccess a0, a1;
    std::int32_t stackDelta;
};

TEST_F(DisDecode, FlowAccessesAndStack) {
    const FactsCase cases[] = {
        {kS, {0x40, 0x00}, 0x001, {}, {}, 0},
        {kS, {0x47, 0x00}, 0x002, {}, {}, 0},
        {kS, {0x58, 0x10, 0x00, 0x10}, 0x002, {}, {}, 0},
        {kS, {0x59, 0x20}, 0x004, {}, {}, 0},
        {kS, {0x5B, 0x20}, 0x004, {1, 4}, {}, 0},
        {k300, {0x5B, 0x20}, 0x004, {1, 2}, {}, 0},
        {kS, {0x54, 0x70}, 0x014, {1, 4}, {}, 0},
        {kS, {0x56, 0x70}, 0x014, {1, 4}, {}, 0},
        {kS, {0x5F, 0x10}, 0x041, {1, 4}, {2, 4}, 0},
        {kS, {0x5D, 0x30}, 0x044, {2, 4}, {}, 0},
        {kS, {0x57, 0x70}, 0x108, {}, {}, 0},
        {kS, {0x5A, 0x00, 0x10, 0x00}, 0x201, {}, {}, 0},
        {kS, {0x55, 0x10}, 0x241, {2, 4}, {}, 0},
        {kS, {0x5E, 0x00, 0x10, 0x00}, 0x241, {2, 4}, {}, 0},
        {kS, {0x57, 0x20}, 0, {2, 4}, {}, 0},
        {kS, {0x01, 0x10, 0x6D, 0xF2}, 0, {2, 8}, {}, -8},
        {kS, {0x01, 0x30, 0x6D, 0x73}, 0, {1, 16}, {}, 16},
        {kS, {0x6D, 0xF3}, 0, {2, 2}, {}, -2},
        {kS, {0x01, 0x00, 0x6D, 0x73}, 0, {1, 4}, {}, 4},
        {kS, {0x6C, 0xF3}, 0, {2, 1}, {}, -2},
        {kS, {0x0B, 0x97}, 0, {}, {}, 4},
        {kS, {0x1B, 0xF7}, 0, {}, {}, -2},
        {kS, {0x79, 0x17, 0x00, 0x20}, 0, {}, {}, 0x20},
        {kS, {0x7A, 0x37, 0x00, 0x00, 0x01, 0x00}, 0, {}, {}, -0x100},
        // the 32-bit immediates at the ends of the signed range
        {kS, {0x7A, 0x37, 0x80, 0x00, 0x00, 0x00}, 0, {}, {}, INT32_MIN},
        {kS, {0x7A, 0x17, 0x80, 0x00, 0x00, 0x00}, 0, {}, {}, INT32_MIN},
        {kS, {0x7A, 0x37, 0x7F, 0xFF, 0xFF, 0xFF}, 0, {}, {}, -0x7FFFFFFF},
        {kS, {0x7A, 0x37, 0xFF, 0xFF, 0xFF, 0xFF}, 0, {}, {}, 1},
        {kS, {0x79, 0x37, 0xFF, 0xFF}, 0, {}, {}, -0xFFFF},
        {kS, {0x01, 0x60, 0x6D, 0x77}, 0, {}, {}, 4},
        {kS, {0x6A, 0x18, 0xFF, 0x12, 0x70, 0x30}, 0, {1, 1}, {2, 1}, 0},
        {kS, {0x78, 0x10, 0x6B, 0xA2, 0x00, 0x00, 0x00, 0x10}, 0, {2, 2}, {}, 0},
        {kS, {0x01, 0x40, 0x69, 0x10}, 0, {1, 2}, {}, 0},
        {kS, {0x6A, 0x40, 0x12, 0x34}, 0, {}, {}, 0},
        {kS, {0x7B, 0x5C, 0x59, 0x8F}, 0, {}, {}, 0},
    };
    for (const auto& c : cases) {
        std::vector<std::uint8_t> b = c.bytes;
        b.resize(12, 0);
        SCOPED_TRACE(Decode(c.mode, b, 0));
        const DisDecodeState& st = DIS_State();
        EXPECT_EQ(st.flow, c.flow);
        EXPECT_EQ(st.access[0].direction, c.a0.direction);
        EXPECT_EQ(st.access[0].size, c.a0.size);
        EXPECT_EQ(st.access[1].direction, c.a1.direction);
        EXPECT_EQ(st.access[1].size, c.a1.size);
        EXPECT_EQ(st.stack_delta, c.stackDelta);
        DIS_State().stack_delta = 0;
    }
}

TEST_F(DisDecode, OperandTargets) {
    Decode(kS, {0x40, 0xFE}, 0x2000);
    EXPECT_EQ(DIS_OperandTarget(0, 0x2000), 0x2000u);
    Decode(kS, {0x5C, 0x00, 0x80, 0x00}, 0x10000);
    EXPECT_EQ(DIS_OperandTarget(0, 0x10000), 0x8004u);
    Decode(kS, {0x5E, 0x12, 0x34, 0x56}, 0);
    EXPECT_EQ(DIS_OperandTarget(0, 0), 0x123456u);
    // a vector operand gives no target
    Decode(kS, {0x5F, 0x10}, 0);
    EXPECT_EQ(DIS_OperandTarget(0, 0), 0u);
}

}  // namespace
