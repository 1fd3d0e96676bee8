// Trace analysis through the program itself on the simulator: the function marks of Break.SetFunc
// recorded by a go give the function statistics, whose counts and times must be those of the
// exported records between the entry and exit marks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "e2e_support.h"

using namespace e2e;

namespace {

#ifdef ZQ7_E2E_PROGRAMS
const std::string kBase = std::string(ZQ7_E2E_PROGRAMS) + "/analysis-h8300s";
// A screen tall enough for the windows the tests print whole.
const char kConfig[] = "SCREEN=\nCOLUMNS=160\nLINES=100\n\nKEY=\n\nRXN=SIM\n\n";

std::uint32_t Symbol(const std::string& name) {
    std::ifstream in(kBase + ".nm");
    for (std::string line; std::getline(in, line);) {
        std::istringstream f(line);
        std::string address, kind, sym;
        if (f >> address >> kind >> sym && sym == name) return static_cast<std::uint32_t>(std::stoul(address, nullptr, 16));
    }
    return 0;
}

// Each window printed to a file of its own opens big enough to show all the tests read.
std::string Printed(std::string commands) {
    const std::string file = "PRinTer.FILE ", pos = "WinPOS 0. 0. 156. 90.\n";
    for (std::size_t at = commands.find(file); at != std::string::npos; at = commands.find(file, at + pos.size() + file.size()))
        commands.insert(at, pos);
    return commands;
}

// The session up to the recorded run of the whole program with every function marked and the
// print file type chosen.
std::string Session(const std::string& commands) {
    return "SYStem.CPU H8S2377\nSYStem.Up\nData.LOAD.COFF " + kBase + ".coff /INT16\nRegister.Set PC _start\n"
           "Break.SetFunc\nBreak.Set _start_stop\nGo\nWAIT !STATE.RUN() 2.s\n"
           "PRinTer.FileType ASCIIE\n" + Printed(commands) + "QUIT\n";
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
    dir.Write("c.zq7", kConfig);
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

// The addresses of the instructions of a function, from the cross tools' disassembly.
std::vector<std::uint32_t> Instructions(const std::string& function) {
    std::ifstream in(kBase + ".lines");
    std::vector<std::uint32_t> out;
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
        if (line.find(">:") != std::string::npos) inside = line.find("<" + function + ">:") != std::string::npos;
        const std::size_t colon = line.find(':');
        if (inside && line.size() > 1 && line[0] == ' ' && colon != std::string::npos && line.find('\t') != std::string::npos)
            out.push_back(static_cast<std::uint32_t>(std::stoul(line.substr(0, colon), nullptr, 16)));
    }
    return out;
}

// A trace that begins inside a call: that call's time merges into the function's sum and maximum
// and counts as incomplete, but the minima are those of the complete calls alone.
TEST(AnalysisE2e, ACallTheTraceBeganInsideLeavesTheMinimaToTheCompleteCalls) {
    Dir dir;
    dir.Write("c.zq7", kConfig);
    const std::vector<std::uint32_t> leaf = Instructions("_leaf");
    ASSERT_GT(leaf.size(), 4u);
    char inside[64];
    std::snprintf(inside, sizeof inside, "P:0x%X", leaf[3]);
    const Result r = RunZq7(dir, {"-c", "c.zq7"},
                            "SYStem.CPU H8S2377\nSYStem.Up\nData.LOAD.COFF " + kBase + ".coff /INT16\nRegister.Set PC _start\n"
                            "Break.SetFunc\nBreak.Set " + inside + "\nGo\nWAIT !STATE.RUN() 2.s\nBreak.Delete " + inside +
                            "\nBreak.Set _start_stop\nGo\nWAIT !STATE.RUN() 2.s\nPRinTer.FileType ASCIIE\n" +
                            Printed("PRinTer.FILE func.lst\nTrace.STATistic.Func Count TIme MIN MAX IMIN IMAX\nWinPRT\n"
                                    "Analyzer.EXPORT run.ax /ALL\n") + "QUIT\n");
    ASSERT_EQ(r.code, 0) << r.err;
    const std::vector<std::string> line = Lines(Read(dir.path / "func.lst"))["leaf"];
    ASSERT_EQ(line.size(), 7u) << Read(dir.path / "func.lst");
    EXPECT_EQ(line[1], "10.(-1)");
    // The complete calls from the exported records, from an entry mark to the next exit mark.
    const std::string ax = Read(dir.path / "run.ax");
    constexpr std::size_t kHead = 64, kRecord = 62, kMarks = 34, kAddress = 8, kTime = 24;
    const std::uint32_t classify = Symbol("_classify");
    std::vector<std::int64_t> complete;
    std::int64_t entered = 0, first = 0, firstExit = 0;
    bool inCall = false;
    for (std::size_t at = kHead; at + kRecord <= ax.size(); at += kRecord) {
        const std::uint32_t address = Le32(ax, at + kAddress);
        const auto marks = static_cast<unsigned char>(ax[at + kMarks]);
        std::int64_t t = 0;
        std::memcpy(&t, ax.data() + at + kTime, sizeof t);
        if (at == kHead) first = t;
        if (address < leaf[0] || address >= classify) continue;
        if (marks & 0x10) entered = t, inCall = true;
        if (!(marks & 0x20)) continue;
        if (inCall) complete.push_back(t - entered);
        else if (!firstExit) firstExit = t;
        inCall = false;
    }
    ASSERT_EQ(complete.size(), 9u);
    const std::int64_t lo = *std::min_element(complete.begin(), complete.end());
    ASSERT_LT(firstExit - first, lo);   // the partial call is the shortest
    EXPECT_EQ(Ns(line[3]), lo);
    EXPECT_EQ(Ns(line[5]), lo);   // a leaf's internal time is its call time
    EXPECT_EQ(Ns(line[6]), *std::max_element(complete.begin(), complete.end()));
}

// The text behind the last line of the output that begins with a prefix.
std::string LastLine(const std::string& out, const std::string& prefix) {
    std::istringstream in(out);
    std::string found;
    for (std::string line; std::getline(in, line);)
        if (line.compare(0, prefix.size(), prefix) == 0) found = line;
    return found;
}

TEST(AnalysisE2e, SearchesFindTheAccessesAndTheEntriesTheStatisticCounts) {
    Dir dir;
    dir.Write("c.zq7", kConfig);
    char fact[32], leaf[32];
    std::snprintf(fact, sizeof fact, "P:0x%X", Symbol("_fact") + 2);   // the entry marks of Break.SetFunc
    std::snprintf(leaf, sizeof leaf, "P:0x%X", Symbol("_leaf") + 2);
    const std::string input = Session(
        std::string("Trace.Find Address counter\nPRINT \"f1=\" FOUND()\nTrace.Find\nTrace.Find Address 0x9999\n"
                    "PRINT \"f2=\" FOUND()\nAnalyzer.FindSet\nTrace.GOTO -100.\nTrace.REF -50.\nPRINT \"ref=\" A.REF()\n"
                    "PRinTer.FILE all.lst\nTrace.FindAll Address counter\nWinPRT\n"
                    "PRinTer.FILE fact.lst\nTrace.FindAll Address ") + fact + "\nWinPRT\n"
        "PRinTer.FILE leaf.lst\nTrace.FindAll Address " + leaf + "\nWinPRT\n"
        "PRinTer.FILE or.lst\nTrace.FindAll Address " + fact + " OR Address " + leaf + "\nWinPRT\n");
    const Result r = RunZq7(dir, {"-c", "c.zq7"}, input);
    ASSERT_EQ(r.code, 0) << r.err;
    // The first access of the counter, then the next one after it.
    const std::string first = LastLine(r.out, "found in (");
    std::istringstream out(r.out);
    std::vector<std::string> reports;
    for (std::string line; std::getline(out, line);)
        if (line.find("found in (") != std::string::npos) reports.push_back(line);
    ASSERT_EQ(reports.size(), 4u) << r.out;
    const auto at = [](const std::string& line) { return std::stoi(line.substr(line.find(" at ") + 4)); };
    EXPECT_EQ(reports[0].rfind("found in (-", 0), 0u) << reports[0];
    EXPECT_GT(at(reports[1]), at(reports[0]));
    EXPECT_EQ(reports[1].find("found in (" + std::to_string(at(reports[0]) + 1) + ".)"), 0u) << reports[1];
    EXPECT_EQ(reports[2].rfind("not found in (", 0), 0u) << reports[2];
    EXPECT_NE(reports[3].find(" set of 1."), std::string::npos) << reports[3];
    EXPECT_NE(r.out.find("f1=TRUE"), std::string::npos);
    EXPECT_NE(r.out.find("f2=FALSE"), std::string::npos);
    EXPECT_NE(r.out.find("ref=-50"), std::string::npos);
    // FindAll lists the accesses in record order, the first the one Find found.
    std::istringstream all(Read(dir.path / "all.lst"));
    std::string head;
    std::getline(all, head);
    std::vector<int> records;
    for (std::string line; std::getline(all, line);)
        if (line.find("counter") != std::string::npos) records.push_back(std::stoi(line));
    ASSERT_GE(records.size(), 20u) << Read(dir.path / "all.lst");
    EXPECT_EQ(records[0], at(reports[0]));
    EXPECT_EQ(records[1], at(reports[1]));
    EXPECT_TRUE(std::is_sorted(records.begin(), records.end()));
    // The entry fetches number the calls the function statistic counts; OR takes either.
    EXPECT_EQ(Read(dir.path / "fact.lst").substr(0, 11), "found: 12.\n");
    EXPECT_EQ(Read(dir.path / "leaf.lst").substr(0, 11), "found: 10.\n");
    EXPECT_EQ(Read(dir.path / "or.lst").substr(0, 11), "found: 22.\n");
}

// The cycle names as the list shows them find their records: the write cycles of each width make
// up the writes; a name longer than the list's column is refused.
TEST(AnalysisE2e, CycleNamesFindTheRecordsListedByThem) {
    Dir dir;
    dir.Write("c.zq7", kConfig);
    std::string commands;
    for (const char* cycle : {"Write", "wr-byte", "wr-word", "wr-long", "WR-WORD", "fetch"})
        commands += std::string("PRinTer.FILE ") + cycle + ".lst\nTrace.FindAll CYcle " + cycle + "\nWinPRT\n";
    const Result r = RunZq7(dir, {"-c", "c.zq7"}, Session(commands + "PRINT \"long:\"\nTrace.FindAll CYcle wr-words\n"));
    ASSERT_EQ(r.code, 0) << r.err;
    const auto found = [&](const char* cycle) {
        const std::string text = Read(dir.path / (std::string(cycle) + ".lst"));
        return text.rfind("found: ", 0) == 0 ? std::stoi(text.substr(7)) : -1;
    };
    EXPECT_GT(found("wr-word"), 0);
    EXPECT_GT(found("fetch"), 0);
    EXPECT_EQ(found("WR-WORD"), found("wr-word"));
    EXPECT_EQ(found("wr-byte") + found("wr-word") + found("wr-long"), found("Write"));
    EXPECT_NE(r.out.substr(r.out.find("long:")).find("syntax error"), std::string::npos) << r.out;
}

// FindSet with an item collects that item's values: each Find goes on to the next new one, and the
// set it ends with holds every address the exported records have.
TEST(AnalysisE2e, FindSetWithAnItemFindsEachNewValueOfIt) {
    Dir dir;
    dir.Write("c.zq7", kConfig);
    dir.Write("set.cmm", "Analyzer.FindSet Address\nWHILE FOUND()\n(\n  Analyzer.Find\n)\nENDDO\n");
    const Result r = RunZq7(dir, {"-c", "c.zq7"}, Session("DO set.cmm\nAnalyzer.EXPORT run.ax\n"));
    ASSERT_EQ(r.code, 0) << r.err;
    std::vector<std::string> reports;
    std::istringstream out(r.out);
    for (std::string line; std::getline(out, line);)
        if (line.find("found in (") != std::string::npos) reports.push_back(line);
    ASSERT_GE(reports.size(), 2u) << r.out;
    EXPECT_NE(reports.front().find(" set of 1."), std::string::npos) << reports.front();
    const std::string ax = Read(dir.path / "run.ax");
    std::set<std::uint32_t> addresses;
    for (std::size_t at = 64; at + 32 <= ax.size(); at += 32) addresses.insert(Le32(ax, at + 8));
    ASSERT_GT(addresses.size(), 1u);
    EXPECT_EQ(reports.size(), addresses.size() + 1) << reports.back();
    EXPECT_EQ(reports.back().rfind("not found in (", 0), 0u) << reports.back();
    EXPECT_NE(reports.back().find(" set of " + std::to_string(addresses.size()) + "."), std::string::npos) << reports.back();
}

TEST(AnalysisE2e, ComPareFindsTheFirstDifferenceOfAnotherRun) {
    Dir dir;
    dir.Write("c.zq7", kConfig);
    // The second run starts with the counter the first one left: its reads of it differ.
    const std::string input = Session(
        "Analyzer.SAVE c.ad\nAnalyzer.SAVE part.ad (-100.)--(-1.)\nAnalyzer.LOAD c.ad\nTrace.ComPare /FILE\n"
        "Trace.ComPare Address /FILE\nRegister.Set PC _start\nGo\nWAIT !STATE.RUN() 2.s\n"
        "Trace.Find Address counter\nTrace.ComPare Data /FILE\nTrace.ComPare Data /FILE /Tolerance 2.\n"
        "Trace.ComPare Address\nAnalyzer.LOAD part.ad\nTrace.ComPare /FILE\n"
        "Trace.ComPare (-200.)--(-1.) -100. /FILE /Tolerance 1000.\nAnalyzer.Init\nTrace.ComPare /FILE\n");
    const Result r = RunZq7(dir, {"-c", "c.zq7"}, input);
    ASSERT_EQ(r.code, 0) << r.err;
    std::istringstream out(r.out);
    std::vector<std::string> lines;
    for (std::string line; std::getline(out, line);)
        if (line.find("difference") != std::string::npos || line.find("found in") == 0 || line == "not setup" ||
            line == "sizes not equal" || line == "comparing trace with itself" || line == "analyzer empty")
            lines.push_back(line);
    ASSERT_EQ(lines.size(), 9u) << r.out;
    EXPECT_EQ(lines[0], "not setup");
    EXPECT_EQ(lines[1].rfind("no difference found in (", 0), 0u) << lines[1];
    EXPECT_NE(lines[1].find(" with file"), std::string::npos);
    const std::string firstRead = lines[2].substr(lines[2].find(" at ") + 4);
    EXPECT_EQ(lines[3].rfind("difference   Data    found in (", 0), 0u) << lines[3];
    EXPECT_NE(lines[3].find(" at " + firstRead.substr(0, firstRead.size() - 1) + "./" + firstRead), std::string::npos) << lines[3];
    EXPECT_EQ(lines[4].rfind("no difference", 0), 0u) << lines[4];   // never three differing pairs in a row
    EXPECT_EQ(lines[5], "comparing trace with itself");
    EXPECT_EQ(lines[6], "sizes not equal");
    // Past the end of the file's records: the border, whatever the tolerance; then no records.
    EXPECT_EQ(lines[7].rfind("difference out of border found in (-200.)--(-1.)/-100.", 0), 0u) << lines[7];
    EXPECT_NE(lines[7].find(" at -100./0."), std::string::npos) << lines[7];
    EXPECT_EQ(lines[8], "analyzer empty");
}

// The standard output of a shell command.
std::string Capture(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[4096];
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
        pclose(p);
    }
    return out;
}

