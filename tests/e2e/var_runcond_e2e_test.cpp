// Run conditions on the simulator: the run-control program (loop writing `counter` on every pass)
// stopped by Var.Go.Till, Var.Step.Till, Var.Step.Change and Break.Pass; the addresses come from
// the cross tools' disassembly and symbol table of the program.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "e2e_support.h"

using namespace e2e;

namespace {

#ifdef ZQ7_E2E_PROGRAMS
const std::string kBase = std::string(ZQ7_E2E_PROGRAMS) + "/runctl-h8300s";

struct Store {
    std::string at;     // the instruction that writes counter
    std::string after;  // the one behind it
};
// The write to counter in the disassembly: "mov.w rN,@0x<counter>:32" and the next instruction.
Store CounterStore() {
    std::string counter;
    std::ifstream nm(kBase + ".nm");
    for (std::string a, t, n; nm >> a >> t >> n;)
        if (n == "_counter") counter = a.substr(a.find_first_not_of('0'));
    std::ifstream lines(kBase + ".lines");
    Store s;
    for (std::string line; std::getline(lines, line);) {
        const std::size_t colon = line.find(':');
        if (line.size() < 2 || line[0] != ' ' || colon == std::string::npos || line.find('\t') == std::string::npos) continue;
        const std::string address = line.substr(line.find_first_not_of(' '), colon - line.find_first_not_of(' '));
        if (!s.at.empty() && s.after.empty() && line.find("mov") != std::string::npos) s.after = address;
        if (s.at.empty() && line.find(",@0x" + counter + ":32") != std::string::npos) s.at = address;
    }
    for (char& c : s.at) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (char& c : s.after) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::string RunAtLoop(const std::string& commands) {
    Dir dir;
    dir.Write("c.zq7", "SCREEN=\n\nKEY=\n\nRXN=SIM\n\n");
    const Store s = CounterStore();
    Result r = RunZq7(dir, {"-c", "c.zq7"},
                      "SYStem.CPU H8S2377\nSYStem.Up\nData.LOAD.COFF " + kBase + ".coff /INT16\nRegister.Set PC _start\n"
                      "Break.Set 0x" + s.at + "\nGo\nWAIT !STATE.RUN() 2.s\n" + commands + "QUIT\n");
    EXPECT_EQ(r.code, 0) << r.err;
    return r.out;
}

// Each stop at the loop's breakpoint ends a WAIT; the condition decides whether it stands.
const std::string kWaits = "WAIT !STATE.RUN() 2.s\nWAIT !STATE.RUN() 2.s\nWAIT !STATE.RUN() 2.s\nWAIT !STATE.RUN() 2.s\n";
const std::string kState = "PRINT \"i=\" V.VALUE(i) \" pc=\" Register(PC) \" run=\" STATE.RUN()\n";

TEST(VarRunConditionE2e, TillStopsWhereTheConditionHolds) {
    const Store s = CounterStore();
    ASSERT_FALSE(s.at.empty());
    ASSERT_FALSE(s.after.empty());
    std::string out = RunAtLoop("Var.Go.Till i==2\n" + kWaits + kState + "Go.Till\nPRINT \"bare=\" STATE.RUN()\n");
    EXPECT_NE(out.find("i=2 pc=" + s.at + " run=FALSE"), std::string::npos) << out;
    EXPECT_NE(out.find("bare=FALSE"), std::string::npos) << out;  // removes the condition, starts nothing
    // Steps into the called functions too, so the condition is on a global.
    out = RunAtLoop("Var.Step.Till counter==1\n" + kState);
    EXPECT_NE(out.find("i=1 pc=" + s.after + " run=FALSE"), std::string::npos) << out;
    // The command-language form on the debugger's own functions.
    out = RunAtLoop("Step.Till Register(PC)==0x" + s.after + "\n" + kState);
    EXPECT_NE(out.find("i=0 pc=" + s.after + " "), std::string::npos) << out;
}

TEST(VarRunConditionE2e, ChangeStopsBehindTheWrite) {
    const Store s = CounterStore();
    // counter is 0 at the first pass: the write of 0 is no change, the one of 1 is.
    const std::string out = RunAtLoop("Var.Step.Change counter\nPRINT \"c=\" V.VALUE(counter) \" pc=\" Register(PC)\n");
    EXPECT_NE(out.find("c=1 pc=" + s.after), std::string::npos) << out;
}

TEST(VarRunConditionE2e, PassLetsHitsGoByWhileTrueAndStaysArmed) {
    const Store s = CounterStore();
    std::string out = RunAtLoop("Var.Break.Pass i<2\nGo\n" + kWaits + kState + "Go\n" + kWaits + kState);
    EXPECT_NE(out.find("i=2 pc=" + s.at + " run=FALSE"), std::string::npos) << out;
    EXPECT_NE(out.find("i=3 pc=" + s.at + " run=FALSE"), std::string::npos) << out;
    out = RunAtLoop("Var.Break.Pass i<100\nGo\nWAIT !STATE.RUN() 0.5s\nPRINT \"run=\" STATE.RUN()\n");
    EXPECT_NE(out.find("run=TRUE"), std::string::npos) << out;
}

TEST(VarRunConditionE2e, BadConditionsArmNothing) {
    std::string out = RunAtLoop("Var.Go.Till nosuch==1\nPRINT \"run=\" STATE.RUN()\n");
    EXPECT_NE(out.find("symbol not found"), std::string::npos) << out;
    EXPECT_NE(out.find("run=FALSE"), std::string::npos) << out;
}

// A breakpoint on the variable stops behind each write; the dump of Var.DUMP follows its
// expression's value from stop to stop.
TEST(VarRunConditionE2e, BreakpointOnAVariableAndADumpThatFollowsIt) {
    const Store s = CounterStore();
    Dir dir;
    dir.Write("s.zq7", "SCREEN=\nTEXT=screen.txt\n\nKEY=\n\nRXN=SIM\n\n");
    const std::string state = "PRINT \"c=\" V.VALUE(counter) \" pc=\" Register(PC)\n";
    Result r = RunZq7(dir, {"-c", "s.zq7"},
                      "SYStem.CPU H8S2377\nSYStem.Up\nData.LOAD.COFF " + kBase + ".coff /INT16\nRegister.Set PC _start\n"
                      "Var.Break.Set counter /Write\nGo\nWAIT !STATE.RUN() 2.s\n" + state +
                      "Go\nWAIT !STATE.RUN() 2.s\n" + state + "Var.DUMP counter*0x100\nGo\nWAIT !STATE.RUN() 2.s\n" + state +
                      "Var.Break.Delete counter\nGo\nWAIT !STATE.RUN() 2.s\n" + state + "QUIT\n");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("c=0 pc=" + s.after + "\nc=1 pc=" + s.after + "\nc=2 pc=" + s.after + "\n"), std::string::npos)
        << r.out;
    // Deleted: the loop runs to its end.
    EXPECT_NE(r.out.find("c=3 pc="), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("c=3 pc=" + s.after), std::string::npos) << r.out;
    const std::string screen = Read(dir.path / "screen.txt");
    EXPECT_NE(screen.find("Var.DUMP counter*0x100\n   address."), std::string::npos) << screen;
    EXPECT_NE(screen.find("  D:000300."), std::string::npos) << screen;  // opened at 0x100, counter is 3 at the end
}

// Var.LOG writes a line at the command and at each stop; with /Changes only when a value changed.
TEST(VarRunConditionE2e, LogLinesAtStops) {
    const std::string go = "Go\nWAIT !STATE.RUN() 2.s\n";
    // The entries are separated by a blank, a line feed and a blank, not by the separator cell of
    // a value's representations.
    std::string out = RunAtLoop("Var.LOG counter i\n" + go + go + "Var.LOG\n" + go);
    EXPECT_NE(out.find("counter = 0 \n i = 0\ncounter = 0 \n i = 1\ncounter = 1 \n i = 2\n"), std::string::npos) << out;
    EXPECT_EQ(out.find('\x1B'), std::string::npos) << out;
    EXPECT_EQ(out.find("i = 3"), std::string::npos) << out;  // the bare command stopped the log
    out = RunAtLoop("Var.LOG counter /Changes\n" + go + go + go);
    EXPECT_NE(out.find("counter = 0\ncounter = 1\ncounter = 2\n"), std::string::npos) << out;
    out = RunAtLoop("Var.LOG counter /ONFLAG\n");
    EXPECT_NE(out.find("command locked"), std::string::npos) << out;  // no flag memory on the simulator
}

TEST(VarRunConditionE2e, ChangeValuesUpTo128Bytes) {
    Dir dir;
    dir.Write("c.zq7", "SCREEN=\n\nKEY=\n\nRXN=SIM\n\n");
    Result r = RunZq7(dir, {"-c", "c.zq7"},
                      std::string("SYStem.CPU H8S2377\nSYStem.Up\nData.LOAD.COFF ") + ZQ7_E2E_PROGRAMS +
                          "/varprint.coff /INT16\nRegister.Set PC _start\nVar.Go.Change big129\n"
                          "PRINT \"run=\" STATE.RUN()\nVar.Go.Change big128\nPRINT \"run=\" STATE.RUN()\n"
                          "Break\nPRINT \"after=\" STATE.RUN()\nQUIT\n");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("value too large to watch for a change\nrun=FALSE\nrun=TRUE \nafter=FALSE"), std::string::npos)
        << r.out;
}
#endif

}  // namespace
