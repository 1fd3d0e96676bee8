/*
 * Checks how go, break and step turn into messages to a fake emulator, and how its status answers
 * bring the run state back to stopped. The messages are told apart by command number: 44 is go, 45
 * stop and 41 a step. Most tests call Up() first, then start or step the target and look at the
 * recorded headers and EMU_State(). Refused commands are checked through the error text that
 * Raised returns.
 */
#include "debug_fixture.h"

namespace {

using GoStep = DebugFixture;

TEST_F(GoStep, GoSendsOneMessageAndThePollSeesTheStop) {
    Up();
    // Drops what Up() sent, so that the loop below sees only the headers of this go.
    emu.headers.clear();
    EMU_StartTarget(0);
    EXPECT_EQ(EMU_State().runState, 1);
    EXPECT_EQ(emu.Count(44), 1);
    // The go message: 40 bytes without register data on the controller, with the options.
    for (const auto& h : emu.headers) {
        if (h[8] == 44) {
            EXPECT_EQ(h[7], 40);
            EXPECT_EQ(h[9], 0);
        }
    }
    emu.stopAfterPolls = 0;
    EXPECT_EQ(EMU_WaitForStop(100), 0);
    EXPECT_EQ(EMU_State().runState, 0);
}

TEST_F(GoStep, GoWhileRunningOrDownIsRefused) {
    Up();
    EMU_StartTarget(0);
    EXPECT_EQ(Raised([] { EMU_StartTarget(0); }), "#emu_errrun");
    // The run state is cleared as well, so that the refusal can only come from the system being
    // down.
    EMU_State().runState = 0;
    EMU_State().systemState = 0;
    EXPECT_EQ(Raised([] { EMU_StartTarget(0); }), "#emu_errreset");
}

TEST_F(GoStep, BreakWhileStoppedIsNotRunning) {
    Up();
    EXPECT_EQ(Raised([] { EMU_Break(); }), "#emu_errnotrun");
    // The target is still stopped, yet the error differs: this setting is tested before the run
    // state.
    EMU_Settings().cpuAccess = 2;
    EXPECT_EQ(Raised([] { EMU_Break(); }), "#emu_nonstop");
}

TEST_F(GoStep, StopWithinTenMillisecondsSendsNoStopMessage) {
    Up();
    EMU_StartTarget(0);
    emu.stopAfterPolls = 0;   // the next status answer reports it stopped
    EMU_Break();
    EXPECT_EQ(emu.Count(45), 0);
    EXPECT_EQ(EMU_State().runState, 0);
}

TEST_F(GoStep, BreakOfARunningTargetSendsTheStopMessage) {
    Up();
    EMU_StartTarget(0);
    EMU_Break();
    EXPECT_EQ(emu.Count(45), 1);
    EXPECT_FALSE(emu.running);
    // The status poll sees the stop that Break asked for.
    LINK_PollEmulatorState(0);
    EXPECT_EQ(EMU_State().runState, 0);
}

TEST_F(GoStep, StepIsOneStepMessageAndWaits) {
    Up();
    // Entry 8 is the PC in the fake emulator. The step moves it from 0x100 to 0x102, which the
    // register block shows only after the second read.
    emu.regs[8] = 0x100;
    LINK_ReadRegisters(0, LINK_Registers(0), 1);
    EMU_Step();
    EXPECT_EQ(emu.Count(41), 1);
    EXPECT_EQ(EMU_State().runState, 0);
    EXPECT_EQ(EMU_State().stepState, 2);
    LINK_ReadRegisters(0, LINK_Registers(0), 1);
    EXPECT_EQ(LINK_Registers(0).w[REG_PC], 0x102u);
}

TEST_F(GoStep, InterruptMaskDuringAStep) {
    LINK_InitLinkState();
    LINK_SelectBackEnd(0);   // the local back end: steps are acknowledged at once
    EMU_State().systemState = 11;
    EMU_Settings().imaskAsm = 1;
    LINK_SetRegistersSynchronised(1);
    RegisterBlock& r = LINK_Registers(0);
    r.w[REG_CCR] = 0x80;
    r.w[REG_EXR] = 0x02;
    int sub = -1;
    // A lambda without captures is needed to install as a plain function; it can still reach a
    // static pointer, and through it the local sub.
    static int* seen;
    seen = &sub;
    LINK_InstallBackEnd([](LinkMessage* m, std::uint32_t l, std::int32_t a) {
        if (m->bytes[LM_COMMAND] == 41) *seen = m->bytes[LM_SUBCODE];
        // Passing the message on keeps the step acknowledged, so EMU_Go can finish.
        return LINK_LocalBackEnd(m, l, a);
    });
    EMU_Go(3);
    EXPECT_EQ(sub, 1);
    // The old masks are packed as EXR << 16 | CCR: 0x02 and 0x80 give 0x00020080. During the step
    // CCR becomes 0x80 | 0x40 = 0xC0 and EXR 0x02 | 0x07 = 0x07.
    EXPECT_EQ(EMU_InterruptRestoreWord(), 0x00020080u);
    EXPECT_EQ(r.w[REG_CCR], 0xC0u);
    EXPECT_EQ(r.w[REG_EXR], 0x07u);
}

TEST_F(GoStep, InvalidBreakpointsRefuseGoAndStep) {
    Up();
    EMU_State().bpValidity = -1;
    EXPECT_EQ(Raised([] { EMU_StartTarget(0); }), "#emu_bpinvalid");
    EXPECT_EQ(Raised([] { EMU_Step(); }), "#emu_bpinvalid");
}

TEST_F(GoStep, StepBreakStepsOffABreakpointAtThePcFirst) {
    Up();
    EMU_StandinSetStepBreak(1);
    LINK_ReadRegisters(0, LINK_Registers(0), 1);   // PC 0
    EMU_AddBreakpointSimple(P(0), nullptr, BP_PROGRAM);
    // Only messages from here on count: at least one step off the breakpoint at PC 0, then a
    // single go.
    emu.headers.clear();
    EMU_StartTarget(0);
    ASSERT_GE(emu.Count(41), 1);
    EXPECT_EQ(emu.Count(44), 1);
    // The step carries sub-code bit 0x10: over a breakpoint at the PC.
    for (const auto& h : emu.headers) {
        if (h[8] == 41) {
            EXPECT_EQ(h[9] & 0x10, 0x10);
        }
    }
}

}  // namespace
