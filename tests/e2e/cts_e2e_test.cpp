// The trace context through the program itself on the simulator: the state it rebuilds at a
// record of a traced run is the state a live run stepped instruction by instruction had there, and
// the steps, the go to an address and the call list work on the recorded past.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "e2e_support.h"

using namespace e2e;

namespace {

#ifdef ZQ7_E2E_PROGRAMS
const char* kState =
    "PRINT \"S \" R(PC) \" \" R(ER0) \" \" R(ER1) \" \" R(ER2) \" \" R(ER3) \" \" R(ER4) \" \" R(ER5) \" \" R(ER6) "
    "\" \" R(ER7) \" \" V.VALUE(total)\n";

std::string Program() { return std::string(ZQ7_E2E_PROGRAMS) + "/ctsdemo-h8300s"; }

std::string Start() {
    return "SYStem.CPU H8S2377\nSYStem.Up\nData.LOAD.COFF " + Program() + ".coff /INT16\nRegister.Set PC _start\n";
}

std::vector<std::string> StateLines(const std::string& out) {
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("S ", 0) == 0) lines.push_back(line);
    return lines;
}

// The live run's state before each instruction, stepped one at a time up to the stop.
const std::vector<std::string>& LiveLog() {
    static const std::vector<std::string> log = [] {
        Dir dir;
        dir.Write("c.zq7", "SCREEN=\n\nKEY=\n\nRXN=SIM\n\n");
        dir.Write("live.cmm", std::string("&i=0\nWHILE &i<11000.\n(\n  ") + kState + "  Step\n  &i=&i+1\n)\nENDDO\n");
        Result r = RunZq7(dir, {"-c", "c.zq7"}, Start() + "DO live.cmm\nQUIT\n", {}, 120);
        EXPECT_EQ(r.code, 0) << r.err;
        return StateLines(r.out);
    }();
    return log;
}

// Where a rebuilt state stands in the live run (-1: nowhere).
int LiveIndex(const std::string& line, int from = 0) {
    const std::vector<std::string>& log = LiveLog();
    for (std::size_t i = static_cast<std::size_t>(from); i < log.size(); ++i)
        if (log[i] == line) return static_cast<int>(i);
    return -1;
}

// A traced run from the start to the stop, then the commands given.
Result TracedRun(const std::string& commands, const Dir& dir = Dir()) {
    dir.Write("c.zq7", "SCREEN=\n\nKEY=\n\nRXN=SIM\n\n");
    return RunZq7(dir, {"-c", "c.zq7"},
                  Start() + "Break.Set _start_stop\nGo\nWAIT !STATE.RUN() 5.s\nPRINT \"n=\" A.RECORDS()\n" + commands + "QUIT\n",
                  {}, 60);
}

TEST(CtsE2e, TheStateAtARecordIsTheLiveRunsStateThere) {
    ASSERT_GT(LiveLog().size(), 10500u);
    // The trace holds about 23,800 records: the first block, the middle, beyond the first 16,384
    // records and the end; then back from the end to the third again.
    std::string commands;
    for (int record : {-21800, -12000, -6000, -5}) commands += "Trace.CTS.GOTO " + std::to_string(record) + ".\n" + kState;
    commands += "Trace.CTS.GOTO -6000.\n" + std::string(kState);
    Result r = TracedRun(commands);
    ASSERT_EQ(r.code, 0) << r.err;
    const std::vector<std::string> states = StateLines(r.out);
    ASSERT_EQ(states.size(), 5u) << r.out;
    EXPECT_EQ(states[4], states[2]);
    int previous = -1;
    for (std::size_t i = 0; i < 4; ++i) {
        const int at = LiveIndex(states[i]);
        EXPECT_GE(at, 0) << states[i];
        EXPECT_GT(at, previous) << states[i];
        previous = at;
    }
}

