/*
 * Drives the monitor back end from its message entry down to the bytes on the line. A test opens a
 * line by sending the set-mode command with the line's name as data, then sends commands and
 * compares the answer length, the status and the requests recorded by the far end. That far end is
 * a FarMonitor on a loopback address or a pty, or a byte script for the fuzzed frames. The
 * commands of a test share one message buffer, so an answer has to be checked before the next
 * command overwrites it. The open line is state outside the fixture and is closed after each test.
 */
#include <fcntl.h>
#include <pty.h>
#include <termios.h>

#include <cstring>
#include <deque>
#include <string>

#include "fuzz_support.h"
#include "link/backends/monitor.h"
#include "link/drivers/serial.h"
#include "link/emu_state.h"
#include "link/farend/loopback_socket.h"
#include "link/farend/monitor_farend.h"
#include "link/link_fixture.h"

namespace {

class MonitorLine : public LinkFixture {
protected:
    LinkMessage* m = nullptr;
    void SetUp() override {
        LinkFixture::SetUp();
        LINK_InitLinkState();
        m = LINK_GetMessage();
    }
    void TearDown() override {
        // Runs before the base class resets the link. It is also reached with no line open, as
        // after the pty test, which has closed its own.
        LINK_CloseMonitorLine();
        LinkFixture::TearDown();
    }
    // Calls the back end directly rather than through LINK_Transmit, so the result is the bare
    // answer length and the status stays in m. It fills in the header only: data to be written
    // must be in m->data() beforehand.
    int Send(int command, std::uint32_t address = 0, std::uint32_t length = 0, int subcode = 0) {
        m->bytes[LM_COMMAND] = static_cast<std::uint8_t>(command);
        m->bytes[LM_SUBCODE] = static_cast<std::uint8_t>(subcode);
        LINK_Put32(m, LM_ADDRESS, address);
        LINK_Put32(m, LM_LENGTH, length);
        LINK_Put32(m, LM_ACCESS, 0);
        LINK_Put32(m, LM_WIDTH, 1);
        return LINK_MonitorBackEnd(m, 0, 0);
    }
    int Open(const char* name) {
        // Clears what an earlier answer left, so no old text follows the name.
        std::memset(m->data(), 0, 256);
        std::strcpy(reinterpret_cast<char*>(m->data()), name);
        // Subcode 1 opens the line named in the data. A good open answers 16; a failed one answers
        // 200 with its text in the data.
        return Send(LINK_CMD_SET_MODE, 0, 0, 1);
    }
    std::string Text() const { return reinterpret_cast<const char*>(m->data()); }
    std::vector<std::uint8_t> Log() const {
        // The log is a 16-bit count at byte 160 with the entries from byte 162. The five two-byte
        // entries of the silent monitor test give n = 10.
        const int n = LINK_Get16(m, 160);
        return {m->bytes + 162, m->bytes + 162 + n};
    }
};

// The tests that use this pass port 0 to FarMonitor, so the port is known only once it exists and
// must be asked for.
std::string Net(const FarMonitor& far) { return "NET 127.0.0.2:" + std::to_string(far.Port()); }

TEST_F(MonitorLine, ReadsGoInPiecesWithTheirCheckByte) {
    FarMonitor far("127.0.0.2", 0);
    ASSERT_TRUE(far.Ok());
    // Multiplying by 7 makes the pieces differ: byte 0 is 0, but byte 240 is 1680 mod 256 = 144. A
    // piece stored at the wrong place would show up in the comparison.
    for (int i = 0; i < 0x400; ++i) far.memory[0x1000 + i] = static_cast<std::uint8_t>(i * 7);
    ASSERT_EQ(Open(Net(far).c_str()), 16);
    ASSERT_EQ(LINK_Status(m), 1) << Text();

    EXPECT_EQ(Send(LINK_CMD_READ, 0x1000, 16), LINK_HEADER_SIZE + 16);
    EXPECT_EQ(LINK_Status(m), 1);
    ASSERT_EQ(far.Requests().size(), 1u);
    // The address is most significant byte first in bytes 3 to 6, the length is in byte 7. The
    // check byte is the sum of the bytes before it plus the 9 bytes of the request: 1 + 1 + 0x10 +
    // 0x10 = 0x22, and 0x22 + 9 = 0x2B.
    EXPECT_EQ(far.Requests()[0], (std::vector<std::uint8_t>{1, 0, 1, 0, 0, 0x10, 0, 0x10, 0x2B}));
    EXPECT_EQ(std::memcmp(m->data(), &far.memory[0x1000], 16), 0);

    EXPECT_EQ(Send(LINK_CMD_READ, 0x1000, 500), LINK_HEADER_SIZE + 500);
    const auto requests = far.Requests();
    // The earlier read plus three pieces: 500 = 240 + 240 + 20. The last piece starts at 480.
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[1][7], 240);
    EXPECT_EQ(requests[2][7], 240);
    EXPECT_EQ(requests[3][7], 20);
    EXPECT_EQ(LINK_GetBE32(&requests[3][3]), 0x1000u + 480);
    EXPECT_EQ(std::memcmp(m->data(), &far.memory[0x1000], 500), 0);

