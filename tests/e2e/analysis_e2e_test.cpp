// Trace analysis through the program itself on the simulator: the function marks of Break.SetFunc
// recorded by a go give the function statistics, whose counts and times must be those of the
// exported records between the entry and exit marks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "e2e_support.h"

using namespace e2e;

namespace {

#ifdef ZQ7_E2E_PROGRAMS
const std::string kBase = std::string(ZQ7_E2E_PROGRAMS) + "/analysis-h8300s";

std::uint32_t Symbol(const std::string& name) {
    std::ifstream in(kBase + ".nm");
    for (std::string line; std::getline(in, line);) {
        std::istringstream f(line);
        std::string address, kind, sym;
        if (f >> address >> kind >> sym && sym == name) return static_cast<std::uint32_t>(std::stoul(address, nullptr, 16));
    }
    return 0;
}

// The session up to the recorded run of the whole program with every function marked, the print
// file selected and the window wide enough for the columns the tests read.
std::string Session(const std::string& commands) {
    return "SYStem.CPU H8S2377\nSYStem.Up\nData.LOAD.COFF " + kBase + ".coff /INT16\nRegister.Set PC _start\n"
           "Break.SetFunc\nBreak.Set _start_stop\nGo\nWAIT !STATE.RUN() 2.s\n"
           "PRinTer.FileType ASCIIE\nWinPOS 0 0 160 50\n" + commands + "QUIT\n";
}

// The lines of a printed statistic by their name (the first word), each split into its words.
std::map<std::string, std::vector<std::string>> Lines(const std::string& text) {
    std::map<std::string, std::vector<std::string>> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::istringstream w(line);
        std::vector<std::string> words;
        for (std::string s; w >> s;) words.push_back(s);
        if (!words.empty()) out[words[0]] = words;
    }
    return out;
}

// A printed time in nanoseconds.
std::int64_t Ns(const std::string& t) {
    const std::size_t unit = t.find_first_not_of("0123456789.");
    const double v = std::stod(t.substr(0, unit));
    const std::string u = t.substr(unit);
    const double scale = u == "s" ? 1e9 : u == "ms" ? 1e6 : u == "us" ? 1e3 : 1;
    return static_cast<std::int64_t>(v * scale + 0.5);
}

std::uint32_t Le32(const std::string& b, std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) | static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 | static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}