std::string Hex(std::uint32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%X", v);
    return buf;
}

// The address ranges the cross disassembler gives a source line (each stretch behind its marker).
std::vector<std::pair<std::uint32_t, std::uint32_t>> LineRanges(int wanted) {
    std::ifstream in(kBase + ".lines");
    std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("analysis.c:", 0) == 0) {
            inside = std::stoi(line.substr(11)) == wanted;
            if (inside) out.push_back({0xFFFFFFFFu, 0});
            continue;
        }
        const std::size_t colon = line.find(':');
        if (line.size() < 4 || line[0] != ' ' || colon == std::string::npos) {
            inside = inside && line.empty() == false && line[0] != '0';
            continue;
        }
        const std::uint32_t a = static_cast<std::uint32_t>(std::stoul(line.substr(0, colon), nullptr, 16));
        const std::size_t tab = line.find('\t', colon + 2);
        std::istringstream bytes(line.substr(colon + 1, tab == std::string::npos ? std::string::npos : tab - colon - 1));
        std::uint32_t n = 0;
        for (std::string b; bytes >> b;) ++n;
        if (inside && n) {
            out.back().first = std::min(out.back().first, a);
            out.back().second = std::max(out.back().second, a + n - 1);
        }
    }
    return out;
}

TEST(AnalysisE2e, CoverageRatesTheFunctionsBranchesAndLinesOfTheRun) {
    Dir dir;
    dir.Write("c.zq7", kConfig);
    dir.Write("other.acd", "not a coverage file at all, but long enough to hold its header...");
    const std::string input = Session(
        "Trace.COVerage.ADD\nTrace.COVerage.SAVE once.acd\nTrace.COVerage.ADD\nTrace.COVerage.SAVE twice.acd\n"
        "Trace.COVerage.LOAD twice.acd\nTrace.COVerage.SAVE again.acd\nTrace.COVerage.LOAD other.acd\n"
        "Trace.COVerage.SAVE kept.acd\n"
        "PRinTer.FILE func.lst\nTrace.COVerage.ListFunc\nWinPRT\nPRinTer.FILE runs.lst\nTrace.COVerage.List\nWinPRT\n"
        "PRinTer.FILE data.lst\nData.List main /COVerage\nWinPRT\n"
        "PRinTer.FILE branch.lst\nData.List P:0x" + Hex(LineRanges(43).front().first) + " /COVerage\nWinPRT\n");
    const Result r = RunZq7(dir, {"-c", "c.zq7"}, input);
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string once = Read(dir.path / "once.acd");
    ASSERT_GT(once.size(), 48u);
    EXPECT_EQ(Read(dir.path / "twice.acd"), once);
    EXPECT_EQ(Read(dir.path / "again.acd"), once);
    EXPECT_NE(r.out.find("no analyzer data file"), std::string::npos) << r.out;
    EXPECT_EQ(Read(dir.path / "kept.acd"), once);   // the wrong file left the map as it was

    auto func = Lines(Read(dir.path / "func.lst"));   // by range: the name is the second word
    std::map<std::string, std::vector<std::string>> byName;
    for (const auto& [range, words] : func)
        if (words.size() >= 4) byName[words[1]] = words;
    ASSERT_EQ(byName.count("unused"), 1u) << Read(dir.path / "func.lst");
    EXPECT_EQ(byName["unused"][2], "never");
    EXPECT_EQ(byName["unused"][3], "0.000%");
    EXPECT_EQ(byName["leaf"][2], "ok");
    EXPECT_EQ(byName["leaf"][3], "100.000%");
    EXPECT_EQ(byName["classify"][2], "ok");   // x & 1 went both ways
    EXPECT_EQ(byName["main"][2], "partial");

    // The body of the branch that is never true: never executed over its lines' addresses, the
    // branch before it taken one way only.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> body = LineRanges(44), more = LineRanges(45);
    body.insert(body.end(), more.begin(), more.end());
    ASSERT_FALSE(body.empty());
    const std::string runs = Read(dir.path / "runs.lst");
    std::istringstream in(runs);
    int covered = 0;
    std::uint32_t branchEnd = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("P:", 0) != 0) continue;
        const std::uint32_t from = static_cast<std::uint32_t>(std::stoul(line.substr(2, 8), nullptr, 16));
        const std::uint32_t to = static_cast<std::uint32_t>(std::stoul(line.substr(12, 8), nullptr, 16));
        if (line.find("branch taken") != std::string::npos) branchEnd = to;
        if (line.find("never executed") == std::string::npos) continue;
        for (const auto& [a, b] : body)
            if (a >= from && b <= to) ++covered;
    }
    EXPECT_EQ(covered, static_cast<int>(body.size())) << runs;
    EXPECT_EQ(branchEnd + 1, body.front().first) << runs;

    // Data.List shows the ratings beside the code.
    char never[16], branch[16];
    std::snprintf(never, sizeof never, "P:%06X", body.front().first);
    std::snprintf(branch, sizeof branch, "P:%06X", branchEnd - 1);
    std::istringstream data(Read(dir.path / "branch.lst"));
    std::string neverLine, branchLine, firstLine;
    for (std::string line; std::getline(data, line);) {
        if (line.find(never) != std::string::npos) neverLine = line;
        if (line.find(branch) != std::string::npos) branchLine = line;
    }
    EXPECT_EQ(neverLine.substr(0, 10), "     never") << Read(dir.path / "branch.lst");
    EXPECT_EQ(branchLine.substr(0, 10), "     taken") << Read(dir.path / "branch.lst");
    EXPECT_NE(Read(dir.path / "data.lst").find("        ok   P:"), std::string::npos);
}