    // A write's check byte counts its data bytes once more.
    m->data()[0] = 0xAB;
    m->data()[1] = 0xCD;
    EXPECT_EQ(Send(LINK_CMD_WRITE, 0x2000, 2), 16);
    EXPECT_EQ(LINK_Status(m), 1);
    const auto write = far.Requests().back();
    // Here 2 + 1 + 0x20 + 2 = 0x25, plus 9 for the header and 2 for the data gives 0x30. The
    // values 0xAB and 0xCD are not part of the sum.
    EXPECT_EQ(write, (std::vector<std::uint8_t>{2, 0, 1, 0, 0, 0x20, 0, 2, 0x30, 0xAB, 0xCD}));
    EXPECT_EQ(far.memory[0x2001], 0xCD);

    // Too much at once, and commands the monitor does not know: no traffic.
    const std::size_t before = far.Requests().size();
    EXPECT_EQ(Send(LINK_CMD_READ, 0, 4097), 16);
    EXPECT_EQ(LINK_Status(m), 255);
    EXPECT_EQ(Send(LINK_CMD_VCO), 16);
    EXPECT_EQ(LINK_Status(m), 255);
    EXPECT_EQ(far.Requests().size(), before);
}

TEST_F(MonitorLine, ChecksumsAndExceptions) {
    FarMonitor far("127.0.0.2", 0);
    ASSERT_TRUE(far.Ok());
    far.memory[0x10] = 0x42;
    ASSERT_EQ(Open(Net(far).c_str()), 16);

    far.zeroChecksum = true;
    std::uint8_t request[9] = {1, 0, 1, 0, 0, 0, 0x10, 1, 0};
    request[8] = static_cast<std::uint8_t>(1 + 1 + 0x10 + 1 + 9);
    std::uint8_t answer[16];
    // Goes in as the space in the answer buffer and comes out as the number of bytes received, so
    // it is set again before each exchange.
    int room = sizeof answer;
    MonitorLog log;
    EXPECT_EQ(LINK_MonitorExchange(request, 9, answer, &room, &log), 0);
    EXPECT_EQ(room, 1);
    EXPECT_EQ(answer[0], 0x42);
    EXPECT_EQ(log.count, 0);
    far.zeroChecksum = false;

    // A wrong checksum is logged and the monitor is asked again.
    far.badChecksumOnce = true;
    room = sizeof answer;
    EXPECT_EQ(LINK_MonitorExchange(request, 9, answer, &room, &log), 0);
    ASSERT_GE(log.count, 2);
    EXPECT_EQ(log.bytes[2], MONLOG_CHECKSUM);
    EXPECT_EQ(answer[0], 0x42);

    // The monitor's own codes are multiples of 16; the back end turns each into a link status, for
    // example 32 into 25.
    const struct { int code, status; } rows[] = {{16, 6}, {32, 25}, {48, 23}, {64, 24}, {80, 29}, {96, 30}, {112, 26}};
    for (const auto& r : rows) {
        far.answerStatus = r.code;
        Send(LINK_CMD_READ, 0x10, 1);
        EXPECT_EQ(LINK_Status(m), r.status) << r.code;
    }
}

TEST_F(MonitorLine, ASilentMonitorEndsInATimeoutWithTheLog) {
    FarMonitor far("127.0.0.2", 0);
    ASSERT_TRUE(far.Ok());
    ASSERT_EQ(Open(Net(far).c_str()), 16);
    far.silent = true;
    // The answer grows from 16 to 760 bytes because it carries the log. Four time-outs are
    // recorded before the entry that says the retries are used up.
    EXPECT_EQ(Send(LINK_CMD_READ, 0, 4), 760);
    EXPECT_EQ(LINK_Status(m), EMU_ERR_TIME);
    const std::vector<std::uint8_t> expected{MONLOG_TIMEOUT, 0, MONLOG_TIMEOUT, 0, MONLOG_TIMEOUT, 0,
                                             MONLOG_TIMEOUT, 0, MONLOG_RETRIES_USED, 0};
    EXPECT_EQ(Log(), expected);
}

