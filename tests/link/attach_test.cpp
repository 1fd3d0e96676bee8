/*
 * Runs the link layer against the fixture's scripted emulator and checks mode changes, state
 * polls, register transfers and calls into the target. Typically a test attaches a controller,
 * sets a system mode and calls into the link, then compares what the emulator recorded with the
 * host's view in EMU_State() and LINK_Registers(0). Setting the mode also writes runState, so a
 * test that forces runState does so afterwards. Hook lambdas capture nothing and reach a test's
 * locals through static pointers, assigned again on each run.
 */
#include "link/hostcalls.h"
#include "link/link_fixture.h"

namespace {

using Attach = LinkFixture;

// Header byte 8 is the command (1 sets the mode), byte 9 the link mode and byte 10 the requested
// mode shifted right by 8. Mode 256 therefore sends link mode 0 with 256 >> 8 = 1 in byte 10, and
// leaves system state 0 just as mode 0 does.
TEST_F(Attach, ModeMapsToLinkModeAndSystemState) {
    AttachController();
    struct Row {
        std::uint32_t mode;
        int linkMode;
        int systemState;
        int runState;
    } rows[] = {{1, 3, 1, 1}, {11, 8, 11, 0}, {10, 1, 10, 1}, {2, 2, 11, 1}, {4, 4, 11, 1}, {0, 0, 0, 0},
                {256, 0, 0, 0}};
    for (const Row& r : rows) {
        emu.headers.clear();
        emu.running = false;
        LINK_SetSystemMode(r.mode);
        ASSERT_FALSE(emu.headers.empty());
        EXPECT_EQ(emu.headers[0][8], 1);
        EXPECT_EQ(emu.headers[0][9], r.linkMode) << r.mode;
        EXPECT_EQ(emu.headers[0][10], r.mode >> 8) << r.mode;
        EXPECT_EQ(EMU_State().systemState, r.systemState) << r.mode;
        EXPECT_EQ(EMU_State().runState, r.runState) << r.mode;
    }
    // The last row, mode 256, left the system state at 0, and from there a reattach returns 0.
    // After mode 1 it returns 1.
    EXPECT_EQ(LINK_Reattach(), 0);
    LINK_SetSystemMode(1);
    EXPECT_EQ(LINK_Reattach(), 1);
}

// Status 47 to command 1 keeps the mode change waiting. At 250 ms a message, 30 s hold about 120
// messages, so the bound of 100 leaves room for other commands between the retries.
TEST_F(Attach, WaitingForResetIsRetriedForThirtySeconds) {
    AttachController();
    emu.statusFor[1] = 47;
    emu.msPerMessage = 250;
    std::uint64_t start = clock.us;
    LINK_SetSystemMode(11);
    std::uint64_t elapsed = (clock.us - start) / 1000;
    EXPECT_GE(elapsed, 30000u);
    EXPECT_LT(elapsed, 31000u);
    int modes = emu.Count(1);
    EXPECT_GT(modes, 100);
    // Every retry carries option bit 0x200 (second byte bit 1), the first does not.
    int first = -1;
    for (std::size_t i = 0; i < emu.headers.size(); ++i) {
        if (emu.headers[i][8] != 1) continue;
        if (first < 0) {
            first = static_cast<int>(i);
            EXPECT_EQ(emu.headers[i][10], 0);
        } else {
            // A retry sends 11 | 0x200 = 0x20B, whose high byte is 2; the first attempt sends
            // plain 11, whose high byte is 0.
            EXPECT_EQ(emu.headers[i][10], 2);
        }
    }
    EXPECT_EQ(EMU_PendingError(), 47);
    EXPECT_EQ(WIN_MessageHelpKey(), "#emu_errwforres");
}

TEST_F(Attach, ResetThatComesWithinTheDeadlineEndsTheWait) {
    AttachController();
    emu.statusFor[1] = 47;
    emu.msPerMessage = 100;
    int left = 5;
    static int* countdown;
    countdown = &left;
    static ScriptedEmulator* e;
    e = &emu;
    emu.onMessage = [](LinkMessage* m) {
        // The fifth mode message removes status 47 before it is answered itself: four refusals and
        // one success make the count of 5 below, after about half a second of the thirty.
        if (m->bytes[LM_COMMAND] == 1 && --*countdown == 0) e->statusFor.erase(1);
    };
    EXPECT_EQ(LINK_SetSystemMode(11), 1);
    EXPECT_EQ(emu.Count(1), 5);
    EXPECT_EQ(EMU_State().systemState, 11);
}

TEST_F(Attach, StatusPollSeesTheStopAndReadsRegisters) {
    AttachController();
    LINK_SetSystemMode(11);
    emu.regs[8] = 0x1234;
    emu.running = true;
    // Mode 11 leaves runState at 0, so the running state is forced here; otherwise the poll would
    // have no change from running to stopped to report.
    EMU_State().runState = 1;
    emu.stopAfterPolls = 1;
    int stops = 0;
    static int* count;
    count = &stops;
    LINK_DebuggerHooks().broadcastStop = [](int) { ++*count; };
    EXPECT_EQ(LINK_PollEmulatorState(0), 0);   // still running at the first poll
    EXPECT_EQ(LINK_PollEmulatorState(0), 1);
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(EMU_State().runState, 0);
    EXPECT_EQ(LINK_Registers(0).w[REG_PC], 0x1234u);
    EXPECT_EQ(LINK_Registers(0).w[REG_VALID], 1u);
}

TEST_F(Attach, ErrorListInStandByMeansPowerUp) {
    AttachController();
    LINK_SetSystemMode(1);
    // Mode 1 leaves runState at 1. It is cleared so that the 1 expected below can come from
    // nothing but the poll.
    EMU_State().runState = 0;
    emu.statusExtra = {0x06, 1, 0};       // content flags 0x06, error list {1, 0}, empty state text
    LINK_PollEmulatorState(0);
    EXPECT_EQ(EMU_State().systemState, 12);
    EXPECT_EQ(EMU_State().runState, 1);
}

TEST_F(Attach, LinkFailuresInTheErrorListTakeTheSystemDown) {
    AttachController();
    LINK_SetSystemMode(1);
    int downs = 0;
    static int* count;
    count = &downs;
    LINK_DebuggerHooks().forceSystemDown = [] { ++*count; };
    // Flag 0x02 announces an error list, which ends at the 0. It holds two errors, yet
    // forceSystemDown must run once.
    emu.statusExtra = {0x02, 161, 130, 0};
    int modesBefore = emu.Count(1);
    LINK_PollEmulatorState(0);
    EXPECT_EQ(downs, 1);
    EXPECT_EQ(emu.Count(1), modesBefore);   // not re-attached
}

TEST_F(Attach, RegisterReadAndTheDerivedViews) {
    AttachController();
    LINK_SetSystemMode(11);
    // Register i holds i + 1 in its high half and i in its low half, so mixed-up halves or indices
    // show. Register 3 is 0x40003, which gives E3 = 4 and R3 = 3.
    for (int i = 0; i < 8; ++i) emu.regs[i] = 0x10000u * (i + 1) + i;
    emu.regs[8] = 0x2000;
    emu.regs[9] = 0x84;
    RegisterBlock& b = LINK_Registers(0);
    EXPECT_EQ(LINK_ReadRegisters(0, b, 1), 1);
    EXPECT_EQ(b.w[REG_ER0 + 3], 0x40003u);
    EXPECT_EQ(b.w[REG_R0 + 3], 3u);
    EXPECT_EQ(b.w[REG_E0 + 3], 4u);
    EXPECT_EQ(b.w[REG_SP], b.w[7]);
    EXPECT_EQ(b.w[REG_XPC], 0x2000u);
    EXPECT_EQ(b.w[REG_CCR], 0x84u);
    // Cached while valid.
    int reads = emu.Count(30);
    LINK_ReadRegisters(0, b, 0);
    EXPECT_EQ(emu.Count(30), reads);
    // Running or down refuses.
    EMU_State().runState = 1;
    EXPECT_EQ(LINK_ReadRegisters(0, b, 1), 6);
    EXPECT_EQ(b.w[REG_VALID], 0u);
}

TEST_F(Attach, RegisterWritesThroughTheIndexMap) {
    AttachController();
    LINK_SetSystemMode(11);
    RegisterBlock& b = LINK_Registers(0);
    LINK_ReadRegisters(0, b, 1);
    // Changes the host's copy alone. When emu.regs[0] later reads 0xAABB12DD, the partial write
    // was merged into this copy and the full 32 bits were sent.
    b.w[0] = 0xAABBCCDD;
    LINK_SetRegistersSynchronised(1);
    emu.headers.clear();
    struct Row {
        int index;
        std::uint32_t value;
        std::uint32_t er0;
        std::uint32_t address;
    } rows[] = {
        {41, 0x12, 0xAABB12DD, 0},      // R0 high byte: bits 15-8 only
        {40, 0x34, 0xAABB1234, 0},      // R0 low byte
        {8, 0x5566, 0xAABB5566, 0},     // R0: the low half
        {16, 0x7788, 0x77885566, 0},    // E0: the high half
        {0, 0x01020304, 0x01020304, 0},
    };
    // The rows build on each other, as each expected er0 starts from the value the row before
    // left, so their order matters.
    for (const Row& r : rows) {
        EXPECT_EQ(LINK_WriteRegisterRaw(0, r.index, 0xFFFFFFFFu, r.value), 1) << r.index;
        EXPECT_EQ(b.w[0], r.er0) << r.index;
        EXPECT_EQ(emu.regs[0], r.er0) << r.index;
    }
    EXPECT_EQ(LINK_WriteRegisterRaw(0, REG_SP, 0xFFFFFFFFu, 0xFFFF00), 1);
    EXPECT_EQ(emu.regs[7], 0xFFFF00u);
    EXPECT_EQ(emu.headers.back()[16], 28);  // address 7 x 4
    EXPECT_EQ(LINK_WriteRegisterRaw(0, REG_CCR, 0x0F, 0xFF), 1);   // only the mask's bits change
    EXPECT_EQ(b.w[REG_CCR] & 0x0F, 0x0Fu);
    EXPECT_EQ(emu.headers.back()[16], 36);
}

TEST_F(Attach, FullSetWriteLeavesTheSetNotValid) {
    AttachController();
    LINK_SetSystemMode(11);
    std::uint32_t set[40] = {};
    for (int i = 0; i < 8; ++i) set[i] = 100u + i;
    set[7] = 0xFF00;
    set[REG_PC] = 0x400;
    EXPECT_EQ(LINK_WriteRegisterSet(0, set), 1);
    EXPECT_EQ(emu.regs[5], 105u);
    EXPECT_EQ(emu.regs[8], 0x400u);
    // After a full write the host block doesn't count as a valid copy, unlike after
    // LINK_ReadRegisters.
    EXPECT_EQ(LINK_Registers(0).w[REG_VALID], 0u);
}

TEST_F(Attach, ThrottledPollAtMostEveryHundredMilliseconds) {
    AttachController();
    LINK_SetSystemMode(11);
    LINK_PollStateThrottled();
    int polls = emu.Count(2);
    LINK_PollStateThrottled();
    EXPECT_EQ(emu.Count(2), polls);
    clock.AdvanceMs(101);
    LINK_PollStateThrottled();
    EXPECT_EQ(emu.Count(2), polls + 1);
}

}  // namespace

