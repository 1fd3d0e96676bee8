// The debugger's windows on the demo program: load, break at a function, go, and the screen
// model's text of the register, list (mixed with the source lines) and dump windows against the
// expected screen, which screen_debug_regenerate.sh writes again when the demo or the windows
// change.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "e2e_support.h"

using namespace e2e;

#ifdef ZQ7_DEMO_PROGRAM
TEST(ScreenDebugE2e, RegisterListAndDumpWindowsAtABreakpointOnTheDemo) {
    const std::filesystem::path e2eDir = std::filesystem::path(ZQ7_SOURCE_DIR) / "tests/e2e";
    const std::filesystem::path demo = ZQ7_DEMO_PROGRAM;
    Dir dir;
    // The program and its source side by side, as the build places them, without the build's path.
    std::filesystem::copy_file(demo, dir.path / "demo.coff");
    std::filesystem::copy_file(demo.parent_path() / "demo.c", dir.path / "demo.c");
    dir.Write("screen_debug_job.cmm", Read(e2eDir / "screen_debug_job.cmm"));
    dir.Write("screen.zq7", "SCREEN=\nTEXT=screen.txt\n\nKEY=\n\nRXN=SIM\n\n");
    Result r = RunZq7(dir, {"-c", "screen.zq7"}, "DO screen_debug_job.cmm\n");
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    const std::string screen = Read(dir.path / "screen.txt");
    EXPECT_EQ(screen, Read(e2eDir / "screen_debug.expected")) << r.out << r.err;
    // What the comparison rests on: the stop at the breakpoint, the three windows, a source line
    // of sum() among the disassembly, the squares fill() left in values[], and no trace of the
    // temporary folder.
    EXPECT_NE(screen.find("stopped at breakpoint"), std::string::npos);
    EXPECT_NE(screen.find("window 0 40x13: Register"), std::string::npos);
    EXPECT_NE(screen.find("37|    int s = 0;"), std::string::npos);
    EXPECT_NE(screen.find("00 01 00 04 00 09 00 10 00 19 00 24 00 31 00 40"), std::string::npos);
    EXPECT_EQ(screen.find(dir.path.string()), std::string::npos);
}

// While the program spins in the start-up's closing loop with the analyzer's PC switch on, the
// status shows the sampled PC with the symbol it lies in after the state line.
TEST(ScreenDebugE2e, TheStatusShowsTheRunningProgramsSampledPc) {
    Dir dir;
    std::filesystem::copy_file(ZQ7_DEMO_PROGRAM, dir.path / "demo.coff");
    dir.Write("screen.zq7", "SCREEN=\nTEXT=screen.txt\n\nKEY=\n\nRXN=SIM\n\n");
    Result r = RunZq7(dir, {"-c", "screen.zq7"},
                      "SYStem.CPU H8S2377\nSYStem.Up\nData.LOAD.COFF demo.coff\nAnalyzer.PC ON\n"
                      "Register.Set PC _start_stop+2\nGo\nWAIT 100.ms\nSCREEN\nQUIT\n");
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    const std::string screen = Read(dir.path / "screen.txt");
    const std::string status = screen.substr(0, screen.find('\n'));
    EXPECT_EQ(status.rfind("status: running ", 0), 0u) << status;
    EXPECT_NE(status.find(R"(  \\demo\Global\_start_stop+0x2)"), std::string::npos) << status;
}
#endif
