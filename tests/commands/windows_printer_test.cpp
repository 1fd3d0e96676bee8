// The "WINDOWS" printer driver on a recording drawing surface: its printer list, fonts by mode,
// the pen's cells, box characters, failures, and the print dialog that comes before each job.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "commands/print/prt_drivers.h"
#include "commands/print/prt_job.h"
#include "commands/print/prt_stream.h"
#include "commands_fixture.h"
#include "core/driver.h"
#include "win/print_hooks.h"

namespace {

// Drives the printer driver through its stream codes and compares the drawing calls it makes,
// which a fake canvas writes as text lines into g_ops. SetUp installs that canvas and puts the
// driver in a slot; TearDown undoes both. The canvas gives every font the same cell, so the
// expected positions are plain multiples of 25 and 50. The lambdas capture nothing, which is why
// the record and the failure switch are globals that SetUp has to reset.
constexpr int kSlot = 11;
constexpr int kDpi = 300, kPageWidth = 2400, kPageHeight = 3300;
constexpr int kCharWidth = 25, kLineHeight = 50;   // of every font on this surface

// What was drawn, one line per operation.
std::vector<std::string> g_ops;
bool g_deviceFails = false;

// Puts a blank before each value, so an empty name yields just the tail: Op("", {0, 0}) is " 0 0",
// ready to follow a font's face.
std::string Op(const char* name, std::initializer_list<int> values) {
    std::string s = name;
    for (int v : values) s += " " + std::to_string(v);
    return s;
}

PrintCanvas Recording() {
    PrintCanvas c;
    c.beginDocument = [](const char* name) {
        // The name is recorded even when the start is about to fail, so g_ops is not empty after a
        // refused job.
        g_ops.push_back(std::string("doc ") + name);
        return !g_deviceFails;
    };
    c.endDocument = [] { g_ops.push_back("end doc"); return true; };
    c.beginPage = [] { g_ops.push_back("page"); return true; };
    c.endPage = [] { g_ops.push_back("end page"); return true; };
    c.pageSize = [](int* w, int* h, int* dpi) {
        *w = kPageWidth;
        *h = kPageHeight;
        *dpi = kDpi;
    };
    c.selectFont = [](const char* face, int height, int style) {
        g_ops.push_back(std::string("font ") + face + Op("", {height, style}));
    };
    c.measureText = [](const char* text, int* w, int* h) {
        *w = kCharWidth * static_cast<int>(std::strlen(text));
        *h = kLineHeight;
    };
    c.drawText = [](int x, int y, const char* text, bool) { g_ops.push_back(Op("text", {x, y}) + " '" + text + "'"); };
    c.fillRect = [](int x, int y, int w, int h, int grey) { g_ops.push_back(Op("rect", {x, y, w, h, grey})); };
    // Only the first point, the number of points and the pen are kept; the later points of a line
    // are not compared.
    c.polyline = [](const int* xy, int n, int pen) { g_ops.push_back(Op("line", {xy[0], xy[1], n, pen})); };
    c.fillCircle = [](int x, int y, int r) { g_ops.push_back(Op("circle", {x, y, r})); };
    return c;
}

std::vector<std::string> OpsStartingWith(const std::string& prefix) {
    std::vector<std::string> out;
    for (const std::string& s : g_ops)
        if (s.rfind(prefix, 0) == 0) out.push_back(s);
    return out;
}

struct WindowsPrinter : CommandsTest {
    void SetUp() override {
        CommandsTest::SetUp();
        HOST_AllocTransferBuffers();
        g_ops.clear();
        g_deviceFails = false;
        WIN_PrintCanvas() = Recording();
        HOST_SetSlot(kSlot, PRT_WindowsDriver);
        HOST_Slot(kSlot).cls = PRT_PRINTER_CLASS;
    }
    void TearDown() override {
        HOST_SetSlot(kSlot, nullptr);
        WIN_ResetPrintCanvas();
        CommandsTest::TearDown();
    }
    // One job of one page of rows in plain attribute 0x10; the reply of its start.
    static std::uint16_t PrintRows(int mode, const std::vector<std::string>& rows) {
        PrinterStream s(kSlot);
        s.SendCode(PRT_SELECT_MODE, static_cast<std::uint8_t>(mode));
        s.SendCode(PRT_JOB_START);
        // A refused start ends the job here, before a page is begun, and its error is the result.
        if (s.Error()) return s.Error();
        s.BeginPage();
        s.Attribute(0x10);
        for (const std::string& row : rows) {
            for (char c : row) s.Cell(static_cast<std::uint8_t>(c));
            s.LineEnd();
        }
        s.EndPage();
        s.SendCode(PRT_JOB_END);
        return s.Error();
    }
};

TEST_F(WindowsPrinter, ItsListOffersNineModesThatAllAskForTheDialog) {
    const std::vector<PrinterListEntry>& list = PRT_List(PRT_KIND_PRINTER);
    ASSERT_EQ(list.size(), 9u);
    const PrinterEntry& first = list[0].entry;
    EXPECT_EQ(first.Name(), "WIN");
    EXPECT_EQ(first.Description(), "Windows Default");
    EXPECT_EQ(first.bytes[PRT_E_FLAGS], 0x81);
    EXPECT_EQ(list[3].entry.Name(), "WINS10");
    EXPECT_EQ(list[8].entry.bytes[PRT_E_FLAGS], 0x80);
    // Compared as one block from PRT_E_COLUMNS on, beginning with 92 columns and 64 lines. This is
    // the list's own page, not the 96 by 66 cells that the canvas would give.
    const std::uint8_t page[] = {92, 64, 24, 24, 24, 1, 24, 24, 0xFF};
    EXPECT_EQ(std::memcmp(first.bytes + PRT_E_COLUMNS, page, sizeof page), 0);
    for (const PrinterListEntry& e : list) EXPECT_TRUE(e.slotFlags & PRT_SEL_DIALOG) << e.entry.Name();
}

TEST_F(WindowsPrinter, ModesChooseTheFaceAndThePointSize) {
    ASSERT_EQ(PrintRows(1, {"a"}), 0);
    EXPECT_EQ(OpsStartingWith("font").front(), "font Courier 0 0");   // the printer's default size
    g_ops.clear();
    ASSERT_EQ(PrintRows(4, {"a"}), 0);
    // Modes count from 1, so mode 4 is list[3], "WINS10". Ten points at 300 dpi are 10 * 300 / 72
    // = 41 dots in whole numbers.
    EXPECT_EQ(OpsStartingWith("font").front(), "font Swiss " + std::to_string(10 * kDpi / 72) + " 0");
    EXPECT_EQ(g_ops.front(), "doc QUARNEX Printout");
    EXPECT_EQ(g_ops.back(), "end doc");
}

TEST_F(WindowsPrinter, WordsStartAtTheirCellsAndLinesGoDownACellHeight) {
    const int cell = kCharWidth;   // "XXXXXXXXXX" / 10
    ASSERT_EQ(PrintRows(1, {"ab  cd", "x"}), 0);
    // A run is drawn with the blanks that follow it, and the next word is placed by its cell: "cd"
    // begins in cell 4, at 4 * 25 = 100. The second row lies one line height down, at 50.
    EXPECT_EQ(OpsStartingWith("text"),
              (std::vector<std::string>{"text 0 0 'ab  '", Op("text", {4 * cell, 0}) + " 'cd'",
                                        Op("text", {0, kLineHeight}) + " 'x'"}));
    // Each page starts at the top left corner again.
    g_ops.clear();
    PrinterStream s(kSlot);
    s.SendCode(PRT_JOB_START);
    for (int page = 0; page < 2; ++page) {
        s.BeginPage();
        s.Cell('p');
        s.LineEnd();
        s.EndPage();
    }
    s.SendCode(PRT_JOB_END);
    EXPECT_EQ(OpsStartingWith("text"), (std::vector<std::string>{"text 0 0 'p'", "text 0 0 'p'"}));
}

TEST_F(WindowsPrinter, BoxCharactersAreDrawnIntoTheirCells) {
    // The pen is (25 + 50) / 20 = 3 dots in whole numbers.
    const int cell = kCharWidth, pen = (kCharWidth + kLineHeight) / 20;
    // A run of five horizontal lines (code 5), then a circle, a bar and a corner after a letter.
    ASSERT_EQ(PrintRows(1, {std::string(5, '\x05') + std::string("\x00\x18" "a\x03", 4)}), 0);
    std::vector<std::string> expected;
    for (int i = 0; i < 5; ++i) expected.push_back(Op("line", {i * cell, kLineHeight / 2, 2, pen}));
    // The corner in cell 8 starts at that cell's right edge, 9 * 25 = 225, halfway down, and has
    // three points where a straight line has two.
    expected.push_back(Op("line", {9 * cell, kLineHeight / 2, 3, pen}));
    EXPECT_EQ(OpsStartingWith("line"), expected);
    // With whole-number division the centre is 125 + 12 = 137 across and 25 down, and the radius
    // is 12 * 7 / 10 = 8.
    EXPECT_EQ(OpsStartingWith("circle"),
              (std::vector<std::string>{Op("circle", {5 * cell + cell / 2, kLineHeight / 2, cell / 2 * 7 / 10})}));
    EXPECT_EQ(OpsStartingWith("rect"), (std::vector<std::string>{Op(
                                           "rect", {6 * cell, kLineHeight / 2 - 5, cell, 10, 0})}));
    EXPECT_EQ(OpsStartingWith("text"), (std::vector<std::string>{Op("text", {7 * cell, 0}) + " 'a'"}));
}

TEST_F(WindowsPrinter, WithoutAPrinterTheJobFailsAndConfigurationLinesAreRefused) {
    g_deviceFails = true;
    EXPECT_EQ(PrintRows(1, {"a"}), PRT_OUTPUT_FAILED);
    std::uint8_t request[] = {0, 0, kSlot, DRV_CONFIG, 'X', '=', '1', 0};
    // The leading length does not count its own two bytes: 8 - 2 = 6.
    HOST_PutU16(request, sizeof request - 2);
    HOST_SendDriverRequest(request);
    EXPECT_EQ(HOST_ReplyText(HOST_GetReplyBuffer(), 2), "syntax error");
}

TEST_F(WindowsPrinter, ThePageOfTheDialogIsItsSizeInCells) {
    std::uint8_t page[8] = {};
    PRT_FillPrinterRecord(1, page);
    // 2400 / 25 = 96 columns and 3300 / 50 = 66 lines.
    const std::uint8_t expected[8] = {kPageWidth / kCharWidth, kPageHeight / kLineHeight, 24, 24, 24, 1, 24, 24};
    EXPECT_EQ(std::memcmp(page, expected, 8), 0);
    WIN_PrintCanvas().pageSize = [](int* w, int* h, int* dpi) {
        *w = 100000;
        *h = 100;
        *dpi = kDpi;
    };
    PRT_FillPrinterRecord(2, page);
    // 100000 / 25 would be 4000 columns, but the record has one byte for them, so the value stops
    // at 255. The height still gives 100 / 50 = 2 lines.
    EXPECT_EQ(page[0], 255);
    EXPECT_EQ(page[1], 2);
}

TEST_F(WindowsPrinter, AWindowPrintWaitsForTheDialogAndACancelForgetsIt) {
    PRT_InitPrinterSettings();
    WriteFile(Path("demo.c"), "first line\nsecond line\n");
    ASSERT_EQ(Run("TYPE demo.c"), 1) << RaisedKey();
    ASSERT_EQ(Run("WinPRT"), 1) << RaisedKey();
    // The message after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(g_ops.empty()) << g_ops.front();
    PRT_OnPrinterDialogAnswer(0, nullptr);
    EXPECT_TRUE(g_ops.empty());

    // The cancel dropped the waiting job, so the print has to be asked for again before an answer
    // can start it.
    ASSERT_EQ(Run("WinPRT"), 1) << RaisedKey();
    const std::uint8_t page[8] = {40, 20, 24, 24, 24, 1, 24, 24};
    PRT_OnPrinterDialogAnswer(1, page);
    // The window's first text line comes out one line height down, at 50, and is cut after the
    // blank like any other row.
    EXPECT_NE(std::find(g_ops.begin(), g_ops.end(), "text 0 50 'first '"), g_ops.end()) << ::testing::PrintToString(g_ops);
    int columns = 0, lines = 0;
    // The page sent with the answer becomes the current page size, 40 by 20, in place of the one
    // the driver worked out.
    PRT_CurrentPageSize(&columns, &lines);
    EXPECT_EQ(columns, 40);
    EXPECT_EQ(lines, 20);
    // The answer is used up: a second one prints nothing.
    g_ops.clear();
    PRT_OnPrinterDialogAnswer(1, page);
    EXPECT_TRUE(g_ops.empty());
}

}  // namespace
