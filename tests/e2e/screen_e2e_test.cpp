// The real program with the headless display: the screen model it built from the display lists is
// written as text at shut-down and compared with the expected screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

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

// The dump's character column shows the printable codes and "." for the others; with PC8 every
// code as it is, which the screen text writes as UTF-8. Data.STRING prints through the same table.
TEST(ScreenE2e, TheDumpsCharacterColumnAndTheScreenTextStayText) {
    Dir dir;
    dir.Write("c.zq7", "SCREEN=\nTEXT=screen.txt\nCOLUMNS=120\n\nKEY=\n\nRXN=SIM\n\n");
    const Result r = RunZq7(dir, {"-c", "c.zq7"},
                            "B::\nSYStem.CPU H8S2377\nSYStem.Up\n"
                            "Data.Set D:0x1000 %Byte 0x41 0xE4 0x7F 0x0A 0x7E 0x20 0xFF 0x80\n"
                            "WinPOS 0. 0. 90. 3.\nData.dump D:0x1000--0x1007\n"
                            "WinPOS 0. 4. 90. 3.\nData.dump D:0x1000--0x1007 /PC8\n"
                            "Data.STRING D:0x1000--0x1008\nQUIT\n");
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    const std::string screen = Read(dir.path / "screen.txt");
    auto characters = [&](const std::string& title) {
        const std::vector<std::string> rows = WindowRows(screen, title);
        return rows.size() < 2 ? std::string() : rows[1].substr(rows[1].rfind("80") + 2);
    };
    EXPECT_EQ(characters("D:0x1000--0x1007"), std::string(25, ' ') + "A...~ ..") << screen;
    EXPECT_EQ(characters("D:0x1000--0x1007 /PC8"), std::string(25, ' ') + "A\xC3\xA4..~ \xC3\xBF.") << screen;
    EXPECT_NE(r.out.find("\nA..\n~ ..\n"), std::string::npos) << r.out;
}

TEST(ScreenE2e, AnUnwritableScreenTextIsReportedAndTheRunStillEnds) {
    Dir dir;
    dir.Write("screen.zq7", "SCREEN=\nTEXT=nodir/screen.txt\n\n");
    Result r = RunZq7(dir, {"-c", "screen.zq7"}, "QUIT\n");
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_NE(r.err.find("cannot write nodir/screen.txt"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir.path / "nodir"));
}

#ifdef ZQ7_DEMO_PROGRAM
namespace {

// Whether a row names the function: its first word.
bool Names(const std::vector<std::string>& rows, const std::string& name) {
    for (const std::string& row : rows) {
        std::istringstream words(row);
        std::string first;
        if (words >> first && first == name) return true;
    }
    return false;
}

}  // namespace

// Commands typed one by one, as at the prompt: a statistic window opened before a run is complete
// after it, and a chart opened after it has a row for every function the trace met.
TEST(ScreenE2e, TheFunctionStatisticAndChartOfARunHoldEveryFunction) {
    Dir dir;
    dir.Write("c.zq7", "SCREEN=\nTEXT=screen.txt\n\nKEY=\n\nRXN=SIM\n\n");
    dir.Write("up.cmm", "B::\nSYStem.CPU H8S2377\nSYStem.Up\nData.LOAD.COFF \"" + std::string(ZQ7_DEMO_PROGRAM) +
                            "\"\nRegister.Set PC _start\nENDDO\n");
    PipeSession s(dir, {"-c", "c.zq7,up.cmm"});
    for (const char* line : {"Break.SetFunc", "WinPOS 0. 0. 70. 12.", "Trace.STATistic.Func", "Go", "WAIT !STATE.RUN() 5.s",
                             "WinPOS 0. 13. 70. 12.", "Trace.Chart.Func"})
        s.Type(std::string(line) + "\n");
    // Every command answered is followed by a refresh of the windows: these take the windows'
    // work in slices to its end, whatever time each takes.
    for (int i = 0; i < 10; ++i) {
        const std::string mark = "@pass" + std::to_string(i);
        s.Type("PRINT \"" + mark + "\"\n");
        ASSERT_TRUE(s.WaitFor(mark + "\n")) << s.seen;
    }
    s.EndInput();
    EXPECT_EQ(s.Wait(), 0) << s.seen;
    const std::string screen = Read(dir.path / "screen.txt");
    const std::vector<std::string> statistic = WindowRows(screen, "Trace.STATistic.Func");
    const std::vector<std::string> chart = WindowRows(screen, "Trace.Chart");
    for (const char* function : {"main", "fill", "square", "sum", "add"}) {
        EXPECT_TRUE(Names(statistic, function)) << function << "\n" << screen;
        EXPECT_TRUE(Names(chart, function)) << function << "\n" << screen;
    }
    EXPECT_NE(screen.find("funcs: 5."), std::string::npos) << screen;
    EXPECT_EQ(s.seen.find("illegal character"), std::string::npos) << s.seen;
}

