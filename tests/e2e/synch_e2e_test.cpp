// SYnch between two zq7 processes on 127.0.0.1, each on its own simulator with a program that runs
// for ever: the master's go starts the slave, and the master's stop at a breakpoint stops it.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e_support.h"

#ifdef ZQ7_E2E_PROGRAMS

using namespace e2e;

namespace {

// The address of a symbol in the cross tools' symbol table of the program.
std::uint32_t Symbol(const std::string& nmFile, const std::string& name) {
    std::istringstream nm(Read(nmFile));
    for (std::string a, kind, n; nm >> a >> kind >> n;)
        if (n == name) return static_cast<std::uint32_t>(std::stoul(a, nullptr, 16));
    return 0;
}

// The words printed behind "@name ".
std::vector<std::string> Seen(const std::string& out, const std::string& name) {
    const auto at = out.find("@" + name + " ");
    if (at == std::string::npos) return {};
    std::istringstream line(out.substr(at + name.size() + 2, out.find('\n', at) - at - name.size() - 2));
    std::vector<std::string> words;
    for (std::string w; line >> w;) words.push_back(w);
    return words;
}

TEST(SynchE2e, TheMastersGoStartsTheSlaveAndItsBreakStopsIt) {
    Dir dir;
    const std::vector<std::string> ports = FreeUdpPorts(2);
    const std::string &masterPort = ports[0], &slavePort = ports[1];
    const std::string program = std::string(ZQ7_E2E_PROGRAMS) + "/hotcold-h8300s";
    const std::string up = "SYStem.CPU H8S2377\nSYStem.Up\nData.LOAD.COFF " + program +
                           ".coff /INT16\nRegister.Set PC _start\n";
    dir.Write("m.zq7", "SCREEN=\n\nKEY=\n\nRXN=+SIM\n\nIC=NETASSIST\nPORT=" + masterPort + "\n\n");
    dir.Write("s.zq7", "SCREEN=\n\nKEY=\n\nRXN=+SIM\n\nIC=NETASSIST\nPORT=" + slavePort + "\n\n");
    // The slave has no breakpoint and nothing starts it but the master: only the master's notices
    // start and stop its endless loop. It says it is ready before the master starts, however
    // slowly either program starts; its waits end as soon as the notices came.
    dir.Write("s.cmm", up +
                           "SYnch.Connect localhost:" + masterPort + "\n"
                           "SYnch.SlaveGo ON\n"
                           "SYnch.SlaveBrk ON\n"
                           "PRINT \"@ready\"\n"
                           "WAIT STATE.RUN() 30.s\n"
                           "WAIT !STATE.RUN() 30.s\n"
                           "PRINT \"@slave \" STATE.RUN() \" \" REGISTER(PC)\n"
                           "QUIT\n");
    // The master stays until the test has seen where the slave stopped.
    dir.Write("m.cmm", up +
                           "Break.Set cold\n"
                           "SYnch.Connect localhost:" + slavePort + "\n"
                           "SYnch.MasterGo ON\n"
                           "SYnch.MasterBrk ON\n"
                           "Go\n"
                           "WAIT !STATE.RUN() 30.s\n"
                           "PRINT \"@master \" STATE.RUN() \" \" REGISTER(PC)\n"
                           "WAIT OS.FILE(slave-done) 60.s\n"
                           "QUIT\n");
    PipeSession slave(dir, {"-c", "s.zq7,s.cmm"});
    ASSERT_TRUE(slave.WaitFor("@ready", 0, 30)) << slave.seen;
    Result master;
    std::thread run([&] { master = RunZq7(dir, {"-c", "m.zq7,m.cmm"}, "", {}, 90); });
    // The slave's whole line of where it stopped.
    const bool slaveStopped = slave.WaitFor("@slave ", 0, 60) && slave.WaitFor("\n", slave.seen.find("@slave "), 10);
    dir.Write("slave-done", "");
    run.join();
    EXPECT_TRUE(slaveStopped) << slave.seen;
    EXPECT_EQ(slave.Wait(30), 0) << slave.seen;
    ASSERT_EQ(master.code, 0) << master.out << master.err;
    EXPECT_EQ(master.out.find("synch timeout"), std::string::npos) << master.out;
    EXPECT_EQ(slave.seen.find("synch timeout"), std::string::npos) << slave.seen;
    // The master stopped at its breakpoint.
    const std::vector<std::string> m = Seen(master.out, "master");
    ASSERT_EQ(m.size(), 2u) << master.out;
    EXPECT_EQ(m[0], "FALSE") << master.out;
    EXPECT_EQ(std::stoul(m[1], nullptr, 16), Symbol(program + ".nm", "_cold")) << master.out;
    // The slave ran with the master and stopped when it did, inside the program's loop (the
    // master may stop before the slave's script looks, so only where it stopped tells).
    const std::vector<std::string> sl = Seen(slave.seen, "slave");
    ASSERT_EQ(sl.size(), 2u) << slave.seen;
    EXPECT_EQ(sl[0], "FALSE") << slave.seen;
    const std::uint32_t pc = static_cast<std::uint32_t>(std::stoul(sl[1], nullptr, 16));
    EXPECT_GE(pc, Symbol(program + ".nm", "_hot")) << slave.seen;
    EXPECT_NE(pc, Symbol(program + ".nm", "_start")) << slave.seen;
}

}  // namespace

