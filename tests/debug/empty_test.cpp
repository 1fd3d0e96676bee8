// The commands without effect, the locked ones, and the Count group's counter clock.
#include <string>

#include "core/cmd.h"
#include "debug/empty.h"
#include "debug_fixture.h"

namespace {

int g_counterRuns = 0;

class EmptyCommands : public DebugFixture {
protected:
    void SetUp() override {
        DebugFixture::SetUp();
        EMU_ResetEmptyForTests();
        g_counterRuns = 0;
    }
    void TearDown() override {
        EMU_ResetEmptyForTests();
        DebugFixture::TearDown();
    }
    static std::string Run(const char* text) { return DebugCommand(text); }
};

TEST_F(EmptyCommands, AcceptedOrLocked) {
    EXPECT_EQ(Run("EEPROMICE"), "");
    EXPECT_EQ(Run("EEPROMHA"), "");
    for (const char* locked : {"REF", "REFRESH", "SP", "SPOT", "SHADOW"}) EXPECT_EQ(Run(locked), "##cbf_lockcomm") << locked;
}

TEST_F(EmptyCommands, CountClaimsTheCounterClockOnce) {
    EMU_CounterDispatchGroup = [] {
        ++g_counterRuns;
        return 1;
    };
    LINK_SelectBackEnd(SK_SIMULATOR);
    EXPECT_EQ(Run("Count"), "");
    EXPECT_EQ(g_counterRuns, 1);
    EXPECT_EQ(EMU_CounterClockHeld(), 1);
    EXPECT_STREQ(HOST_ModuleBusLabel(), "  CLOCK  ");
    EXPECT_EQ(Run("C"), "");
    EXPECT_EQ(g_counterRuns, 2);
    // Another owner of the module bus takes the clock away.
    HOST_ClaimModuleBus([](std::uint32_t) { return 1; }, 1, "  OTHER  ");
    EXPECT_EQ(EMU_CounterClockHeld(), 0);
    // The VOTH emulator has no clock to claim.
    LINK_SelectBackEnd(SK_VOTH);
    EXPECT_EQ(Run("Count"), "");
    EXPECT_EQ(EMU_CounterClockHeld(), 0);
}

TEST_F(EmptyCommands, FrameRegisterHook) {
    EXPECT_EQ(EMU_FrameRegisterHook(-2), -2);
    EXPECT_EQ(EMU_FrameRegisterHook(5), 0);
    EXPECT_EQ(EMU_ReturnZeroStubB(), 0);
}

}  // namespace
