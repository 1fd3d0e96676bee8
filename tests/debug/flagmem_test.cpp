// The Flag group on the simulated VOTH emulator: the flag-write messages its commands send, the
// mapped walk, the STOre lines and the internal region classes that clip an access.
#include <string>
#include <vector>

#include "debug/flagmem.h"
#include "voth_fixture.h"

namespace {

class FlagMemory : public RunControl {
protected:
    void SetUp() override {
        RunControl::SetUp();
        VOTH_AttachSimulated();
    }
    // Returns a copy, so a test holds a snapshot and must call it again after a command to see new
    // messages. Indexes run from the first flag write since the attach in SetUp.
    static std::vector<SimVothLog::FlagWrite> Writes() { return LINK_SimVothLog().flagWrites; }
};

TEST_F(FlagMemory, SetAndDeleteSendValueAndMask) {
    ASSERT_EQ(Run("MAP.Flag 0x1000--0x2FFF"), "");
    ASSERT_EQ(Run("Flag.Set 0x1000--0x1fff /FLAG WRITE"), "");
    ASSERT_EQ(Writes().size(), 1u);
    EXPECT_EQ(Writes()[0].address, 0x1000u);
    EXPECT_EQ(Writes()[0].length, 0x1000u);
    // WRITE is bit 2 and READ bit 1. The mask names the bits a message may change, so deleting
    // WRITE sends value 0 with mask 2 and leaves READ alone.
    EXPECT_EQ(Writes()[0].value, 2);
    EXPECT_EQ(Writes()[0].mask, 2);
    EXPECT_EQ(LINK_SimVothFlag(0x1800), 2);
    ASSERT_EQ(Run("Flag.Delete 0x1000--0x1fff /FLAG WRITE"), "");
    EXPECT_EQ(Writes().back().value, 0);
    EXPECT_EQ(Writes().back().mask, 2);
    EXPECT_EQ(LINK_SimVothFlag(0x1800), 0);
    // Blocks of at most 4 KB; both flags without the option.
    ASSERT_EQ(Run("Flag.Set 0x1800--0x2800"), "");
    // Two messages came before. The range includes its last address, so 0x1800--0x2800 is 0x1001
    // bytes: one block of 0x1000 and one of a single byte at 0x2800.
    ASSERT_EQ(Writes().size(), 3u + 1);
    EXPECT_EQ(Writes()[2].length, 0x1000u);
    EXPECT_EQ(Writes()[3].length, 1u);
    EXPECT_EQ(Writes()[3].mask, 0xFF);
    EXPECT_EQ(LINK_SimVothFlag(0x2000), 3);
    // Both kinds named: both in the mask.
    ASSERT_EQ(Run("Flag.Delete 0x1000 /FLAG READ WRITE"), "");
    // Naming both kinds gives 1 | 2 = 3, not the 0xFF that is sent when the option is left out.
    EXPECT_EQ(Writes().back().mask, 3);
}

TEST_F(FlagMemory, WithoutArgumentSetDoesNothingAndDeleteClearsTheMappedRegions) {
    ASSERT_EQ(Run("MAP.Flag 0x4000--0x4FFF"), "");
    ASSERT_EQ(Run("Flag.Set 0x4000--0x4010"), "");
    const std::size_t before = Writes().size();
    ASSERT_EQ(Run("Flag.Set"), "");
    EXPECT_EQ(Writes().size(), before);
    ASSERT_EQ(Run("Flag.Delete"), "");
    // One message covers the whole mapped region of 0x1000 bytes, although only the 17 bytes from
    // 0x4000 to 0x4010 were set.
    ASSERT_EQ(Writes().size(), before + 1);
    EXPECT_EQ(Writes().back().address, 0x4000u);
    EXPECT_EQ(Writes().back().length, 0x1000u);
    EXPECT_EQ(LINK_SimVothFlag(0x4008), 0);
    ASSERT_EQ(Run("Flag.Init"), "");
    EXPECT_EQ(Writes().back().mask, 0xFF);
}

TEST_F(FlagMemory, StoreWritesTheRunsAndReplays) {
    ASSERT_EQ(Run("MAP.Flag 0x1000--0x1FFF"), "");
    ASSERT_EQ(Run("Flag.Set 0x1100--0x11FF /FLAG READ"), "");
    // This range adjoins the previous one but holds 3 instead of 1, so the store has to begin a
    // new run at 0x1200.
    ASSERT_EQ(Run("Flag.Set 0x1200--0x120F"), "");
    const std::vector<std::string> lines = Stored("FLAG");
    const std::vector<std::string> expected = {"FLAG.RESET", "F.S P:0x1100--0x11FF /FLAG READ",
                                               "F.S P:0x1200--0x120F /FLAG READ WRITE"};
    EXPECT_EQ(lines, expected);
    ASSERT_EQ(Run("Flag.Init"), "");
    EXPECT_EQ(LINK_SimVothFlag(0x1100), 0);
    // The replay starts at index 1 because Flag.Init has already cleared the flags. Storing again
    // must then give the same lines, which shows that the written syntax is accepted as input.
    for (std::size_t i = 1; i < lines.size(); ++i) ASSERT_EQ(Run(lines[i]), "") << lines[i];
    EXPECT_EQ(Stored("FLAG"), expected);
}

TEST_F(FlagMemory, OffVothTheGroupIsLockedAndStoresNothing) {
    LINK_SelectBackEnd(SK_SIMULATOR);
    // The lock depends on the selected back end, so it is set again after the switch to the
    // simulator.
    EMU_FlagLockGroup();
    EXPECT_NE(Run("Flag.Set 0x1000"), "");
    EXPECT_TRUE(Stored("FLAG").empty());
    EXPECT_EQ(EMU_FlagSetRanges(1, PAR_BIT_ADDRRANGE, nullptr), -1);
}

TEST(VothRegionClasses, ClipAtTheInternalBorders) {
    VothRegionBounds& b = EMU_VothRegionBounds();
    // The bounds are shared by the whole program, so they are saved here and put back at the end.
    // The checks are EXPECTs, which do not leave the test early and skip that.
    const VothRegionBounds saved = b;
    // The ROM limit is exclusive: from 0x7FF0, 0x10 bytes remain before 0x8000. The RAM and I/O
    // ends are inclusive, so 0x10 bytes also remain from 0xFFEFF0 to 0xFFEFFF.
    b = VothRegionBounds{0x8000, 0xFFEC00, 0xFFEFFF, 0xFFFF00, 0xFFFF7F};
    constexpr std::uint32_t kInternal = 0x80000000u;
    struct Row {
        std::uint32_t offset, length, access, clipped;
    } rows[] = {
        {0x7FF0, 0x20, VOTH_CLASS_ROM, 0x10},     // runs past the ROM limit
        {0xFFEBF0, 0x20, kInternal, 0x10},        // runs into the RAM: ends before it
        {0xFFEFF0, 0x20, VOTH_CLASS_RAM, 0x10},   // runs out of the RAM
        {0xFFFF10, 0x10, VOTH_CLASS_RAM, 0x10},   // inside the I/O area
        {0x20000, 0x100, kInternal, 0x100},       // between the areas: unchanged
    };
    for (const Row& r : rows) {
        // The call changes both address and length in place, so each row needs fresh ones. For
        // 0xFFEBF0 the length is cut to 0x10, up to the RAM at 0xFFEC00, while the class stays
        // kInternal.
        AddressValue a{r.offset, kInternal};
        std::uint32_t n = r.length;
        EXPECT_EQ(EMU_ClipFlagRange(&a, &n), 1);
        EXPECT_EQ(a.access, r.access) << std::hex << r.offset;
        EXPECT_EQ(n, r.clipped) << std::hex << r.offset;
    }
    // Only internal classes on the VOTH kind.
    LINK_SelectBackEnd(SK_SIMULATOR);
    AddressValue a{0x7FF0, kInternal};
    std::uint32_t n = 0x20;
    EMU_ClassifyAccessRange(&a, &n);
    EXPECT_EQ(n, 0x20u);
    LINK_SelectBackEnd(SK_VOTH);
    AddressValue d{0x7FF0, ACCESS_D};
    EMU_ClassifyAccessRange(&d, &n);
    EXPECT_EQ(d.access, ACCESS_D);
    // The simulator left this range whole. With VOTH selected and an internal class it is cut to
    // 0x8000 - 0x7FF0 = 0x10.
    EMU_ClassifyAccessRange(&a, &n);
    EXPECT_EQ(n, 0x10u);
    b = saved;
}

}  // namespace
