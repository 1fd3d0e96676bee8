#include <cstdio>
#include <string>

#include "runcontrol_fixture.h"
#include "core/error.h"
#include "link/message.h"
#include "win/msgline.h"

namespace {

using PerfTest = RunControl;

TEST_F(PerfTest, RatesOfAnAnsweringLinkAndTheTimeoutOfASilentOne) {
    Up();   // the scripted controller: one millisecond of the injected clock per message
    ASSERT_EQ(Run("PERFTEST"), "");
    const std::string line = WIN_MessageLineText();
    unsigned long long packets = 0, upload = 0, download = 0;
    char end = 0;
    ASSERT_EQ(std::sscanf(line.c_str(), "%llu packets/sec, %llu bytes/sec upload, %llu bytes/sec download%c", &packets,
                          &upload, &download, &end), 4) << line;
    EXPECT_EQ(end, '.');
    EXPECT_GT(emu.Count(LINK_CMD_READ), 100) << line;
    EXPECT_GT(packets, 100u) << line;
    EXPECT_LE(packets, 1000u) << line;
    // Blocks of 4,096 bytes: the rates are whole blocks per elapsed second.
    EXPECT_GT(upload, 0u);
    EXPECT_GT(download, 0u);
    EXPECT_EQ(Run("PERFTEST 0x1000"), "");
    EXPECT_EQ(Run("PERFTEST 0x1000 0x2000"), "##cbf_nomorearg");
    // With the link's asynchronous mode the test writes are collected as they complete: the
    // message ring never fills with answers nobody takes.
    LINK_SetAsyncMode(1);
    EXPECT_EQ(Run("PERFTEST"), "");
    EXPECT_NE(std::string(WIN_MessageLineText()).find("bytes/sec download."), std::string::npos);
    LINK_SetAsyncMode(0);

    emu.statusFor[LINK_CMD_READ] = 0;   // every read stays pending and is never answered
    emu.neverAnswer = true;
    LINK_SetWatchdog(1);
    // The first read waits out the watchdog and its time-out ends the test.
    const int before = emu.Count(LINK_CMD_READ);
    Run("PERFTEST");
    EXPECT_STREQ(CBF_ShownKey(), "#suco_timeout");
    EXPECT_EQ(emu.Count(LINK_CMD_READ), before + 1);
    EXPECT_EQ(std::string(WIN_MessageLineText()).find("packets/sec"), std::string::npos);
}

}  // namespace
