// Detection and set-up of the trace modules: geometry and time base by module type, the
// configuration image and its download, the memory self check, the trace clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "core/files/gzip.h"
#include "module_bus_fixture.h"

namespace {

using ModuleBusSetup = ModuleBusFixture;

struct Geometry {
    const char* modules;
    std::uint32_t slotMask;   // the sharing mask that limits the scan (-1 all)
    int type, second;
    std::uint32_t hwRecords, capacity, recordSize;
    std::int32_t select0, select1, integrator;
    std::uint32_t factor;
    const char* resolution0;
    const char* resolution1;
};

TEST_F(ModuleBusSetup, DetectionGivesGeometryAndTimeBaseByType) {
    const Geometry cases[] = {
        {"23", 0xFFFFFFFF, 23, 0, 0x80000, 0x80000, 16, 0x7FFF, -1, -1, 320, "       <0.000000025s", "  <0.025us"},
        {"22", 0xFFFFFFFF, 22, 0, 0x40000, 0x40000, 16, 0x7FFF, -1, -1, 320, "       <0.000000025s", "  <0.025us"},
        {"19", 0xFFFFFFFF, 19, 0, 0x10000, 0x10000, 16, 0x7FFF, -1, -1, 1280, "       <0.000000100s", "  <0.100us"},
        {"20", 0xFFFFFFFF, 20, 0, 0x10000, 0x10000, 16, 0x7FFF, -1, -1, 1280, "       <0.000000100s", "  <0.100us"},
        // Two modules: the second one's type and its half of 32-byte records.
        {"21,21", 0xFFFFFFFF, 21, 2, 0x20000, 0x20000, 32, 0x7FFF, 0xBFFF, -1, 320, "       <0.000000025s", "  <0.025us"},
        {"82,20", 0xFFFFFFFF, 20, 0, 0x10000, 0x10000, 16, 0xBFFF, -1, 0x7FFF, 1280, "       <0.000000100s", "  <0.100us"},
        // Only the slots of the mask are looked at.
        {"20,21", 0x2, 21, 0, 0x20000, 0x20000, 16, 0xBFFF, -1, -1, 320, "       <0.000000025s", "  <0.025us"},
    };
    for (const Geometry& c : cases) {
        SCOPED_TRACE(c.modules);
        Start(c.modules, [&] { LINK_AdapterSetSharing(static_cast<std::int32_t>(c.slotMask), 10); });
        const ModuleBusTrace& t = Bus();
        EXPECT_EQ(t.type, c.type);
        EXPECT_EQ(t.second, c.second);
        EXPECT_EQ(t.hwRecords, c.hwRecords);
        EXPECT_EQ(ANA_Capacity(), c.capacity);
        EXPECT_EQ(ANA_Settings().size, c.capacity - 1);
        EXPECT_EQ(t.recordSize, c.recordSize);
        EXPECT_EQ(t.select[0], c.select0);
        EXPECT_EQ(t.select[1], c.select1);
        EXPECT_EQ(t.integrator, c.integrator);
        EXPECT_EQ(t.timeFactor[0], c.factor);
        EXPECT_EQ(t.timeFactor[3], c.factor / 8);
        EXPECT_STREQ(t.resolution[0], c.resolution0);
        EXPECT_STREQ(t.resolution[1], c.resolution1);
        // The list shows them for equal times of the live records.
        EXPECT_STREQ(ANA_ResolutionText(ANA_LiveSource(), true), c.resolution0);
        EXPECT_STREQ(ANA_ResolutionText(ANA_LiveSource(), false), c.resolution1);
        EXPECT_TRUE(t.analyzer && t.timeStamps && t.builtInFamily);
        EXPECT_TRUE(ANA_Present());
        // A sound memory passes the self check; the records come two blocks to a request.
        EXPECT_EQ(Shown(), "");
        EXPECT_EQ(t.uploadBlocks, 2u);
        LINK_AdapterSetSharing(-1, 10);
    }
}

std::vector<std::uint8_t> Unpacked(int type, int image = 0) {
    const ModuleImage packed = ANA_ModuleImage(type, image);
    std::vector<std::uint8_t> out(256 * 1024);
    out.resize(COM_GunzipToMemory(packed.data, packed.length, out.data(), out.size()));
    return out;
}

TEST_F(ModuleBusSetup, TheOlderModuleIsCheckedWithItsAlternativeImageAndRecordsWithItsOwn) {
    Start("18");
    const ModuleBusTrace& t = Bus();
    EXPECT_TRUE(t.older && t.analyzer && t.timeStamps);
    EXPECT_TRUE(ANA_ModuleBusPresent());
    EXPECT_EQ(ANA_Capacity(), 0x4000u);
    EXPECT_EQ(t.hwRecords, 0x10000u);
    EXPECT_EQ(t.recordSize, 5u);
    EXPECT_EQ(t.resourceBuffer, 0x40000u);
    EXPECT_EQ(t.select[0], 0x7FFF);
    EXPECT_EQ(t.timeFactor[0], 1280u);
    EXPECT_STREQ(t.resolution[1], "  <0.100us");
    EXPECT_EQ(Shown(), "");
    const TraceModuleLog& log = LINK_TraceModelLog(0);
    // Two images, the alternative one first; the normal one stays.
    int ends = 0;
    for (const auto& b : log.imageBlocks) ends += b[1] == 0;
    EXPECT_EQ(ends, 2);
    EXPECT_NE(Unpacked(18, 2), Unpacked(18, 0));
    EXPECT_EQ(log.image, Unpacked(18, 0));
    EXPECT_EQ(t.configuredImage, 0);
    // Idle at the 10 MHz clock; the whole resource RAM went out once, then the counter start.
    ASSERT_FALSE(log.clocks.empty());
    EXPECT_EQ(log.clocks.back()[0], 4);
    EXPECT_EQ(log.resourceChunks.size(), 81u);
    EXPECT_EQ(log.resourceChunks.back(), 80u * 819u);
    EXPECT_EQ(t.shadow, t.resources);
    EXPECT_GE(std::count(log.codes.begin(), log.codes.end(), TM_MSG_COUNTER_START), 2);
}

TEST_F(ModuleBusSetup, SelectWordsBySlot) {
    EXPECT_EQ(ANA_SlotSelectWord(0), 0x7FFF);
    EXPECT_EQ(ANA_SlotSelectWord(1), 0xBFFF);
    EXPECT_EQ(ANA_SlotSelectWord(15), 0xFFFE);
    EXPECT_EQ(ANA_SlotSelectWord(16), 0xFFFF);
}

TEST_F(ModuleBusSetup, BothModulesGetTheUnpackedImageInBlocksAndOnce) {
    Start("22,23");
    const std::vector<std::uint8_t> image = Unpacked(23);
    ASSERT_GT(image.size(), 2 * TM_IMAGE_BLOCK);
    for (int slot : {0, 1}) {
        const TraceModuleLog& log = LINK_TraceModelLog(slot);
        EXPECT_EQ(log.image, image);
        // Full blocks, the rest, and the empty block that ends the load.
        ASSERT_EQ(log.imageBlocks.size(), (image.size() + TM_IMAGE_BLOCK - 1) / TM_IMAGE_BLOCK + 1);
        EXPECT_EQ(log.imageBlocks[1][0], TM_IMAGE_BLOCK);
        EXPECT_EQ(log.imageBlocks[1][1], TM_IMAGE_BLOCK);
        EXPECT_EQ(log.imageBlocks.back()[1], 0u);   // the end
    }
    // The types 19, 20 and 21-23 have images of their own.
    EXPECT_NE(Unpacked(19), Unpacked(20));
    EXPECT_NE(Unpacked(19), image);
    EXPECT_EQ(Unpacked(21), image);
    const std::size_t codes = LINK_TraceModelLog(0).codes.size();
    ANA_LoadModuleImage(0);
    EXPECT_EQ(LINK_TraceModelLog(0).codes.size(), codes);
    EXPECT_EQ(Bus().configuredImage, 0);
    // The depth bits of a 0x80000-record module (code 4 taken as 3), after the image.
    const auto& regs = LINK_TraceModelLog(0).registers;
    std::uint8_t depth0 = 9, depth1 = 9;
    for (const auto& r : regs) {
        if (r[0] == TM_REG_DEPTH0) depth0 = r[1];
        if (r[0] == TM_REG_DEPTH1) depth1 = r[1];
    }
    EXPECT_EQ(depth0, 1);
    EXPECT_EQ(depth1, 1);
}

TEST_F(ModuleBusSetup, ARefusedImageBlockShowsTheHardwareErrorAndLoadsAgain) {
    Start("21", [] { LINK_TraceModel(0).refuseBlock = 1; });
    EXPECT_EQ(Shown(), Text("#met_hwerr"));
    EXPECT_EQ(Bus().configuredImage, -1);
    LINK_TraceModel(0).refuseBlock = -1;
    const std::size_t blocks = LINK_TraceModelLog(0).imageBlocks.size();
    ANA_LoadModuleImage(0);
    EXPECT_GT(LINK_TraceModelLog(0).imageBlocks.size(), blocks);
    EXPECT_EQ(Bus().configuredImage, 0);
    // The link failed during the set-up: one block to a request.
    EXPECT_EQ(Bus().uploadBlocks, 1u);
}

TEST_F(ModuleBusSetup, AStuckRamBitFailsTheSelfCheck) {
    // A bit in each of the three record views, on either module, and on the type 19 that keeps
    // four bits of each unit's last byte; a bit of the older module's 5-byte units.
    const struct {
        const char* modules;
        int slot, bit;
    } cases[] = {{"23", 0, 3}, {"21", 0, 7 * 8 + 1}, {"20", 0, 13 * 8}, {"21,21", 1, 0}, {"19", 0, 14 * 8 + 2}, {"18", 0, 2 * 8 + 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.modules);
        Start(c.modules, [&] { LINK_TraceModel(c.slot).stuckBit = c.bit; });
        EXPECT_EQ(Shown(), Text("#met_selffail"));
    }
}

TEST_F(ModuleBusSetup, HardwareCodeAndSamplingRegisters) {
    Start("20", [] { LINK_TraceModel(0).hardwareCode = 0x3C; });
    EXPECT_EQ(Bus().hardwareCode, 0x3C);
    // The sampling code 3 goes out as 2: register 0 clear, register 1 set.
    int reg0 = -1, reg1 = -1;
    for (const auto& r : LINK_TraceModelLog(0).registers) {
        if (r[0] == TM_REG_SAMPLING0) reg0 = r[1];
        if (r[0] == TM_REG_SAMPLING1) reg1 = r[1];
    }
    EXPECT_EQ(reg0, 0);
    EXPECT_EQ(reg1, 1);
}

TEST_F(ModuleBusSetup, SizeStaysWithinTheTraceMemory) {
    Start("21");
    EXPECT_EQ(Run("Analyzer.SIZE 0x20001"), "##cbf_valtoolarge");
    EXPECT_EQ(ANA_Capacity(), 0x20000u);
    EXPECT_EQ(Run("Analyzer.SIZE 1000."), "");
    EXPECT_EQ(ANA_Settings().size, 1000u);
}

TEST_F(ModuleBusSetup, TraceClockBytes) {
    const struct {
        std::uint32_t hertz;
        std::uint8_t divider, mode0, mode1;
    } cases[] = {{100000000, 40, 0x50, 0xB9}, {90000000, 36, 0x48, 0xBA}, {60000000, 24, 0x44, 0xBD},
                 {50000000, 20, 0x44, 0xBD}, {10000000, 4, 0x42, 0xBF}};
    Start("21");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hertz);
        ANA_SetTraceClock(c.hertz);
        const auto& sent = LINK_TraceModelLog(0).clocks.back();
        EXPECT_EQ(sent[0], c.divider);
        EXPECT_EQ(sent[1], c.mode0);
        EXPECT_EQ(sent[2], c.mode1);
    }
}

}  // namespace
