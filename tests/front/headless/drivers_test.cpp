/*
 * Calls the headless screen, mouse, key and sound drivers through their entry functions and checks
 * the raw reply bytes. Each request goes through a small caller that frames it and keeps the
 * reply, so a test can look at the record after the call. Configuration lines change how later
 * requests to the same driver are answered, which makes the order of calls within a test matter.
 * The last tests start real child processes and open real loopback sockets.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

#include <cstring>
#include <filesystem>
#include <string>

#include "core/driver.h"
#include "core/timing.h"
#include "front/headless/gui.h"

namespace {

struct Call {
    std::uint8_t request[300] = {};
    std::uint8_t reply[600] = {};
    std::uint32_t word = 0;

    // Calls the entry with {length, code, text and its zero}; returns the reply length.
    int operator()(DriverEntry entry, int code, const std::string& text = "") {
        // The length word counts the code byte, the text and its zero, so "WHEEL" gives 7; a call
        // without text counts the code byte alone.
        HOST_PutU16(request, static_cast<std::uint32_t>(text.empty() ? 1 : text.size() + 2));
        request[2] = static_cast<std::uint8_t>(code);
        std::memcpy(request + 3, text.c_str(), text.size() + 1);
        // The filler keeps a byte the driver never wrote from passing as an expected zero.
        std::memset(reply, 0xEE, sizeof reply);
        entry(request, reply, &word);
        return HOST_GetU16(reply);
    }
    // Offsets count from behind the two length bytes, and the text runs to its first zero.
    std::string Text(int offset) const { return reinterpret_cast<const char*>(reply + 2 + offset); }
};

class FrontDrivers : public ::testing::Test {
protected:
    // The tests expect absolute counts, such as one beep and one fatal text, so the front end is
    // reset before each test.
    void SetUp() override { GUI_ResetFrontEnd(); }
    void TearDown() override { GUI_ResetFrontEnd(); }
};

}  // namespace

TEST_F(FrontDrivers, QueriesAnswerTheirRecords) {
    Call c;
    ASSERT_EQ(c(GUI_ScreenDriver, DRV_QUERY), 369);
    EXPECT_EQ(c.reply[2], ' ');
    EXPECT_EQ(c.reply[3], 66);
    EXPECT_EQ(c.reply[4], 'v');
    EXPECT_EQ(c.Text(3), "WINDOWS");
    EXPECT_EQ(c.reply[2 + 86] & 0x20, 0x20);   // GUI mode
    EXPECT_GT(c.reply[2 + 64], 0);
    EXPECT_EQ(c.reply[2 + 113], 0);            // no double-byte lead bytes
    EXPECT_EQ(c(GUI_MouseDriver, DRV_QUERY), 0);
    ASSERT_EQ(c(GUI_KeyDriver, DRV_QUERY), 120);
    EXPECT_EQ(c.reply[2 + 112], 0);            // no key records
    EXPECT_EQ(c(GUI_SoundDriver, DRV_QUERY), 113);
    EXPECT_EQ(c(GUI_SoundDriver, 16, "\x01\x0D"), 0);
    EXPECT_EQ(GUI_BeepCount(), 1);
}

TEST_F(FrontDrivers, KeyDriverAnswersLinkErrorsFromItsSection) {
    Call c;
    ASSERT_EQ(c(GUI_KeyDriver, 255, "\x00"), 1);
    EXPECT_EQ(c.reply[2], 0);   // go on
    EXPECT_EQ(c(GUI_KeyDriver, DRV_CONFIG, "LINKERROR=ABORT"), 0);
    c(GUI_KeyDriver, 255, "\x00");
    EXPECT_NE(c.reply[2], 0);
    EXPECT_EQ(c(GUI_KeyDriver, DRV_CONFIG, "LINKERROR=CONTINUE"), 0);
    c(GUI_KeyDriver, 255, "\x00");
    EXPECT_EQ(c.reply[2], 0);
}

TEST_F(FrontDrivers, ConfigurationLinesAndDiagnostics) {
    Call c;
    EXPECT_EQ(c(GUI_KeyDriver, DRV_CONFIG, "LINKERROR=MAYBE"), 32);
    EXPECT_EQ(c.Text(2), "syntax error");
    EXPECT_EQ(c(GUI_MouseDriver, DRV_CONFIG, "WHEEL"), 32);
    EXPECT_EQ(c(GUI_ScreenDriver, DRV_CONFIG, "PALETTE 3 = 1 2 3"), 0);

    EXPECT_EQ(c(GUI_SoundDriver, DRV_INIT), 0);
    EXPECT_EQ(c(GUI_SoundDriver, DRV_CONFIG, "FAILINIT=no card"), 0);
    // The same request succeeded above; the FAILINIT line makes it fail with 3 bytes beyond the 7
    // characters of "no card".
    EXPECT_EQ(c(GUI_SoundDriver, DRV_INIT), 3 + 7);
    EXPECT_EQ(HOST_ReplyText(c.reply), "no card");

    EXPECT_EQ(c(GUI_ScreenDriver, 255, "shown on the screen"), 0);
    ASSERT_EQ(GUI_ScreenFatalTexts().size(), 1u);
    EXPECT_EQ(GUI_ScreenFatalTexts()[0], "shown on the screen");
}

TEST(FrontPrograms, RunAndWait) {
    EXPECT_EQ(GUI_RunProgram("exit 4", true), 4);
    EXPECT_EQ(GUI_RunProgram("true", false), 0);
    EXPECT_EQ(GUI_Spawn({"/nonexistent/zq7-program"}, -2, true), -1);
    char path[260];
    EXPECT_GT(GUI_GetModulePath(path), 0);
    EXPECT_EQ(std::string(path), std::filesystem::read_symlink("/proc/self/exe").string());
}

// A watched socket ends the wait when a datagram arrives, as input does.
TEST_F(FrontDrivers, AWatchedSocketEndsTheWaitWithItsDatagram) {
    const int a = socket(AF_INET, SOCK_DGRAM, 0), b = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    // The port stays 0, so bind picks a free one; getsockname then writes it back into the address
    // that sendto uses.
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(a, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
    socklen_t size = sizeof at;
    ASSERT_EQ(getsockname(a, reinterpret_cast<sockaddr*>(&at), &size), 0);
    HOST_WatchSocket(a);
    HOST_WatchSocket(a);
    EXPECT_EQ(HOST_WatchedSockets().size(), 1u);
    EXPECT_EQ(GUI_WaitMessageTimed(-1, 50), 0);   // nothing came: the time passes
    const char byte = 1;
    // The datagram is queued on the socket before the wait begins, so no second thread is needed.
    ASSERT_EQ(sendto(b, &byte, 1, 0, reinterpret_cast<sockaddr*>(&at), sizeof at), 1);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(GUI_WaitMessageTimed(-1, 20000), 1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    // One call must be enough although the socket was registered twice.
    HOST_UnwatchSocket(a);
    EXPECT_TRUE(HOST_WatchedSockets().empty());
    close(a);
    close(b);
}
