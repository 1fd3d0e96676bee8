// The icd analyser: its 4,096-byte image and counter settings.
#include <gtest/gtest.h>

#include "trigger_fixture.h"

namespace {

using Icd = TriggerTest;

// Returns "" for an accepted program, otherwise the raised key. The compiled image stays in
// ANAICD_State(), where Entry reads it.
std::string Compile(const std::string& text) {
    return SmallRun([&] { ANAICD_CompileText(text.c_str(), false); });
}
std::uint64_t Entry(int block, int address) { return SmallEntry(ANAICD_State().image, block, address); }
constexpr std::uint64_t Bit(int n) { return 1ull << n; }
// Bit 15 together with n ones from bit 48 up: HoldBits(1) is bits 15 and 48, HoldBits(10) is bit
// 15 and 0x3FF << 48. The field ends at bit 63, so n may be at most 16.
std::uint64_t HoldBits(int n) { return Bit(15) | (((1ull << n) - 1) << 48); }

TEST_F(Icd, DefaultSuffixesAndFreeSampling) {
    ASSERT_EQ(Compile("EVENT ev\nFLAGS fl\nBREAK\nCount ev\nFlag.T fl\nTrigger.A IF fl\n"), "");
    for (int a = 0; a < SMALL_ENTRIES; ++a) {
        const std::uint64_t e = Entry(0, a);
        // No Sample: every cycle is sampled; BREAK is BREAK.TRACE, Count is INCREMENT, T TOGGLE.
        EXPECT_EQ(e & (Bit(12) | Bit(16) | Bit(0) | Bit(44) | Bit(45)), Bit(12) | Bit(16) | Bit(0) | Bit(44) | Bit(45));
        // The flag's line _FLAG0 (9) is the global part's multiplexer 0, address bit 3.
        EXPECT_EQ((e >> 28) & 0xF, 9u);
    }
    // The program names no level, so it fills block 0 alone and the other blocks must stay zero.
    for (int b = 1; b < SMALL_LEVELS; ++b) EXPECT_EQ(Entry(b, 0), 0u);
}

TEST_F(Icd, ALevelChangeHoldsByTheMultiplexerSettings) {
    ASSERT_EQ(Compile("L0: GOTO L1\nL1: GOTO L0\n"), "");
    // The mask picks the hold bits, bit 15 and the next-level field in bits 26-27; 1ull << 26 is
    // therefore a change to level 1.
    EXPECT_EQ(Entry(0, 5) & (0xFFFFull << 48 | Bit(15) | 3ull << 26), HoldBits(1) | 1ull << 26);
    ASSERT_EQ(Compile("L0: GOTO L1\nL1: Trigger.A IF BUSA\n"), "");
    // Level 1 selects _BUSA (11): the change needs SET_DT_MUXLV, ten hold bits.
    EXPECT_EQ(Entry(0, 5) & (0xFFFFull << 48 | Bit(15)), HoldBits(10));
    // Level 0's own entry already carries the selector that level 1 needs, since level 0 tests no
    // multiplexed input itself.
    EXPECT_EQ((Entry(0, 5) >> 28) & 0xF, 11u);
}

TEST_F(Icd, NamesAndLimits) {
    EXPECT_EQ(Compile("2ND: Sample\n"), "");
    EXPECT_EQ(ANAICD_State().info.levels[0], "2ND");
    EXPECT_EQ(Compile("L0:\nL1:\nL2:\nL3:\nL4:\n"), "##ANAICD_4P1.2");
    // The same five-input condition raises a different key inside a level than in the global part
    // below.
    EXPECT_EQ(Compile("L0: Trigger.A IF __DSEL0&&__DSEL1&&__DSEL2&&__DSEL3&&BUSA\n"), "##ANAICD_12P2.2");
    EXPECT_EQ(Compile("Trigger.A IF __DSEL0&&__DSEL1&&__DSEL2&&__DSEL3&&BUSA\n"), "##ANAICD_21P1.1");
    EXPECT_EQ(Compile("L0: Sample\nSTART: Sample\n"), "##ANAICD_Mod_Lab.1");
    EXPECT_EQ(Compile("EVENT ev 0x1FFFFFFFFFFF\n"), "##ANAICD_IsDeclT.2");
    EXPECT_EQ(Compile("Flag.ON nothere\n"), "##ANAICD_18P1.1");
}

TEST_F(Icd, TheCounterSettings) {
    ASSERT_EQ(Compile("EVENT ev 100.\nTIME tm 10.us\nTrigger.A IF tm\nTrigger.A IF ev\nCount.ON ev\n"), "");
    const IcdState& s = ANAICD_State();
    // tm is tested first and takes counter 0, ev counter 1.
    EXPECT_EQ(s.info.counters[0].name, "TM");
    EXPECT_EQ(s.settings[0], 0);
    EXPECT_EQ(s.settings[1], 1);
    std::uint64_t v0 = 0, v1 = 0;
    // The two 8-byte values start at offsets 4 and 12, which are not multiples of 8, so they are
    // copied out instead of read through a cast pointer.
    std::memcpy(&v0, s.settings + 4, 8);
    std::memcpy(&v1, s.settings + 12, 8);
    // A time preset is stored divided by 256 with the remainder dropped, while the event preset
    // below is stored as written.
    EXPECT_EQ(v0, s.info.counters[0].preset / 256);
    EXPECT_EQ(v1, 100u);
    EXPECT_EQ(s.settings[28], 0x02);   // Count.ON of counter 1
}

TEST_F(Icd, TheResetLoadsTheDefaultProgramWithTheDefaults) {
    ASSERT_EQ(Run("Analyzer.SET_DT_LV 5."), "");
    EXPECT_EQ(ANAICD_State().holds.lv, 5);
    EXPECT_EQ(Run("Analyzer.SET_DT_MUXLV 17."), "##COMEMU_ANAICD_SDead");
    // The refused 17 leaves the default of 10 in place; 16 is still accepted.
    EXPECT_EQ(ANAICD_State().holds.muxlv, 10);
    ASSERT_EQ(Run("Analyzer.SET_DT_MUXLV 16."), "");
    EXPECT_EQ(ANAICD_State().holds.muxlv, 16);
    // Both holds differ from their defaults by now (5 and 16), so the values below prove that this
    // call restores them.
    ANAICD_Compile();
    const IcdState& s = ANAICD_State();
    EXPECT_EQ(s.holds.lv, 1);
    EXPECT_EQ(s.holds.muxlv, 10);
    EXPECT_EQ(s.bank, 1);
    EXPECT_EQ(Entry(0, 77) & Bit(12), Bit(12));
    EXPECT_EQ(ANA_TriggerFileName(), "");
    ASSERT_EQ(Compile("s.e\n"), "");
    EXPECT_EQ(s.bank, 0);
}

}  // namespace
