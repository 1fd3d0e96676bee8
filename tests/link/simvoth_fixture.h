// The simulated VOTH controller behind the simulator, driven message by message.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/reset.h"
#include "cpu/cpucode.h"
#include "link/message.h"
#include "link/simvoth.h"
#include "link/stepping_clock.h"
#include "sim/trace_rings.h"
#include "support/recorder.h"

// A message to a simulated controller: command, sub-code, the header's address, access and
// length words, the data.
inline void SIM_FillMessage(LinkMessage* m, int command, int sub, std::uint32_t address, std::uint32_t access,
                            std::uint32_t length, const std::vector<std::uint8_t>& data = {}) {
    std::memset(m->bytes, 0, LINK_HEADER_SIZE + 64);
    m->bytes[LM_COMMAND] = static_cast<std::uint8_t>(command);
    m->bytes[LM_SUBCODE] = static_cast<std::uint8_t>(sub);
    LINK_Put32(m, LM_ADDRESS, address);
    LINK_Put32(m, LM_ACCESS, access);
    LINK_Put32(m, LM_LENGTH, length);
    m->bytes[LM_WIDTH] = 1;
    std::copy(data.begin(), data.end(), m->data());
}

class SimVothFixture : public ::testing::Test {
protected:
    SteppingClock clock;
    LinkMessage m{};

    void SetUp() override {
        HOST_ResetAll();
        TEST_ResetRecorders();
        SIM_ResetTraceRingsForTests();
        PLAT_SetClock(&clock);
        CPU_Select(CpuClass::H8S, true);
        Send(LINK_CMD_SET_MODE, 0, 0, 11);
    }
    void TearDown() override { PLAT_SetClock(nullptr); }

    // Header fields: address, access, length; the sub-code; the data.
    void Send(int command, std::uint32_t address, std::uint32_t length, int sub = 0,
              const std::vector<std::uint8_t>& data = {}, std::uint32_t access = 0) {
        SIM_FillMessage(&m, command, sub, address, access, length, data);
        ASSERT_EQ(LINK_SimVothAnswer(&m), 1) << command;
        ASSERT_EQ(m.bytes[LM_STATUS], 1) << command;
    }
    void SetPc(std::uint32_t pc) {
        std::vector<std::uint8_t> d(4);
        LINK_PutBE32(d.data(), pc);
        Send(LINK_CMD_WRITE_REGISTER, 32, 4, 0, d);
    }
};
