// The stimuli generator as a user meets it: on an adapter with a type-28 generator and a probe
// the commands of "STG::" set the ports, read them back, name lines, drive an analog output,
// and a stored settings file brings a reset generator back.
#include <gtest/gtest.h>

#include <string>

#include "e2e_support.h"

using namespace e2e;

namespace {

TEST(StimuliE2e, PortsAreSetReadBackNamedAndStoredThroughTheDevice) {
    Dir dir;
    dir.Write("c.zq7", "SCREEN=\nCOLUMNS=160\nLINES=100\n\nKEY=\n\nRXN=+SIM\nSIMADAPTER=28,80\n\n");
    dir.Write("run.cmm",
              "STG::\n"
              "Mode A OUT\nMode B OUT\nSet A 0x55\nSet AB 0x1234\nGet B\n"
              "PRINT \"@pod \" POD(\"A\") \" \" POD(\"B4\")\n"
              "IN.Mode I0 DIFF\nOUT.Set O0 2.5\nNAME.Set A0 CLK\nCON ON\n"
              "PRINT \"@build \" VERSION.BUILD()\n"
              "STOre stg.cmm ALL\nRESet\n"
              "PRINT \"@reset \" POD(\"AB\")\n"
              "DO stg.cmm\n"
              "PRINT \"@again \" POD(\"AB\") \" \" POD(\"CLK\")\n"
              "QUIT\n");
    const Result r = RunZq7(dir, {"-c", "c.zq7,run.cmm"}, "", {"ZQ7SYS=" + std::string(ZQ7_BINARY_DIR)}, 60);
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    std::string flat = r.out;
    std::erase(flat, '\n');
    EXPECT_NE(flat.find("POD B = 0x12"), std::string::npos) << r.out;
    EXPECT_NE(flat.find("@pod 52 1"), std::string::npos) << r.out;
    EXPECT_NE(flat.find("@build 1084"), std::string::npos) << r.out;
    // The reset sets every port to In, whose inputs nothing drives.
    EXPECT_NE(r.out.find("@reset 0\n"), std::string::npos) << r.out;
    EXPECT_NE(flat.find("@again 4660 0"), std::string::npos) << r.out;
    const std::string stored = Read(dir.path / "stg.cmm");
    EXPECT_NE(stored.find(" NAME.SET A0 CLK\n"), std::string::npos) << stored;
    EXPECT_NE(stored.find(" MODE A OUT\n"), std::string::npos) << stored;
    EXPECT_NE(stored.find(" SET B0 0\n SET B1 -1\n"), std::string::npos) << stored;
}

// The NAME list shows every line: its pin and its name, a user's name where one was set.
TEST(StimuliE2e, TheNameListShowsTheLinesAndTheirNames) {
    Dir dir;
    dir.Write("c.zq7", "SCREEN=\nCOLUMNS=160\nLINES=100\n\nKEY=\n\nRXN=+SIM\nSIMADAPTER=28\n\n");
    dir.Write("run.cmm", "STG::\nNAME.Set A1 clk\nPRinTer.FileType ASCIIE\nWinPOS 0. 0. 60. 95.\n"
                         "PRinTer.FILE names.lst\nNAME\nWinPRT\nQUIT\n");
    const Result r = RunZq7(dir, {"-c", "c.zq7,run.cmm"}, "", {"ZQ7SYS=" + std::string(ZQ7_BINARY_DIR)}, 60);
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    const std::string names = Read(dir.path / "names.lst");
    // The header (below the line a GUI window hides, printed empty), then each port before its
    // bits: the pin, the label (a name centred in nine).
    EXPECT_EQ(names.substr(0, names.find("   B0")), "\n   pin    name\n    A         A\n   A0        A0\n   A1        CLK\n"
                                                "   A2        A2\n   A3        A3\n   A4        A4\n   A5        A5\n"
                                                "   A6        A6\n   A7        A7\n    B         B\n") << names << r.out;
}

}  // namespace
