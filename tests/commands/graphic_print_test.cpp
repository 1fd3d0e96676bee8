// Graphic cells on printers: the printer forms the job codes a window's cells into, read back as a
// driver reads them, and drawn by the "WINDOWS", "LJ" and "NEC" drivers from a graphic window.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "commands/print/prt_drivers.h"
#include "commands/print/prt_format.h"
#include "commands/print/prt_graphic.h"
#include "commands/print/prt_job.h"
#include "commands/print/prt_spool.h"
#include "commands/print/prt_stream.h"
#include "commands_fixture.h"
#include "support/tool_output.h"
#include "core/driver.h"
#include "win/display/graphic.h"
#include "win/print_hooks.h"
#include "win/window.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A text-style cell whose pixel columns (first = highest bit) draw the given classes.
std::array<std::uint8_t, 12> CellOfClasses(std::initializer_list<int> classes) {
    std::array<std::uint8_t, 12> cell{};
    const int pixels = static_cast<int>(classes.size());
    int j = 0;
    for (int c : classes) {
        for (int k = 0; k < 7; ++k)
            if (c & (1 << k)) cell[static_cast<std::size_t>(k)] |= static_cast<std::uint8_t>(1 << (pixels - 1 - j));
        ++j;
    }
    return cell;
}

PrtGraphicForm NoDots() { return {}; }
PrtGraphicForm Dots(int colour, int width, int height) { return {colour, true, width, height}; }

Bytes Encode(const std::uint8_t* cell, int pixels, const PrtGraphicForm& form) {
    std::uint8_t out[PRT_GRAPHIC_CELL_MAX];
    return Bytes(out, out + PRT_EncodeTextCell(cell, pixels, form, out));
}

TEST(GraphicCellForms, WithoutDotsATextCellSendsItsMostTellingClass) {
    struct Case {
        std::initializer_list<int> classes;
        int sent;
    };
    const Case cases[] = {
        {{9}, 9},                 // one pixel: its only class
        {{1, 4, 3, 0}, 4},        // 4 and 12 first
        {{3, 1, 11, 0}, 4},       // 3 or 11 twice: the first of them plus one
        {{1, 11, 0, 0}, 11},      // once: itself
        {{1, 6, 5, 0}, 6},        // then 5 or 6
        {{0, 2, 1, 0}, 2},        // then 1 or 2
        {{0, 0, 7, 0}, 7},
        {{0, 0x40, 0, 0}, 0},
    };
    for (const Case& c : cases) {
        const auto cell = CellOfClasses(c.classes);
        EXPECT_EQ(Encode(cell.data(), static_cast<int>(c.classes.size()), NoDots()), Bytes{static_cast<std::uint8_t>(0x80 | c.sent)})
            << "first class " << *c.classes.begin();
    }
    // A cell that holds only a character is the character, bit 7 cleared.
    std::uint8_t letter[12] = {1, 0, 0, 0, 0, 0, 0, 0xC1};
    EXPECT_EQ(Encode(letter, 1, NoDots()), Bytes{0x41});
}

TEST(GraphicCellForms, ATextCellsDotFormCarriesColourPlanesLinesAndItsCharacter) {
    // Colour 3 (planes 0 and 1 over every dot), a line in the middle dot column, a character.
    std::uint8_t cell[12] = {1, 1, 0, 0, 1, 0, 0, 'A'};
    const Bytes coded = Encode(cell, 1, Dots(24, 24, 24));
    EXPECT_EQ(coded, (Bytes{0x9B, 0xFF, 0xFF, 0xFF, 0, 0xFF, 0xFF, 0xFF, 0, 0, 0x10, 0, 0, 'A'}));
    const std::uint8_t* p = coded.data();
    PrtGraphicCell read;
    ASSERT_TRUE(PRT_ReadGraphicCell(&p, coded.data() + coded.size(), &read));
    EXPECT_EQ(p, coded.data() + coded.size());
    EXPECT_FALSE(read.pixel);
    EXPECT_EQ(read.character, 'A');
    EXPECT_EQ(PRT_TextColumnSet(read, 0), 0x03);
    EXPECT_EQ(PRT_TextColumnSet(read, 12), 0x13);
    // Cut short anywhere, it is not taken.
    for (std::size_t n = 0; n < coded.size(); ++n) {
        const std::uint8_t* q = coded.data();
        EXPECT_FALSE(PRT_ReadGraphicCell(&q, coded.data() + n, &read)) << n;
    }
}