TEST(CtsE2e, StepsBackAndForwardReturnToTheSameRecord) {
    Result r = TracedRun(std::string("Trace.CTS.GOTO -9000.\n") + kState + "Step.Back 5.\n" + kState + "Step 5.\n" + kState +
                         "Mode.Hll\nStep.Back\n" + kState + "Step\n" + kState + "Mode.Asm\n");
    ASSERT_EQ(r.code, 0) << r.err;
    const std::vector<std::string> s = StateLines(r.out);
    ASSERT_EQ(s.size(), 5u) << r.out;
    const int at = LiveIndex(s[0]);
    ASSERT_GE(at, 5);
    EXPECT_EQ(LiveIndex(s[1]), at - 5) << s[1];
    EXPECT_EQ(s[2], s[0]);
    // A source line back and forward again: another instruction before, the same one after.
    const int line = LiveIndex(s[3]);
    EXPECT_GE(line, 0) << s[3];
    EXPECT_LT(line, at);
    EXPECT_GT(LiveIndex(s[4], line + 1), line) << s[4];
}

// The SP field of a state line.
std::string Sp(const std::string& line) {
    std::istringstream in(line);
    std::string f;
    for (int i = 0; i < 10; ++i) in >> f;
    return f;
}

TEST(CtsE2e, GoToAnAddressAndStepOverACall) {
    Result r = TracedRun(std::string("Trace.CTS.GOTO -12000.\nGo _sum\n") + kState + "Step.Back\n" + kState + "Step.Over\n" +
                         kState + "Go\nTrace.CTS.OFF\n" + kState + "Step.Back\n" + kState);
    ASSERT_EQ(r.code, 0) << r.err;
    const std::vector<std::string> s = StateLines(r.out);
    ASSERT_EQ(s.size(), 5u) << r.out;
    EXPECT_EQ(s[0].substr(0, 6), "S 12E ") << s[0];   // the entry of sum
    const int entry = LiveIndex(s[0]);
    ASSERT_GT(entry, 0);
    // Back to the call, and over it: the instruction after it, the stack as at the call.
    EXPECT_EQ(LiveIndex(s[1]), entry - 1) << s[1];
    const int over = LiveIndex(s[2], entry);
    EXPECT_GT(over, entry + 5) << s[2];
    EXPECT_EQ(Sp(s[2]), Sp(s[1]));
    // Go alone refuses; OFF shows the target's own registers again: the stop at _start_stop.
    EXPECT_NE(r.out.find("emulator CTS is active"), std::string::npos) << r.out;
    EXPECT_EQ(s[3].substr(0, 6), "S 10A ") << s[3];
    // Step.Back with the context hidden starts at the end of the trace.
    const int end = LiveIndex(s[4]);
    EXPECT_GE(end, 0) << s[4];
    EXPECT_LE(LiveIndex(s[3]) - end, 2) << s[4];
}

TEST(CtsE2e, WritesAreRefusedAndUntouchedRamIsNotAvailableWithoutTargetMemory) {
    Result r = TracedRun(
        "Trace.CTS.UseMemory OFF\nTrace.CTS.UseConst ON\nTrace.CTS.GOTO -9000.\n"
        "PRINT \"ram=\" Data.Long(D:0x0E000)\n"
        "Data.Set D:_total %Word 1\nRegister.Set ER0 5\n"
        "Trace.CTS.UseMemory ON\nTrace.CTS.UseRegister OFF\nTrace.CTS.UseRegister ON\n");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out.find("ram="), std::string::npos) << r.out;   // the read failed
    EXPECT_NE(r.out.find("emulator memory not valid"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("emulator CTS is active"), std::string::npos) << r.out;
}