// Commands piped in at once leave the program no idle moment between them: at the end each window
// still shows what the last command left in it.
TEST(ScreenE2e, APipedBatchLeavesEveryWindowUpToDate) {
    Dir dir;
    dir.Write("c.zq7", "SCREEN=\nTEXT=screen.txt\n\nKEY=\n\nRXN=SIM\n\n");
    const Result r = RunZq7(dir, {"-c", "c.zq7"},
                            "B::\nSYStem.CPU H8S2377\nSYStem.Up\nData.LOAD.COFF \"" + std::string(ZQ7_DEMO_PROGRAM) + "\"\n"
                            "WinPOS 0. 0. 60. 4.\nAREA\nPRINT \"first-line\"\nPRINT \"second-line\"\n"
                            "WinPOS 0. 6. 60. 3.\nData.dump D:0x100\nData.Set D:0x100 %Byte 0x55\n"
                            "WinPOS 0. 11. 60. 2.\nVar.View total\nVar.Set total=7\nQUIT\n");
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    const std::string screen = Read(dir.path / "screen.txt");
    const struct {
        const char* title;
        const char* row;
    } kWindows[] = {{"AREA", "second-line"}, {"Data.dump D:0x100", "  D:000100..55 "}, {"Var.View total", "total = 7"}};
    for (const auto& w : kWindows) {
        const std::vector<std::string> rows = WindowRows(screen, w.title);
        EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [&](const std::string& row) { return row.find(w.row) != std::string::npos; }))
            << w.title << "\n" << screen;
    }
}
#endif

// A window made of controls alone (a dialog) shows its controls in the screen text, and printing
// it writes its fields as text.
TEST(ScreenE2e, AFormWindowShowsAndPrintsItsControls) {
    Dir dir;
    dir.Write("d.dlg",
              "HEADER \"Settings\"\nPOS 1. 1. 10. 1.\nTEXT \"Name:\"\nPOS 12. 1. 20. 1.\n"
              "N: EDIT \"init\" \"\"\nPOS 1. 3. 10. 1.\nB: BUTTON \"Press\" \"PRINT 1\"\n"
              "POS 12. 3. 10. 1.\nC: CHECKBOX \"Opt\" \"\"\n");
    Result r = RunTyped(dir, "DIALOG d.dlg\nDIALOG.Set N \"hello\"\nDIALOG.Set C ON\n"
                             "PRinTer.FileType ASCII\nPRinTer.FILE form.lst\nWinPRT\nQUIT\n");
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    const std::string screen = Read(dir.path / "screen.txt");
    EXPECT_NE(screen.find("Settings\nform: Name: <hello>\nform: [Press] [x] Opt\n"), std::string::npos) << screen;
    const std::string printed = Read(dir.path / "form.lst");
    EXPECT_NE(printed.find("Name:      hello"), std::string::npos) << printed;
    EXPECT_NE(printed.find("Press"), std::string::npos) << printed;
    EXPECT_NE(printed.find("Opt"), std::string::npos) << printed;
}