// The return instruction of a function, from the cross disassembly.
std::uint32_t ReturnOf(const std::string& function) {
    std::ifstream in(kBase + ".lines");
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
        // Function headers, not the compiler's local labels.
        if (line.find(" <") != std::string::npos && line.back() == ':' && line.find(" <.L") == std::string::npos)
            inside = line.find("<" + function + ">") != std::string::npos;
        if (inside && line.find("\trts") != std::string::npos) return static_cast<std::uint32_t>(std::stoul(line, nullptr, 16));
    }
    return 0;
}

TEST(AnalysisE2e, DistributionsCountVisitsAndHistogramsTheLeafsCalls) {
    Dir dir;
    dir.Write("c.zq7", kConfig);
    const std::string leaf = Hex(Symbol("_leaf") + 2), ret = Hex(ReturnOf("_leaf"));
    // main's fetches: their line classes fit one window.
    const std::uint32_t mainStart = Symbol("_main"), mainEnd = ReturnOf("_main") + 1;
    ASSERT_NE(ReturnOf("_leaf"), 0u);
    const std::string input =
        "SYStem.CPU H8S2377\nSYStem.Up\nData.LOAD.COFF " + kBase + ".coff /INT16\nRegister.Set PC _start\n"
        "Break.Set P:0x" + leaf + " /Alpha\nBreak.Set P:0x" + ret + " /Beta\nBreak.Set _start_stop\nGo\n"
        "WAIT !STATE.RUN() 2.s\nPRinTer.FileType ASCIIE\n" +
        Printed("PRinTer.FILE sym.lst\nTrace.STATistic.sYmbol /List Count\nWinPRT\n"
                "PRinTer.FILE line.lst\nTrace.STATistic.Line /List Count /Filter Address P:0x" + Hex(mainStart) + "--0x" + Hex(mainEnd) + "\nWinPRT\n"
                "PRinTer.FILE dur.lst\nTrace.STATistic.DURation /ATOB\nWinPRT\n"
                "PRinTer.FILE dis.lst\nTrace.STATistic.DIStance\nWinPRT\n"
                "Trace.STATistic.Sort OFF leaf*\nPRinTer.FILE db.lst\nTrace.STATistic.DistriB\nWinPRT\n") +
        "PRINT \"n=\" A.RECORDS()\nAnalyzer.EXPORT run.ax\nQUIT\n";
    const Result r = RunZq7(dir, {"-c", "c.zq7"}, input);
    ASSERT_EQ(r.code, 0) << r.err;
    auto sym = Lines(Read(dir.path / "sym.lst"));
    EXPECT_EQ(sym["leaf"][1], "10.") << Read(dir.path / "sym.lst");
    EXPECT_EQ(sym["classify"][1], "10.");
    EXPECT_EQ(sym["fact"][1], "2.");   // the recursion stays in one visit

    // The line classes are the lines the cross tools give the executed fetches.
    const std::string ax = Read(dir.path / "run.ax");
    std::set<std::uint32_t> fetched;
    for (std::size_t at = 64; at + 32 <= ax.size(); at += 32)
        if ((Le32(ax, at) & 0x2) && Le32(ax, at + 8) >= mainStart && Le32(ax, at + 8) <= mainEnd) fetched.insert(Le32(ax, at + 8));
    std::string addresses;
    for (std::uint32_t a : fetched) addresses += " 0x" + Hex(a);
    const std::string lines = Capture("h8300-hms-addr2line -e " + kBase + ".coff" + addresses);
    std::set<int> given;
    std::istringstream al(lines);
    for (std::string l; std::getline(al, l);)
        if (l.find("analysis.c:") != std::string::npos && std::stoi(l.substr(l.rfind(':') + 1)) > 0)
            given.insert(std::stoi(l.substr(l.rfind(':') + 1)));
    ASSERT_FALSE(given.empty());
    std::vector<std::pair<int, int>> classes;
    std::istringstream ll(Read(dir.path / "line.lst"));
    for (std::string l; std::getline(ll, l);) {
        const std::size_t at = l.find("\\analysis.c\\");
        if (at == std::string::npos) continue;
        const std::string range = l.substr(at + 12, l.find(' ', at) - at - 12);
        const std::size_t dash = range.find("--");
        classes.push_back({std::stoi(range), std::stoi(dash == std::string::npos ? range : range.substr(dash + 2))});
    }
    for (int line : given)
        EXPECT_TRUE(std::any_of(classes.begin(), classes.end(), [&](const auto& c) { return c.first <= line && line <= c.second; }))
            << line << "\n" << Read(dir.path / "line.lst");
    for (const auto& c : classes)   // (a lambda may not capture a structured binding in clang 14)
        EXPECT_TRUE(std::any_of(given.begin(), given.end(), [&](int line) { return c.first <= line && line <= c.second; })) << c.first;

    // The address classes (the leaf's sorted first): one per fetched address, each named by the
    // symbol and its offset.
    std::set<std::uint32_t> leafClasses, leafFetches;
    const std::uint32_t leafStart = Symbol("_leaf");
    std::istringstream db(Read(dir.path / "db.lst"));
    for (std::string l; std::getline(db, l);) {
        std::istringstream w(l);
        std::string name;
        if (!(w >> name) || name.rfind("leaf", 0) != 0) continue;
        const std::uint32_t offset = name == "leaf" ? 0 : static_cast<std::uint32_t>(std::stoul(name.substr(name.find("+0x") + 3), nullptr, 16));
        EXPECT_TRUE(leafClasses.insert(offset).second) << name;
    }
    for (std::size_t at = 64; at + 32 <= ax.size(); at += 32) {
        const std::uint32_t a = Le32(ax, at + 8);
        if ((Le32(ax, at) & 0x2) && a >= leafStart && a <= ReturnOf("_leaf") + 1) leafFetches.insert(a - leafStart);
    }
    EXPECT_GT(leafFetches.size(), 1u);
    EXPECT_EQ(leafClasses, leafFetches) << Read(dir.path / "db.lst");

    // ATOB over the leaf's marks: its ten calls; DIStance: every record after the first.
    EXPECT_NE(Read(dir.path / "dur.lst").find("samples: 10."), std::string::npos) << Read(dir.path / "dur.lst");
    const int n = std::stoi(r.out.substr(r.out.find("n=") + 2));
    EXPECT_NE(Read(dir.path / "dis.lst").find("samples: " + std::to_string(n - 1) + "."), std::string::npos)
        << Read(dir.path / "dis.lst");
}

