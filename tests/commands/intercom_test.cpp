// InterCom between two instances, here one process serving its own packets through the request
// server as a peer would; the pipe channels on real FIFOs; Eval.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "app/mainloop.h"
#include "commands/intercom/intercom.h"
#include "commands_fixture.h"
#include "core/exprvalue.h"
#include "core/services.h"
#include "expr/genfunc.h"
#include "platform/clock.h"
#include "script/vlq.h"
#include "win/area.h"

namespace {

using Packet = std::vector<std::uint8_t>;
std::vector<Packet> g_sent;
// With the loop back off a packet is recorded and nobody answers it. SetUp turns it on, so a test
// that wants silence clears it in its own body.
bool g_loopback = false;

// The link's send: recorded, and with the loop back on served at once as the peer would.
void Send(const std::uint8_t* packet, int length, const std::uint8_t* target) {
    // The packet is recorded before it is served because serving re-enters this function with the
    // answer. That keeps g_sent in sending order: the request first, its answer behind it.
    g_sent.emplace_back(packet, packet + length);
    if (g_loopback) HOST_ServeInterComRequest(packet, length, target, 0);
}
bool Resolve(const char* name, std::uint8_t* target) {
    // One name is known. Any other is refused, which is how the "nowhere:1" case gets its
    // "#win_icnnf".
    if (std::string(name) != "localhost:20011") return false;
    target[0] = 127;
    return true;
}

struct InterComTest : CommandsTest {
    HostLinkServices saved;
    void SetUp() override {
        CommandsTest::SetUp();
        saved = HOST_Link();
        HOST_Link().interComSend = Send;
        COM_InterComNames().resolve = Resolve;
        g_sent.clear();
        g_loopback = true;
    }
    void TearDown() override {
        COM_InterComNames().resolve = nullptr;
        // The whole service table goes back to the copy taken in SetUp. The resolver is not part
        // of that table and is cleared on its own.
        HOST_Link() = saved;
        // A test's ManualClock is a local that is gone once the body returns, so the clock pointer
        // is dropped before the base class tears down.
        PLAT_SetClock(nullptr);
        CommandsTest::TearDown();
    }
};

TEST_F(InterComTest, PingIsAnsweredOnceAndShowsTheRoundTrip) {
    ManualClock clock;   // the answer comes back at once: on a stopped clock the delay is 0ms
    PLAT_SetClock(&clock);
    ASSERT_EQ(Run("INTERCOM.PING localhost:20011"), 1) << RaisedKey();
    ASSERT_EQ(g_sent.size(), 2u);   // the PING and its answer, not a PING back
    EXPECT_EQ(g_sent[0], Packet{COM_IC_PING});
    EXPECT_EQ(g_sent[1], Packet{COM_IC_PING_ANSWER});
    EXPECT_TRUE(ShownContains("InterCom PING received"));
    EXPECT_TRUE(ShownContains("InterCom PING response received, round trip delay 0ms"));
}

// 0x1FFFFFFFF keeps FFFFFFFF, which sign-extends to -1. The product 0x123456780 keeps 23456780,
// whose top bit is clear, so it stays positive.
TEST_F(InterComTest, EvaluateBringsBackTheLow32BitsSignExtended) {
    ASSERT_EQ(Run("INTERCOM.E localhost:20011 0x1FFFFFFFF"), 1) << RaisedKey();
    EXPECT_EQ(PAR_GetEvalValue(), -1);
    EXPECT_EQ(PAR_GetEvalType(), PAR_BIT_HEX);
    ASSERT_EQ(Run("INTERCOM.Evaluate localhost:20011 0x12345678*0x10"), 1) << RaisedKey();
    EXPECT_EQ(PAR_GetEvalValue(), 0x23456780);
    // The last packet is the answer, so the request is the one before it.
    const Packet request = g_sent[g_sent.size() - 2];
    // Behind the code byte come the 15 characters of the expression and its closing zero. The
    // explicit length 16 keeps that zero in the expected string.
    EXPECT_EQ(std::string(request.begin() + 1, request.end()), std::string("0x12345678*0x10\0", 16));
    EXPECT_EQ(Run("INTERCOM.E localhost:20011 nosuchsymbol+"), 0);
    EXPECT_EQ(RaisedKey(), "#win_icrerror");
}

TEST_F(InterComTest, SilenceEndsTheEvaluationAfterTwoSeconds) {
    g_loopback = false;
    ManualClock clock;
    PLAT_SetClock(&clock);
    EXPECT_EQ(Run("INTERCOM.E localhost:20011 1"), 0);
    EXPECT_EQ(RaisedKey(), "#win_ictimeout");
    // Nothing in the test body advances the clock, so the ticks read here passed during the
    // command's own wait.
    EXPECT_GE(clock.TickMs(), COM_IC_TIMEOUT_MS);
    EXPECT_LT(clock.TickMs(), COM_IC_TIMEOUT_MS + 10);
}

TEST_F(InterComTest, ExecuteSendsTheRestOfTheLineWithoutWaiting) {
    g_loopback = false;
    ASSERT_EQ(Run("INTERCOM.EXECUTE localhost:20011 PRINT \"hello\""), 1) << RaisedKey();
    ASSERT_EQ(g_sent.size(), 1u);
    // The text travels as typed, quotes included: 13 characters between the code byte and the
    // closing zero. The parentheses keep the macro from splitting the braces at their commas.
    EXPECT_EQ(g_sent[0], (Packet{COM_IC_EXECUTE, 'P', 'R', 'I', 'N', 'T', ' ', '"', 'h', 'e', 'l', 'l', 'o', '"', 0}));
    EXPECT_EQ(Run("INTERCOM.PING nowhere:1"), 0);
    EXPECT_EQ(RaisedKey(), "#win_icnnf");
}

TEST_F(InterComTest, EvalKeepsTheValueAndItsType) {
    ASSERT_EQ(Run("Eval 0x12345678*0x10"), 1) << RaisedKey();
    // The value needs 33 bits. Eval keeps them all, where INTERCOM.Evaluate cuts the same product
    // to 32.
    EXPECT_EQ(PAR_GetEvalValue(), 0x123456780LL);
    ASSERT_EQ(Run("Eval"), 1);
    EXPECT_EQ(PAR_GetEvalValue(), 0x123456780LL);
}

TEST_F(InterComTest, PipeChannelsOnARealFifo) {
    // Channel 5 is refused in either spelling, and so is a channel number without its "#".
    for (const char* bad : {"INTERCOM.POPEN #5 p.fifo", "INTERCOM.POPEN #05 p.fifo", "INTERCOM.PCLOSE 1"}) {
        EXPECT_EQ(Run(bad), 0) << bad;
        EXPECT_EQ(RaisedKey(), "##cbf_serror") << bad;
    }
    ASSERT_EQ(Run("INTERCOM.POPEN #1 p.fifo /Create"), 1) << RaisedKey();
    struct stat st {};
    ASSERT_EQ(::stat(Path("p.fifo").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(Run("INTERCOM.POPEN #1 other.fifo /Create"), 0);
    EXPECT_EQ(RaisedKey(), "#vlq_pipeopen");
    // A reader in another process.
    const std::string out = Path("got.txt");
    // The "&" lets system() return while head still waits for data. With "-n 1" head ends after
    // one line, without needing the channel to close first.
    ASSERT_EQ(std::system(("head -n 1 '" + Path("p.fifo") + "' > '" + out + "' &").c_str()), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_EQ(Run("INTERCOM.PWRITE #1 \"from the pipe\""), 1) << RaisedKey();
    // The shell creates the output file empty before head has read anything, so the loop waits for
    // content, not existence, for at most about two seconds.
    for (int i = 0; i < 200 && ReadFile(out).empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(ReadFile(out), "from the pipe\n");
    // "#0x1" names the same channel as "#1", so the second close finds it no longer open.
    ASSERT_EQ(Run("INTERCOM.PCLOSE #0x1"), 1) << RaisedKey();
    EXPECT_EQ(Run("INTERCOM.PCLOSE #1"), 0);
    EXPECT_EQ(RaisedKey(), "#vlq_pipenopen");
    EXPECT_EQ(Run("INTERCOM.PWRITE #2 \"x\""), 0);
    EXPECT_EQ(RaisedKey(), "#vlq_pipenopen");
}

TEST_F(InterComTest, PipeReadHandsTheTextToTheScriptsMacros) {
    ASSERT_EQ(Run("INTERCOM.POPEN #2 q.fifo /Create"), 1) << RaisedKey();
    // This runs in the foreground. Opening a FIFO for writing blocks until somebody has it open
    // for reading, so the channel must be opened first. The line then waits in the pipe for PREAD.
    ASSERT_EQ(std::system(("echo hello > '" + Path("q.fifo") + "'").c_str()), 0);
    WriteFile(Path("read.cmm"), "LOCAL &line\nINTERCOM.PREAD #2 &line\nPRINT \"got &line\"\nENDDO\n");
    const std::size_t before = AREA_Text().size();
    ASSERT_EQ(Run("DO " + Path("read.cmm")), 1) << RaisedKey();
    // DO only starts the script, and its commands run one per step here. The bound ends the loop
    // even if the script keeps running.
    for (int i = 0; i < 1000 && VLQ_ScriptRunning(); ++i) {
        try {
            VLQ_ExecuteStep();
        } catch (const CbfUnwind&) {
            // A failing command leaves the step by throwing. It is closed here so that the next
            // step can run.
            CBF_EndCommand(0);
        }
    }
    EXPECT_NE(AREA_Text().substr(before).find("got hello"), std::string::npos) << AREA_Text().substr(before);
    ASSERT_EQ(Run("INTERCOM.PCLOSE #2"), 1);
}

}  // namespace