// DIALOG.AREA shows the form in the message area's window: the area's size and lines with the
// form's controls.
TEST(ScreenE2e, ADialogInAnAreaShowsTheAreasLinesWithTheForm) {
    Dir dir;
    dir.Write("d.dlg", "HEADER \"Inarea\"\nPOS 1. 0. 10. 1.\nB: BUTTON \"Go\" \"PRINT 1\"\n");
    Result r = RunTyped(dir, "AREA.Create DA 30. 5.\nAREA.Select DA\nPRINT \"area line 1\"\nPRINT \"area line 2\"\n"
                             "DIALOG.AREA DA d.dlg\nQUIT\n");
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    const std::string screen = Read(dir.path / "screen.txt");
    EXPECT_NE(screen.find(" 30x5: Inarea\n"), std::string::npos) << screen;
    const std::vector<std::string> rows = WindowRows(screen, "Inarea");
    EXPECT_NE(std::find(rows.begin(), rows.end(), "form: [Go]"), rows.end()) << screen;
    EXPECT_NE(std::find(rows.begin(), rows.end(), "area line 1"), rows.end()) << screen;
    EXPECT_NE(std::find(rows.begin(), rows.end(), "area line 2"), rows.end()) << screen;
}

// The windows of a start script that ends with QUIT reach the display with their contents.
TEST(ScreenE2e, AStartScriptThatQuitsLeavesItsWindowsDrawn) {
    Dir dir;
    dir.Write("screen.zq7", "SCREEN=\nTEXT=screen.txt\n\nKEY=\n\n");
    dir.Write("t.txt", "first\nsecond\n");
    dir.Write("job.cmm", "WinPOS 0. 0. 30. 4.\nTYPE t.txt\nQUIT\n");
    Result r = RunZq7(dir, {"-c", "screen.zq7,job.cmm"}, "", {"ZQ7SYS=" + std::string(ZQ7_BINARY_DIR)});
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    const std::string screen = Read(dir.path / "screen.txt");
    EXPECT_NE(screen.find("B::TYPE t.txt\nform: <1.> of 2. [[:FULLUP3D]] [[:FULLDOWN3D]] [Find...] [ ] Track\nfirst\nsecond\n"),
              std::string::npos) << screen;
}

// An editor opened at a line shows the text from that line.
TEST(ScreenE2e, AnEditorOpenedAtALineShowsTheTextFromThere) {
    Dir dir;
    dir.Write("t.txt", "first\nsecond\nthird\nfourth\n");
    Result r = RunTyped(dir, "EDIT t.txt 3.\nQUIT\n");
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    const std::string screen = Read(dir.path / "screen.txt");
    EXPECT_NE(screen.find("/t.txt\nthird\nfourth\n"), std::string::npos) << screen;
}

// Closing the last editor window on a text that was not changed drops its buffer once the program
// is idle again; a buffer that another window still shows stays.
TEST(ScreenE2e, ClosingTheLastEditorOfAnUnchangedTextDropsItsBuffer) {
    Dir dir;
    dir.Write("screen.zq7", "SCREEN=\nTEXT=screen.txt\n\nKEY=\n\n");
    dir.Write("a.txt", "a\n");
    dir.Write("b.txt", "b\n");
    PipeSession s(dir, {"-c", "screen.zq7"});
    s.Type("EDIT a.txt\nEDIT b.txt\nWinCLEAR\nEDIT b.txt\nPRINT \"reopened\"\n");
    ASSERT_TRUE(s.WaitFor("reopened")) << s.seen;
    s.Type("EDIT.List\n");
    s.EndInput();
    EXPECT_EQ(s.Wait(), 0) << s.seen;
    const std::vector<std::string> rows = WindowRows(Read(dir.path / "screen.txt"), "EDIT.List");
    ASSERT_EQ(rows.size(), 3u) << Read(dir.path / "screen.txt");
    EXPECT_EQ(rows[1], "");
    EXPECT_EQ(rows[2].rfind((dir.path / "b.txt").string(), 0), 0u) << rows[2];
}

