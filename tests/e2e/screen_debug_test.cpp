// The debugger's windows on a real program: load, break at a function, go, and the screen model's
// text of the register, list and breakpoint windows against the expected screen, which
// screen_debug_regenerate.sh writes again when the program or the windows change.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "e2e_support.h"

using namespace e2e;

#ifdef ZQ7_LISTPROG
TEST(ScreenDebugE2e, RegisterListAndBreakpointWindowsAfterABreakpointStop) {
    const std::filesystem::path e2eDir = std::filesystem::path(ZQ7_SOURCE_DIR) / "tests/e2e";
    Dir dir;
    std::filesystem::copy_file(std::string(ZQ7_LISTPROG) + ".bin", dir.path / "list_prog.bin");
    dir.Write("screen_debug_job.cmm", Read(e2eDir / "screen_debug_job.cmm"));
    dir.Write("screen.zq7", "SCREEN=\nTEXT=screen.txt\n\nKEY=\n\nRXN=SIM\n\n");
    Result r = RunZq7(dir, {"-c", "screen.zq7"}, "DO screen_debug_job.cmm\n");
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    const std::string screen = Read(dir.path / "screen.txt");
    EXPECT_EQ(screen, Read(e2eDir / "screen_debug.expected")) << r.out << r.err;
    // What the comparison rests on: the stop, the register window beside the list.
    EXPECT_NE(screen.find("window 0 40x13: Register"), std::string::npos);
    EXPECT_NE(screen.find("Program      SOFT"), std::string::npos);
}
#endif
