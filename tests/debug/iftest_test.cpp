// GCC 12 reports false bounds on the small byte vectors these tests build once its inliner has
// seen their constant sizes (in the Release and sanitizer builds).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wstringop-overflow"
#pragma GCC diagnostic ignored "-Warray-bounds"
#pragma GCC diagnostic ignored "-Wstringop-overread"
#endif
#include <cstdio>
#include <string>

#include "debug_fixture.h"
#include "link/drivers/iftest.h"
#include "link/farend/interface_farend.h"
#include "link/stepping_clock.h"
#include "link/transport/adapter_driver.h"
#include "link/transport/udp.h"
#include "win/msgline.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The interface answers the test messages to itself: echo, download and upload.
Bytes AnswerTests(std::uint16_t, std::uint8_t, const Bytes& message) {
    Bytes answer = message;
    if (answer.size() < 16) answer.resize(16);
    answer[LM_STATUS] = 1;
    switch (message.size() > LM_COMMAND ? message[LM_COMMAND] : 0) {
    case IFTEST_DOWNLOAD: answer.resize(32); break;
    case IFTEST_UPLOAD: answer.resize(IFTEST_BLOCK); break;
    default: break;
    }
    return answer;
}

class IfTest : public DebugFixture {
protected:
    FarInterface far;
    SteppingClock clock;   // each reading of the milliseconds moves one on

    void SetUp() override {
        DebugFixture::SetUp();
        LINK_ResetUdpForTests();
        AdapterConfig& c = LINK_AdapterConfigurationForTests();
        c.ethernet = c.debugInterface = true;
        c.node = "127.0.0.1";
        c.netPort = far.Port();
        far.firmwareRuns = true;
        far.onMessage = AnswerTests;
        ASSERT_EQ(LINK_UdpConnect(0, -1).result, 0);
        LINK_AdapterSetTransport(LINK_UdpAdapterRequest);
        PLAT_SetClock(&clock);
    }
    void TearDown() override {
        LINK_AdapterSetTransport(nullptr);
        LINK_ResetUdpForTests();
        DebugFixture::TearDown();
    }
    int Count(std::uint8_t command) {
        int n = 0;
        for (const auto& r : far.Requests()) n += r.payload.size() > LM_COMMAND && r.payload[LM_COMMAND] == command;
        return n;
    }
};

TEST_F(IfTest, LatencyAloneAndAllTests) {
    ASSERT_EQ(Over("/Latency", [] { LINK_IfTestCommand(0); }), "");
    const std::string line = WIN_MessageLineText();
    unsigned latency = 0;
    char rest = 0;
    ASSERT_EQ(std::sscanf(line.c_str(), "latency: %uusec%c", &latency, &rest), 1) << line;
    EXPECT_GT(latency, 0u);
    EXPECT_EQ(Count(IFTEST_DOWNLOAD) + Count(IFTEST_UPLOAD), 0);
    const int warmUp = (65 - 40 + 1) + (520 - 480 + 1);
    EXPECT_GT(Count(IFTEST_ECHO), warmUp);

    ASSERT_EQ(Over("", [] { LINK_IfTestCommand(0); }), "");
    const std::string all = WIN_MessageLineText();
    unsigned down = 0, up = 0;
    ASSERT_EQ(std::sscanf(all.c_str(), "download: %uKByte/sec, upload: %uKByte/sec, latency: %uusec", &down, &up, &latency), 3) << all;
    EXPECT_GT(down, 0u);
    EXPECT_GT(up, 0u);
    EXPECT_EQ(all.find("warp"), std::string::npos);
    EXPECT_EQ(Over("/Upload 3", [] { LINK_IfTestCommand(0); }), "##cbf_nomorearg");
}

}  // namespace