#ifdef ZQ7_DEMO_PROGRAM
// List windows with one line of column headings show it above their rows (a GUI window hides the
// first header line, so the headings must not be written there).
TEST(ScreenE2e, ListWindowsShowTheirColumnHeadings) {
    struct Case {
        const char* command;
        const char* title;
        const char* heading;   // the start of the window's first row
    };
    const Case cases[] = {
        {"SIM.List", "SIM.List", "file                                    model"},
        {"TASK.NAME", "TASK.NAME", "   magic name"},
        {"TASK.MTXTRC", "TASK.MTXTRC", "cycle command"},
        {"TASK.STacK", "TASK.STacK", "                            name"},
        {"sYmbol.List", "sYmbol.List.Program", "   address   to   .program"},
        {"sYmbol.AutoLOAD.List", "sYmbol.AutoLoad.List", "         address        state cmd"},
        {"EDIT.List", "EDIT.List", "file                             size      open    edit"},
    };
    Dir dir;
    dir.Write("c.zq7", "SCREEN=\nTEXT=screen.txt\n\nKEY=\n\nRXN=SIM\n\n");
    std::string job = "B::\nSYStem.CPU H8S2377\nSYStem.Up\nData.LOAD.COFF \"" + std::string(ZQ7_DEMO_PROGRAM) + "\"\n";
    for (const Case& c : cases) job += "WinPOS 0. 0. 80. 6.\n" + std::string(c.command) + "\n";
    dir.Write("job.cmm", job + "QUIT\n");
    Result r = RunZq7(dir, {"-c", "c.zq7,job.cmm"}, "", {"ZQ7SYS=" + std::string(ZQ7_BINARY_DIR)});
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    const std::string screen = Read(dir.path / "screen.txt");
    for (const Case& c : cases) {
        const std::vector<std::string> rows = WindowRows(screen, c.title);
        ASSERT_FALSE(rows.empty()) << c.command << "\n" << screen;
        EXPECT_EQ(rows[0].rfind(c.heading, 0), 0u) << c.command << ": " << rows[0];
    }
}
#endif

// A display configured larger than 80 x 25 gives its windows that room from the start.
TEST(ScreenE2e, WindowsTakeTheRoomOfALargerDisplay) {
    Dir dir;
    dir.Write("screen.zq7", "SCREEN=\nTEXT=screen.txt\nCOLUMNS=160\nLINES=60\n\nKEY=\n\n");
    Result r = RunZq7(dir, {"-c", "screen.zq7"}, "WinPOS 0. 0. 120. 40.\nAREA\nQUIT\n");
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    const std::string screen = Read(dir.path / "screen.txt");
    EXPECT_NE(screen.find("window 0 120x40: "), std::string::npos) << screen;
}

#ifdef ZQ7_DEMO_PROGRAM
// A dump's column header puts each cell's offset over the cell's first digit, for every cell width.
TEST(ScreenE2e, TheDumpsColumnHeaderStandsOverItsCells) {
    Dir dir;
    dir.Write("c.zq7", "SCREEN=\nTEXT=screen.txt\nCOLUMNS=120\n\nKEY=\n\nRXN=SIM\n\n");
    dir.Write("job.cmm", "B::\nSYStem.CPU H8S2377\nSYStem.Up\nData.LOAD.COFF \"" + std::string(ZQ7_DEMO_PROGRAM) +
                             "\"\nWinPOS 0. 0. 100. 4.\nData.dump values /Byte /NoAscii\nWinPOS 0. 5. 100. 4.\n"
                             "Data.dump values /Word /NoAscii\nWinPOS 0. 10. 100. 4.\nData.dump values /Long /NoAscii\nQUIT\n");
    Result r = RunZq7(dir, {"-c", "c.zq7,job.cmm"}, "", {"ZQ7SYS=" + std::string(ZQ7_BINARY_DIR)});
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    const std::string screen = Read(dir.path / "screen.txt");
    for (const char* width : {"/Byte", "/Word", "/Long"}) {
        const std::vector<std::string> rows = WindowRows(screen, std::string("values ") + width + " /NoAscii");
        ASSERT_GE(rows.size(), 2u) << width << "\n" << screen;
        // The cells begin after the address's separator: each label's column is a cell's first digit.
        const std::string& head = rows[0];
        const std::string& body = rows[1];
        const std::size_t from = body.find(':') + 8;
        int labels = 0;
        for (std::size_t c = from; c < head.size() && c < body.size(); ++c) {
            if (head[c] == ' ') continue;
            ++labels;
            EXPECT_TRUE(std::isxdigit(static_cast<unsigned char>(body[c])) && !std::isxdigit(static_cast<unsigned char>(body[c - 1]))) << width << " column " << c << "\n" << head << "\n" << body;
        }
        EXPECT_GE(labels, 2) << width << "\n" << head;
    }
}
#endif
