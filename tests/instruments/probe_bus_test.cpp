// The BUS diagnostics while "ZB::" is selected: module memory, trace RAM and registers of the
// modelled probe.
#include "probe_fixture.h"

#include <array>

#include "core/bus_access.h"
#include "core/hostcalls.h"

namespace {

class ProbeBus : public ProbeFixture {
protected:
    void SetUp() override {
        ProbeFixture::SetUp();
        Start();
        HOST_ResetHostCallbacks();
        ASSERT_EQ(Run("ZB::"), "");
    }
    static BusAddress At(std::uint32_t kind, std::uint32_t address) { return BusAddress{address, kind}; }
};

TEST_F(ProbeBus, SelectingTheDeviceRoutesModuleRegisterAndTraceAccessToTheProbe) {
    const std::array<std::uint8_t, 4> bytes{1, 2, 3, 4};
    std::array<std::uint8_t, 4> back{};
    // Module memory: the probe's own, also by its module address in the upper half of the
    // address; another module's holds nothing of it.
    ASSERT_EQ(DIAG_WriteBus(At(BUS_KIND_PB, 0x100), bytes.data(), 4, 1), PROBE_STATUS_OK);
    const std::uint32_t probe = static_cast<std::uint32_t>(ZB().id.address) << 16;
    ASSERT_NE(probe, 0u);
    DIAG_ReadBus(At(BUS_KIND_PB, probe | 0x100), back.data(), 4, 1);
    EXPECT_EQ(back, bytes);
    DIAG_ReadBus(At(BUS_KIND_PB, (probe ^ 0x10000) | 0x100), back.data(), 4, 1);
    EXPECT_EQ(back, (std::array<std::uint8_t, 4>{}));
    // Registers are the controller memory's kind; their writes need the service access.
    BUS_SetServiceAccess(true);
    ASSERT_EQ(DIAG_WriteBus(At(BUS_KIND_EE, 8), bytes.data(), 2, 1), PROBE_STATUS_OK);
    DIAG_ReadBus(At(BUS_KIND_EE, 8), back.data(), 4, 1);
    EXPECT_EQ(back, (std::array<std::uint8_t, 4>{1, 2, 0, 0}));
    // A register read the probe refuses fills the buffer with 0xDE.
    LINK_ProbeModel().registerStatus = 2;
    EXPECT_EQ(HOST_CallHostCallback(BUS_CONTROLLER_MEMORY_READ, 8, 0, back.data(), 4, 1), static_cast<int>(0xDEDEDEDEu));
    EXPECT_EQ(back, (std::array<std::uint8_t, 4>{0xDE, 0xDE, 0xDE, 0xDE}));
    // Trace RAM: one byte of each 12-byte record is written, its level on all lanes; a read
    // within a record starts at that byte.
    std::array<std::uint8_t, 24> records{};
    records[0] = 0x5A;
    records[12] = 0xC3;
    ASSERT_EQ(DIAG_WriteBus(At(BUS_KIND_TR, 12 * 10), records.data(), 24, 1), PROBE_STATUS_OK);
    std::array<std::uint8_t, 12> ram{};
    DIAG_ReadBus(At(BUS_KIND_TR, 12 * 10 + 6), ram.data(), 12, 1);
    EXPECT_EQ(ram[0], 0x5A);
    EXPECT_EQ(ram[1], 0x5A);
    EXPECT_EQ(ram[6], 0xC3);
    EXPECT_EQ(ram[7], 0xC3);
}

}  // namespace