TEST(AnalysisE2e, ViewIgnoreAndBadArgumentsAnswerAsTheyShould) {
    Dir dir;
    dir.Write("c.zq7", kConfig);
    std::string columns, items;
    for (int i = 0; i < 41; ++i) columns += " TIme";
    for (int i = 0; i < 17; ++i) items += " Address";
    const std::string input = Session(
        "PRinTer.FILE v.lst\nTrace.View -5.\nWinPRT\nPRinTer.FILE out.lst\nTrace.View -100000.\nWinPRT\n"
        "PRinTer.FILE ig.lst\nTrace.STATistic.Ignore -10.--1.\nTrace.STATistic.Func Count\nWinPRT\n"
        "PRinTer.FILE use.lst\nTrace.STATistic.Use\nTrace.STATistic.Func Count\nWinPRT\n"
        "PRINT \"bad:\"\nTrace.STATistic.Func %LEN 3.\nTrace.STATistic.Func %LEN 81.\nTrace.STATistic.PreFetch ON 11.\n"
        "Trace.STATistic.DURation /Number 0.\nTrace.STATistic.DURation /Number 257.\nTrace.ComPare /Tolerance 0.\n"
        "Trace.ComPare /Tolerance 1001.\nTrace.STATistic.Func" + columns + "\nTrace.STATistic.DistriB" + items + "\n"
        "Trace.STATistic.Func /FILE\nTrace.Find Address counter /FILE\nTrace.COVerage.ADD /FILE\nTrace.FindAll Address counter /FILE\n"
        "Analyzer.Arm\nTrace.STATistic.Func\nTrace.Find Address counter\nTrace.COVerage.ADD\nTrace.GOTO 0.\n");
    const Result r = RunZq7(dir, {"-c", "c.zq7"}, input);
    ASSERT_EQ(r.code, 0) << r.err;
    // The record's number and its list columns; a number outside the records shows stars alone.
    std::istringstream view(Read(dir.path / "v.lst"));
    std::string head, values;
    std::getline(view, head);
    std::getline(view, values);
    // Without items: all the source offers, the run state first, the times in seconds.
    EXPECT_EQ(head.rfind("record  run address", 0), 0u) << head;
    EXPECT_EQ(values.rfind("-000005 ", 0), 0u) << values;
    EXPECT_EQ(values.find(':') - 1, head.find("address")) << head << "\n" << values;   // each value under its label
    EXPECT_GT(values.size(), 20u);
    EXPECT_NE(Read(dir.path / "out.lst").find("\n-******\n"), std::string::npos) << Read(dir.path / "out.lst");
    // The last records ignored take main's return: its call stays open.
    EXPECT_EQ(Lines(Read(dir.path / "ig.lst"))["main"][1], "1.(-1)") << Read(dir.path / "ig.lst");
    EXPECT_EQ(Lines(Read(dir.path / "use.lst"))["main"][1], "1.");
    const std::string bad = r.out.substr(r.out.find("bad:"));
    const std::vector<std::string> want = {"value too small", "value too large", "value too large", "value too small",
                                           "value too large", "value too small", "value too large", "too many items",
                                           "too many items for the analysis", "no analyzer file loaded",
                                           "no analyzer file loaded", "no analyzer file loaded", "no analyzer file loaded",
                                           "analyzer is armed: stop the recording first",
                                           "analyzer is armed: stop the recording first",
                                           "analyzer is armed: stop the recording first",
                                           "analyzer is armed: stop the recording first"};
    std::istringstream got(bad);
    std::string line;
    std::getline(got, line);
    for (const std::string& w : want) {
        ASSERT_TRUE(std::getline(got, line)) << bad;
        EXPECT_EQ(line, w) << bad;
    }
}

