// The trigger program on the simulated VOTH emulator as a user meets it: the controller boots and
// reports the analyzer's generation, a program compiles from its file, breakpoints change with it
// compiled, and STOre writes the line that compiles it again.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "e2e_support.h"
#include "link/firmware_file.h"

using namespace e2e;

namespace {

TEST(TriggerE2e, TheVothUserRoad) {
    Dir dir;
    std::filesystem::create_directory(dir.path / "sys");
    WriteFirmware((dir.path / "sys" / "fcch8s.zq7").string(), {}, {});
    dir.Write("c.zq7", "SCREEN=\n\nKEY=\n\nRXN=\nSIMADAPTER=48\n\n");
    dir.Write("prog.ts", "ADDR AB 0x1000--0x10FF\nEVENT ev 10.\nSample IF ev\nL1: GOTO L2 IF AB\nL2: Out.A\n");
    dir.Write("run.cmm",
              "SYStem.CPU H8S2338\nSYStem.Up\n"
              "PRINT \"@dsel \" A.DSEL()\n"
              "Analyzer.ReProgram prog.ts\n"
              "PRINT \"@ev \" A.COUNTER.EVENT(ev)\n"
              "Break.Set 0x2000\n"
              "STOre s.cmm ANALYZER\n"
              "PRINT \"@done\"\n"
              "QUIT\n");
    Result r = RunZq7(dir, {"-c", "c.zq7,run.cmm"}, "", {"ZQ7SYS=" + (dir.path / "sys").string() + "/"});
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("@dsel B,B0,B1,W0"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("@done"), std::string::npos) << r.out;
    // The counter reads the controller's status (no event counted yet), not the program's preset.
    EXPECT_NE(r.out.find("@ev 0\n"), std::string::npos) << r.out;
    const std::string stored = Read(dir.path / "s.cmm");
    EXPECT_NE(stored.find("IF A.CONFIG.STU()"), std::string::npos) << stored;
    EXPECT_NE(stored.find(" ANALYZER.REPROGRAM "), std::string::npos) << stored;
    EXPECT_NE(stored.find("prog.ts"), std::string::npos) << stored;
}

}  // namespace
