// The debugger's SYStem group and register commands as a user meets them on the built-in simulator.
#include <gtest/gtest.h>

#include <string>

#include "e2e_support.h"

using namespace e2e;

namespace {

Result RunDemo(const std::string& input) {
    Dir dir;
    dir.CopyDemoStart();
    return RunZq7(dir, {"-c", "config.zq7,start.cmm"}, input + "QUIT\n", {"ZQ7SYS=" + std::string(ZQ7_BINARY_DIR)});
}

}  // namespace

// The simulator answers the messages it has nothing to do for, so the system stays up: SYStem.LOCK
// sends the link lock, DIAG.VOTHID() asks for the controller's identification (none: empty).
TEST(SystemGroup, LockAndControllerIdKeepTheSimulatorUp) {
    Result r = RunDemo("SYStem.LOCK ON\nPRINT \"locked=\" SYSTEM.UP()\n"
                       "SYStem.LOCK OFF\nPRINT \"unlocked=\" SYSTEM.UP()\n"
                       "PRINT \"id=[\" DIAG.VOTHID() \"] \" SYSTEM.UP()\n");
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("locked=TRUE "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("unlocked=TRUE "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("id=[] TRUE "), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("fatal"), std::string::npos) << r.out;
}

// Register.SkipLine and SkipFunc move the PC shown from where the last skip left it: two skips of one
// line reach the PC of one skip of two, and a skip back returns to the start.
TEST(RegisterCommands, SkipsGoOnFromTheShownProgramCounter) {
    const std::string start = "Register.Set PC sum\n";
    Result r = RunDemo(start + "Register.SkipLine 2\nPRINT \"two=\" Register(PC)\n" +
                       start + "Register.SkipLine 1\nRegister.SkipLine 1\nPRINT \"oneone=\" Register(PC)\n" +
                       start + "Register.SkipLine 1\nRegister.SkipLine -1\nPRINT \"back=\" Register(PC)\n" +
                       start + "Register.SkipFunc 1\nPRINT \"func=\" Register(PC)\n" +
                       start + "Register.SkipFunc 1\nRegister.SkipFunc -1\nPRINT \"funcback=\" Register(PC)\n"
                       "PRINT \"sum=\" ADDRESS.OFFSET(sum)\n");
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    auto value = [&](const std::string& key) {
        const auto at = r.out.find("\n" + key + "=");
        if (at == std::string::npos) return std::string("(none)");
        const auto from = at + key.size() + 2;
        return r.out.substr(from, r.out.find('\n', from) - from);
    };
    EXPECT_EQ(value("oneone"), value("two")) << r.out;
    EXPECT_NE(value("two"), value("sum")) << r.out;
    EXPECT_EQ(value("back"), value("sum")) << r.out;
    EXPECT_NE(value("func"), value("sum")) << r.out;
    EXPECT_EQ(value("funcback"), value("sum")) << r.out;
}

// MAP.ROMSIZE() is the emulation memory of the modules on the module bus: none on the plain
// simulator, two 256 KB modules behind the simulated adapter (its last slot is the adapter's own).
TEST(MapGroup, RomSizeCountsTheModulesFound) {
    for (const auto& [rxn, expected] : {std::pair<std::string, std::string>{"RXN=SIM\n", "rom=0\n"},
                                        {"RXN=+SIM\nSIMADAPTER=254,254,254\n", "rom=524288\n"}}) {
        Dir dir;
        dir.CopyDemoStart();
        std::string config = Read(dir.path / "config.zq7");
        config.replace(config.find("RXN=SIM\n"), 8, rxn);
        dir.Write("config.zq7", config);
        Result r = RunZq7(dir, {"-c", "config.zq7,start.cmm"}, "RADIX D\nPRINT \"rom=\" MAP.ROMSIZE()\nQUIT\n",
                          {"ZQ7SYS=" + std::string(ZQ7_BINARY_DIR)});
        EXPECT_EQ(r.code, 0) << r.out << r.err;
        EXPECT_NE(r.out.find(expected), std::string::npos) << rxn << r.out << r.err;
    }
}

// The ON events of the system mode: one SYSDOWN when the system goes down, none for a system that
// is down already, and one SYSUP when it comes up.
TEST(SystemGroup, ModeChangesRaiseEachEventOnce) {
    Dir dir;
    dir.CopyDemoStart();
    dir.Write("events.cmm",
              "ON SYSDOWN GOSUB\n(\n  PRINT \"event-down\"\n  RETURN\n)\n"
              "ON SYSUP GOSUB\n(\n  PRINT \"event-up\"\n  RETURN\n)\n"
              "PRINT \"step-down\"\nSYStem.Down\nPRINT \"step-down-again\"\nSYStem.Down\n"
              "PRINT \"step-up\"\nSYStem.Up\nPRINT \"step-end\"\nSTOP\nENDDO\n");
    Result r = RunZq7(dir, {"-c", "config.zq7,start.cmm"}, "DO events.cmm\nQUIT\n",
                      {"ZQ7SYS=" + std::string(ZQ7_BINARY_DIR)});
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    auto between = [&](const std::string& from, const std::string& to) {
        const auto a = r.out.find(from + "\n"), b = r.out.find(to + "\n");
        return a == std::string::npos || b == std::string::npos ? std::string("(missing)")
                                                                 : r.out.substr(a + from.size() + 1, b - a - from.size() - 1);
    };
    EXPECT_EQ(between("step-down", "step-down-again"), "event-down\n") << r.out;
    EXPECT_EQ(between("step-down-again", "step-up"), "") << r.out;
    EXPECT_EQ(between("step-up", "step-end"), "event-up\n") << r.out;
}

// The command of a breakpoint runs when a go stops there; with RESUME the target goes on, so a
// breakpoint in add() counts the calls of the demo's sum() (eight) and the program runs to its end.
// Each stop is finished by the poll after a command, so the waits give it the commands it needs.
TEST(BreakpointCommands, RunAtTheStopAndResumeWithResume) {
    std::string resumed = "Break.Delete\nRegister.Set PC _start\nRegister.Set R4 0\n"
                          "Break.Set add /CMD \"Register.Set R4 Register(R4)+1\" /RESUME\nGo\n";
    for (int i = 0; i < 30; ++i) resumed += "WAIT !STATE.RUN() 2.s\n";
    Result r = RunDemo("Register.Set R4 0\nBreak.Set add /CMD \"Register.Set R4 Register(R4)+1\"\nGo\n"
                       "WAIT !STATE.RUN() 2.s\nPRINT \"once=\" Register(R4) \" \" STATE.RUN()\n" +
                       resumed + "PRINT \"resumed=\" Register(R4) \" \" STATE.RUN()\n");
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("once=1 FALSE"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("resumed=8 FALSE"), std::string::npos) << r.out;
}