TEST(CtsE2e, TheCallListNestsEntriesAndExitsWithTheValuesOfTheLines) {
    Dir dir;
    const std::string sources = std::string(ZQ7_SOURCE_DIR) + "/tests/e2e/programs";
    Result r = TracedRun("sYmbol.SourcePATH.SetDir " + sources + "\nTrace.CTS.GOTO -9000.\nPRinTer.FILE calls.lst\n"
                         "WinPOS 0. 0. 100. 60.\nTrace.CTS.List\nWinPRT\n" + std::string(kState),
                         dir);
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string listed = Read(dir.path / "calls.lst");
    std::istringstream in(listed);
    std::vector<std::string> lines, calls;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
        if (line.find(" entry") != std::string::npos || line.find(" exit") != std::string::npos) calls.push_back(line);
    }
    // main, then on every pass sum calling twice, each exit at the depth of its entry (the first
    // two passes are in view).
    ASSERT_GE(calls.size(), 7u) << listed;
    EXPECT_NE(calls[0].find("  _main entry"), std::string::npos) << calls[0];
    const char* const pass[] = {"    _sum entry", "      _twice entry", "      _twice exit", "    _sum exit"};
    for (std::size_t i = 1; i < calls.size(); ++i) EXPECT_NE(calls[i].find(pass[(i - 1) % 4]), std::string::npos) << calls[i];
    // The parameters as passed: pass i calls sum(total, i) with the total so far, and twice(i).
    const char* const passed[] = {"_sum entry (a=0, b=0)", "_twice entry (x=0)", "_sum entry (a=0, b=1)",
                                  "_twice entry (x=1)"};
    for (std::size_t i = 0; i < 4; ++i) EXPECT_NE(calls[1 + (i / 2) * 4 + i % 2].find(passed[i]), std::string::npos) << i;
    // The source lines run, with the values they use; twice's line changes none of them, the
    // call in main's loop changes the total: unknown before the first pass (the trace wrote it
    // later), then 0 + 0 and 0 + 1.
    std::vector<std::string> doubled, totals;
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        if (lines[i].find("return x + x;    x=") != std::string::npos) doubled.push_back(lines[i + 1]);
        if (lines[i].find("total = sum(total, i);    total=") != std::string::npos) totals.push_back(lines[i + 1]);
    }
    ASSERT_GE(doubled.size(), 1u) << listed;
    for (const std::string& next : doubled) EXPECT_EQ(next.find("->"), std::string::npos) << next;
    ASSERT_GE(totals.size(), 2u) << listed;
    EXPECT_NE(listed.find("total = sum(total, i);    total=?"), std::string::npos) << listed;
    EXPECT_NE(totals[0].find("-> total=0"), std::string::npos) << totals[0];
    EXPECT_NE(totals[1].find("-> total=1"), std::string::npos) << totals[1];
    // The listing leaves the shown record where it was.
    EXPECT_GE(LiveIndex(StateLines(r.out).at(0)), 0);
}
// The CPU-state list printed page by page from the first record of a range on: the calls nested by depth with the
// parameters as passed below their entry, the source lines with their numbers, each record
// number once.
TEST(CtsE2e, TheCpuStateListPrintsTheNestedCallsPageByPage) {
    Dir dir;
    const std::string sources = std::string(ZQ7_SOURCE_DIR) + "/tests/e2e/programs";
    Result r = TracedRun("sYmbol.SourcePATH.SetDir " + sources + "\nPRinTer.FILE cpu.lst\n"
                         "WinPrint.Trace.ListCts -9000.--8700.\n",
                         dir);
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string listed = Read(dir.path / "cpu.lst");
    std::istringstream in(listed);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_GT(lines.size(), 60u) << listed;   // more than a page
    std::map<std::string, int> numbered;
    std::size_t sum = 0, twice = 0;
    for (std::size_t i = 0; i + 2 < lines.size(); ++i) {
        const std::string& l = lines[i];
        // A line's end shares its number with the entry of a function its line begins.
        if (l.size() > 11 && l[0] == '-' && !(i > 0 && !lines[i - 1].empty() && lines[i - 1].back() == '{')) {
            EXPECT_EQ(numbered[l.substr(0, 11)]++, 0) << l;
        }
        if (l.find("-|     _sum") != std::string::npos) {
            ++sum;
            EXPECT_NE(lines[i + 1].find("                     a="), std::string::npos) << lines[i + 1];
            EXPECT_NE(lines[i + 2].find("                     b="), std::string::npos) << lines[i + 2];
        }
        if (l.find("-|       _twice") != std::string::npos) ++twice;
    }
    EXPECT_GE(sum, 2u) << listed;
    EXPECT_EQ(twice, sum) << listed;
    EXPECT_NE(listed.find("         15 ()       int s = a + twice(b) - b;"), std::string::npos) << listed;
    EXPECT_NE(listed.find("_twice exit"), std::string::npos) << listed;
}