TEST_F(MonitorLine, GoThenTheAnnouncedStopIsPolled) {
    FarMonitor far("127.0.0.2", 0);
    ASSERT_TRUE(far.Ok());
    ASSERT_EQ(Open(Net(far).c_str()), 16);
    EXPECT_EQ(Send(LINK_CMD_GO), 16);
    EXPECT_EQ(LINK_Status(m), 1);
    // Go is the bare command byte, without address, length or check byte.
    EXPECT_EQ(far.Requests().back(), std::vector<std::uint8_t>{5});
    // 145 is the 144-byte message header plus one byte, the running flag.
    EXPECT_EQ(Send(LINK_CMD_STATUS), 145);   // still running
    EXPECT_EQ(m->data()[0], 1);
    far.AnnounceStop();
    EXPECT_EQ(Send(LINK_CMD_STATUS, 0, 0, 1), 150);
    EXPECT_EQ(LINK_Status(m), 1);
    EXPECT_EQ(m->data()[0], 0);

    // A step with register data carries them behind a header of their length.
    for (int i = 0; i < 4; ++i) m->data()[i] = static_cast<std::uint8_t>(0x10 + i);
    // For a step the address field holds the number of register bytes. The request is a 9-byte
    // header plus these 4, hence the 13 below.
    EXPECT_EQ(Send(LINK_CMD_STEP, 4), 16);
    const auto step = far.Requests().back();
    ASSERT_EQ(step.size(), 13u);
    EXPECT_EQ(step[0], 6);
    EXPECT_EQ(step[7], 4);
    EXPECT_EQ(step[12], 0x13);
}

// Datagrams from anyone but the monitor are not its bytes: a stranger's stop announcement and
// poll answer are never taken as a stop, nor mixed into an exchange.
TEST_F(MonitorLine, AStrangersDatagramsAreNotTheMonitors) {
    FarMonitor far("127.0.0.2", 0);
    ASSERT_TRUE(far.Ok());
    far.memory[0x10] = 0x42;
    ASSERT_EQ(Open(Net(far).c_str()), 16);
    LoopbackSocket stranger;
    stranger.SendTo(far.Port(), {' '});
    stranger.SendTo(far.Port(), {0, 0x10, 0x00, 0x10});
    // Gives the datagrams time to arrive, so the poll really meets them and does not pass because
    // they were late.
    usleep(20000);
    EXPECT_EQ(Send(LINK_CMD_STATUS), 145);
    EXPECT_EQ(m->data()[0], 1);
    // Its last byte matches the sum of the others, 1 + 0x99 = 0x9A, so a checksum test alone would
    // not keep it out of the read that follows.
    stranger.SendTo(far.Port(), {1, 0, 0x99, 0, 0x9A});
    EXPECT_EQ(Send(LINK_CMD_READ, 0x10, 1), LINK_HEADER_SIZE + 1);
    EXPECT_EQ(LINK_Status(m), 1);
    EXPECT_EQ(m->data()[0], 0x42);
}

TEST_F(MonitorLine, NetWithoutAPortUsesTheDefault) {
    FarMonitor far("127.0.0.2", MONITOR_DEFAULT_PORT);
    // The default port is fixed and may be in use on the machine, which says nothing about the
    // code under test.
    if (!far.Ok()) GTEST_SKIP() << "port 20000 is taken on 127.0.0.2";
    ASSERT_EQ(Open("NET 127.0.0.2"), 16);
    ASSERT_EQ(LINK_Status(m), 1) << Text();
    far.memory[4] = 9;
    Send(LINK_CMD_READ, 4, 1);
    EXPECT_EQ(LINK_Status(m), 1);
    EXPECT_EQ(m->data()[0], 9);
}

TEST_F(MonitorLine, OpenFailuresAnswerTheirText) {
    const struct { const char* name; const char* text; } rows[] = {
        {"NET no-such-host.invalid", "node name (no-such-host.invalid) unknown"},
        {"/dev/zq7-no-such-line", "Cannot open communication port"},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(Open(r.name), 200);
        EXPECT_EQ(LINK_Status(m), EMU_ERR_EMULATOR_TEXT2);
        EXPECT_EQ(Text(), r.text);
    }
}

TEST_F(MonitorLine, SerialLineOnAPty) {
    int master = -1, slave = -1;
    char name[64];
    ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
    {
        // The inner block ends the far end's life before the master descriptor it works on is
        // closed.
        FarMonitor far(master);
        far.memory[0x300] = 0x77;
        ASSERT_EQ(Open((std::string(name) + " baud=115200 stop=2").c_str()), 16);
        ASSERT_EQ(LINK_Status(m), 1) << Text();
        termios t{};
        // Terminal settings belong to the device and not to one descriptor, so the test's own
        // slave end shows what the back end set through the name.
        ASSERT_EQ(tcgetattr(slave, &t), 0);
        EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B115200));
        EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
        // The pty driver keeps no parity of its own; stop bits and the raw mode it does keep.
        EXPECT_TRUE(t.c_cflag & CSTOPB);
        EXPECT_FALSE(t.c_lflag & ICANON);
        Send(LINK_CMD_READ, 0x300, 1);
        EXPECT_EQ(LINK_Status(m), 1);
        EXPECT_EQ(m->data()[0], 0x77);
        // 12345 is none of the termios Bxxx rates, so the device is there but its parameters
        // cannot be set.
        EXPECT_EQ(Open((std::string(name) + " baud=12345").c_str()), 200);
        EXPECT_EQ(Text(), "Cannot set communication parameters");
        LINK_CloseMonitorLine();
    }
    close(slave);
    close(master);
}

