// InterCom between two zq7 processes on 127.0.0.1: a ping and an evaluation go from one to the
// other and their answers come back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "e2e_support.h"

using namespace e2e;

namespace {

TEST(InterComE2e, PingAndEvaluateReachAnotherInstanceAndAnswer) {
    Dir dir;
    const int base = 30000 + static_cast<int>(getpid() % 10000) * 2;
    const std::string receiverPort = std::to_string(base), senderPort = std::to_string(base + 1);
    dir.Write("r.zq7", "SCREEN=\n\nKEY=\n\nRXN=+SIM\n\nIC=NETASSIST\nPORT=" + receiverPort + "\n\n");
    dir.Write("s.zq7", "SCREEN=\n\nKEY=\n\nRXN=+SIM\n\nIC=NETASSIST\nPORT=" + senderPort + "\n\n");
    dir.Write("r.cmm", "WAIT 4.s\nQUIT\n");
    dir.Write("s.cmm",
              "WAIT 0.5s\n"
              "INTERCOM.PING localhost:" + receiverPort + "\n"
              "INTERCOM.E localhost:" + receiverPort + " 1+2\n"
              "PRINT \"@eval \" EVAL()\n"
              "WAIT 0.3s\n"
              "QUIT\n");
    Result receiver;
    std::thread r([&] { receiver = RunZq7(dir, {"-c", "r.zq7,r.cmm"}, "", {}, 30); });
    const Result sender = RunZq7(dir, {"-c", "s.zq7,s.cmm"}, "", {}, 30);
    r.join();
    ASSERT_EQ(sender.code, 0) << sender.out << sender.err;
    ASSERT_EQ(receiver.code, 0) << receiver.out << receiver.err;
    EXPECT_NE(receiver.out.find("InterCom PING received"), std::string::npos) << receiver.out;
    EXPECT_NE(sender.out.find("InterCom PING response received"), std::string::npos) << sender.out;
    EXPECT_NE(sender.out.find("@eval 3"), std::string::npos) << sender.out;
}

// A request that fails on the receiving side is answered as failed and leaves the script running
// there alone: the sender hears of the failure, the receiver's script goes on to its end.
TEST(InterComE2e, AFailingRequestIsAnsweredAndLeavesTheReceiversScriptRunning) {
    Dir dir;
    const int base = 40000 + static_cast<int>(getpid() % 10000) * 2;
    const std::string receiverPort = std::to_string(base), senderPort = std::to_string(base + 1);
    dir.Write("r.zq7", "SCREEN=\n\nKEY=\n\nRXN=+SIM\n\nIC=NETASSIST\nPORT=" + receiverPort + "\n\n");
    dir.Write("s.zq7", "SCREEN=\n\nKEY=\n\nRXN=+SIM\n\nIC=NETASSIST\nPORT=" + senderPort + "\n\n");
    dir.Write("r.cmm", "WAIT 3.s\nPRINT \"@receiver went on\"\nQUIT\n");
    dir.Write("s.cmm", "WAIT 0.5s\n");
    const std::string to = "localhost:" + receiverPort;
    Result receiver;
    std::thread r([&] { receiver = RunZq7(dir, {"-c", "r.zq7,r.cmm"}, "", {}, 30); });
    const Result sender = RunZq7(dir, {"-c", "s.zq7,s.cmm"},
                                 "INTERCOM.EXECUTE " + to + " PRINT nosuchsymbol\n"
                                 "INTERCOM.E " + to + " nosuchsymbol\n"
                                 "INTERCOM.E " + to + " 1+2\n"
                                 "PRINT \"@eval \" EVAL()\n"
                                 "QUIT\n",
                                 {}, 30);
    r.join();
    EXPECT_NE(sender.out.find("InterCom evaluation failed on the other side"), std::string::npos) << sender.out;
    EXPECT_NE(sender.out.find("@eval 3"), std::string::npos) << sender.out;
    EXPECT_EQ(receiver.code, 0) << receiver.out << receiver.err;
    EXPECT_NE(receiver.out.find("@receiver went on"), std::string::npos) << receiver.out;
}

}  // namespace