TEST(AnalysisE2e, AnOpenStatisticComputesAnewForTheNextRecording) {
    Dir dir;
    dir.Write("c.zq7", kConfig);
    // The first run stops behind the first fact(6), the second goes on from there to the end.
    std::ifstream lines(kBase + ".lines");
    std::uint32_t second = 0;
    int calls = 0;
    char call[32];
    std::snprintf(call, sizeof call, "jsr\t@0x%x", Symbol("_fact"));
    for (std::string line; std::getline(lines, line) && !second;)
        if (line.find(call) != std::string::npos && std::stoul(line, nullptr, 16) >= Symbol("_main") && ++calls == 2)
            second = static_cast<std::uint32_t>(std::stoul(line, nullptr, 16));
    ASSERT_NE(second, 0u);
    const std::string input =
        "SYStem.CPU H8S2377\nSYStem.Up\nData.LOAD.COFF " + kBase + ".coff /INT16\nRegister.Set PC _start\n"
        "Break.SetFunc\nBreak.Set P:0x" + Hex(second) + "\nGo\nWAIT !STATE.RUN() 2.s\nPRinTer.FileType ASCIIE\n"
        "PRinTer.FILE a.lst\nTrace.STATistic.Func Count\nWinPRT\nBreak.Delete P:0x" + Hex(second) + "\n"
        "Break.Set _start_stop\nGo\nWAIT !STATE.RUN() 2.s\nPRinTer.FILE b.lst\nWinPRT\nQUIT\n";
    const Result r = RunZq7(dir, {"-c", "c.zq7"}, input);
    ASSERT_EQ(r.code, 0) << r.err;
    auto a = Lines(Read(dir.path / "a.lst")), b = Lines(Read(dir.path / "b.lst"));
    EXPECT_EQ(a["fact"][1], "6.") << Read(dir.path / "a.lst");
    EXPECT_EQ(a.count("leaf"), 0u);
    EXPECT_EQ(b["fact"][1], "6.") << Read(dir.path / "b.lst");
    EXPECT_EQ(b["leaf"][1], "10.");
    EXPECT_EQ(b["main"][1], "1.(-1)");   // the second recording begins inside main
}

