// The Analyzer on the simulated VOTH emulator, and on trace modules of the module bus beside the
// simulator, as a user meets it: after a go to a breakpoint its list shows the bus cycles the
// hardware recorded, which are the simulator's own trace of the same program; the modes number
// them, SIZE cuts them.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "link/firmware_file.h"

#ifdef ZQ7_E2E_PROGRAMS

using namespace e2e;

namespace {

const std::string kProgram = std::string(ZQ7_E2E_PROGRAMS) + "/analysis-h8300s.coff";
const std::string kStart = "SYStem.CPU H8S2338\nSYStem.Up\nData.LOAD.COFF prog.coff /INT16\nRegister.Set PC _start\n"
                           "Break.Set _odd /Write\n";
const std::string kList = "PRinTer.FileType ASCIIE\nWinPOS 0. 0. 156. 90.\nPRinTer.FILE list.lst\n"
                          "Analyzer.List -20.--1. Address CYcle Data\nWinPRT\n";

class VothAnalyzerE2e : public ::testing::Test {
protected:
    Dir dir;
    std::string out;

    void SetUp() override {
        std::filesystem::create_directory(dir.path / "sys");
        WriteFirmware((dir.path / "sys" / "fcch8s.zq7").string(), {}, {});
        std::filesystem::copy_file(kProgram, dir.path / "prog.coff");
    }
    void Run(const std::string& config, const std::string& lines) {
        dir.Write("c.zq7", config);
        dir.Write("run.cmm", lines + "QUIT\n");
        Result r = RunZq7(dir, {"-c", "c.zq7,run.cmm"}, "", {"ZQ7SYS=" + (dir.path / "sys").string() + "/"});
        ASSERT_EQ(r.code, 0) << r.out << r.err;
        out = r.out;
    }
    void RunVoth(const std::string& lines) { Run("SCREEN=\nCOLUMNS=160\nLINES=100\n\nKEY=\n\nRXN=\nSIMADAPTER=48\n\n", lines); }
    std::string Seen(const std::string& name) const {
        auto at = out.find("@" + name + " ");
        if (at == std::string::npos) return "(missing)";
        std::istringstream s(out.substr(at + name.size() + 2));
        std::string w;
        s >> w;
        return w;
    }
    // The list's record lines: record number, address, cycle and data, without the blanks.
    std::vector<std::string> Listed() {
        std::vector<std::string> lines;
        std::istringstream in(Read(dir.path / "list.lst"));
        for (std::string line; std::getline(in, line);) {
            if (line.size() < 12 || line[0] != '-' || line.find_first_not_of("-0123456789") != 11) continue;
            std::istringstream words(line);
            std::string joined;
            for (std::string w; words >> w;) joined += w + " ";
            lines.push_back(joined);
        }
        return lines;
    }
};

TEST_F(VothAnalyzerE2e, TheListShowsTheSimulatorsOwnTraceOfTheProgram) {
    const std::string run = kStart + "Go\nWAIT !STATE.RUN() 2.s\nPRINT \"@n \" A.RECORDS() \" @state \" A.STATE()\n" + kList;
    Run("SCREEN=\nCOLUMNS=160\nLINES=100\n\nKEY=\n\nRXN=SIM\n\n", run);
    const std::vector<std::string> simulator = Listed();
    const std::string simulated = Seen("n");
    RunVoth(run);
    const std::vector<std::string> voth = Listed();
    ASSERT_EQ(simulator.size(), 20u) << Read(dir.path / "list.lst");
    EXPECT_EQ(voth, simulator) << Read(dir.path / "list.lst");
    EXPECT_EQ(Seen("n"), simulated) << out;
    EXPECT_EQ(Seen("state"), "0") << out;
    // Reads, writes and fetches are all among them; the last is the write that broke.
    std::string kinds;
    for (const std::string& line : voth) kinds += line;
    for (const char* kind : {"rd-word", "wr-word", "fetch"}) EXPECT_NE(kinds.find(kind), std::string::npos) << kind << kinds;
    EXPECT_NE(voth.back().find("wr-word"), std::string::npos) << voth.back();
}

// Trace modules record the simulator's bus cycles while it runs, and the list reads them back from
// their memory: the older module, one of the newer family and two.
TEST_F(VothAnalyzerE2e, TheTraceModulesListTheSimulatorsOwnTrace) {
    const std::string run = kStart + "Go\nWAIT !STATE.RUN() 2.s\nPRINT \"@n \" A.RECORDS() \" @state \" A.STATE()\n" + kList;
    Run("SCREEN=\nCOLUMNS=160\nLINES=100\n\nKEY=\n\nRXN=SIM\n\n", run);
    const std::vector<std::string> simulator = Listed();
    ASSERT_EQ(simulator.size(), 20u) << Read(dir.path / "list.lst");
    const struct {
        const char* modules;
        const char* size;   // the modules' capacity less one
    } cases[] = {{"18", "16383"}, {"22", "262143"}, {"23,23", "524287"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.modules);
        Run(std::string("SCREEN=\nCOLUMNS=160\nLINES=100\n\nKEY=\n\nRXN=+SIM\nSIMADAPTER=") + c.modules + "\n\n",
            run + "PRINT \"@size \" A.SIZE()\n");
        EXPECT_EQ(Seen("size"), c.size) << out;
        EXPECT_EQ(Listed(), simulator) << Read(dir.path / "list.lst") << out;
        EXPECT_GT(std::stoi(Seen("n")), 20) << out;
        EXPECT_EQ(Seen("state"), "0") << out;
    }
}

// A program breakpoint on the VOTH is written into the code by the controller's batches and
// stops the program where the simulator's does.
TEST_F(VothAnalyzerE2e, AProgramBreakpointStopsWhereTheSimulatorsDoes) {
    const std::string run = "SYStem.CPU H8S2338\nSYStem.Up\nData.LOAD.COFF prog.coff /INT16\nRegister.Set PC _start\n"
                            "Break.Set _leaf\nGo\nWAIT !STATE.RUN() 2.s\nPRINT \"@pc \" Register(PC) \" @at \" ADDRESS.OFFSET(_leaf)\n";
    Run("SCREEN=\n\nKEY=\n\nRXN=SIM\n\n", run);
    const std::string simulator = Seen("pc");
    EXPECT_EQ(simulator, Seen("at")) << out;
    RunVoth(run);
    EXPECT_EQ(Seen("pc"), simulator) << out;
}

// Fifo numbers the records -n..-1, Stack 1..n from the program's first fetch; SIZE cuts the count.
TEST_F(VothAnalyzerE2e, ModesNumberTheRecordsAndSizeCutsThem) {
    const std::string go = "Go\nWAIT !STATE.RUN() 2.s\n";
    RunVoth(kStart + "PRINT \"@units \" A.CONFIG() \" @tsu \" A.CONFIG.TSU() \" @stu \" A.CONFIG.STU()\n" + go + "PRINT \"@all \" A.RECORDS()\n" +
            "Analyzer.SIZE 100.\nRegister.Set PC _start\n" + go +
            "PRINT \"@fifo \" A.RECORDS() \" @newest \" A.RECORD.ADDRESS(-1.) \" @oldest \" A.RECORD.ADDRESS(-100.)\n"
            "Analyzer.Mode Stack\nRegister.Set PC _start\nPRINT \"@start \" Register(PC)\n" + go +
            "PRINT \"@stack \" A.RECORDS() \" @first \" A.RECORD.OFFSET(1.)\n");
    EXPECT_EQ(Seen("units") + Seen("tsu") + Seen("stu"), "TRUETRUETRUE") << out;
    EXPECT_GT(std::stoi(Seen("all")), 100) << out;
    EXPECT_EQ(Seen("fifo"), "100") << out;
    EXPECT_EQ(Seen("stack"), "100") << out;
    EXPECT_EQ(Seen("first"), Seen("start")) << out;
    EXPECT_NE(Seen("newest"), Seen("oldest")) << out;
}

}  // namespace

#endif
