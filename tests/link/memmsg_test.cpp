/*
 * Checks how memory reads and writes become link messages, and when they are refused before
 * anything is sent. The fixture ties two debugger hooks to static variables, so a test chooses
 * their answers by plain assignment. Run state, system state and map regions are set before the
 * call, since the outcome depends on them. Most tests then look at what the scripted emulator
 * recorded; one installs a counting back end of its own to prove that nothing went out.
 */
#include "link/link_fixture.h"

namespace {

class MemoryMessages : public LinkFixture {
protected:
    // Static because the hook lambdas capture nothing. All tests share them, so SetUp puts both
    // values back.
    static inline std::uint32_t cpuAccess = 0, denied = 3;
    void SetUp() override {
        // The base set-up calls LINK_ResetDebuggerHooks, so the hooks can only be installed after
        // it.
        LinkFixture::SetUp();
        cpuAccess = 0;
        denied = 3;
        LinkDebuggerHooks& h = LINK_DebuggerHooks();
        h.cpuAccess = [] { return cpuAccess; };
        h.deniedWhileRunning = [] { return denied; };
    }
};

TEST_F(MemoryMessages, WriteSendsItsDataAndTheWriteLengths) {
    AttachController();
    std::uint8_t data[3] = {0xAA, 0xBB, 0xCC};
    LinkMessage* m = LINK_WriteMemoryMessage(0x2000, 0x11000000, 0x2000, 0x11000000, 3, 1, data, 0);
    EXPECT_EQ(LINK_Status(m), 1);
    ASSERT_EQ(emu.Count(11), 1);
    EXPECT_EQ(emu.memory[0x2001], 0xBB);
    EXPECT_EQ(emu.headers[0][7], 36);
    EXPECT_EQ(emu.headers[0][9], 0);
}

TEST_F(MemoryMessages, BackgroundReadNearRegionEndStopsTheRunningTarget) {
    AttachController();
    EMU_State().runState = 1;
    cpuAccess = 1;
    denied = 0;
    EMU_StandinSetMapRegions({{0x1000, 0x1FFF, 0x200}});
    // 8 bytes from 4 bytes before the end of the background region: not whole, so stop for it.
    LINK_ReadMemoryMessage(0x1FFC, 0x80000000 | 0x11000000, 0x9FFC, 0x11000000, 8, 4, 0);
    ASSERT_EQ(emu.headers.size(), 1u);
    // The access word lies little-endian in header bytes 20 to 23. The top byte is widened to 32
    // bits unsigned before its shift, because 0x91 << 24 does not fit in an int.
    std::uint32_t access = emu.headers[0][20] | emu.headers[0][21] << 8 | emu.headers[0][22] << 16 |
                           std::uint32_t{emu.headers[0][23]} << 24;
    std::uint32_t address = emu.headers[0][16] | emu.headers[0][17] << 8;
    EXPECT_EQ(access & 0x20000000u, 0x20000000u);
    EXPECT_EQ(address, 0x9FFCu);                // the second address
    EXPECT_EQ(EMU_State().accessBreakMark, 2);
    // Inside the region the access stays a background one.
    LINK_ReadMemoryMessage(0x1000, 0x80000000 | 0x11000000, 0x1000, 0x11000000, 8, 4, 0);
    access = emu.headers[1][20] | emu.headers[1][21] << 8 | emu.headers[1][22] << 16 |
             std::uint32_t{emu.headers[1][23]} << 24;
    // This is 0x80000000 | 0x11000000 exactly as passed in: 0x20000000, which the first read
    // gained, is not added here.
    EXPECT_EQ(access, 0x91000000u);
}

TEST_F(MemoryMessages, BackgroundOutsideEmulationMemoryWithoutPermissionIs22) {
    AttachController();
    LinkMessage* m = LINK_ReadMemoryMessage(0x5000, 0x80000000 | 0x11000000, 0x5000, 0x11000000, 4, 4, 0);
    // cpuAccess is still 0 and the test sets no map region. The refusal comes back as the status
    // of an ordinary message, so a caller has to look at the status even when nothing was sent.
    EXPECT_EQ(LINK_Status(m), 22);
    EXPECT_TRUE(emu.headers.empty());
    EXPECT_EQ(m->bytes[LM_COMMAND], 10);        // filled as a sent one
}

TEST_F(MemoryMessages, RunningMonitorTargetWithCpuAccessDeniedSendsNothing) {
    LINK_InitLinkState();
    LINK_SelectBackEnd(SK_BUS_ONLY);
    int sends = 0;
    // The back end lambda captures nothing, so it reaches the local counter through this pointer,
    // which is set again on each run.
    static int* count;
    count = &sends;
    LINK_InstallBackEnd([](LinkMessage* m, std::uint32_t, std::int32_t) {
        ++*count;
        m->bytes[LM_STATUS] = 1;
        return 16;
    });
    EMU_State().systemState = 11;
    EMU_State().runState = 1;
    LinkMessage* m = LINK_ReadMemoryMessage(0x100, 0x80000000 | 0x21000000, 0x100, 0x21000000, 2, 2, 0);
    EXPECT_EQ(LINK_Status(m), 6);
    std::uint8_t b[2] = {};
    m = LINK_WriteMemoryMessage(0x100, 0x21000000, 0x100, 0x21000000, 2, 2, b, 0);
    EXPECT_EQ(LINK_Status(m), 6);
    EXPECT_EQ(sends, 0);
    // Stopped but down: status 4, still nothing sent.
    EMU_State().runState = 0;
    EMU_State().systemState = 0;
    m = LINK_ReadMemoryMessage(0x100, 0x21000000, 0x100, 0x21000000, 2, 2, 0);
    EXPECT_EQ(LINK_Status(m), 4);
    EXPECT_EQ(sends, 0);
}

}  // namespace

namespace {

TEST_F(MemoryMessages, DirectAccessesReachTheTargetBelowTheLayers) {
    AttachController();
    EMU_StandinSetMapRegions({{0, 0xFFFFFFFF, 0x40000000}});   // the layers would refuse every address
    std::uint8_t data[2] = {0x12, 0x34};
    EXPECT_EQ(LINK_WriteMemoryDirect(0x4000, 0x11000000, 2, 2, data), 1);
    std::uint8_t back[2] = {};
    EXPECT_EQ(LINK_ReadMemoryDirect(0x4000, 0x11000000, 2, 2, back), 1);
    EXPECT_EQ(back[1], 0x34);
    // Makes the emulator answer command 10, the read, with 16. The direct call returns that status
    // itself instead of a message to query.
    emu.statusFor[10] = 16;
    EXPECT_EQ(LINK_ReadMemoryDirect(0x4000, 0x11000000, 2, 2, back), 16);
}

}  // namespace
