// The trace list through the program itself on the simulator: a negative record range, the
// header row of its items and their formats, printed as the window shows them; the line names
// stored by STOre.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "e2e_support.h"

using namespace e2e;

namespace {

#ifdef ZQ7_E2E_PROGRAMS
const std::string kBase = std::string(ZQ7_E2E_PROGRAMS) + "/analysis-h8300s";
const char kConfig[] = "SCREEN=\nCOLUMNS=160\nLINES=100\n\nKEY=\n\nRXN=SIM\n\n";

// Trailing blanks and carriage returns go and empty lines are dropped, so a row's index counts
// printed text only; leading blanks stay, because the test reads record numbers from column 0.
std::vector<std::string> LinesOf(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
        if (!line.empty()) out.push_back(line);
    }
    return out;
}

TEST(TraceListE2e, ANegativeRangeListsItsRecordsUnderTheirLabels) {
    Dir dir;
    dir.Write("c.zq7", kConfig);
    // "-30.--1." runs from record -30 to record -1. The names are set only after WinPRT, so the
    // list is printed before P.3 is renamed.
    const std::string input =
        "SYStem.CPU H8S2377\nSYStem.Up\nData.LOAD.COFF " + kBase + ".coff /INT16\nRegister.Set PC _start\n"
        "Break.Set _start_stop\nGo\nWAIT !STATE.RUN() 2.s\nPRinTer.FileType ASCIIE\n"
        "WinPOS 0. 0. 156. 40.\nPRinTer.FILE list.lst\nTrace.List -30.--1. Address CYcle %Decimal d.w ti.Back\nWinPRT\n"
        "NAME.Set P.3 clk-\nNAME.Word w.LOW P.0 P.1 P.2 P.3\nSTOre names.cmm NAME\nQUIT\n";
    const Result r = RunZq7(dir, {"-c", "c.zq7"}, input);
    ASSERT_EQ(r.code, 0) << r.err;
    const std::vector<std::string> list = LinesOf(Read(dir.path / "list.lst"));
    // Without a match header ends at list.size(), so the assertion below catches a missing header
    // as well as fewer than ten rows after it, and keeps list[header + k] in range.
    std::size_t header = 0;
    while (header < list.size() && list[header].find("address") == std::string::npos) ++header;
    ASSERT_LT(header + 10, list.size()) << Read(dir.path / "list.lst");
    EXPECT_NE(list[header].find("address      cycle    d.w    ti.back"), std::string::npos) << list[header];
    EXPECT_NE(list[header].find("record"), std::string::npos) << list[header];
    EXPECT_EQ(list[header + 1].substr(0, 11), "-0000000030") << list[header + 1];
    // The first 11 characters are the sign and ten digits: k = 1 expects -30 and k = 10 expects
    // -21, oldest record first without gaps.
    for (std::size_t k = 1; k <= 10; ++k)
        EXPECT_EQ(std::stoi(list[header + k].substr(0, 11)), -31 + static_cast<int>(k)) << list[header + k];
    const std::string names = Read(dir.path / "names.cmm");
    // "clk-" comes back as the name p.CLK and a separate "-", and the word then lists P.3 under
    // that new name.
    EXPECT_NE(names.find("NAME.SET P.3 p.CLK -"), std::string::npos) << names;
    EXPECT_NE(names.find("NAME.WORD w.LOW p.0 p.1 p.2 p.CLK"), std::string::npos) << names;
}
#endif

}  // namespace