TEST(AnalysisE2e, FunctionStatisticsCountTheCallsAndTimeThemAsTheRecordsDo) {
    Dir dir;
    dir.Write("c.zq7", "SCREEN=\n\nKEY=\n\nRXN=SIM\n\n");
    const std::string input = Session(
        "PRinTer.FILE func.lst\nTrace.STATistic.Func Count TIme MIN MAX\nWinPRT\n"
        "PRinTer.FILE tree.lst\nTrace.STATistic.TREE Count\nWinPRT\n"
        "PRinTer.FILE link.lst\nTrace.STATistic.LINKage fact Count\nWinPRT\n"
        "Analyzer.EXPORT run.ax /ALL\n");
    const Result r = RunZq7(dir, {"-c", "c.zq7"}, input);
    ASSERT_EQ(r.code, 0) << r.err;
    auto func = Lines(Read(dir.path / "func.lst"));
    ASSERT_EQ(func["fact"].size(), 5u) << Read(dir.path / "func.lst");
    EXPECT_EQ(func["fact"][1], "12.");
    EXPECT_EQ(func["leaf"][1], "10.");
    EXPECT_EQ(func["classify"][1], "10.");
    EXPECT_EQ(func.count("unused"), 0u);

    // The leaf's calls from the exported records: each from its entry mark to its exit mark.
    const std::string ax = Read(dir.path / "run.ax");
    constexpr std::size_t kHead = 64, kRecord = 62, kMarks = 34, kAddress = 8, kTime = 24;
    const std::uint32_t leaf = Symbol("_leaf"), classify = Symbol("_classify");
    ASSERT_NE(leaf, 0u);
    std::vector<std::int64_t> calls;
    std::int64_t entered = 0;
    bool inside = false;   // the times count back from the newest record: all negative
    for (std::size_t at = kHead; at + kRecord <= ax.size(); at += kRecord) {
        const std::uint32_t address = Le32(ax, at + kAddress);
        const auto marks = static_cast<unsigned char>(ax[at + kMarks]);
        std::int64_t t = 0;
        std::memcpy(&t, ax.data() + at + kTime, sizeof t);
        if (address < leaf || address >= classify) continue;
        if (marks & 0x10) {
            entered = t;
            inside = true;
        }
        if ((marks & 0x20) && inside) {
            calls.push_back(t - entered);
            inside = false;
        }
    }
    ASSERT_EQ(calls.size(), 10u);
    std::int64_t sum = 0, lo = calls[0], hi = calls[0];
    for (std::int64_t c : calls) {
        sum += c;
        lo = std::min(lo, c);
        hi = std::max(hi, c);
    }
    EXPECT_EQ(Ns(func["leaf"][2]), sum);
    EXPECT_EQ(Ns(func["leaf"][3]), lo);
    EXPECT_EQ(Ns(func["leaf"][4]), hi);

    // The tree: main at the root, fact six deep below it.
    std::istringstream tree(Read(dir.path / "tree.lst"));
    int deepest = 0, mainIndent = -1;
    for (std::string line; std::getline(tree, line);) {
        const std::size_t at = line.find_first_not_of(" -+");
        if (at == std::string::npos) continue;
        const int indent = static_cast<int>(at / 2) - 1;   // two cells per level, then the box
        if (line.compare(at, 5, "main ") == 0) mainIndent = indent;
        if (line.compare(at, 5, "fact ") == 0) deepest = std::max(deepest, indent);
    }
    EXPECT_EQ(mainIndent, 0) << Read(dir.path / "tree.lst");
    EXPECT_EQ(deepest, 6) << Read(dir.path / "tree.lst");

    // The callers of fact: main twice, fact ten times.
    auto link = Lines(Read(dir.path / "link.lst"));
    EXPECT_EQ(link["main"].size(), 2u);
    EXPECT_EQ(link["main"][1], "2.");
    EXPECT_EQ(link["fact"][1], "10.");
    EXPECT_EQ(link.count("leaf"), 0u);
}

TEST(AnalysisE2e, TheSortSettingsAreStoredAndReplayed) {
    Dir dir;
    dir.Write("c.zq7", "SCREEN=\n\nKEY=\n\nRXN=SIM\n\n");
    const std::string input = Session(
        "PRinTer.FILE sort.lst\nTrace.STATistic.Sort Count\nTrace.STATistic Count\nWinPRT\n"
        "Trace.STATistic.Sort sYmbol a*\nTrace.STATistic.PreFetch ON\nSTOre s.cmm ANALYZER\n"
        "Analyzer.RESet\nSTOre r.cmm ANALYZER\nDO s.cmm\nSTOre t.cmm ANALYZER\n");
    const Result r = RunZq7(dir, {"-c", "c.zq7"}, input);
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string s = Read(dir.path / "s.cmm");
    EXPECT_NE(s.find("ANALYZER.STATISTIC.SORT SYMBOL a*\n"), std::string::npos) << s;
    EXPECT_NE(s.find("ANALYZER.STATISTIC.PREFETCH ON\n"), std::string::npos) << s;
    EXPECT_NE(Read(dir.path / "r.cmm").find("ANALYZER.STATISTIC.SORT OFF\n"), std::string::npos);
    EXPECT_EQ(Read(dir.path / "t.cmm"), s);
    // STATistic alone is the function statistic; by count fact comes first.
    std::istringstream sorted(Read(dir.path / "sort.lst"));
    std::string title, first;
    std::getline(sorted, title);
    sorted >> first;
    EXPECT_EQ(first, "fact") << Read(dir.path / "sort.lst");
}
#endif

}  // namespace