// A printed time in microseconds ("0.900us", "1492.600us", "1.2ms").
double Microseconds(const std::string& word) {
    const std::size_t at = word[0] == '<' ? 1 : 0;   // below the resolution
    std::size_t end = 0;
    const double v = std::stod(word.substr(at), &end);
    const std::string unit = word.substr(at + end);
    return unit == "s" ? v * 1e6 : unit == "ms" ? v * 1e3 : unit == "ns" ? v / 1e3 : v;
}
std::vector<std::string> WordsOf(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// Each line of the CPU-state list with a time runs to the next one: a line that calls nothing
// ends on a line of its own, a call shows its instruction in front of the entry, and after the
// exit the calling line goes on; each time is the distance the plain list's zero times give.
TEST(CtsE2e, TheCpuStateListTimesTheLinesAndShowsTheCallInstructions) {
    Dir dir;
    const std::string sources = std::string(ZQ7_SOURCE_DIR) + "/tests/e2e/programs";
    Result r = TracedRun("sYmbol.SourcePATH.SetDir " + sources + "\nPRinTer.FILE cpu.lst\n"
                         "WinPrint.Trace.ListCts -9000.--8700. ti.Zero\nPRinTer.FILE zero.lst\n"
                         "WinPrint.Trace.List -9000.--8700. ti.Zero\n",
                         dir);
    ASSERT_EQ(r.code, 0) << r.err;
    std::map<std::string, double> zero;   // by the record's number
    {
        std::istringstream in(Read(dir.path / "zero.lst"));
        for (std::string line; std::getline(in, line);)
            if (const auto w = WordsOf(line); w.size() == 2 && w[0][0] == '-') zero[w[0]] = Microseconds(w[1]);
    }
    ASSERT_GT(zero.size(), 290u);
    const std::string listed = Read(dir.path / "cpu.lst");
    std::vector<std::string> lines;
    {
        std::istringstream in(listed);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
    }
    // The timed lines (a line's end, an exit, a return line) in order: their record (the one
    // above for a return line) and their time.
    struct Timed {
        std::size_t line;
        std::string record;
        double time;
    };
    std::vector<Timed> timed;
    std::string last;
    std::size_t ends = 0, returns = 0, calls = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::vector<std::string> w = WordsOf(lines[i]);
        if (w.empty()) continue;
        if (w[0][0] == '-') last = w[0];
        // A line's end: its record, its time and its line's marks near the right end.
        const bool end = w.size() == 3 && w[0][0] == '-' && w[1].find("us") != std::string::npos && w[2] == "()";
        const bool exit = (w.size() == 4 && w[2] == "exit") || (w.size() == 3 && w[1] == "exit");
        const bool back = w.size() == 1 && w[0].find("us") != std::string::npos;
        if (end || exit || back) timed.push_back({i, last, Microseconds(end ? w[1] : w.back())});
        ends += end, returns += back;
        if (back) {
            EXPECT_NE(lines[i - 1].find(" exit"), std::string::npos) << lines[i - 1];
        }
        // The call: its record line, its instruction, the entry; the calling line has no end.
        if (lines[i].find("-|       _twice") != std::string::npos) {
            ++calls;
            EXPECT_NE(lines[i - 1].find("> jsr"), std::string::npos) << lines[i - 1];
            const std::vector<std::string> call = WordsOf(lines[i - 2]);
            ASSERT_EQ(call.size(), 2u) << lines[i - 2];
            EXPECT_NEAR(Microseconds(call[1]), zero[call[0]], 1e-6) << lines[i - 2];
            EXPECT_NE(lines[i - 3].find("int s = a + twice(b) - b;"), std::string::npos) << lines[i - 3];
            EXPECT_EQ(w.back(), "0.000");   // the entry's time runs from itself
        }
    }
    EXPECT_GE(calls, 2u) << listed;
    EXPECT_GE(returns, 2 * calls) << listed;
    EXPECT_GE(ends, 5 * calls) << listed;
    // Each time to the next timed line; the exit's the same record as its return line's.
    ASSERT_GT(timed.size(), 20u);
    for (std::size_t k = 0; k + 1 < timed.size(); ++k) {
        const Timed &t = timed[k], &next = timed[k + 1];
        ASSERT_TRUE(zero.count(t.record) && zero.count(next.record)) << lines[t.line];
        const double distance = zero[next.record] - zero[t.record];
        if (distance == 0) {
            EXPECT_LE(t.time, 0.1) << lines[t.line];
        } else {
            EXPECT_NEAR(t.time, distance, 1e-6) << lines[t.line] << " to " << lines[next.line];
        }
    }
}

