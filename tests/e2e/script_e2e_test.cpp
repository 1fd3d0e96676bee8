// Scripts run by the real program in batch mode: "zq7 -c batch.zq7,job.cmm" with a job that ends
// with QUIT; the files the jobs write are compared with the expected ones.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "e2e_support.h"

using namespace e2e;

namespace {

const std::filesystem::path kJobs = std::filesystem::path(ZQ7_SOURCE_DIR) / "tests/e2e/script_jobs";

// Copies the job files into the folder "jobs" of a fresh directory and runs the job from that
// directory (so a script's own directory differs from the current one).
Result RunJob(const Dir& dir, const std::string& job, const std::vector<std::string>& files) {
    std::filesystem::create_directory(dir.path / "jobs");
    for (const std::string& f : files) dir.Write("jobs/" + f, Read(kJobs / f));
    dir.Write("batch.zq7", "");
    return RunZq7(dir, {"-c", "batch.zq7,jobs/" + job}, "");
}

}  // namespace

TEST(ScriptE2e, LoopsBranchesAndSubroutines) {
    Dir dir;
    Result r = RunJob(dir, "loops.cmm", {"loops.cmm"});
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_EQ(Read(dir.path / "loops.txt"), Read(kJobs / "loops.expected")) << r.out << r.err;
}

TEST(ScriptE2e, ErrorsOfCalledScriptsAndAddedCommands) {
    Dir dir;
    Result r = RunJob(dir, "events.cmm", {"events.cmm", "child.cmm"});
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_EQ(Read(dir.path / "events.txt"), Read(kJobs / "events.expected")) << r.out << r.err;
}

// PBREAK shows the breakpoint it replaces before the one it sets.
TEST(ScriptE2e, PbreakFirstShowsTheCurrentBreakpoint) {
    Dir dir;
    dir.Write("batch.zq7", "");
    dir.Write("job.cmm", "PBREAK 5.\nPBREAK 7.\nPBREAK\nQUIT\n");
    Result r = RunZq7(dir, {"-c", "batch.zq7,job.cmm"}, "");
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    const std::string in = " in file " + (dir.path / "job.cmm").string();
    const std::string shown = "no breakpoint\nbreakpoint at line 5." + in + "\nbreakpoint at line 5." + in +
                              "\nbreakpoint at line 7." + in + "\nbreakpoint at line 7." + in + "\nno breakpoint\n";
    EXPECT_NE(r.out.find(shown), std::string::npos) << r.out;
}

TEST(ScriptE2e, AFailingJobStopsWithItsErrorAndWritesNothingMore) {
    Dir dir;
    dir.Write("bad.cmm",
              "OPEN #1 bad.txt /Create\nWRITE #1 \"first\"\nCLOSE #1\nGOTO nowhere\n"
              "OPEN #1 bad.txt /Write\nWRITE #1 \"second\"\nCLOSE #1\nQUIT\n");
    dir.Write("batch.zq7", "");
    // The halted script waits for typed commands: the end of the input ends the program, with
    // the code of a failed job.
    Result r = RunZq7(dir, {"-c", "batch.zq7,bad.cmm"}, "");
    EXPECT_EQ(r.code, 3) << r.out << r.err;
    EXPECT_NE(r.out.find("label not found"), std::string::npos) << r.out;
    EXPECT_EQ(Read(dir.path / "bad.txt"), "first\n");
}