TEST(GraphicCellForms, APixelCellsRowsAreSpreadOverTheDotsAndRepeatsCounted) {
    WinPixelCell cell;
    cell.columns = 8;
    cell.rows = 16;
    cell.bits[0] = 0x80;   // the first pixel
    for (int r = 1; r <= 3; ++r) cell.bits[r] = 0xFF;
    std::uint8_t out[PRT_GRAPHIC_CELL_MAX];
    const std::size_t n = PRT_EncodePixelCell(cell, Dots(24, 24, 24), out);
    // Dot rows 0-1 come from screen row 0 (dot columns 0-2), rows 2-5 from rows 1-3.
    const Bytes expected = {0x41, 1, 0, 0x07, 0, 0, 0, 0x01, 0xFF, 1, 2, 0xFF, 0xFF, 0xFF, 0, 0x03, 0xFF, 0x00, 0xFF};
    EXPECT_EQ(Bytes(out, out + n), expected);
    const std::uint8_t* p = out;
    PrtGraphicCell read;
    ASSERT_TRUE(PRT_ReadGraphicCell(&p, out + n, &read));
    EXPECT_TRUE(read.pixel);
    const std::uint32_t rows[7] = {7, 7, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0};
    for (int r = 0; r < 7; ++r) EXPECT_EQ(read.rows[r], rows[r]) << r;

    // Without raster graphics: one byte, its class from the highest plane.
    cell.highestPlaneSet = true;
    EXPECT_EQ(PRT_EncodePixelCell(cell, NoDots(), out), 1u);
    EXPECT_EQ(out[0], 0x81);
    // A character alone: itself, or with dots a cell of no planes that carries it.
    WinPixelCell letter;
    letter.character = 'z';
    EXPECT_EQ(PRT_EncodePixelCell(letter, NoDots(), out), 1u);
    EXPECT_EQ(out[0], 'z');
    ASSERT_EQ(PRT_EncodePixelCell(letter, Dots(24, 24, 24), out), 2u);
    EXPECT_EQ(Bytes(out, out + 2), (Bytes{0xC0, 'z'}));
    p = out;
    ASSERT_TRUE(PRT_ReadGraphicCell(&p, out + 2, &read));
    EXPECT_EQ(read.character, 'z');
    EXPECT_EQ(read.rows[0], 0u);
}

TEST(GraphicCellForms, TextCellsBecomeBarsOfTheirColourIndex) {
    PrtGraphicCell cell;
    cell.masks[0] = cell.masks[1] = 0xFF;   // index 3: black from 4/24 to 20/24
    std::uint32_t rows[24];
    PRT_GraphicCellDots(cell, 8, 8, 24, rows);
    for (int r = 0; r < 24; ++r) EXPECT_EQ(rows[r], r >= 4 && r < 20 ? 0xFFu : 0u) << r;
    cell.masks[1] = 0;
    cell.masks[0] = 0xFF;
    cell.masks[2] = 0xFF;                   // index 5: grey from 12/24 to 18/24, every other dot
    PRT_GraphicCellDots(cell, 8, 8, 24, rows);
    EXPECT_EQ(rows[11], 0u);
    EXPECT_EQ(rows[12], 0x55u);
    EXPECT_EQ(rows[13], 0xAAu);
    EXPECT_EQ(rows[18], 0u);
    cell = PrtGraphicCell{};
    cell.masks[6] = 0x10;                   // a black line: the whole height of its column
    PRT_GraphicCellDots(cell, 8, 8, 24, rows);
    for (int r = 0; r < 24; ++r) EXPECT_EQ(rows[r], 0x10u) << r;
}

// ---- The drivers from a graphic window -------------------------------------------------------

constexpr int kSlot = 11;

