// The EPROM simulator's MAP group: the region engine, the allocation of ROM regions to lanes with
// their bank codes, the communication area, the locks and the bank words sent at up.
#include "core/store.h"
#include "debug/map_windows.h"
#include "esi_fixture.h"
#include "link/modules.h"

namespace {

using EsiMapTest = EsiFixture;

// A command over a range cuts the region table at the range's ends and then works out the lanes
// again, so BUS16 over the same range as ROM adds no region but changes the allocation.
TEST_F(EsiMapTest, Bus16RomOnTheTwo128KLanesOfOneModule) {
    Start("254");
    ASSERT_EQ(Run("MAP.ROM 0x0--0xFFFF"), "");
    ASSERT_EQ(Run("MAP.BUS16 0x0--0xFFFF"), "");
    // The ROM range starts at 0, so there is one cut, at 0x10000: the mapped 64 KB and the rest of
    // the address space.
    ASSERT_EQ(ESI_MapRegions().size(), 2u);
    EXPECT_EQ(ESI().modules.image[0], 0xA3u);
    EXPECT_EQ(ESI().modules.image[1], 0xA3u);
    // 0x10000 bytes over two 8-bit lanes are 32K for each lane, hence "2*32K*8".
    EXPECT_EQ(EMU_MapAttributesText(Region(0)), "byte, 2*32K*8, E1L: E1H: ");
    EXPECT_EQ(Run("MAP.List"), "");
}

TEST_F(EsiMapTest, SizesBelowAGroupOf4KPerLaneFail) {
    Start("254");
    ASSERT_EQ(Run("MAP.ROM 0x0--0x7FF"), "");   // 2,048 bytes on one lane: too small
    // The command itself succeeds. The failed allocation shows only in the region's text and in a
    // bank word left at 0.
    EXPECT_EQ(EMU_MapAttributesText(Region(0)), "byte, ERROR");
    EXPECT_EQ(ESI().modules.image[0], 0u);
    ASSERT_EQ(Run("MAP.RESet"), "");
    // The range is inclusive, so this is 2,049 bytes, one more than the size that just failed, and
    // it gets a 4 KB bank.
    ASSERT_EQ(Run("MAP.ROM 0x0--0x800"), "");
    EXPECT_EQ(ESI().modules.image[0], 0x20u);   // the 4 KB code on an 8-bit lane
}

TEST_F(EsiMapTest, GroupsAndFragments) {
    Start("254,254");
    ASSERT_EQ(Run("MAP.ROM 0x0--0xFFF"), "");
    ASSERT_EQ(Run("MAP.ROM 0x1000--0x1FFF"), "");
    // The two ROM ranges touch but stay separate regions, each with its own lane; the third is the
    // rest of the address space.
    ASSERT_EQ(ESI_MapRegions().size(), 3u);
    EXPECT_EQ(Region(0).firstModule, 1u);
    EXPECT_EQ(Region(1).firstModule, 2u);   // a group of its own on the next lane
    ASSERT_EQ(Run("MAP.RESet"), "");
    // The arguments are the group, the base inside the module and the address range. The hole
    // 0x1000--0x3FFF between the two fragments is region 1, which is why the second fragment is
    // read as region 2.
    ASSERT_EQ(Run("MAP.FRAG 3 0x0 0x0--0xFFF"), "");
    ASSERT_EQ(Run("MAP.FRAG 3 0x1000 0x4000--0x4FFF"), "");
    EXPECT_EQ(Region(0).firstModule, 1u);
    EXPECT_EQ(Region(2).firstModule, 1u);   // one group: both on the same lane
    EXPECT_EQ(Region(2).moduleBase, 0x1000u);
    EXPECT_EQ(Run("MAP.FRAG 0 0 0x0--0xFFF"), "##cbf_valtoosmall");
    EXPECT_EQ(Run("MAP.GAP 256. 0x0--0xFFF"), "##cbf_valtoolarge");
}

// Pages with different numbers can share a lane. The third range asks for page 1 again, which the
// first group already holds, so it must open a new group: lane 1 + 2 = 3.
TEST_F(EsiMapTest, AUsedPageNumberStartsTheNextPageGroupTwoLanesOn) {
    Start("254,254");
    ASSERT_EQ(Run("MAP.PAGE 1 0x0--0x3FFF"), "");
    ASSERT_EQ(Run("MAP.PAGE 2 0x4000--0x7FFF"), "");
    ASSERT_EQ(Run("MAP.PAGE 1 0x8000--0xBFFF"), "");
    EXPECT_EQ(Region(0).firstModule, 1u);
    EXPECT_EQ(Region(1).firstModule, 1u);
    EXPECT_EQ(Region(2).firstModule, 3u);
    EXPECT_EQ(Region(0).sizeIndex, 64u + 2);   // pages 1 and 2: four pages' bank bits
}

TEST_F(EsiMapTest, SettingAndClearingMergeBack) {
    Start("254");
    for (const char* set : {"MAP.VOLATILE 0x100--0x1FF", "MAP.CONST 0x180--0x2FF"}) ASSERT_EQ(Run(set), "");
    // The cuts fall at 0x100, 0x180, 0x200 and 0x300: plain, volatile, volatile and const, const,
    // plain.
    EXPECT_EQ(ESI_MapRegions().size(), 5u);
    ASSERT_EQ(Run("MAP.NCONST 0x180--0x2FF"), "");
    // Without CONST the neighbours on both sides of 0x180 and of 0x300 are alike again, and those
    // cuts vanish. Only 0x100--0x1FF still stands out.
    EXPECT_EQ(ESI_MapRegions().size(), 3u);
    ASSERT_EQ(Run("MAP.NVOLATILE 0x100--0x1FF"), "");
    EXPECT_EQ(ESI_MapRegions().size(), 1u);
}

TEST_F(EsiMapTest, CommunicationAreaAndLocks) {
    Start("254");
    // Both forms fail while no ROM is mapped; a 1 KB range is accepted once the region exists.
    EXPECT_EQ(Run("MAP.COMSTART 0x1000--0x13FF"), "##cbf_serror");
    EXPECT_EQ(Run("MAP.COMSTART 0x1800"), "##cbf_serror");
    ASSERT_EQ(Run("MAP.ROM 0x0--0xFFFF"), "");
    ASSERT_EQ(Run("MAP.COMSTART 0x1400--0x17FF"), "");
    EXPECT_EQ(ESI().modules.comStart, 0x1400u);
    // 0x17FF - 0x1400 + 1 = 0x400 bytes, so the 1 KB flag is set.
    EXPECT_EQ(ESI().modules.com1K, 1);
    EXPECT_EQ(Shown(), "communication area: relative 0x1400--0x17FF, absolute: C:0x1400--0x17FF");
    for (const char* locked : {"MAP.RAM 0x0--0xFF", "MAP.INTERN 0x0--0xFF", "MAP.Wait 1 0x0--0xFF", "MAP.PROTECT"})
        EXPECT_EQ(Run(locked), "##cbf_lockcomm") << locked;
    EXPECT_EQ(Run("MAP.RELOCate 0 0x0--0xFF"), "##notimp");
}

TEST_F(EsiMapTest, WithoutModulesOneRegionAndTheModuleCommandsLocked) {
    Start("37");
    ASSERT_EQ(Run("MAP.RESet"), "");
    EXPECT_EQ(ESI_MapRegions().size(), 1u);
    for (const char* locked : {"MAP.ROM 0x0--0xFF", "MAP.PAGE 1 0x0--0x3FFF", "MAP.COMSTART 0x1000", "MAP.SWAP"})
        EXPECT_EQ(Run(locked), "##cbf_lockcomm") << locked;
    // The bus width can be set without modules, unlike the commands locked above.
    EXPECT_EQ(Run("MAP.BUS16 0x0--0xFF"), "");
}

TEST_F(EsiMapTest, UpSendsTheBankWordsAndAChangedTableUnconfigures) {
    Start("254,254");
    ASSERT_EQ(Run("MAP.ROM 0x0--0xFFFF"), "");
    ESI_SelectModule(3);
    std::vector<EsiModelMessage> words;
    // Control bytes travel under the same command as bank words and differ only by their subcode,
    // so they are filtered out here.
    for (const EsiModelMessage& m : LINK_EsiModelLog())
        if (m.command == MODMSG_WORD && m.subcode != MODMSG_CONTROL_SUBCODE) words.push_back(m);
    ASSERT_EQ(words.size(), 2u);
    EXPECT_EQ(words[0].address, 0x7FFF);
    EXPECT_EQ(words[0].subcode, 3);
    EXPECT_EQ(words[0].word, 0x24u);
    EXPECT_EQ(words[0].param2, 0x24);
    EXPECT_EQ(words[1].subcode, 0);   // the unused module
    EXPECT_EQ(ESI().modules.configured, 1);
    // The flag falls with the MAP command itself; no up or down comes in between.
    ASSERT_EQ(Run("MAP.ROM 0x10000--0x1FFFF"), "");
    EXPECT_EQ(ESI().modules.configured, 0);
}

TEST_F(EsiMapTest, TheStoredLinesRebuildTheMap) {
    Start("254");
    ASSERT_EQ(Run("MAP.ROM 0x0--0xFFFF"), "");
    ASSERT_EQ(Run("MAP.BUS16 0x0--0xFFFF"), "");
    ASSERT_EQ(Run("MAP.CONST 0x20000--0x2FFFF"), "");
    const StoreItem item{ESI_StoreMap, 0};
    // With a null file name the lines go to the clipboard text, which is read back below.
    COM_WriteStoreFile(nullptr, &item, 1);
    const std::string& text = COM_StoreClipboardText();
    std::size_t at = 0;
    for (const char* line : {" MAP.RESET", " MAP.ROM C:0x0--0xFFFF", " MAP.BUS16 C:0x0--0xFFFF", " MAP.CONST C:0x20000--0x2FFFF"}) {
        // Each search starts at the previous hit, so the order is checked too: a MAP.RESET after
        // the others would wipe what they had rebuilt.
        const std::size_t found = text.find(line, at);
        ASSERT_NE(found, std::string::npos) << line << " in\n" << text;
        at = found;
    }
}

}  // namespace