namespace {

// A control byte with bit 7 set repeats the next byte, and one without it announces literals; the
// low bits are the count itself. 0x85 gives five times 0xAA and 0x02 copies 1 and 2, so 7 of the 8
// bytes of room are filled.
TEST_F(Attach, FlagMemoryAnswerIsRunLengthPacked) {
    const std::uint8_t packed[] = {0x85, 0xAA, 0x02, 1, 2};
    std::uint8_t out[8] = {};
    EXPECT_EQ(LINK_UnpackFlagAnswer(packed, sizeof packed, out, 8), 7);
    EXPECT_EQ(std::vector<std::uint8_t>(out, out + 7), (std::vector<std::uint8_t>{0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 1, 2}));
    // Without flag memory the buffer reads as 0xFF and error 10 is set.
    LINK_InitLinkState();
    EXPECT_EQ(LINK_ReadFlagMemory(out, 0x100, 0, 4), 10);
    EXPECT_EQ(out[3], 0xFF);
}

TEST_F(Attach, TargetRoutineRunsAndSwapsTheRegistersBack) {
    AttachController();
    LINK_SetSystemMode(11);
    LINK_Registers(0).w[REG_PC] = 0x500;
    static ScriptedEmulator* e;
    e = &emu;
    LINK_DebuggerHooks().startTarget = [](std::uint32_t) {
        EMU_State().runState = 1;
        e->running = false;   // the routine returns at once
    };
    LINK_DebuggerHooks().waitForStop = [](std::uint32_t) {
        EMU_State().runState = 0;
        return 0;
    };
    EXPECT_EQ(LINK_RunTargetCall(0, 0x9000), 1);
    // regs[8] still holds the routine's address after the call, so the caller's registers are back
    // in the host block but not yet in the emulator.
    EXPECT_EQ(emu.regs[8], 0x9000u);              // the routine's address was written
    EXPECT_EQ(LINK_Registers(0).w[REG_PC], 0x500u);   // the caller's set is back
}

}  // namespace