TEST(SerialSettings, Keywords) {
    // A later keyword replaces an earlier one, so 9600 followed by 115200 gives 115200. Lower-case
    // parity letters are accepted and stored in upper case, and stop=1.5 is stored as 2. Keywords
    // left out give 9600, N, 8 and 1. In rows with ok 0 the remaining columns are not compared.
    const struct { const char* text; int ok; std::uint32_t baud; char parity; int data, stop; } rows[] = {
        {"baud=9600 parity=N data=8 stop=1", 1, 9600, 'N', 8, 1},
        {"baud=9600 parity=N data=8 stop=1  baud=115200 parity=o", 1, 115200, 'O', 8, 1},
        {"data=7 stop=2 parity=M", 1, 9600, 'M', 7, 2},
        {"stop=1.5", 1, 9600, 'N', 8, 2},
        {"data=9", 0, 9600, 'N', 8, 1},
        {"parity=X", 0, 9600, 'N', 8, 1},
        {"speed=9600", 0, 9600, 'N', 8, 1},
        {"baud", 0, 9600, 'N', 8, 1},
    };
    for (const auto& r : rows) {
        SerialSettings s;
        EXPECT_EQ(LINK_ParseSerialSettings(r.text, &s), r.ok) << r.text;
        if (!r.ok) continue;
        EXPECT_EQ(s.baud, r.baud) << r.text;
        EXPECT_EQ(s.parity, r.parity) << r.text;
        EXPECT_EQ(s.dataBits, r.data) << r.text;
        EXPECT_EQ(s.stopBits, r.stop) << r.text;
    }
}

// The far end's bytes come from a script; what the host sends is dropped.
std::deque<std::uint8_t> g_script;
int ScriptSend(const std::uint8_t*, int) { return 0; }
// Returns at once with what is left, 0 when the script is empty, so a truncated frame costs the
// fuzz run no waiting.
int ScriptReceive(std::uint8_t* buffer, int count, int) {
    int n = 0;
    while (n < count && !g_script.empty()) {
        buffer[n++] = g_script.front();
        g_script.pop_front();
    }
    return n;
}

TEST(MonitorFrames, FuzzedAnswersNeverOverrunTheRoom) {
    LINK_MonitorSetLineForTests(ScriptSend, ScriptReceive);
    // The length is passed along because the frames contain zero bytes, at which a string built
    // from the bare literal would end.
    const std::vector<std::string> seeds = {
        std::string("?  \x02\x00\x11\x22\x00\x35", 10),
        std::string("\xFF?\x00 \x01\x30\x05\x00\x00\x36", 10),
        std::string("?x   \x01\x00\x07\x00\x08", 10),
        std::string(" \x00\x10\x00\x10", 5),
    };
    fuzz::Mutator mutator(51, seeds);
    const std::uint8_t request[1] = {0};
    fuzz::Run(mutator, seeds, {3000, std::chrono::seconds(5)}, [&](const std::string& input) {
        g_script.assign(input.begin(), input.end());
        // Room for 8 bytes plus 4 filled with 0xEE; a write past the room would change answer[8].
        std::uint8_t answer[8 + 4];
        std::memset(answer, 0xEE, sizeof answer);
        int room = 8;
        MonitorLog log;
        const int r = LINK_MonitorExchange(request, 1, answer, &room, &log);
        // Either failure, success, or a monitor code with its low four bits clear, as in the
        // status table above.
        EXPECT_TRUE(r == -1 || r == 0 || (r & 0x0F) == 0);
        EXPECT_LE(room, 8);
        EXPECT_EQ(answer[8], 0xEE);
        EXPECT_LE(log.count, MONITOR_LOG_ROOM);
        // The exchange has consumed the script, so it is filled again to give the stop check the
        // same bytes.
        g_script.assign(input.begin(), input.end());
        MonitorLog stopLog;
        const int s = LINK_MonitorCheckStop(1, &stopLog);
        EXPECT_GE(s, -1);
        EXPECT_LE(stopLog.count, MONITOR_LOG_ROOM);
    });
    // The replaced line functions are global; setting them back keeps later tests off the script.
    LINK_MonitorSetLineForTests(nullptr, nullptr);
}

}  // namespace
