// Controller and module services.
#include "link/adapter.h"
#include "link/link_fixture.h"
#include "link/scan.h"
#include "link/services.h"

namespace {

using Services = LinkFixture;

TEST_F(Services, ModuleAddressOfAControllerSideAddress) {
    LINK_SimAdapterSetModules({1, 18, 37});
    LINK_ScanModuleBus();
    EXPECT_EQ(LINK_ModuleAddressOf(0x00123456), static_cast<std::int32_t>(0xFFFFBFFF));   // type 0x12
    EXPECT_EQ(LINK_ModuleAddressOf(0x00133456), 0xFFFF);                                  // no type 0x13
    EXPECT_EQ(LINK_ModuleAddressOf(0x00001234), static_cast<std::int32_t>(0xFFFF7FFF));   // the type-1 module
    EXPECT_EQ(LINK_ModuleAddressOf(0xDFFF0010), static_cast<std::int32_t>(0xFFFFDFFF));   // carried in the address
}

TEST_F(Services, ChannelTransferNeedsARunningMonitorTarget) {
    LINK_InitLinkState();
    LINK_SelectBackEnd(SK_MONITOR);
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
    std::uint8_t out[8] = {};
    LINK_ReadControllerMemory(0x100, out, 8);
    for (std::uint8_t b : out) EXPECT_EQ(b, 0xDE);
}

}  // namespace
