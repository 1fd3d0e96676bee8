// Printing and the file commands in a batch run: a printer driver from the configuration's
// PRINTER= section writing to its device file, a file type, and ZIP checked by gzip.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "e2e_support.h"
#include "support/tool_output.h"

using namespace e2e;

TEST(PrintE2e, AConfiguredLaserJetAndAFileTypePrintTheTypedFile) {
    Dir dir;
    dir.Write("c.zq7", "PRINTER=LJ\nDEV=out.pcl\n");
    dir.Write("demo.c", "int main(void)\n{\n    return 0;\n}\n");
    const std::string input =
        "TYPE demo.c\nPRinTer LJPC\nWinPRT\n"
        "PRinTer.FileType ASCIIE\nPRinTer.FILE list09.lst\nWinPRT\nWinPRT\n"
        "ZIP demo.c demo.gz\nQUIT\n";
    Result r = RunZq7(dir, {"-c", "c.zq7"}, input);
    EXPECT_EQ(r.code, 0) << r.err;
    const std::string pcl = Read(dir.path / "out.pcl");
    EXPECT_EQ(pcl.rfind("\x1B" "E\x1B&l0O\x1B&l6C\x1B(s16H", 0), 0u) << pcl.substr(0, 40);
    EXPECT_NE(pcl.find("    return 0;\r\n"), std::string::npos);
    EXPECT_EQ(pcl.substr(pcl.size() - 2), "\x1B" "E");
    EXPECT_NE(Read(dir.path / "list09.lst").find("    return 0;"), std::string::npos);
    EXPECT_EQ(Read(dir.path / "list10.lst"), Read(dir.path / "list09.lst"));
    EXPECT_EQ(TEST_ToolOutput("gzip -dc '" + (dir.path / "demo.gz").string() + "'"), Read(dir.path / "demo.c"));
}

// Printed windows keep what the screen shows: the MAP list's column rules come out as rules, not
// as underlined blanks, and a profile chart names its unit once, on its title line.
TEST(PrintE2e, APrintedListKeepsItsColumnRulesAndAChartItsUnitOnce) {
    Dir dir;
    dir.Write("c.zq7", "SCREEN=\nCOLUMNS=160\nLINES=100\n\nKEY=\n\nRXN=SIM\n\n");
    const std::string input =
        "SYStem.Up\nMAP.DenyAccess 0x2000--0x2FFF\nPRinTer.FileType ASCIIE\n"
        "PRinTer.FILE map.lst\nMAP.List\nWinPRT\n"
        "PRinTer.FILE chart.lst\nWinPOS 0. 0. 60. 12.\nData.PROfile %Word D:0x2000\nWinPRT\nQUIT\n";
    Result r = RunZq7(dir, {"-c", "c.zq7"}, input);
    EXPECT_EQ(r.code, 0) << r.err;
    const std::string map = Read(dir.path / "map.lst");
    EXPECT_NE(map.find("       address        |type   |bus    |denyaccess|attributes"), std::string::npos) << map;
    EXPECT_NE(map.find("      C:002000--002FFF|       |       |denyaccess|"), std::string::npos) << map;
    EXPECT_EQ(map.find('_'), std::string::npos) << map;
    const std::string chart = Read(dir.path / "chart.lst");
    EXPECT_EQ(chart.find("     value"), 0u) << chart;
    EXPECT_EQ(chart.find("     value", 1), std::string::npos) << chart;
}

// A trace list a column wider than the page: the strip to its right holds only that column, so
// each record is printed once (the list had come again, shifted a column left).
TEST(PrintE2e, AListALittleWiderThanThePagePrintsEachRecordOnce) {
    Dir dir;
    dir.Write("c.zq7", "SCREEN=\n\nKEY=\n\nRXN=SIM\n\n");
    dir.Write("run.cmm",
              "SYStem.CPU H8S2377\nSYStem.Up\nData.Set 0x100 %Word 0x0000 0x0000 0x0000 0x0000 0x0180\n"
              "Register.Set PC 0x100\nGo\nWAIT !RUN()\nPRinTer.FILE list.lst\n"
              "WinPrint.Analyzer.List Address CYcle Data sYmbol TIme.Back\nQUIT\n");
    Result r = RunZq7(dir, {"-c", "c.zq7,run.cmm"}, "");
    EXPECT_EQ(r.code, 0) << r.err;
    const std::string list = Read(dir.path / "list.lst");
    int fetches = 0;
    std::size_t at = 0;
    for (std::size_t end; (end = list.find('\n', at)) != std::string::npos; at = end + 1) {
        const std::string line = list.substr(at, end - at);
        if (line.find("fetch") == std::string::npos) continue;
        ++fetches;
        EXPECT_TRUE(line[0] == '-' && std::isdigit(static_cast<unsigned char>(line[1]))) << line;
    }
    EXPECT_GE(fetches, 5) << list;
}