// A one-line graphic window of one plane (28-byte cells, 8 x 16 pixels): three equal cells with a
// frame of dots, then a full one carrying a character.
struct GraphicWindowPrint : CommandsTest {
    WindowRecord* w = nullptr;
    void SetUp() override {
        CommandsTest::SetUp();
        HOST_AllocTransferBuffers();
        w = WIN_CreateWindow(WIN_CF_GRAPHIC28, 0, 0, 0, 0, 0);
        ASSERT_NE(w, nullptr);
        w->halfCellWidth = 8;
        w->halfCellHeight = 16;
        const ScreenCell graphic = 0xF800;
        for (int c = 0; c < 4; ++c) {
            w->cells[c] = graphic;
            std::uint8_t* g = w->graphicBuffer.data() + c * 28;
            for (int r = 0; r < 16; ++r) g[r] = c < 3 ? (r == 0 ? 0xFF : 0x81) : 0xFF;
        }
        w->cells[3] = graphic + 1;              // another value: a run of its own
        w->graphicBuffer[3 * 28 + 16] = 'Z';    // its character
    }
    void TearDown() override {
        HOST_SetSlot(kSlot, nullptr);
        CommandsTest::TearDown();
    }
    void Driver(DriverEntry driver, const std::string& printer, const std::string& device) {
        HOST_SetSlot(kSlot, driver);
        for (std::string line : {"DEV=" + device}) {
            Bytes request = {0, 0, kSlot, DRV_CONFIG};
            request.insert(request.end(), line.begin(), line.end());
            request.push_back(0);
            HOST_PutU16(request.data(), static_cast<std::uint32_t>(request.size() - 2));
            HOST_SendDriverRequest(request.data());
        }
        HOST_Slot(kSlot).cls = PRT_PRINTER_CLASS;
        PRT_InitPrinterSettings();
        ASSERT_EQ(Run("PRinTer " + printer), 1) << RaisedKey();
    }
    void PrintLine() {
        ASSERT_TRUE(PRT_StartJob());
        const PrintGraphicSource source{w, 0};
        PRT_PrintPage(w->cells, w->bufferColumns, 4, 1, &source);
        PRT_EndJob();
        EXPECT_EQ(PRT_JobError(), 0);
    }
};

