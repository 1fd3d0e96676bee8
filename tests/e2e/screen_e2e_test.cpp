// The real program with the headless display: the screen model it built from the display lists is
// written as text at shut-down and compared with the expected screen.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "e2e_support.h"

using namespace e2e;

namespace {

const std::filesystem::path kJobs = std::filesystem::path(ZQ7_SOURCE_DIR) / "tests/e2e/screen_jobs";

// Runs the typed command lines with a display whose model text goes to screen.txt; the typed lines
// end by running job.cmm, which opens an area window, prints into it and quits; script commands
// refresh every window.
Result RunTyped(const Dir& dir, const std::string& lines) {
    dir.Write("screen.zq7", "SCREEN=\nTEXT=screen.txt\n\nKEY=\n\n");
    dir.Write("job.cmm", Read(kJobs / "job.cmm"));
    return RunZq7(dir, {"-c", "screen.zq7"}, lines);
}

}  // namespace

TEST(ScreenE2e, WindowsOpenedByTypedCommandsReachTheDisplay) {
    Dir dir;
    Result r = RunTyped(dir, Read(kJobs / "windows.txt"));
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_EQ(Read(dir.path / "screen.txt"), Read(kJobs / "windows.expected")) << r.out << r.err;
}

TEST(ScreenE2e, AnUnwritableScreenTextIsReportedAndTheRunStillEnds) {
    Dir dir;
    dir.Write("screen.zq7", "SCREEN=\nTEXT=nodir/screen.txt\n\n");
    Result r = RunZq7(dir, {"-c", "screen.zq7"}, "QUIT\n");
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_NE(r.err.find("cannot write nodir/screen.txt"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir.path / "nodir"));
}
