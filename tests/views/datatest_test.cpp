// Data.Test on the simulator and on the scripted controller, whose memory can drop writes.
#include "core/timing.h"
#include "data_fixture.h"
#include "expr/genfunc_neighbours.h"
#include "link/emu_state.h"
#include "link/message.h"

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

// A pattern test's writes and verifying reads go out as asynchronous messages, answered later;
// the reads' completions regenerate the data and still find a dropped write.
TEST_F(ScriptedTest, PatternTransfersGoAsynchronously) {
    LINK_SetAsyncMode(1);   // as the attach to a controller of this kind sets it
    struct SyncAgain {
        ~SyncAgain() { LINK_SetAsyncMode(0); }
    } syncAgain;
    ASSERT_EQ(DebugCommand("Data.Test 0x2000--0x3FFF /PRANDOM"), "");
    EXPECT_EQ(WIN_MessageLineText(), "test passed.");
    int async = 0, other = 0;
    for (const auto& h : emu.headers)
        if (h[LM_COMMAND] == 10 || h[LM_COMMAND] == 11) ++(h[LM_FLAGS] & LM_FLAG_ASYNC ? async : other);
    EXPECT_EQ(async, 4) << "two blocks written, two read";
    EXPECT_EQ(other, 0);
    emu.memory[0x3004] = static_cast<std::uint8_t>(emu.memory[0x3004] ^ 0xFF);
    const std::uint8_t expected = static_cast<std::uint8_t>(~emu.memory[0x3004]);
    ASSERT_EQ(DebugCommand("Data.Test 0x2000--0x3FFF /PRANDOM /ReadOnly"), "");
    char want[64];
    std::snprintf(want, sizeof want, "fail %02X/%02X at D:0x3004", expected, emu.memory[0x3004]);
    EXPECT_EQ(WIN_MessageLineText(), want);
    EXPECT_EQ(PAR_Neighbours().found, 1);
    // A read the controller fails ends the test with its error.
    emu.statusFor[10] = 16;
    CBF_ResetErrorState();
    DebugCommand("Data.Test 0x2000--0x3FFF /PRANDOM /ReadOnly");
    ASSERT_NE(CBF_ShownKey(), nullptr);
    EXPECT_STREQ(CBF_ShownKey(), EMU_ErrorInfo(16).key);
}

}  // namespace
