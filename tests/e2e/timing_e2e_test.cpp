// The Timing and Chart windows and the performance analysis through the program itself on the
// simulator: the timer model's pin recorded under the models' program, and hot() and cold() of the
// performance program measured while it runs.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "e2e_support.h"

using namespace e2e;

namespace {

#ifdef ZQ7_E2E_PROGRAMS
const char kConfig[] = "SCREEN=\nCOLUMNS=160\nLINES=100\n\nKEY=\n\nRXN=SIM\n\n";

TEST(TimingE2e, TimingAndChartsOfTheTimersPin) {
    Dir dir;
    dir.Write("c.zq7", kConfig);
    const std::string input =
        "SYStem.CPU H8S2377\nSYStem.Up\nData.LOAD.COFF " + std::string(ZQ7_E2E_PROGRAMS) + "/models-h8300s.coff\n"
        "Register.Set PC 0x100\nRegister.Set SP 0xEFF0\n"
        "SIM.LOAD " + std::string(ZQ7_BINARY_DIR) + "/simmodels/timer.so 0x400000 1000. 8.\n"
        "Break.Set 0xF000--0xF003 /Write\nGo\nWAIT !STATE.RUN() 10.s\n"
        "PRinTer.FileType ASCIIE\nWinPOS 0. 0. 100. 12.\nPRinTer.FILE timing.lst\n"
        "Trace.Timing P.8 P.9 Address\nWinPRT\n"
        "Trace.Timing /TimeZero /Track\nAnalyzer.Chart.Draw /Steps\nAnalyzer.Chart.Rate 1ms\nAnalyzer.Chart.DURation\n"
        "PRINT \"windows=\" WINDOW.COUNT()\nQUIT\n";
    const Result r = RunZq7(dir, {"-c", "c.zq7"}, input, {"ZQ7SYS=" + std::string(ZQ7_BINARY_DIR)}, 60);
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    const std::string printed = Read(dir.path / "timing.lst");
    // The lines' names in front of the body and the column title above them.
    for (const char* name : {"p.8", "p.9", "Address", "line"}) EXPECT_NE(printed.find(name), std::string::npos) << name << "\n" << printed;
    EXPECT_EQ(r.err.find("##"), std::string::npos) << r.err;
}

TEST(TimingE2e, PerformanceOfHotAndCold) {
    Dir dir;
    dir.Write("c.zq7", kConfig);
    // The script waits while the program runs and the list window measures (a new sort key
    // starts the measurement again, so it comes first).
    dir.Write("job.cmm",
              "SYStem.CPU H8S2377\nSYStem.Up\nData.LOAD.COFF " + std::string(ZQ7_E2E_PROGRAMS) + "/hotcold-h8300s.coff /INT16\n"
              "Register.Set PC _start\n"
              "PERF.Mode Function\nPERF.Sort Ratio\nPERF.Gate 0.5s\nPERF.List\nGo\nWAIT 6.s\nBreak\n"
              "PRinTer.FileType ASCIIE\nWinPOS 0. 0. 100. 12.\nPRinTer.FILE perf.lst\nPERF.List Name Ratio Hits\nWinPRT\n"
              "STOre p.cmm PERF\nGo\nWAIT 0.3s\nPRINT \"@rerun \" STATE.RUN()\nBreak\nENDDO\n");
    const Result r = RunZq7(dir, {"-c", "c.zq7"}, "DO job.cmm\nQUIT\n", {}, 60);
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    const std::string printed = Read(dir.path / "perf.lst");
    double hot = -1, cold = -1, hotHits = 0, coldHits = 0;
    std::istringstream in(printed);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string name, ratio, hits;
        // A row's measured range stands left of its name.
        if (!(words >> name) || (name.find("--") != std::string::npos && !(words >> name)) || !(words >> ratio >> hits)) continue;
        if (name == "hot") hot = std::stod(ratio), hotHits = std::stod(hits);
        if (name == "cold") cold = std::stod(ratio), coldHits = std::stod(hits);
    }
    ASSERT_GT(hot + cold, 50) << printed << r.out << r.err;
    // The samples come as the main loop checks the window, so a loaded machine takes fewer of
    // them: from a few hundred down to some dozens. The split is near 70:30 by as much as that
    // many samples can tell, four standard deviations of a binomial share (about 8 points at 500
    // samples, 20 at 80), which also makes hot lead once there are a few dozen.
    const double samples = hotHits + coldHits;
    ASSERT_GE(samples, 20) << printed;
    const double deviation = 100 * std::sqrt(0.7 * 0.3 / samples);
    EXPECT_NEAR(100 * hot / (hot + cold), 70, 4 * deviation) << samples << " samples\n" << printed;
    // The measurement's own stops and restarts leave nothing behind: the next Go runs.
    EXPECT_NE(r.out.find("@rerun TRUE"), std::string::npos) << r.out;
    const std::string stored = Read(dir.path / "p.cmm");
    const std::size_t mode = stored.find("PERF.MODE FUNCTION");
    ASSERT_NE(mode, std::string::npos) << stored;
    EXPECT_LT(stored.find("PERF.METHOD PCSNOOP"), mode);
    EXPECT_LT(stored.find("PERF.SORT RATIO"), mode);
}
#endif

}  // namespace
