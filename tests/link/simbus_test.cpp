// The simulated controller's internal buses: flat memories by message and sub-code, the record of
// each access, a stuck byte, the bound of the modelled memory and the configuration line.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "link/message.h"
#include "link/simbus.h"
#include "link/simcontroller.h"

namespace {

struct SimBus : ::testing::Test {
    void SetUp() override { LINK_ResetSimBusForTests(); }
    void TearDown() override { LINK_ResetSimControllerForTests(); }
    // One message through the controller; its data after the answer.
    static std::vector<std::uint8_t> Send(std::uint8_t command, std::uint32_t access, std::uint32_t address,
                                          std::vector<std::uint8_t> data, std::uint32_t width = 1,
                                          std::uint32_t length = 0) {
        static LinkMessage m;
        std::memset(m.bytes, 0, LINK_HEADER_SIZE);
        m.bytes[LM_COMMAND] = command;
        LINK_Put32(&m, LM_ADDRESS, address);
        LINK_Put32(&m, LM_ACCESS, access);
        if (!length) length = static_cast<std::uint32_t>(data.size());
        LINK_Put32(&m, LM_LENGTH, length);
        LINK_Put32(&m, LM_WIDTH, width);
        if (!data.empty()) std::memcpy(m.data(), data.data(), data.size());
        LINK_SimControllerAnswer(&m, 0);
        EXPECT_EQ(m.bytes[LM_STATUS], 1);
        return std::vector<std::uint8_t>(m.data(), m.data() + length);
    }
};

TEST_F(SimBus, EachBusKeepsItsBytesAndEveryAccessIsRecorded) {
    Send(LINK_CMD_MODULE_WRITE, 1, 0x100, {1, 2, 3, 4}, 4);         // FR:
    Send(LINK_CMD_BOOT_WRITE, 32 + 2, 0x100, {9, 9});                // FM:
    EXPECT_EQ(Send(LINK_CMD_MODULE_ACCESS, 1, 0x100, {}, 4, 4), (std::vector<std::uint8_t>{1, 2, 3, 4}));
    EXPECT_EQ(Send(LINK_CMD_MODULE_ACCESS, 0, 0x100, {}, 1, 2), (std::vector<std::uint8_t>{0, 0}));   // FD:
    EXPECT_EQ(Send(LINK_CMD_BOOT_READ, 48 + 2, 0x100, {}, 1, 2), (std::vector<std::uint8_t>{9, 9}));
    const std::vector<SimBusAccess> expected = {
        {LINK_CMD_MODULE_WRITE, 1, 0x100, 4, 4}, {LINK_CMD_BOOT_WRITE, 34, 0x100, 2, 1},
        {LINK_CMD_MODULE_ACCESS, 1, 0x100, 4, 4}, {LINK_CMD_MODULE_ACCESS, 0, 0x100, 2, 1},
        {LINK_CMD_BOOT_READ, 50, 0x100, 2, 1},
    };
    EXPECT_EQ(LINK_SimBusAccesses(), expected);
    // Controller memory: what is written reads back; the identification blocks stay the controller's.
    Send(LINK_CMD_CONTROLLER_WRITE, 0, 0x10, {0x5A});
    EXPECT_EQ(Send(LINK_CMD_CONTROLLER_READ, 0, 0x10, {}, 1, 1), std::vector<std::uint8_t>{0x5A});
    EXPECT_EQ(LINK_SimBusAccesses().size(), expected.size() + 2);
    LINK_SimController().identBlocks = {std::vector<std::uint8_t>(256, 0x37)};
    EXPECT_EQ(Send(LINK_CMD_CONTROLLER_READ, 0, 0, {}, 1, 256)[0], 0x37);
    EXPECT_EQ(LINK_SimBusAccesses().size(), expected.size() + 2);
    // Far beyond the modelled memory: reads answer 0 and nothing is kept.
    Send(LINK_CMD_MODULE_WRITE, 0, 0xFFFFFFF0u, {7, 7, 7, 7});
    EXPECT_EQ(Send(LINK_CMD_MODULE_ACCESS, 0, 0xFFFFFFF0u, {}, 1, 4), (std::vector<std::uint8_t>(4, 0)));
}

TEST_F(SimBus, AStuckByteReadsAsItsValueFromTheConfigurationLine) {
    EXPECT_EQ(LINK_SimBusConfigLine("SIMSTUCK=FD:1005 FF"), 1);
    EXPECT_EQ(LINK_SimBusConfigLine("SIMSTUCK=XX:1005 FF"), 0);
    EXPECT_EQ(LINK_SimBusConfigLine("SIMADAPTER=48"), 0);
    Send(LINK_CMD_MODULE_WRITE, 0, 0x1000, std::vector<std::uint8_t>(16, 0x11));
    const std::vector<std::uint8_t> back = Send(LINK_CMD_MODULE_ACCESS, 0, 0x1000, {}, 1, 16);
    EXPECT_EQ(back[5], 0xFF);
    EXPECT_EQ(back[4], 0x11);
    // Another space at the same address is not stuck.
    Send(LINK_CMD_MODULE_WRITE, 1, 0x1000, std::vector<std::uint8_t>(16, 0x11));
    EXPECT_EQ(Send(LINK_CMD_MODULE_ACCESS, 1, 0x1000, {}, 1, 16)[5], 0x11);
}

}  // namespace
