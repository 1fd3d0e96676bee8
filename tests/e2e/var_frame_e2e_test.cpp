// The frame windows on the simulator: a program stopped two calls deep, its frames with the
// arguments as passed, the locals, the calling lines and the end of the chain.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "e2e_support.h"

using namespace e2e;

namespace {

#ifdef ZQ7_E2E_PROGRAMS
struct Cpu {
    const char* name;
    const char* cpu;
};
const Cpu kCpus[] = {{"h8300", "H8300"}, {"h8300h", "H83048"}, {"h8300s", "H8S2377"}};

// `typed` follows the script at the prompt, each command with its own window update.
std::string StoppedInDone(Dir& dir, const Cpu& c, const std::string& commands, const std::string& typed = "") {
    dir.Write("s.zq7", "SCREEN=\nTEXT=screen.txt\n\nKEY=\n\nRXN=SIM\n\n");
    dir.Write("run.cmm", std::string("SYStem.CPU ") + c.cpu + "\nSYStem.Up\nData.LOAD.COFF " + ZQ7_E2E_PROGRAMS +
                             "/frames-" + c.name + ".coff\nRegister.Set PC _start\nBreak.Set done\nGo\n"
                             "WAIT !STATE.RUN() 2.s\n" + commands);
    Result r = RunZq7(dir, {"-c", "s.zq7"}, "DO run.cmm\n" + typed + "QUIT\n");
    EXPECT_EQ(r.code, 0) << r.err;
    return Read(dir.path / "screen.txt");
}

// A frame window open while the program runs to a breakpoint is drawn again at every refresh on its
// own: each draw shows the frames from the top, not the blank rows below the last one's end.
TEST(VarFrameE2e, AWindowOpenBeforeTheRunShowsTheFramesAtTheStop) {
    for (const Cpu& c : kCpus) {
        Dir dir;
        dir.Write("s.zq7", "SCREEN=\nTEXT=screen.txt\n\nKEY=\n\nRXN=SIM\n\n");
        dir.Write("run.cmm", std::string("SYStem.CPU ") + c.cpu + "\nSYStem.Up\nData.LOAD.COFF " + ZQ7_E2E_PROGRAMS +
                                 "/frames-" + c.name + ".coff\nRegister.Set PC _start\nBreak.Set done\n"
                                 "WinPOS 0. 0. 60. 8.\nVar.Frame /Locals /Caller\nGo\nWAIT !STATE.RUN() 2.s\nSCREEN\n");
        const Result r = RunZq7(dir, {"-c", "s.zq7"}, "DO run.cmm\nQUIT\n");
        ASSERT_EQ(r.code, 0) << r.err;
        const std::string screen = Read(dir.path / "screen.txt");
        const std::vector<std::string> rows = WindowRows(screen, "Var.Frame /LOCALS /CALLER");
        ASSERT_GE(rows.size(), 3u) << c.name << "\n" << screen;
        EXPECT_EQ(rows[1], "-000 done()") << c.name << "\n" << screen;
        EXPECT_EQ(rows[2], "-001 inner(x=14, y=5)") << c.name << "\n" << screen;
    }
}

// Each frame's level, its arguments as the caller passed them (read through the unwound frame
// registers), its locals and the source line of its call; /NoVar keeps the parentheses empty.
TEST(VarFrameE2e, FramesOfACallChain) {
    const std::string spath = std::string("sYmbol.SourcePATH.Set ") + ZQ7_SOURCE_DIR + "/tests/e2e/programs\n";
    for (const Cpu& c : kCpus) {
        Dir dir;
        const std::string screen = StoppedInDone(dir, c, spath + "Var.Frame /Locals /Caller\nVar.Frame /NoVar\nVar.Local\n");
        std::vector<std::string> rows = WindowRows(screen, "Var.Frame /LOCALS /CALLER");
        ASSERT_GE(rows.size(), 13u) << c.name << "\n" << screen;
        // The form bar ticks the window's own options.
        EXPECT_EQ(rows.front(), "form: [Up] [Down] [x] Args [x] Locals [x] Caller") << c.name;
        rows.erase(rows.begin());
        rows.resize(12);
        EXPECT_EQ(rows, (std::vector<std::string>{"-000 done()", "-001 inner(x=14, y=5)", "-001   sum=19", "-001   copy=19",
                                                  "-001", "-001         done();", "-002 outer(a=7)",
                                                  "-002", "-002     return inner(twice, 5) + 1;", "-003 main()", "-003",
                                                  "-003     result = outer(7);"}))
            << c.name << "\n" << screen;
        rows = WindowRows(screen, "Var.Frame /NOVAR");
        ASSERT_GE(rows.size(), 5u) << screen;
        EXPECT_EQ(rows.front(), "form: [Up] [Down] [ ] Args [ ] Locals [ ] Caller") << c.name;
        EXPECT_EQ(std::vector<std::string>(rows.begin() + 1, rows.begin() + 5),
                  (std::vector<std::string>{"-000 done()", "-001 inner()", "-002 outer()", "-003 main()"}))
            << c.name << "\n" << screen;
        // The chain ends: "end of frame" with its marker in the level column.
        bool ended = false;
        for (const std::string& r : rows) ended = ended || r == "---- end of frame";
        EXPECT_TRUE(ended) << c.name << "\n" << screen;
        EXPECT_EQ(WindowRows(screen, "Var.Local"), (std::vector<std::string>{"     done()"})) << c.name << "\n" << screen;
    }
}

// A watch window drawn before them leaves the frame windows' values inline, with no tree marker
// over the function's name.
TEST(VarFrameE2e, ValuesStayInlineBehindTheirNames) {
    Dir dir;
    const std::string screen = StoppedInDone(dir, kCpus[1], "Var.Frame\nVar.View &result\n");
    const std::vector<std::string> frames = WindowRows(screen, "Var.Frame");
    ASSERT_GE(frames.size(), 3u) << screen;
    EXPECT_EQ(frames[2], "-001 inner(x=14, y=5)") << screen;
}

// A frame window too low for its frames and calling lines keeps showing those that fit at every
// update, and the frame windows drawn after it start at their own first line.
TEST(VarFrameE2e, AnOverflowingWindowShowsItsFirstFrames) {
    const std::string spath = std::string("sYmbol.SourcePATH.Set ") + ZQ7_SOURCE_DIR + "/tests/e2e/programs\n";
    Dir dir;
    const std::string screen = StoppedInDone(dir, kCpus[2], spath,
                                             "WinPOS 0. 0. 60. 3.\nVar.Frame /Caller\nWinPOS 0. 10. 60. 3.\nVar.Local\n");
    EXPECT_EQ(WindowRows(screen, "Var.Frame /CALLER"),
              (std::vector<std::string>{"form: [Up] [Down] [x] Args [ ] Locals [x] Caller", "-000 done()",
                                        "-001 inner(x=14, y=5)", "-001"}))
        << screen;
    EXPECT_EQ(WindowRows(screen, "Var.Local"), (std::vector<std::string>{"     done()"})) << screen;
}

// A frame window with its form bar prints its frames.
TEST(VarFrameE2e, WinPrintPrintsTheFrames) {
    Dir dir;
    StoppedInDone(dir, kCpus[1], "PRinTer.FileType ASCII\nPRinTer.FILE frames.lst\nWinPrint.Var.Frame\n");
    const std::string printed = Read(dir.path / "frames.lst");
    EXPECT_NE(printed.find("-000 done()"), std::string::npos) << printed;
    EXPECT_NE(printed.find("-001 inner(x=14, y=5)"), std::string::npos) << printed;
}
#endif

}  // namespace
