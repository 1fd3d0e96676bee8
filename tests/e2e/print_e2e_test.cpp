// Printing and the file commands in a batch run: a printer driver from the configuration's
// PRINTER= section writing to its device file, a file type, and ZIP checked by gzip.
#include <gtest/gtest.h>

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
