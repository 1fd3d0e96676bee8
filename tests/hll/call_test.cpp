// Target calls on the built-in simulator under an injected clock: a function that never returns
// ends the evaluation with "#hll_timeout" after twelve waits, the target still running.
#include <gtest/gtest.h>

#include <string>

#include "debug/debug_fixture.h"
#include "hll/hll_frame.h"
#include "hll/hll_value.h"
#include "win/msgline.h"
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

// Prepared only (the side-effect mode of stepping into a call): the stub and the arguments are in
// place, SP and PC set, and the target does not run; the evaluation ends without a message.
TEST_F(HllCall, APreparedCallSetsTheRegistersAndDoesNotStart) {
    ASSERT_EQ(DebugCommand(std::string("Data.LOAD.COFF ") + ZQ7_DEMO_PROGRAM), "");
    ASSERT_EQ(DebugCommand("Register.Set SP 0xE000"), "");
    ASSERT_EQ(DebugCommand("Register.Set PC 0x2000"), "");
    HllExpression x{};
    std::strcpy(x.text, "add(2, 3)");
    HLL_SetCurrent(&x);
    HLL_SetSideEffectMode(-2);
    ASSERT_EQ(HLL_InitScratch(), 1);
    EXPECT_EQ(HLL_RunCatching([] { HLL_ParseAndEvaluateValue(); }), 0);
    EXPECT_EQ(HLL_ErrorState().key, nullptr);
    HLL_ResetScratch();
    HLL_SetCurrent(nullptr);
    HLL_SetSideEffectMode(-1);
    EXPECT_EQ(EMU_State().runState, 0);
    const RegisterBlock& r = LINK_Registers(0);
    // The stub below the old SP, the 4-byte return address to it below; 2 and 3 in R0 and R1.
    EXPECT_EQ(r.w[REG_SP], 0xE000u - 2 - 4);
    EXPECT_EQ(r.w[REG_R0] & 0xFFFF, 2u);
    EXPECT_EQ(r.w[REG_R0 + 1] & 0xFFFF, 3u);
    std::uint8_t stack[6] = {};
    ASSERT_EQ(EMU_ReadMemoryBlock(AddressValue{0xE000 - 6, ACCESS_D}, 6, 1, stack), 1);
    EXPECT_EQ(stack[2] << 8 | stack[3], 0xDFFE);  // the return address: the stub
    EXPECT_EQ(stack[4], 0x40);
    EXPECT_EQ(stack[5], 0xFE);
    WIN_ResetMessageLine();
    EXPECT_EQ(DebugCommand("PRINT \"at=\" Register(PC)==ADDRESS.OFFSET(add)"), "");
    EXPECT_EQ(WIN_MessageLineText().rfind("at=TRUE", 0), 0u) << WIN_MessageLineText();  // at the function's entry
}
#endif

}  // namespace
