// Controller and module services.
#include "link/adapter.h"
#include "link/link_fixture.h"
#include "link/scan.h"
#include "link/services.h"

namespace {

using Services = LinkFixture;

// A module's address has one bit cleared by its place in the list, counted down from bit 15: type
// 1 is first and gives 0x7FFF, type 18 (0x12) is second and gives 0xBFFF. The cast is needed
// because a found address comes back sign-extended, while a miss is the positive 0xFFFF.
TEST_F(Services, ModuleAddressOfAControllerSideAddress) {
    LINK_SimAdapterSetModules({1, 18, 37});
    LINK_ScanModuleBus();
    EXPECT_EQ(LINK_ModuleAddressOf(0x00123456), static_cast<std::int32_t>(0xFFFFBFFF));   // type 0x12
    EXPECT_EQ(LINK_ModuleAddressOf(0x00133456), 0xFFFF);                                  // no type 0x13
    EXPECT_EQ(LINK_ModuleAddressOf(0x00001234), static_cast<std::int32_t>(0xFFFF7FFF));   // the type-1 module
    // The upper half 0xDFFF is already a module address, so it is returned sign-extended without a
    // type lookup.
    EXPECT_EQ(LINK_ModuleAddressOf(0xDFFF0010), static_cast<std::int32_t>(0xFFFFDFFF));   // carried in the address
}

TEST_F(Services, ChannelTransferNeedsARunningMonitorTarget) {
    LINK_InitLinkState();
    LINK_SelectBackEnd(SK_MONITOR);
    // The counts start at 7 so that a failed call, which leaves n alone, can be told from a
    // skipped one, which zeroes both.
    std::uint8_t out[16] = {}, in[4] = {1, 2, 3, 4};
    std::uint32_t n = 7, word = 7;
    EXPECT_EQ(LINK_ChannelTransfer(out, 0, &n, in, 4, &word, 1, 0), -1);
    EXPECT_EQ(n, 7u);
    // The emulator-module path needs the memory kind.
    EXPECT_EQ(LINK_ChannelTransfer(out, 0, &n, in, 4, &word, 1, 1), -1);
    // Stepping: skipped, nothing to answer.
    EMU_State().runState = 1;
    EMU_State().stepState = 2;
    EXPECT_EQ(LINK_ChannelTransfer(out, 0, &n, in, 4, &word, 1, 0), 1);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(word, 0u);
}

TEST_F(Services, FailedControllerMemoryReadsGiveDE) {
    LINK_InitLinkState();
    LINK_SelectBackEnd(SK_BUS_ONLY);   // no kind that can read the controller's memory
    // Zero-filled first, so each 0xDE must come from the failed read.
    std::uint8_t out[8] = {};
    LINK_ReadControllerMemory(0x100, out, 8);
    for (std::uint8_t b : out) EXPECT_EQ(b, 0xDE);
}

// The terminal gate and the fast-data-exchange set-up: their words where the emulator reads them,
// and the channel they answer.
TEST_F(Services, TerminalGateAndFdxSetUpMessages) {
    AttachController();
    emu.onMessage = [](LinkMessage* m) {
        if (m->bytes[LM_COMMAND] == 55) m->data()[0] = 0x42;
        if (m->bytes[LM_COMMAND] == 93) LINK_Put32(m, LM_DATA, 0x1234);
    };
    // In and out: 3 travels in LM_PARAM1, then the answer's first data byte, 0x42, replaces it.
    std::uint8_t channel = 3;
    EXPECT_EQ(LINK_SendTermGate(0x1000, 0x21000000u, 0x2000, 0x22000000u, 0x40, 2, &channel), 1);
    ASSERT_EQ(emu.commands.back(), 55);
    const auto& gate = emu.headers.back();
    auto word = [](const std::vector<std::uint8_t>& h, int at) {
        return std::uint32_t{h[at]} | std::uint32_t{h[at + 1]} << 8 | std::uint32_t{h[at + 2]} << 16 |
               std::uint32_t{h[at + 3]} << 24;
    };
    // The second address and access pair fills the usual header words; the first address, 0x1000,
    // travels in LM_WIDTH.
    EXPECT_EQ(word(gate, LM_ADDRESS), 0x2000u);
    EXPECT_EQ(word(gate, LM_ACCESS), 0x22000000u);
    EXPECT_EQ(word(gate, LM_LENGTH), 0x40u);
    EXPECT_EQ(word(gate, LM_WIDTH), 0x1000u);
    EXPECT_EQ(gate[LM_SUBCODE], 2);
    EXPECT_EQ(gate[LM_PARAM1], 3);
    EXPECT_EQ(channel, 0x42);
    std::uint32_t fdx = 5;
    EXPECT_EQ(LINK_SetupFdxChannel(0x3000, 0x21000000u, 7, 0x81, 11, 12, 1, &fdx), 1);
    ASSERT_EQ(emu.commands.back(), 93);
    const auto& setup = emu.headers.back();
    EXPECT_EQ(word(setup, LM_ADDRESS), 0x3000u);
    // Here LM_LENGTH carries the access word, and LM_WIDTH is split into single bytes.
    EXPECT_EQ(word(setup, LM_LENGTH), 0x21000000u);
    EXPECT_EQ(setup[LM_WIDTH], 0x81);
    EXPECT_EQ(setup[LM_WIDTH + 2], 7);
    EXPECT_EQ(setup[LM_PARAM1], 5);
    EXPECT_EQ(fdx, 0x1234u);
    emu.onMessage = nullptr;
}

}  // namespace
