// The trace context on a trace many times longer than the window it processes first: a record in
// the middle is shown at once from a window around it with the state line's " busy", the idle
// growth then covers the whole trace, and every state agrees with what the program computes and
// with the state the whole trace processed at once gives.
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "e2e_support.h"

using namespace e2e;

namespace {

#ifdef ZQ7_E2E_PROGRAMS
const char* kState = "PRINT \"S \" R(PC) \" \" R(SP) \" \" V.VALUE(pass) \" \" V.VALUE(total)\n";

struct Zq7Run {
    std::vector<std::string> states;   // the "S" lines in their order
    std::string stateLine;             // the display's first line when the program ended
    std::string out;
};

// A traced run of the long loop to its stop (the trace fills the whole buffer), then the lines.
Zq7Run TracedRun(const std::string& lines) {
    Dir dir;
    dir.Write("c.zq7", "SCREEN=\nTEXT=screen.txt\n\nKEY=\n\nRXN=SIM\n\n");
    // A script's WAIT leaves the debugger idle; typed lines follow each other without a pause, and
    // a typed WAIT does not wait, so the run to the stop is a script too.
    dir.Write("idle.cmm", "WAIT 3.s\n");
    dir.Write("start.cmm", "SYStem.CPU H8S2377\nSYStem.Up\nData.LOAD.COFF " + std::string(ZQ7_E2E_PROGRAMS) +
                               "/ctslong-h8300s.coff /INT16\nRegister.Set PC _start\nBreak.Set _start_stop\nGo\n"
                               "WAIT !STATE.RUN() 20.s\nPRINT \"n=\" A.RECORDS()\n");
    Result r = RunZq7(dir, {"-c", "c.zq7"}, "DO start.cmm\n" + lines + "QUIT\n", {}, 120);
    EXPECT_EQ(r.code, 0) << r.err;
    Zq7Run run;
    run.out = r.out;
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("S ", 0) == 0) run.states.push_back(line);
    std::istringstream screen(Read(dir.path / "screen.txt"));
    std::getline(screen, run.stateLine);
    return run;
}

// The loop's variables in a state line, checked against the program's arithmetic: total is the
// sum of the passes before, or, between its store and the pass's increment, of this one too.
std::int64_t PassOf(const std::string& state) {
    std::istringstream in(state.substr(2));
    std::string pc, sp, pass, total;
    in >> pc >> sp >> pass >> total;
    if (total.empty()) {
        ADD_FAILURE() << "incomplete state: " << state;
        return -1;
    }
    const std::int64_t p = std::stoll(pass, nullptr, 16), t = std::stoll(total, nullptr, 16);
    EXPECT_TRUE(t == p * (p - 1) / 2 || t == p * (p + 1) / 2) << state;
    EXPECT_GE(p, 0) << state;
    EXPECT_LE(p, 3000) << state;
    return p;
}

const int kRecords[] = {-100000, -60000, -20000};

std::string Gotos(const char* prefix = "") {
    std::string lines = prefix;
    for (int record : kRecords) lines += "Trace.CTS.GOTO " + std::to_string(record) + ".\n" + kState;
    return lines;
}

TEST(CtsIncrementalE2e, AWindowFirstThenTheWholeTraceWithTheSameStates) {
    // The whole trace processed at once gives the reference states.
    const Zq7Run whole = TracedRun(Gotos("Trace.CTS.INCremental OFF\n"));
    ASSERT_NE(whole.out.find("n=131071\n"), std::string::npos) << whole.out;
    ASSERT_EQ(whole.states.size(), 3u) << whole.out;
    std::int64_t previous = -1;
    for (const std::string& state : whole.states) {
        const std::int64_t pass = PassOf(state);
        EXPECT_GT(pass, previous) << state;
        previous = pass;
    }
    // The last record asked for is a bus cycle: the state is the next instruction's.
    EXPECT_NE(whole.stateLine.find("CTS (-19996.)        "), std::string::npos) << whole.stateLine;

    // A record in the middle: a window around it, busy until the idle debugger grows it.
    const Zq7Run windowed = TracedRun("Trace.CTS.GOTO -100000.\n" + std::string(kState));
    ASSERT_EQ(windowed.states.size(), 1u) << windowed.out;
    EXPECT_EQ(windowed.states[0], whole.states[0]);
    EXPECT_NE(windowed.stateLine.find("CTS (-100000.) busy        "), std::string::npos) << windowed.stateLine;

    // Idle, the growth covers the whole trace: the record stays, the busy goes, and records far
    // outside the first window read as in the whole processing.
    const Zq7Run grown = TracedRun("Trace.CTS.GOTO -100000.\n" + std::string(kState) + "DO idle.cmm\n" + kState + Gotos());
    ASSERT_EQ(grown.states.size(), 5u) << grown.out;
    EXPECT_EQ(grown.states[1], grown.states[0]);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(grown.states[2 + i], whole.states[i]) << i;
    EXPECT_EQ(grown.stateLine, whole.stateLine);
}

#endif

}  // namespace