TEST(AnalysisE2e, AnAccumulatingStatisticAddsTheNextRecordingToItsCounts) {
    Dir dir;
    dir.Write("c.zq7", kConfig);
    const std::string input =
        "SYStem.CPU H8S2377\nSYStem.Up\nData.LOAD.COFF " + kBase + ".coff /INT16\nRegister.Set PC _start\n"
        "Break.SetFunc\nBreak.Set _start_stop\nGo\nWAIT !STATE.RUN() 2.s\nPRinTer.FileType ASCIIE\n"
        "PRinTer.FILE a.lst\nTrace.STATistic.Func TIme Count Ratio BAR /Accumulate\nWinPRT\n"
        "Register.Set PC _start\nGo\nWAIT !STATE.RUN() 2.s\nPRinTer.FILE b.lst\nWinPRT\nQUIT\n";
    const Result r = RunZq7(dir, {"-c", "c.zq7"}, input);
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string first = Read(dir.path / "a.lst"), second = Read(dir.path / "b.lst");
    auto a = Lines(first), b = Lines(second);
    ASSERT_GE(a["fact"].size(), 3u) << first;
    EXPECT_EQ(a["fact"][2], "12.");
    EXPECT_EQ(b["fact"][2], "24.") << second;   // two whole runs
    EXPECT_EQ(b["leaf"][2], "20.");
    EXPECT_NE(second.find("ACCUMULATE"), std::string::npos) << second;
}