namespace {

TEST_F(Attach, StatusTextWithoutTerminatorStaysInsideTheMessage) {
    AttachController();
    LINK_SetSystemMode(11);
    // The fill holds no zero byte, so the scan for the text's end must stop by length; the state
    // text is cut to 15 characters.
    emu.statusExtra.assign(LINK_DATA_SIZE - 3, 'x');
    emu.statusExtra[0] = 0x04 | 0x08;   // a state text and a fatal text, neither terminated
    LINK_PollEmulatorState(0);
    EXPECT_EQ(EMU_State().stateText, std::string(15, 'x'));
}

// A memory-only system comes up in link mode 3, unless the terminal protocol's state bit asks to
// keep the mode.
TEST_F(Attach, AMemoryOnlySystemComesUpInMode3UnlessTheTerminalsKeepTheMode) {
    AttachController(SK_CONTROLLER | SK_MEMORY);
    for (const int flag : {0, 1}) {
        static int s_flag;
        // A static is initialised once, so the flag has to be assigned on each pass for the hook
        // to see the new value.
        s_flag = flag;
        LINK_UnitHooks().termStateFlag = [] { return s_flag; };
        emu.headers.clear();
        LINK_SetSystemMode(11);
        ASSERT_FALSE(emu.headers.empty());
        EXPECT_EQ(emu.headers[0][8], 1);
        EXPECT_EQ(emu.headers[0][9], flag ? 8 : 3) << flag;
    }
    LINK_ResetUnitHooks();
}

}  // namespace