TEST_F(GraphicWindowPrint, LaserJetPrintsEachCellAsARasterGlyph) {
    Driver(PRT_LjDriver, "LJP", Path("lj.prn"));
    PrintLine();
    const std::string out = ReadFile(Path("lj.prn"));
    const std::string esc = "\x1B";
    auto count = [&out](const std::string& what) {
        int n = 0;
        for (std::size_t at = out.find(what); at != std::string::npos; at = out.find(what, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count(esc + "*r1A"), 4);
    // Mode 1 widens each dot to two: the top row, then the frame's sides.
    EXPECT_NE(out.find(esc + "*r1A" + esc + "*b2W\xFF\xFF" + esc + "*b2W\xC0\x03"), std::string::npos);
    for (int column : {0, 1, 2}) EXPECT_NE(out.find(esc + "&a0R" + esc + "&a" + std::to_string(column) + "C "), std::string::npos);
    EXPECT_NE(out.find(esc + "&a3CZ"), std::string::npos) << "the character over the last cell";
}

TEST_F(GraphicWindowPrint, NecPrintsTheUpperPinsAtOnceAndTheRestInASecondPass) {
    Driver(PRT_NecDriver, "P5D", Path("nec.prn"));
    PrintLine();
    const std::string out = ReadFile(Path("nec.prn"));
    const std::string esc = "\x1B";
    // The full cell: 15 dot columns of all 24 pins, its lower six rows and character after the line.
    const std::string image = esc + "*\x27" + std::string("\x0F\x00", 2);
    std::string full = image;
    for (int d = 0; d < 15; ++d) full += "\xFF\xFF\xFF";
    EXPECT_NE(out.find(full), std::string::npos);
    std::string second = "\r" + esc + "j" + std::string(1, '\0') + esc + "S" + std::string(1, '\0') + "   Z" + esc + "T\r" +
                         esc + "j" + std::string(1, '\0') + "\r" + esc + "J\x06";
    // The framed cells have their lower rows too (their sides): blanks up to each column.
    for (int c = 0; c < 4; ++c) {
        second += image;
        for (int d = 0; d < 15; ++d) second += std::string(2, '\0') + (c == 3 || d == 0 || d >= 13 ? "\xFC" : std::string(1, '\0'));
    }
    second += esc + "j\x06\r\n";
    EXPECT_NE(out.find(second), std::string::npos);
}

TEST_F(GraphicWindowPrint, PostScriptDrawsTheCellsAsMasksWithTheirCharactersOver) {
    WriteFile(Path(PRT_PROLOG_FILE), ReadFile(std::string(ZQ7_SOURCE_DIR) + "/src/commands/print/zq7pro.ps"));
    PRT_InitPrinterSettings();
    ASSERT_EQ(Run("PRinTer.FileType PS"), 1) << RaisedKey();
    ASSERT_EQ(Run("PRinTer.FILE g.ps"), 1) << RaisedKey();
    PrintLine();
    const std::string ps = ReadFile(Path("g.ps"));
    std::string framed = "/Graphic <FF ";
    for (int r = 1; r < 16; ++r) framed += "81 ";
    framed += "> def 8 16 g";
    EXPECT_NE(ps.find("\n3 { " + framed + " } r\n"), std::string::npos) << ps;
    EXPECT_NE(ps.find("f5\n3 sc\n(Z) s\nf0\ncrlf\n"), std::string::npos) << ps;
    const std::string gs = "gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=nullpage '" + Path("g.ps") + "' 2>&1";
    EXPECT_EQ(TEST_ToolOutput(gs), "");
    EXPECT_NE(TEST_ToolOutput("ps2ascii '" + Path("g.ps") + "'").find('Z'), std::string::npos);
}

// The "WINDOWS" driver's drawing of both kinds of cell, straight from the printer stream.
std::vector<std::string> g_rects;

TEST_F(GraphicWindowPrint, WindowsDrawsPixelRowsAndColourBarsOnTheGrid) {
    PrintCanvas c = WIN_PrintCanvas();
    c.beginDocument = [](const char*) { return true; };
    c.endDocument = c.beginPage = c.endPage = [] { return true; };
    c.pageSize = [](int* pw, int* ph, int* dpi) {
        *pw = 2400;
        *ph = 3300;
        *dpi = 300;
    };
    c.selectFont = [](const char*, int, int) {};
    c.measureText = [](const char* text, int* tw, int* th) {
        *tw = 24 * static_cast<int>(std::strlen(text));
        *th = 48;
    };
    c.fillRect = [](int x, int y, int rw, int rh, int grey) {
        g_rects.push_back(std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(rw) + " " + std::to_string(rh) +
                          " " + std::to_string(grey));
    };
    WIN_PrintCanvas() = c;
    HOST_SetSlot(kSlot, PRT_WindowsDriver);
    g_rects.clear();
    PrinterStream s(kSlot);
    s.SendCode(PRT_JOB_START);
    s.BeginPage();
    s.Attribute(0xF8);
    WinPixelCell top;   // the first row of pixels only
    top.bits[0] = 0xFF;
    std::uint8_t coded[PRT_GRAPHIC_CELL_MAX];
    s.GraphicCell(coded, PRT_EncodePixelCell(top, Dots(24, 24, 24), coded));
    std::uint8_t text[12] = {1, 1, 0, 0, 0, 0, 1};   // colour 3 and a black line
    s.GraphicCell(coded, PRT_EncodeTextCell(text, 1, Dots(24, 24, 24), coded));
    s.LineEnd();
    s.EndPage();
    s.SendCode(PRT_JOB_END);
    WIN_ResetPrintCanvas();
    EXPECT_EQ(s.Error(), 0);
    // 24 x 48 cells: a dot is 1 x 2. Dot rows 0-1 (screen row 0) black, the rest one white band;
    // the text cell cleared, bars from dot row 4 to 20, the line's full height in its column.
    EXPECT_EQ(g_rects, (std::vector<std::string>{"0 0 24 4 0", "0 4 24 44 255", "24 0 24 48 255", "24 8 12 32 0",
                                                 "36 8 1 32 0", "36 0 1 48 0", "37 8 11 32 0"}));
}

}  // namespace