// The recursion's repeated exits mark prefetches: the analysis of each trace restarts on the
// marks. Accumulating, the restart neither drops the earlier trace nor counts the trace twice.
TEST(AnalysisE2e, APrefetchRestartUnderAccumulateKeepsTheEarlierTraces) {
    // The statistic after one and after two runs of the whole program, PreFetch on or off.
    const auto twoRuns = [](const char* prefetch) {
        Dir dir;
        dir.Write("c.zq7", kConfig);
        const std::string input =
            "SYStem.CPU H8S2377\nSYStem.Up\nData.LOAD.COFF " + kBase + ".coff /INT16\nRegister.Set PC _start\n"
            "Break.SetFunc\nBreak.Set _start_stop\nAnalyzer.STATistic.PreFetch " + prefetch + "\n"
            "Go\nWAIT !STATE.RUN() 2.s\nPRinTer.FileType ASCIIE\n"
            "PRinTer.FILE a.lst\nTrace.STATistic.Func TIme Count /Accumulate\nWinPRT\n"
            "Register.Set PC _start\nGo\nWAIT !STATE.RUN() 2.s\nPRinTer.FILE b.lst\nWinPRT\nQUIT\n";
        const Result r = RunZq7(dir, {"-c", "c.zq7"}, input);
        EXPECT_EQ(r.code, 0) << r.err;
        return std::pair{Read(dir.path / "a.lst"), Read(dir.path / "b.lst")};
    };
    const auto [once, twice] = twoRuns("ON");
    const auto [onceOff, twiceOff] = twoRuns("OFF");
    auto a = Lines(once), b = Lines(twice), off = Lines(twiceOff);
    for (const char* function : {"main", "leaf", "classify"}) {
        ASSERT_GE(a[function].size(), 3u) << function << "\n" << once;
        ASSERT_GE(b[function].size(), 3u) << function << "\n" << twice;
        // Two traces' worth: twice the time and the calls of one.
        EXPECT_EQ(Ns(b[function][1]), 2 * Ns(a[function][1])) << function << "\n" << once << twice;
        EXPECT_EQ(std::stoi(b[function][2]), 2 * std::stoi(a[function][2])) << function << "\n" << twice;
        // What the prefetch marks leave alone counts as without them.
        ASSERT_GE(off[function].size(), 3u) << function << "\n" << twiceOff;
        EXPECT_EQ(b[function][1], off[function][1]) << function << "\n" << twice << twiceOff;
        EXPECT_EQ(b[function][2], off[function][2]) << function << "\n" << twice << twiceOff;
    }
    // The recursion's calls: the prefetch marks take some away, in each trace alike.
    ASSERT_GE(b["fact"].size(), 3u) << twice;
    EXPECT_EQ(std::stoi(b["fact"][2]), 2 * std::stoi(a["fact"][2])) << once << twice;
}

