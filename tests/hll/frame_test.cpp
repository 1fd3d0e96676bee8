// The HLL frame: its error channel, the scratch arena, target access through the symbol database's
// access layer, registers and the integer conversions.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/error.h"
#include "hll/hll_frame.h"

namespace {

std::vector<std::uint8_t> g_mem;
SymRegisterBlock g_regs;
std::vector<std::pair<int, std::uint32_t>> g_regWrites;

int ReadHost(std::uint32_t a, std::uint32_t, std::uint8_t* b, int n) {
    if (a + static_cast<std::uint32_t>(n) > g_mem.size()) return 16;
    std::memcpy(b, g_mem.data() + a, static_cast<std::size_t>(n));
    return 1;
}
int WriteHost(std::uint32_t a, std::uint32_t, const std::uint8_t* b, int n) {
    if (a + static_cast<std::uint32_t>(n) > g_mem.size()) return 99;
    std::memcpy(g_mem.data() + a, b, static_cast<std::size_t>(n));
    return 1;
}
int WriteReg(int index, std::uint32_t mask, std::uint32_t value) {
    g_regWrites.push_back({index, value & mask});
    return 1;
}
SymRegisterBlock* Regs() { return &g_regs; }
[[noreturn]] void RaiseStatus(int status) { CBF_RaiseError(status == 99 ? "#emu_errwrite" : "#emu_errread"); }

class HllFrame : public ::testing::Test {
  public:
    void SetUp() override {
        SYM_Init();
        HLL_ResetFrame();
        SYM_ResetTargetAccess();
        g_mem.assign(0x10000, 0);
        g_regs = SymRegisterBlock{};
        g_regs.valid = 1;
        g_regWrites.clear();
        SymTargetAccess& a = SYM_TargetAccess();
        a.readMemory = ReadHost;
        a.writeMemory = WriteHost;
        a.writeRegister = WriteReg;
        a.currentRegisters = Regs;
        a.raiseStatus = RaiseStatus;
        std::memset(&x, 0, sizeof x);
        HLL_SetCurrent(&x);
    }
    void TearDown() override {
        HLL_ResetScratch();
        HLL_SetCurrent(nullptr);
        SYM_ResetTargetAccess();
    }
    template <class F>
    static std::string Raised(F f) {
        return CBF_RunCatching(f) ? "" : (CBF_LastRaisedKey() ? CBF_LastRaisedKey() : "(quiet)");
    }
    HllExpression x;
};

HllType Integer(std::uint8_t kind, std::uint32_t size, std::uint32_t count = 0) {
    HllType t{};
    t.typeKind = kind;
    t.size = size;
    t.count = count;
    return t;
}

TEST_F(HllFrame, ErrorsCarryKeyColumnAndTheFirst39Characters) {
    const char* text = "a_name_that_is_much_longer_than_thirty_nine_characters";
    HLL_SetLexerPosition(text, text + 7);
    EXPECT_EQ(HLL_RunCatching([&] { HLL_RaiseErrorWithText("##hll_unknown", text); }), 0);
    const HllErrorState& e = HLL_ErrorState();
    EXPECT_STREQ(e.key, "##hll_unknown");
    EXPECT_EQ(e.column, 7);
    EXPECT_EQ(std::string(e.text), std::string(text, 39));
    EXPECT_EQ(HLL_CopyErrorText(), 40);
    EXPECT_EQ(HLL_RunCatching([] { HLL_RaiseErrorAt("#hll_faterr", 3); }), 0);
    EXPECT_EQ(HLL_ErrorState().column, 3);
    EXPECT_EQ(Raised([] { HLL_ReportError(); }), "#hll_faterr");
}

TEST_F(HllFrame, ScratchArenaAndTheEntriesWithoutAnEngine) {
    ASSERT_EQ(HLL_InitScratch(), 1);
    EXPECT_EQ(x.stamp, -1);
    auto* a = static_cast<std::uint8_t*>(HLL_ScratchAlloc(10));
    std::memset(a, 7, 10);
    char* t = HLL_ScratchCopyText("abcdef", 3);
    EXPECT_STREQ(t, "abc");
    auto* big = static_cast<std::uint8_t*>(HLL_ScratchRealloc(a, 9000, 10));  // larger than a chunk
    EXPECT_EQ(big[9], 7);
    std::strcpy(x.text, "a + b");
    EXPECT_EQ(HLL_RunCatching([] { HLL_ParseAndEvaluateValue(); }), 0);
    EXPECT_STREQ(HLL_ErrorState().key, "!!no HLL expression available");
    HLL_ResetScratch();
    EXPECT_EQ(x.arena, nullptr);
    EXPECT_EQ(HLL_RunCatching([] { HLL_ParseAndEvaluateValue(); }), 0);
    EXPECT_STREQ(HLL_ErrorState().key, "!out of memory");
}

TEST_F(HllFrame, CachedExpressionParsesOncePerDatabaseState) {
    static int parses = 0;
    parses = 0;
    HLL_EngineHooks().parse = [](const char*) -> void* {
        ++parses;
        return HLL_ScratchAlloc(16);
    };
    HLL_EngineHooks().evaluate = [](void*, int) -> void* { return HLL_ScratchAlloc(64); };
    ASSERT_EQ(HLL_InitScratch(), 1);
    std::strcpy(x.text, "v");
    HLL_EvaluateCachedExpression();
    void* code = x.code;
    HLL_EvaluateCachedExpression();
    EXPECT_EQ(parses, 1);
    EXPECT_EQ(x.code, code);
    SYM_Reset();  // a new database generation
    HLL_EvaluateCachedExpression();
    EXPECT_EQ(parses, 2);
}

TEST_F(HllFrame, TargetReadsWritesAndBits) {
    g_mem[0x100] = 0xAB;
    std::uint8_t b[4] = {};
    EXPECT_EQ(HLL_ReadTargetChecked(0x100, SYM_DATA_CLASS, b, 1), 0);
    EXPECT_EQ(b[0], 0xAB);
    EXPECT_EQ(HLL_ReadTargetChecked(0xFFFF0, SYM_DATA_CLASS, b, 1), 16);  // a soft status is returned
    EXPECT_EQ(Raised([&] { HLL_ReadTarget(0xFFFF0, SYM_DATA_CLASS, b, 1); }), "#emu_errread");
    // Bit-addressed class: bits 16 to 29 of the class word are 2.
    const std::uint32_t bitClass = 0x00020000u;
    g_mem[0x20] = 0x00;
    const std::uint8_t two = 2;
    HLL_WriteTarget(0x20 * 8 + 3, bitClass, &two, 1);  // nonzero sets the bit
    EXPECT_EQ(g_mem[0x20], 0x08);
    std::uint8_t bit[2] = {9, 9};
    EXPECT_EQ(HLL_ReadTargetChecked(0x20 * 8 + 3, bitClass, bit, 2), 0);
    EXPECT_EQ(bit[0], 0);
    EXPECT_EQ(bit[1], 1);
    EXPECT_EQ(Raised([&] { HLL_WriteTarget(0xFFFF0, SYM_DATA_CLASS, b, 1); }), "#emu_errwrite");
    EXPECT_TRUE(HLL_AccessMade() & 2);
}

TEST_F(HllFrame, OverlappingCopyUpwardsRunsBackwards) {
    for (int i = 0; i < 6000; ++i) g_mem[0x1000 + i] = static_cast<std::uint8_t>(i * 7);
    std::vector<std::uint8_t> expect(g_mem.begin() + 0x1000, g_mem.begin() + 0x1000 + 6000);
    HLL_CopyTargetMemory(0x1800, 0x1000, SYM_DATA_CLASS, 6000);
    EXPECT_TRUE(std::equal(expect.begin(), expect.end(), g_mem.begin() + 0x1800));
}

TEST_F(HllFrame, RegistersByIndexAndWidth) {
    g_regs.r[2] = 0x12345678;
    g_regs.r[8 + 3] = 0xBEEF;  // R3
    g_regs.r[8 + 4] = 0x1122;  // R4
    std::uint8_t b[4];
    HLL_ReadRegister(&g_regs, nullptr, 2, b, 4);
    EXPECT_EQ(std::vector<std::uint8_t>(b, b + 4), (std::vector<std::uint8_t>{0x12, 0x34, 0x56, 0x78}));
    HLL_ReadRegister(&g_regs, nullptr, 2, b, 2);
    EXPECT_EQ(b[0], 0x56);
    HLL_ReadRegister(&g_regs, nullptr, 47, b, 1);  // R3H
    EXPECT_EQ(b[0], 0xBE);
    HLL_ReadRegister(&g_regs, nullptr, 59, b, 4);  // R3:R4
    EXPECT_EQ(std::vector<std::uint8_t>(b, b + 4), (std::vector<std::uint8_t>{0xBE, 0xEF, 0x11, 0x22}));
    HLL_ReadRegister(&g_regs, nullptr, 2 | ((4 + 1) << 8), b, 2);  // bit 4 of ER2
    EXPECT_EQ(b[1], 1);
    // Validity tracking: a mask that is not all ones makes the value unknown.
    SymRegisterBlock masks = g_regs;
    for (std::uint32_t& w : masks.r) w = 0xFFFFFFFFu;
    masks.r[2] = 0xFFFF0000u;
    HLL_SetRegisterValidityTracking(true);
    EXPECT_EQ(HLL_ReadRegister(&g_regs, &masks, 2, b, 2), 37);
    EXPECT_EQ(HLL_ReadRegister(&g_regs, &masks, 3, b, 2), 1);
    HLL_SetRegisterValidityTracking(false);
    const std::uint8_t v[4] = {0xAA, 0xBB, 0xCC, 0xDD};
    HLL_WriteRegister(57, v, 4);  // R1:R2: low half first into R2, then R1
    ASSERT_EQ(g_regWrites.size(), 2u);
    EXPECT_EQ(g_regWrites[0], (std::pair<int, std::uint32_t>{10, 0xCCDD}));
    EXPECT_EQ(g_regWrites[1], (std::pair<int, std::uint32_t>{9, 0xAABB}));
    g_regs.valid = 0;
    g_regs.lastStatus = 37;
    EXPECT_EQ(Raised([&] { HLL_ReadRegister(&g_regs, nullptr, 2, b, 4); }), "#emu_errread");
}

TEST_F(HllFrame, IntegerConversions) {
    const std::uint8_t minus1[1] = {0xFF};
    HllType schar = Integer(2, 1), chr = Integer(18, 1), uchar = Integer(3, 1);
    EXPECT_EQ(HLL_ValueToInteger32(&schar, minus1, 0), -1);
    EXPECT_EQ(HLL_ValueToInteger32(&chr, minus1, 0), -1);
    EXPECT_EQ(HLL_ValueToInteger64(&chr, minus1, 0), 4294967295LL);
    EXPECT_EQ(HLL_ValueToInteger64(&schar, minus1, 0), -1);
    EXPECT_EQ(HLL_ValueToInteger32(&uchar, minus1, 0), 255);
    const std::uint8_t swapped[4] = {0x00, 0x01, 0x00, 0x02};
    HllType uswap = Integer(3, 4, 1);
    EXPECT_EQ(static_cast<std::uint32_t>(HLL_ValueToInteger32(&uswap, swapped, 0)), 0x00020001u);
    const std::uint8_t le[2] = {0x34, 0x12};
    HllType s16 = Integer(2, 2);
    EXPECT_EQ(HLL_ValueToInteger32(&s16, le, 1), 0x1234);
    const std::uint8_t big[8] = {0, 0, 0, 1, 0, 0, 0, 0};
    HllType s64 = Integer(2, 8);
    EXPECT_EQ(HLL_ValueToInteger32(&s64, big, 0), 0);  // does not fit
    EXPECT_EQ(HLL_ValueToInteger64(&s64, big, 0), 0x100000000LL);
    HllType structType = Integer(6, 4);
    EXPECT_EQ(HLL_RunCatching([&] { HLL_ValueToInteger32(&structType, big, 0); }), 0);
    EXPECT_STREQ(HLL_ErrorState().key, "#hll_nonumber");
}

}  // namespace
