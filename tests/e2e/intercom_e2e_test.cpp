// InterCom between two zq7 processes on 127.0.0.1: a ping and an evaluation go from one to the
// other and their answers come back.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e_support.h"

using namespace e2e;

namespace {

TEST(InterComE2e, PingAndEvaluateReachAnotherInstanceAndAnswer) {
    Dir dir;
    const std::vector<std::string> ports = FreeUdpPorts(2);
    const std::string& receiverPort = ports[0];
    dir.Write("r.zq7", "SCREEN=\n\nKEY=\n\nRXN=+SIM\n\nIC=NETASSIST\nPORT=" + receiverPort + "\n\n");
    dir.Write("s.zq7", "SCREEN=\n\nKEY=\n\nRXN=+SIM\n\nIC=NETASSIST\nPORT=" + ports[1] + "\n\n");
    // The receiver's script is running (it said so) before the sender starts, however slowly
    // either program starts, and waits until the test has seen the sender end.
    dir.Write("r.cmm", "PRINT \"@receiver ready\"\nWAIT OS.FILE(sender-done) 60.s\nQUIT\n");
    dir.Write("s.cmm",
              "INTERCOM.PING localhost:" + receiverPort + "\n"
              "INTERCOM.E localhost:" + receiverPort + " 1+2\n"
              "PRINT \"@eval \" EVAL()\n"
              "QUIT\n");
    PipeSession receiver(dir, {"-c", "r.zq7,r.cmm"});
    ASSERT_TRUE(receiver.WaitFor("@receiver ready", 0, 30)) << receiver.seen;
    const Result sender = RunZq7(dir, {"-c", "s.zq7,s.cmm"}, "", {}, 30);
    dir.Write("sender-done", "");
    EXPECT_TRUE(receiver.WaitFor("InterCom PING received", 0, 30)) << receiver.seen;
    receiver.EndInput();
    EXPECT_EQ(receiver.Wait(30), 0) << receiver.seen;
    ASSERT_EQ(sender.code, 0) << sender.out << sender.err;
    EXPECT_NE(sender.out.find("InterCom PING response received"), std::string::npos) << sender.out;
    EXPECT_NE(sender.out.find("@eval 3"), std::string::npos) << sender.out;
}

// An instance idle at its prompt, its standard input a pipe held open, serves what another sends
// it: evaluations (only the low 32 bits of a value travel), a ping and a command.
TEST(InterComE2e, AnInstanceIdleAtItsPromptServesAnother) {
    Dir dir;
    const std::vector<std::string> ports = FreeUdpPorts(2);
    const std::string &idlePort = ports[0], &senderPort = ports[1];
    dir.Write("idle.zq7", "SCREEN=\n\nKEY=\n\nRXN=+SIM\n\nIC=NETASSIST\nPORT=" + idlePort + "\n\n");
    dir.Write("s.zq7", "SCREEN=\n\nKEY=\n\nRXN=+SIM\n\nIC=NETASSIST\nPORT=" + senderPort + "\n\n");
    const struct {
        const char* expression;
        const char* value;
    } cases[] = {{"1+2", "3"}, {"0x10", "10"}, {"0x123456789", "23456789"}};
    const std::string to = "localhost:" + idlePort;
    // The ping goes first: the other instance answers in order, so its answer has come by the
    // time the evaluations' answers have, however slowly either program runs.
    std::string script = "INTERCOM.PING " + to + "\n";
    for (const auto& c : cases)
        script += "INTERCOM.Evaluate " + to + " " + c.expression + "\nPRINT \"@eval " + c.expression + " \" EVAL()\n";
    script += "INTERCOM.EXECUTE " + to + " PRINT \"@executed\"\nQUIT\n";
    dir.Write("s.cmm", script);

    PipeSession idle(dir, {"-c", "idle.zq7"});
    idle.Type("PRINT \"@ready\"\n");
    ASSERT_TRUE(idle.WaitFor("@ready")) << idle.seen;
    const Result sender = RunZq7(dir, {"-c", "s.zq7,s.cmm"}, "", {}, 30);
    EXPECT_TRUE(idle.WaitFor("@executed")) << idle.seen;
    idle.EndInput();
    EXPECT_EQ(idle.Wait(), 0) << idle.seen;
    ASSERT_EQ(sender.code, 0) << sender.out << sender.err;
    for (const auto& c : cases)
        EXPECT_NE(sender.out.find(std::string("@eval ") + c.expression + " " + c.value + "\n"), std::string::npos)
            << c.expression << "\n" << sender.out;
    EXPECT_EQ(sender.out.find("InterCom timeout"), std::string::npos) << sender.out;
    EXPECT_NE(sender.out.find("InterCom PING response received, round trip delay "), std::string::npos) << sender.out;
    EXPECT_NE(idle.seen.find("InterCom PING received"), std::string::npos) << idle.seen;
    EXPECT_EQ(idle.seen.find("illegal character"), std::string::npos) << idle.seen;
}

// A request that fails on the receiving side is answered as failed and leaves the script running
// there alone: the sender hears of the failure, the receiver's script goes on to its end.
TEST(InterComE2e, AFailingRequestIsAnsweredAndLeavesTheReceiversScriptRunning) {
    Dir dir;
    const std::vector<std::string> ports = FreeUdpPorts(2);
    const std::string &receiverPort = ports[0], &senderPort = ports[1];
    dir.Write("r.zq7", "SCREEN=\n\nKEY=\n\nRXN=+SIM\n\nIC=NETASSIST\nPORT=" + receiverPort + "\n\n");
    dir.Write("s.zq7", "SCREEN=\n\nKEY=\n\nRXN=+SIM\n\nIC=NETASSIST\nPORT=" + senderPort + "\n\n");
    // The receiver's script is running (it said so) before anything is sent, however slowly either
    // program starts.
    dir.Write("r.cmm", "PRINT \"@receiver ready\"\nWAIT 5.s\nPRINT \"@receiver went on\"\n");
    const std::string to = "localhost:" + receiverPort;
    PipeSession receiver(dir, {"-c", "r.zq7,r.cmm"});
    ASSERT_TRUE(receiver.WaitFor("@receiver ready")) << receiver.seen;
    const Result sender = RunZq7(dir, {"-c", "s.zq7"},
                                 "INTERCOM.EXECUTE " + to + " PRINT nosuchsymbol\n"
                                 "INTERCOM.E " + to + " nosuchsymbol\n"
                                 "INTERCOM.E " + to + " 1+2\n"
                                 "PRINT \"@eval \" EVAL()\n"
                                 "QUIT\n",
                                 {}, 30);
    EXPECT_TRUE(receiver.WaitFor("@receiver went on", 0, 30)) << receiver.seen;
    receiver.EndInput();
    EXPECT_EQ(receiver.Wait(), 0) << receiver.seen;
    EXPECT_NE(sender.out.find("InterCom evaluation failed on the other side"), std::string::npos) << sender.out;
    EXPECT_NE(sender.out.find("@eval 3"), std::string::npos) << sender.out;
}

// An InterCom datagram is read into 1,000 bytes: a longer one arrives cut there, and the
// instance goes on serving the next one.
TEST(InterComE2e, ADatagramLongerThanAThousandBytesIsCut) {
    Dir dir;
    const std::vector<std::string> ports = FreeUdpPorts(2);
    dir.Write("r.zq7", "SCREEN=\n\nKEY=\n\nRXN=+SIM\n\nIC=NETASSIST\nPORT=" + ports[0] + "\nDIAG=diag.txt\n\n");
    PipeSession idle(dir, {"-c", "r.zq7"});
    idle.Type("PRINT \"@ready\"\n");
    ASSERT_TRUE(idle.WaitFor("@ready")) << idle.seen;
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in own{};
    own.sin_family = AF_INET;
    own.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    own.sin_port = htons(static_cast<std::uint16_t>(std::stoi(ports[1])));
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&own), sizeof own), 0);
    sockaddr_in to = own;
    to.sin_port = htons(static_cast<std::uint16_t>(std::stoi(ports[0])));
    // A command to run (sub-port 5, from instance 2): its text, then its end.
    auto send = [&](const std::string& command) {
        const std::uint16_t port = ntohs(own.sin_port);
        std::string d = {0x44, 0x25, static_cast<char>(port & 0xFF), static_cast<char>(port >> 8), 2};
        d += command;
        d.push_back(0);
        return sendto(fd, d.data(), d.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) ==
               static_cast<ssize_t>(d.size());
    };
    ASSERT_TRUE(send("PRINT \"" + std::string(1000, 'y') + "\" \"@END\""));   // 1,020 bytes
    ASSERT_TRUE(send("PRINT \"@after\""));
    EXPECT_TRUE(idle.WaitFor("@after")) << idle.seen;
    close(fd);
    idle.EndInput();
    EXPECT_EQ(idle.Wait(), 0) << idle.seen;
    EXPECT_EQ(idle.seen.find("@END"), std::string::npos) << idle.seen;
    std::stringstream trace;
    trace << std::ifstream(dir.path / "diag.txt").rdbuf();
    const std::string diag = trace.str();
    EXPECT_NE(diag.find("receive merge maxlen: 1000, from: 127.0.0.1:" + ports[1] + " len: 1000 msg: 44 25"),
              std::string::npos) << diag;
    EXPECT_EQ(diag.find("len: 1020"), std::string::npos) << diag;
}

}  // namespace