// A ComPare without arguments goes on from the difference it reported last, in the same trace.
TEST(AnalysisE2e, ComPareWithoutArgumentsContinuesFromTheLastDifference) {
    Dir dir;
    dir.Write("c.zq7", kConfig);
    const std::string input = Session(
        "Analyzer.SAVE c.ad\nAnalyzer.LOAD c.ad\nRegister.Set PC _start\nGo\nWAIT !STATE.RUN() 2.s\n"
        "Trace.ComPare Data /FILE\nTrace.ComPare\nTrace.ComPare\n");
    const Result r = RunZq7(dir, {"-c", "c.zq7"}, input);
    ASSERT_EQ(r.code, 0) << r.err;
    std::istringstream out(r.out);
    std::vector<std::string> lines;
    for (std::string line; std::getline(out, line);)
        if (line.find("difference") != std::string::npos || line == "not setup") lines.push_back(line);
    ASSERT_EQ(lines.size(), 3u) << r.out;
    const auto at = [](const std::string& line) { return std::stoi(line.substr(line.find(" at ") + 4)); };
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].rfind("difference   Data    found in (", 0), 0u) << lines[i];
        EXPECT_NE(lines[i].find(" with file"), std::string::npos) << lines[i];
    }
    for (std::size_t i = 1; i < lines.size(); ++i) {
        // From the record after the last difference, to the same end, in the same file.
        const std::string from = "found in (" + std::to_string(at(lines[i - 1]) + 1) + ".)--(";
        EXPECT_NE(lines[i].find(from), std::string::npos) << lines[i - 1] << "\n" << lines[i];
        EXPECT_GT(at(lines[i]), at(lines[i - 1])) << lines[i];
    }
}

TEST(AnalysisE2e, TheSortSettingsAreStoredAndReplayed) {
    Dir dir;
    dir.Write("c.zq7", kConfig);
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
