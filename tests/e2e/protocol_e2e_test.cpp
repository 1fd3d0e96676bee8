// The PROtocol commands through the program: a loaded waveform file goes through the built-in
// JTAG decoder and the example decoder library.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "../trace/proto_encoders.h"
#include "e2e_support.h"

using namespace e2e;

namespace {

const char kConfig[] = "SCREEN=\nCOLUMNS=160\nLINES=100\n\nKEY=\n\nRXN=SIM\n\n";
// The edge decoder on the first port line, as the Find commands name it.
const std::string kEdges = std::string(ZQ7_BINARY_DIR) + "/protocol/edges.so P.0 0. ";

// The reports of the Find commands in what the program printed: the lines naming a record found,
// and those the caller also counts as one.
std::vector<std::string> FindReports(const std::string& printed, const std::vector<std::string>& also = {}) {
    std::istringstream out(printed);
    std::vector<std::string> reports;
    for (std::string line; std::getline(out, line);)
        if (line.find("found in (") != std::string::npos || std::find(also.begin(), also.end(), line) != also.end())
            reports.push_back(line);
    return reports;
}

TEST(ProtocolE2e, ALoadedFileThroughTheBuiltInAndTheLibraryDecoders) {
    proto::Wave w(0);
    proto::Jtag port{w, 0, proto::kUnitsPerSecond / 2000000};
    w.Mark();
    port.Reset();
    port.Scan(true, {1, 0, 1, 1, 0});
    port.Clock(0, 0);
    Dir dir;
    w.WriteDataFile((dir.path / "jtag.ad").string());
    dir.Write("c.zq7", kConfig);
    const std::string input =
        "SYStem.CPU H8S2377\nSYStem.Up\nAnalyzer.LOAD jtag.ad\n"
        "Analyzer.PROtocol.EXPORT JTAG P.0 P.1 P.2 P.3 scans.txt /FILE\n"
        "Analyzer.PROtocol.STATistic JTAG P.0 P.1 P.2 P.3 /FILE\n"
        "PRinTer.FileType ASCIIE\nPRinTer.FILE edges.lst\nWinPOS 0. 0. 156. 90.\n"
        "Analyzer.PROtocol.List " + std::string(ZQ7_BINARY_DIR) + "/protocol/edges.so P.0 /FILE\nWinPRT\nQUIT\n";
    const Result r = RunZq7(dir, {"-c", "c.zq7"}, input);
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_EQ(Read(dir.path / "scans.txt"), "\t { 1, 5, { 0x0d, 0x00 }, {0x00, 0x00 } },\n") << r.out;
    const std::string edges = Read(dir.path / "edges.lst");
    EXPECT_NE(edges.find("rise after 0"), std::string::npos) << edges << r.out;
    EXPECT_NE(edges.find("fall after 6400"), std::string::npos) << edges;
}

// The protocol find sets up the search that Find continues, in either direction; NoFind only
// sets it up.
TEST(ProtocolE2e, AProtocolFindIsContinuedByFindBackwardsAndAfterNoFind) {
    proto::Wave w(0);
    proto::Jtag port{w, 0, proto::kUnitsPerSecond / 2000000};
    w.Mark();
    port.Reset();
    port.Scan(true, {1, 0, 1, 1, 0});
    port.Clock(0, 0);
    Dir dir;
    w.WriteDataFile((dir.path / "jtag.ad").string());
    dir.Write("c.zq7", kConfig);
    const std::string input =
        "SYStem.CPU H8S2377\nSYStem.Up\nAnalyzer.LOAD jtag.ad\n"
        "Analyzer.PROtocol.Find " + kEdges + "RISE /FILE\nAnalyzer.Find /FILE\nTrace.Find /FILE\n"
        "Analyzer.PROtocol.Find " + kEdges + "RISE /FILE /Back\nAnalyzer.Find /FILE /Back\n"
        "Analyzer.PROtocol.Find " + kEdges + "FALL /FILE /NoFind\nPRINT \"@nofind\"\nAnalyzer.Find /FILE\nQUIT\n";
    const Result r = RunZq7(dir, {"-c", "c.zq7"}, input);
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    const std::vector<std::string> reports = FindReports(r.out, {"not setup", "@nofind"});
    ASSERT_EQ(reports.size(), 7u) << r.out;
    const auto at = [](const std::string& line) { return std::stoi(line.substr(line.find(" at ") + 4)); };
    const auto from = [](const std::string& line) { return std::stoi(line.substr(line.find('(') + 1)); };
    for (std::size_t i : {0u, 1u, 2u, 3u, 4u, 6u}) ASSERT_EQ(reports[i].rfind("found in (", 0), 0u) << i << " " << r.out;
    // Forwards: each search begins behind the rise found before.
    EXPECT_EQ(from(reports[1]), at(reports[0]) + 1) << r.out;
    EXPECT_EQ(from(reports[2]), at(reports[1]) + 1) << r.out;
    EXPECT_GT(at(reports[2]), at(reports[1]));
    // Backwards: the last rise first, then the one before it.
    EXPECT_GT(at(reports[3]), at(reports[2]));
    EXPECT_EQ(from(reports[4]), at(reports[3]) - 1) << r.out;
    EXPECT_LT(at(reports[4]), at(reports[3]));
    // NoFind reports nothing; the next Find looks for a fall from the current record on.
    EXPECT_EQ(reports[5], "@nofind") << r.out;
    EXPECT_EQ(from(reports[6]), at(reports[4]) + 1) << r.out;
}

// A line that changes once: the decoded index holds a single event, on the record after the
// first. The search from before the records finds it forwards and backwards; the other edge
// is found in neither direction.
TEST(ProtocolE2e, TheOnlyEventOfTheTraceIsFound) {
    proto::Wave w(0);
    w.Mark();
    w.Advance(1000);
    w.Put(0, 1);
    w.Advance(1000);
    w.Mark();
    Dir dir;
    w.WriteDataFile((dir.path / "one.ad").string());
    dir.Write("c.zq7", kConfig);
    const std::string input = "SYStem.CPU H8S2377\nSYStem.Up\nAnalyzer.LOAD one.ad\n"
                              "Analyzer.PROtocol.Find " + kEdges + "RISE /FILE\n"
                              "Analyzer.PROtocol.Find " + kEdges + "RISE /FILE /Back\n"
                              "Analyzer.PROtocol.Find " + kEdges + "FALL /FILE\n"
                              "Analyzer.PROtocol.Find " + kEdges + "FALL /FILE /Back\nQUIT\n";
    const Result r = RunZq7(dir, {"-c", "c.zq7"}, input);
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    const std::vector<std::string> reports = FindReports(r.out);
    ASSERT_EQ(reports.size(), 4u) << r.out;
    const auto at = [](const std::string& line) { return line.substr(line.find(" at ") + 4); };
    ASSERT_EQ(reports[0].rfind("found in (", 0), 0u) << r.out;
    ASSERT_EQ(reports[1].rfind("found in (", 0), 0u) << r.out;
    EXPECT_EQ(at(reports[0]), at(reports[1])) << r.out;
    const int first = std::stoi(reports[0].substr(reports[0].find('(') + 1));
    EXPECT_EQ(std::stoi(at(reports[0])), first + 1) << r.out;
    EXPECT_EQ(reports[2].rfind("not found", 0), 0u) << r.out;
    EXPECT_EQ(reports[3].rfind("not found", 0), 0u) << r.out;
}

}  // namespace
