// Target calls on the built-in simulator under an injected clock: a function that never returns
// ends the evaluation with "#hll_timeout" after twelve waits, the target still running.
#include <gtest/gtest.h>

#include <string>

#include "debug/debug_fixture.h"
#include "link/emu_state.h"
#include "link/options.h"
#include "link/stepping_clock.h"

namespace {

class HllCall : public DebugFixture {
protected:
    SteppingClock stepping;
    void SetUp() override {
        DebugFixture::SetUp();
        LINK_ResetLinkOptionsForTests();
        PLAT_SetClock(&stepping);
        ASSERT_EQ(LINK_ParseLinkOptions("SIM"), 1);
        EMU_AttachHost(1);
        ASSERT_EQ(DebugCommand("SYStem.CPU H8S2377"), "");
        ASSERT_EQ(DebugCommand("SYStem.Up"), "");
    }
    void TearDown() override {
        if (EMU_State().runState) DebugCommand("Break");
        PLAT_SetClock(nullptr);
        LINK_ResetLinkOptionsForTests();
        DebugFixture::TearDown();
    }
};

#ifdef ZQ7_DEMO_PROGRAM
TEST_F(HllCall, AFunctionThatNeverReturnsTimesOutAndKeepsRunning) {
    ASSERT_EQ(DebugCommand(std::string("Data.LOAD.COFF ") + ZQ7_DEMO_PROGRAM), "");
    ASSERT_EQ(DebugCommand("Data.Set D:0x1000 %Byte 0x40 0xFE"), "");  // bra to itself
    ASSERT_EQ(DebugCommand("Register.Set SP 0xE000"), "");
    ASSERT_EQ(DebugCommand("Register.Set PC 0x2000"), "");
    const std::uint64_t before = stepping.us;
    EXPECT_EQ(DebugCommand("PRINT V.VALUE((*(int (*)())0x1000)())"), "#hll_timeout");
    EXPECT_NE(EMU_State().runState, 0);
    EXPECT_GE(stepping.us - before, 12u * 1000 * 1000);   // twelve waits of a second, injected
    EXPECT_LT(stepping.us - before, 14u * 1000 * 1000);
}
#endif

}  // namespace