// The words of each printed statistic line by its first word.
std::map<std::string, std::vector<std::string>> Words(const std::string& text) {
    std::map<std::string, std::vector<std::string>> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::istringstream w(line);
        std::vector<std::string> words;
        for (std::string word; w >> word;) words.push_back(word);
        if (!words.empty()) out[words[0]] = words;
    }
    return out;
}

TEST(CtsE2e, FunctionStatisticsCountTheCallsTheContextFound) {
    Dir dir;
    const std::string window = "WinPOS 0. 0. 120. 40.\n";
    Result r = TracedRun("PRinTer.FileType ASCIIE\nTrace.CTS.GOTO -9000.\n" + std::string(kState) + "PRinTer.FILE marks.lst\n" +
                             window + "Trace.STATistic.Func Count\nWinPRT\nPRinTer.FILE cts.lst\n" + window +
                             "Trace.STATistic.Func Count /CTS\nWinPRT\nPRinTer.FILE tree.lst\n" + window +
                             "Trace.STATistic.TREE Count /CTS\nWinPRT\n" + kState,
                         dir);
    ASSERT_EQ(r.code, 0) << r.err;
    // The recorded run has no marks: only the calls the context re-executed are counted, every
    // one of the program's 200 passes.
    EXPECT_EQ(Words(Read(dir.path / "marks.lst")).count("sum"), 0u) << Read(dir.path / "marks.lst");
    auto func = Words(Read(dir.path / "cts.lst"));
    ASSERT_EQ(func["sum"].size(), 2u) << Read(dir.path / "cts.lst");
    EXPECT_EQ(func["sum"][1], "200.");
    EXPECT_EQ(func["twice"][1], "200.");
    EXPECT_EQ(func["main"][1], "1.");
    // twice is called from sum, sum from main.
    std::istringstream tree(Read(dir.path / "tree.lst"));
    std::map<std::string, std::size_t> indent;
    for (std::string line; std::getline(tree, line);) {
        const std::size_t at = line.find_first_not_of(" -+");
        if (at == std::string::npos) continue;
        const std::string name = line.substr(at, line.find(' ', at) - at);
        if (name == "main" || name == "sum" || name == "twice") indent[name] = at;
    }
    ASSERT_EQ(indent.size(), 3u) << Read(dir.path / "tree.lst");
    EXPECT_LT(indent["main"], indent["sum"]);
    EXPECT_LT(indent["sum"], indent["twice"]);
    // The statistics leave the shown record where it was.
    const std::vector<std::string> states = StateLines(r.out);
    ASSERT_EQ(states.size(), 2u) << r.out;
    EXPECT_EQ(states[1], states[0]);
}
// The PC field of a state line, as a number.
unsigned Pc(const std::string& line) { return static_cast<unsigned>(std::stoul(line.substr(2), nullptr, 16)); }

TEST(CtsE2e, GoReturnAndGoNextRunThroughTheTrace) {
    Result r = TracedRun(std::string("Trace.CTS.GOTO -12000.\nGo _sum\nGo.Return\n") + kState + "Step\n" + kState +
                         "Go.Next\n" + kState);
    ASSERT_EQ(r.code, 0) << r.err;
    const std::vector<std::string> s = StateLines(r.out);
    ASSERT_EQ(s.size(), 3u) << r.out;
    // At sum's exit, then one step back in main; Go.Next takes the next instruction there.
    EXPECT_GE(Pc(s[0]), 0x12Eu) << s[0];
    EXPECT_LT(Pc(s[0]), 0x16Cu) << s[0];
    EXPECT_GE(Pc(s[1]), 0x16Cu) << s[1];
    const int back = LiveIndex(s[1]);
    ASSERT_GT(back, 0) << s[1];
    EXPECT_EQ(LiveIndex(s[0]), back - 1) << s[0];
    EXPECT_EQ(LiveIndex(s[2], back), back + 1) << s[2];
}

#endif

}  // namespace
