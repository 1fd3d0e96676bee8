// Data.Test on the simulator and on the scripted controller, whose memory can drop writes.
#include "core/timing.h"
#include "data_fixture.h"
#include "expr/genfunc_neighbours.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

TEST_F(DataViews, ToggleTestLeavesMemoryAsItWas) {
    Bytes before;
    for (int i = 0; i < 0x4000; ++i) before.push_back(static_cast<std::uint8_t>(i * 13));
    Write(0x10000, before);
    ASSERT_EQ(Run("Data.Test 0x10000--0x13FFF"), "");
    EXPECT_EQ(Message(), "test passed.");
    EXPECT_EQ(Read(0x10000, 0x4000), before);
    ASSERT_EQ(Run("Data.Test 0x10000--0x13FFF /Toggle /Long"), "");
    EXPECT_EQ(Message(), "test passed.");
    EXPECT_EQ(Read(0x10000, 0x4000), before);
    EXPECT_EQ(PAR_Neighbours().found, 0);
}

TEST_F(DataViews, PatternTestsVerifyWhatAnEarlierRunWrote) {
    ASSERT_EQ(Run("Data.Test 0x10000--0x11FFF /PRANDOM /WriteOnly"), "");
    ASSERT_EQ(Run("Data.Test 0x10000--0x11FFF /PRANDOM /ReadOnly"), "");
    EXPECT_EQ(Message(), "test passed.");
    Write(0x11003, {static_cast<std::uint8_t>(~Read(0x11003, 1)[0])});
    const std::uint8_t expected = static_cast<std::uint8_t>(~Read(0x11003, 1)[0]);
    ASSERT_EQ(Run("Data.Test 0x10000--0x11FFF /PRANDOM /ReadOnly"), "");
    char want[64];
    std::snprintf(want, sizeof want, "fail %02X/%02X at D:0x11003", expected, static_cast<std::uint8_t>(~expected));
    EXPECT_EQ(Message(), want);
    EXPECT_EQ(PAR_Neighbours().found, 1);
    // The prime pattern over three passes, each pass's offset one further.
    ASSERT_EQ(Run("Data.Test 0x10000--0x10FFF /Prime /Repeat 3."), "");
    EXPECT_EQ(Message(), "test passed.");
    EXPECT_EQ(Read(0x10000, 2), (Bytes{2, 3}));
    EXPECT_EQ(Read(0x10000 + 251, 2), (Bytes{0, 1}));
}

TEST_F(DataViews, TestRangesMustHoldWholeAccesses) {
    EXPECT_EQ(Run("Data.Test 0x10000--0x10FFE /Word"), "##cbf_serror");
    EXPECT_EQ(Run("Data.Test 0x10001--0x10FFF /Word"), "##cbf_serror");
    EXPECT_EQ(Run("Data.Test 0x10000--0x10FFF /Long"), "");
    EXPECT_EQ(Run("Data.Test"), "##cbf_morearg");
}

class ScriptedTest : public DebugFixture {
protected:
    void SetUp() override {
        DebugFixture::SetUp();
        Up();
    }
};

TEST_F(ScriptedTest, ToggleReportsTheFirstByteThatKeepsItsValue) {
    emu.memory[0x2002] = 0x5A;
    std::uint32_t messages = 0;
    // The controller drops every write.
    emu.onMessage = [&](LinkMessage* m) {
        ++messages;
        if (m->bytes[LM_COMMAND] == 11) m->bytes[LM_COMMAND] = 0;
    };
    ASSERT_EQ(DebugCommand("Data.Test 0x2002--0x200F"), "");
    EXPECT_EQ(WIN_MessageLineText(), "fail A5/5A at D:0x2002");
    EXPECT_EQ(PAR_Neighbours().found, 1);
    AddressValue t{};
    ASSERT_TRUE(EMU_TrackDataAddress(&t));
    EXPECT_EQ(t.offset, 0x2002u);
    // Without reports the test only ends at a user break.
    messages = 0;
    emu.onMessage = [&](LinkMessage* m) {
        if (m->bytes[LM_COMMAND] == 11) m->bytes[LM_COMMAND] = 0;
        if (++messages == 200) HOST_SetBreakPending(true);
    };
    DebugCommand("Data.Test 0x2000--0x200F /NoBreak");
    HOST_SetBreakPending(false);
    EXPECT_EQ(WIN_MessageLineText(), "interrupted");
    EXPECT_GE(messages, 200u);
}

}  // namespace