#endif

namespace {

using namespace e2e;

// The usual way to run a slave: idle at its prompt (standard input a pipe held open), where the
// master's notices reach it as they do a waiting script. Both run an endless loop; the master asks
// the slave for its run state while it runs and after its Break.
TEST(SynchE2e, ASlaveIdleAtItsPromptStartsAndStopsWithTheMaster) {
    Dir dir;
    const std::vector<std::string> ports = FreeUdpPorts(2);
    const std::string &masterPort = ports[0], &slavePort = ports[1];
    const std::string up = "B::\nSYStem.CPU H8S2377\nSYStem.Up\nData.Set 0x5000 %Word 0x40FE\nRegister.Set PC 0x5000\n";
    dir.Write("m.zq7", "SCREEN=\n\nKEY=\n\nRXN=+SIM\n\nIC=NETASSIST\nPORT=" + masterPort + "\n\n");
    dir.Write("s.zq7", "SCREEN=\n\nKEY=\n\nRXN=+SIM\n\nIC=NETASSIST\nPORT=" + slavePort + "\n\n");
    dir.Write("s.cmm", up + "SYnch.Connect localhost:" + masterPort + "\nSYnch.SlaveGo ON\nSYnch.SlaveBrk ON\nSYnch.ON\n"
                                "PRINT \"@ready\"\nENDDO\n");
    const std::string slave = "localhost:" + slavePort;
    dir.Write("m.cmm", up + "SYnch.Connect " + slave + "\nSYnch.MasterGo ON\nSYnch.MasterBrk ON\nSYnch.ON\n"
                                "Go\n"
                                "INTERCOM.Evaluate " + slave + " STATE.RUN()\n"
                                "PRINT \"@running \" EVAL()\n"
                                "Break\n"
                                "INTERCOM.Evaluate " + slave + " STATE.RUN()\n"
                                "PRINT \"@stopped \" EVAL()\n"
                                "QUIT\n");
    PipeSession s(dir, {"-c", "s.zq7,s.cmm"});
    ASSERT_TRUE(s.WaitFor("@ready")) << s.seen;
    const Result master = RunZq7(dir, {"-c", "m.zq7,m.cmm"}, "", {}, 30);
    s.Type("PRINT \"@done\"\n");
    EXPECT_TRUE(s.WaitFor("@done")) << s.seen;
    s.EndInput();
    EXPECT_EQ(s.Wait(), 0) << s.seen;
    ASSERT_EQ(master.code, 0) << master.out << master.err;
    EXPECT_EQ(master.out.find("synch timeout"), std::string::npos) << master.out;
    EXPECT_NE(master.out.find("@running 1\n"), std::string::npos) << master.out;
    EXPECT_NE(master.out.find("@stopped 0\n"), std::string::npos) << master.out;
    EXPECT_EQ(s.seen.find("synch timeout"), std::string::npos) << s.seen;
    EXPECT_EQ(s.seen.find("illegal character"), std::string::npos) << s.seen;
}

}  // namespace
