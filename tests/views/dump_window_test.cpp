// The Data.dump window on the simulator, read back from the headless screen model.
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <unistd.h>

#include "data_fixture.h"
#include "debug/popup.h"
#include "views/data_marks.h"
#include "views/data_search.h"
#include "views/data_set.h"
#include "views/dump.h"
#include "core/args.h"
#include "front/headless/menu_model.h"
#include "win/mouse_event.h"
#include "win/winmgr.h"

void DataViews::ResetViews() {
    DATA_ResetDumpForTests();
    DATA_ResetMarksForTests();
    DATA_ResetSetForTests();
    DATA_ResetSearchForTests();
}

namespace {

struct OdLine {
    std::vector<int> bytes;
    std::string chars;
};

// `od -A x -t x1z` of the bytes: per line the hex bytes and the text between '>' and '<'.
std::vector<OdLine> Od(const std::vector<std::uint8_t>& bytes) {
    char path[] = "/tmp/zq7dumpXXXXXX";
    const int fd = mkstemp(path);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    close(fd);
    std::vector<OdLine> out;
    FILE* p = popen((std::string("od -A x -t x1z ") + path).c_str(), "r");
    char line[512];
    while (p && std::fgets(line, sizeof line, p)) {
        std::string l(line);
        const std::size_t gt = l.find('>'), lt = l.rfind('<');
        if (gt == std::string::npos || lt == std::string::npos) continue;
        OdLine o;
        std::istringstream in(l.substr(0, gt));
        std::string word;
        in >> word;   // the offset
        while (in >> word) o.bytes.push_back(std::stoi(word, nullptr, 16));
        o.chars = l.substr(gt + 1, lt - gt - 1);
        out.push_back(o);
    }
    if (p) pclose(p);
    std::remove(path);
    return out;
}

TEST_F(DataViews, ByteLinesOfSixteenCellsEqualOd) {
    std::vector<std::uint8_t> bytes;
    for (int i = 0; i < 64; ++i) bytes.push_back(static_cast<std::uint8_t>(i * 7 + 0x11));
    bytes[3] = 0x20;
    bytes[20] = 0x7E;
    bytes[21] = 0x7F;
    bytes[40] = 0x00;
    Write(0x1000, bytes);
    ASSERT_EQ(Run("Data.dump 0x1000 /WIDTH 16."), "");
    Refresh();
    const ScreenModelWindow* m = Model();
    ASSERT_NE(m, nullptr);
    const int first = FindRow(m, "D:001000");
    ASSERT_GE(first, 0) << GUI_ModelText();
    const std::vector<OdLine> od = Od(bytes);
    ASSERT_EQ(od.size(), 4u);
    for (int l = 0; l < 4; ++l) {
        const std::string row = Row(m, first + l);
        const std::size_t body = row.find("D:00") + 9;   // behind the address and the separator
        SCOPED_TRACE(row);
        for (int i = 0; i < 16; ++i) {
            EXPECT_EQ(row[body + 3 * i], l == 0 && i == 0 ? '\x01' : ' ');   // the start marker
            EXPECT_EQ(std::stoi(row.substr(body + 3 * i + 1, 2), nullptr, 16), od[static_cast<std::size_t>(l)].bytes[static_cast<std::size_t>(i)]);
            const std::uint8_t b = bytes[static_cast<std::size_t>(16 * l + i)];
            if (b >= 0x20 && b <= 0x7E) {
                EXPECT_EQ(row[body + 48 + 1 + i], od[static_cast<std::size_t>(l)].chars[static_cast<std::size_t>(i)]);
            }
        }
    }
}

TEST_F(DataViews, CellKindsShowTheBytesInTheirOrder) {
    Write(0x1000, {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0});
    struct Case {
        const char* options;
        const char* first;
    };
    const Case cases[] = {
        {"/BYTE", " 12 34 56 78"},     {"/WORD", " 1234 5678"},       {"/WORD /LE", " 3412 7856"},
        {"/LONG", " 12345678 9ABCDEF0"}, {"/LONG /LE", " 78563412 F0DEBC9A"}, {"/QUAD", " 123456789ABCDEF0"},
        {"/QUAD /LE", " F0DEBC9A78563412"}, {"/TBYTE /LE", " 563412 BC9A78"}, {"/TWORD", " 123456789ABC"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        DATA_ResetDumpForTests();
        WIN_ResetWindowRecords();
        GUI_ModelReset();
        ASSERT_EQ(Run(std::string("Data.dump 0x1000 /NOORIENT ") + c.options), "");
        Refresh();
        const ScreenModelWindow* m = Model();
        ASSERT_NE(m, nullptr);
        const int row = FindRow(m, "D:001000");
        ASSERT_GE(row, 0) << GUI_ModelText();
        // The start cell's blank is the start marker (0x01): compare behind it.
        std::string text = Row(m, row);
        text = text.substr(text.find("D:001000") + 9);
        std::string want = c.first;
        EXPECT_EQ(text.substr(1, want.size() - 1), want.substr(1));
    }
}

TEST_F(DataViews, OptionConflictsAndLayoutRules) {
    EXPECT_EQ(Run("Data.dump 0x1000--0x10FF /TRACK"), "#cbf_optconf");
    ASSERT_EQ(Run("Data.dump 0x1000"), "");
    WindowRecord* w = WIN_WindowAt(0);
    DumpWindow* d = DATA_DumpOf(w);
    ASSERT_NE(d, nullptr);
    struct Case {
        int width, orient, available, cells;
    };
    // 16 BYTE cells with ASCII need 65 columns: a new window halves, a resized one counts down.
    const Case cases[] = {{-1, 3, 64, 8}, {-1, 0, 64, 15}, {-1, 3, 65, 16}, {0, 3, 200, 32},
                          {300, 3, 64, 8}, {32, 1, 64, 32}, {100, 1, 64, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " " << c.orient << " " << c.available);
        d->width = c.width;
        d->orient = c.orient;
        d->widthKind = 1;
        d->ascii = 1;
        DATA_DumpLayout(w, c.available);
        EXPECT_EQ(d->hexCells, c.cells);
    }
    // ORIENT puts the first line on a multiple of the line length; NOORIENT on the address.
    d->width = 16;
    d->orient = 1;
    d->base = 0x1003;
    DATA_DumpLayout(w, 80);
    EXPECT_EQ(d->top, 0x1000u);
    d->orient = 0;
    DATA_DumpLayout(w, 80);
    EXPECT_EQ(d->top, 0x1003u);
}

TEST_F(DataViews, ARangeLeavesTheCellsOutsideItBlank) {
    Write(0x1000, std::vector<std::uint8_t>(32, 0xAB));
    ASSERT_EQ(Run("Data.dump 0x1004--0x1009 /WIDTH 16."), "");
    Refresh();
    const ScreenModelWindow* m = Model();
    const int row = FindRow(m, "D:001000");
    ASSERT_GE(row, 0) << GUI_ModelText();
    std::string text = Row(m, row);
    text = text.substr(text.find("D:001000") + 9);
    EXPECT_EQ(text.substr(0, 12), std::string(12, ' '));
    EXPECT_EQ(text.substr(13, 17), "AB AB AB AB AB AB");
    EXPECT_EQ(text.substr(30, 18), std::string(18, ' '));
    // Nothing of the range below its end either.
    EXPECT_EQ(Row(m, row + 1).find("AB"), std::string::npos);
}

TEST_F(DataViews, SpotLightAgesFadeOneLevelPerRun) {
    ASSERT_EQ(Run("Data.dump 0x1000 /WIDTH 16. /SPOTLIGHT"), "");
    Refresh();
    const ScreenModelWindow* m = Model();
    const int row = FindRow(m, "D:001000");
    ASSERT_GE(row, 0);
    const int column = static_cast<int>(Row(m, row).find("D:001000")) + 9 + 3 * 2 + 1;   // the byte at 0x1002
    EXPECT_EQ(Attribute(m, column, row), 0x00);
    ASSERT_EQ(Run("Data.Set 0x1002 0x99"), "");
    Refresh();
    EXPECT_EQ(Row(m, row).substr(static_cast<std::size_t>(column), 2), "99");
    EXPECT_EQ(Attribute(m, column, row), 0x5E);
    EXPECT_EQ(Attribute(m, column - 3, row), 0x00);
    // The program at 0 is NOPs: each step is one run of the target.
    const int want[] = {0x5C, 0x5A, 0x58, 0x00, 0x00};
    for (int level : want) {
        ASSERT_EQ(Run("Step"), "");
        Refresh();
        EXPECT_EQ(Attribute(m, column, row), level);
    }
    // A byte the target changes meanwhile is the brightest again.
    ASSERT_EQ(Run("Data.Set 0x1002 0x98"), "");
    ASSERT_EQ(Run("Step"), "");
    Refresh();
    EXPECT_EQ(Attribute(m, column, row), 0x5E);
}

TEST_F(DataViews, MarkedBreakpointBytesAndTheirCharacters) {
    Write(0x1000, std::vector<std::uint8_t>(16, 0x41));
    ASSERT_EQ(Run("Break.Set 0x1004 /Read"), "");
    ASSERT_EQ(Run("Data.dump 0x1000 /WIDTH 16. /MARK READ"), "");
    Refresh();
    const ScreenModelWindow* m = Model();
    const int row = FindRow(m, "D:001000");
    ASSERT_GE(row, 0);
    const int body = static_cast<int>(Row(m, row).find("D:001000")) + 9;
    EXPECT_EQ(Attribute(m, body + 3 * 4 + 1, row), 0x02);
    EXPECT_EQ(Attribute(m, body + 3 * 3 + 1, row), 0x00);
    EXPECT_EQ(Attribute(m, body + 48 + 1 + 4, row), 0x72);
    EXPECT_EQ(Attribute(m, body + 48 + 1 + 3, row), 0x70);
    // Without the mask the byte is not coloured.
    WIN_ResetWindowRecords();
    DATA_ResetDumpForTests();
    GUI_ModelReset();
    ASSERT_EQ(Run("Data.dump 0x1000 /WIDTH 16."), "");
    Refresh();
    m = Model();
    EXPECT_EQ(Attribute(m, body + 3 * 4 + 1, FindRow(m, "D:001000")), 0x00);
}

// After every command the refresh passes a dump by while the memory, marks and layout it would
// show are what it shows, and redraws it once they change.
TEST_F(DataViews, RedrawnOnlyWhenWhatItShowsChanges) {
    Write(0x1000, {0x40, 0xFE});   // bra to itself
    ASSERT_EQ(Run("R.S PC 0x1000"), "");
    ASSERT_EQ(Run("Data.dump 0x2000 /WIDTH 16. /MARK READ"), "");
    Refresh();
    WindowRecord* w = WIN_WindowAt(0);
    ASSERT_NE(DATA_DumpOf(w), nullptr);
    winsupport::CountedRedraws counted(w);
    const auto redraws = [&](const std::string& command) {
        EXPECT_EQ(Run(command), "");
        const int n = counted.AfterStepRefresh();
        WIN_UpdateGuiScreen();
        for (const winsupport::Bytes& l : winsupport::Sent()) GUI_ModelApplyList(l.data(), l.size());
        winsupport::Sent().clear();
        return n;
    };
    const auto shown = [&] { return Row(Model(), FindRow(Model(), "D:002000")); };
    EXPECT_EQ(redraws("PRINT 1"), 0);
    const std::string before = shown();
    EXPECT_EQ(redraws("Step"), 0);
    EXPECT_EQ(redraws("Data.Set 0x3000 0x11"), 0);   // below the screen
    EXPECT_EQ(shown(), before);
    EXPECT_EQ(redraws("Data.Set 0x2004 0x55"), 1);
    EXPECT_NE(shown().find("00 00 00 00 55 00"), std::string::npos) << shown();
    EXPECT_EQ(redraws("Break.Set 0x2008 /Read"), 1);
    EXPECT_EQ(redraws("Step"), 0);
}

// SpotLight's highlights fade with every run, also one that changes nothing else the dump shows.
TEST_F(DataViews, FadingHighlightsRedrawOnEveryRun) {
    Write(0x1000, {0x40, 0xFE});
    ASSERT_EQ(Run("R.S PC 0x1000"), "");
    ASSERT_EQ(Run("Data.dump 0x2000 /WIDTH 16. /SpotLight"), "");
    Refresh();
    WindowRecord* w = WIN_WindowAt(0);
    winsupport::CountedRedraws counted(w);
    counted.AfterStepRefresh();
    ASSERT_EQ(Run("Data.Set 0x2004 0x55"), "");
    ASSERT_EQ(Run("Step"), "");
    EXPECT_EQ(counted.AfterStepRefresh(), 1);
    for (int age = 3; age >= 0; --age) {
        ASSERT_EQ(Run("Step"), "");
        EXPECT_EQ(counted.AfterStepRefresh(), 1) << age;
    }
    ASSERT_EQ(Run("Step"), "");
    EXPECT_EQ(counted.AfterStepRefresh(), 0);   // all faded: passed by
}

TEST(BreakpointMarks, TextOfTheMarkColumn) {
    struct Case {
        std::uint32_t on, off;
        const char* text;
        bool dim;
    };
    const Case cases[] = {
        {0x1, 0, "         P", false},   {0x18, 0, "       WR ", false}, {0x20 | 0x80, 0, "  C A     ", false},
        {0x4000, 0, "BT        ", false}, {0x4000 | 0x8000, 0, "MULTI     ", false}, {0x5, 0, "     E   P", false},
        {0x3000, 0, "       mRW", false}, {0x40, 0, "   B      ", false}, {0, 0x1, "         P", true},
        {0x800, 0, "        rR", false}, {0x3C18, 0, "       XXX", false},
    };
    for (const Case& c : cases) {
        char text[11];
        bool dim = false;
        DATA_FormatBreakpointMarks(text, c.on, c.off, &dim);
        EXPECT_STREQ(text, c.text) << std::hex << c.on;
        EXPECT_EQ(dim, c.dim);
    }
}

// Var.DUMP reads its expressions through the HLL evaluator's hooks, which give the dump its
// address on the command and on every redraw.
TEST_F(DataViews, VarDumpTakesItsAddressFromTheHllEvaluator) {

    const DumpHllHooks saved = DATA_DumpHllHooks();
    static int released = 0;
    static std::uint64_t next = 0x1010;
    released = 0;
    DATA_DumpHllHooks().parseDumpExpressions = [](void (*readOptions)(), int* count, std::uint64_t* address) -> void* {
        char word[32] = {};
        CBF_ReadWordArg(31, nullptr, word);
        readOptions();
        CBF_EndOfArguments();
        *count = 2;
        *address = 0x1010;
        return &released;
    };
    // The second expression's address: marked in the hex cells and the characters.
    DATA_DumpHllHooks().evaluateExpressionList = [](void*, int count, std::uint32_t* values, std::uint64_t* address) {
        EXPECT_EQ(count, 2);
        values[0] = static_cast<std::uint32_t>(next);
        values[1] = 0x1026;
        *address = next;
        return 1;
    };
    DATA_DumpHllHooks().release = [](void* entries) { ++*static_cast<int*>(entries); };
    ASSERT_EQ(Run("Var.DUMP values /WORD /NoOrient"), "");
    WindowRecord* w = WIN_WindowAt(0);
    const DumpWindow* d = DATA_DumpOf(w);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->hll, 1);
    EXPECT_EQ(d->widthKind, 2);
    EXPECT_EQ(d->start.offset, 0x1010u);
    next = 0x1020;
    Refresh();
    EXPECT_EQ(d->top, 0x1020u);
    const ScreenModelWindow* m = Model();
    const int row = w->geometry.headerLines;
    const int fixed = w->geometry.fixedColumns;
    // WORD cells of 5 columns: 0x1026 is the fourth cell; its character the seventh of the line.
    EXPECT_EQ(Attribute(m, fixed + 3 * 5 + 1, row), 0x02);
    EXPECT_EQ(Attribute(m, fixed + 2 * 5 + 1, row), 0x00);
    const int chars = fixed + d->hexCells * 5 + 1;
    EXPECT_EQ(Attribute(m, chars + 6, row), 0x72);
    EXPECT_EQ(Attribute(m, chars + 5, row), 0x70);
    EXPECT_EQ(released, 0);
    WIN_DestroyWindow(w);
    EXPECT_EQ(released, 1);
    DATA_DumpHllHooks() = saved;
}

// The pop-up of the dump is the window system's pop-up of its local menu.
TEST_F(DataViews, ThePopupOffersSetAndModifyHere) {
    ASSERT_EQ(Run("Data.dump 0x1000"), "");
    Refresh();
    WindowRecord* w = WIN_WindowAt(0);
    WIN_HandleMouseEvent(w->slotId, 1, (w->geometry.fixedColumns + 2) * w->cellWidth, (w->geometry.headerLines + 1) * w->cellHeight);
    Refresh();
    const std::string popup = GUI_MenuText(GUI_MenuModel().popup);
    EXPECT_NE(popup.find("Set here ..."), std::string::npos) << popup;
    EXPECT_NE(popup.find("Modify here ..."), std::string::npos) << popup;
    // Then the address pop-up on the cell under the pointer.
    EXPECT_NE(popup.find("~Data Address"), std::string::npos) << popup;
    EXPECT_EQ(EMU_PopupSelection().state, 1);
    EXPECT_EQ(EMU_PopupSelection().address.offset, DATA_MemoryCursor().address.offset);
    EMU_ClearPopupSelection();
}

TEST_F(DataViews, SetHereAndModifyHereTexts) {
    Write(0x1000, {0x12, 0x34, 0x56, 0x78, 0x41, 0x42, 0x22, 0x43});
    ASSERT_EQ(Run("Data.dump 0x1000 /WIDTH 16. /LONG /LE"), "");
    Refresh();
    WindowRecord* w = WIN_WindowAt(0);
    ASSERT_TRUE(DATA_DumpCursorAt(w, 1, 0, false));
    EXPECT_EQ(DATA_MemoryCursor().kind, 8);
    EXPECT_EQ(DATA_MemoryCursor().value, 0x78563412u);
    DATA_DumpEditHere(1);
    EXPECT_EQ(std::string(CBF_CommandLineText()).substr(0, 36), "D.S D:0x1000 %LE %LONG 0x78563412 0x");
    // The right arrow moves a LONG cell by 4 bytes, up and down by a line.
    ASSERT_EQ(DATA_DumpWindowProc(w, 513), 1);
    EXPECT_EQ(DATA_MemoryCursor().address.offset, 0x1004u);
    DATA_DumpWindowProc(w, 514);
    EXPECT_EQ(DATA_MemoryCursor().address.offset, 0x1044u);   // 16 LONG cells a line
    // The ASCII column: copying stops at the double quote.
    const DumpWindow* d = DATA_DumpOf(w);
    ASSERT_TRUE(DATA_DumpCursorAt(w, d->cellColumns * d->hexCells + 1 + 4, 0, false));
    EXPECT_EQ(DATA_MemoryCursor().kind, 0);
    DATA_DumpEditHere(1);
    EXPECT_EQ(std::string(CBF_CommandLineText()), "D.S D:0x1004 \"AB\" ");
    DATA_DumpWindowProc(w, 513);
    EXPECT_EQ(DATA_MemoryCursor().address.offset, 0x1005u);
}

}  // namespace

namespace {

TEST_F(DataViews, DraggingSelectsCellsOfTheAnchorsKindOnly) {
    ASSERT_EQ(Run("Data.dump 0x1000 /WIDTH 16. /WORD"), "");
    Refresh();
    WindowRecord* w = WIN_WindowAt(0);
    const DumpWindow* d = DATA_DumpOf(w);
    auto at = [&](int column, int line, int message) {
        w->cursorColumn = static_cast<std::int16_t>(column);
        w->cursorLine = static_cast<std::int16_t>(line);
        return DATA_DumpWindowProc(w, message);
    };
    ASSERT_EQ(at(2, 0, 2), 1);   // the cell of 0x1000
    at(2 + 5 * 2, 0, 8);          // to the cell of 0x1004
    const MemoryCursor& c = DATA_MemoryCursor();
    EXPECT_EQ(c.state, 2);
    EXPECT_EQ(c.rangeStart.offset, 0x1000u);
    EXPECT_EQ(c.rangeEnd.offset, 0x1005u);   // the last cell inside
    // The cells of the range are marked selected while it is being drawn.
    Refresh();
    const ScreenModelWindow* m = Model();
    const int row = FindRow(m, "D:001000");
    const int body = static_cast<int>(Row(m, row).find("D:001000")) + 9;
    EXPECT_EQ(Attribute(m, body + 5 * 2 + 1, row) & 1, 1);   // the cell of 0x1004
    EXPECT_EQ(Attribute(m, body + 5 * 3 + 1, row) & 1, 0);   // 0x1006 is outside
    // Into the ASCII column: the range reached on hex cells stays.
    at(d->cellColumns * d->hexCells + 1 + 9, 1, 8);
    EXPECT_EQ(c.rangeStart.offset, 0x1000u);
    EXPECT_EQ(c.rangeEnd.offset, 0x1005u);
    // Set here over the range: the range and the cell width.
    DATA_DumpEditHere(0);
    EXPECT_EQ(std::string(CBF_CommandLineText()), "D.S D:0x1000--0x1005 %BE %WORD ");
    // A dragged address dropped on another dump moves it there.
    ASSERT_EQ(DATA_DumpWindowProc(w, 107), 1);
    ASSERT_EQ(Run("Data.dump 0x3000 /WIDTH 16."), "");
    WindowRecord* other = WIN_WindowAt(0);
    ASSERT_NE(other, w);
    ASSERT_EQ(DATA_DumpWindowProc(other, 106), 1);
    EXPECT_EQ(DATA_DumpOf(other)->top, 0x1000u);
}

}  // namespace

namespace {

// The 10 characters a source's format procedure prints for a line's mark words.
std::string Formatted(const MarkSource* source, std::vector<std::uint32_t> words) {
    char text[16] = {};
    WIN_OutputToText(text, 10);
    source->format(AddressValue{0, ACCESS_D}, static_cast<int>(words.size()), words.data(), 0);
    return std::string(text, 10);
}

TEST(MarkSources, FlagAndMemoryTestTexts) {
    const MarkSource* flag = DATA_FlagMarkSource();
    EXPECT_EQ(Formatted(flag, {0x300, 0x200, 0x300}), "WRITE read");   // all written, some read
    EXPECT_EQ(Formatted(flag, {0x300, 0x300}), "WRITE READ");
    EXPECT_EQ(Formatted(flag, {0x100, 0}), "      read");
    EXPECT_EQ(Formatted(flag, {0x3000000, 0}), "----- ----");
    EXPECT_EQ(Formatted(flag, {0x30000000}), "????? ????");
    EXPECT_EQ(Formatted(flag, {0x80000000u}), "??????????");
    const MarkSource* test = DATA_TestMarkSource();
    EXPECT_EQ(Formatted(test, {0, 0}), "        ok");
    EXPECT_EQ(Formatted(test, {0x400}), " read only");
    EXPECT_EQ(Formatted(test, {0x200}), "write fail");
    EXPECT_EQ(Formatted(test, {0x80000000u}), "     error");
    EXPECT_STREQ(flag->caption, "write read");
    EXPECT_FALSE(DATA_BreakpointMarkSource()->hasColumn);
    // The upper half of a mask inverts the sense of its bits: FLAG NOREAD colours unread bytes.
    EXPECT_TRUE(DATA_MarkColoured(0x1000100, 0x0));
    EXPECT_FALSE(DATA_MarkColoured(0x1000100, 0x100));
    EXPECT_TRUE(DATA_MarkColoured(0x8, 0x8));
}

TEST_F(DataViews, TheMemoryTestLeavesMemoryAsItWas) {
    Write(0x5000, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
    EXPECT_EQ(DATA_TestPageClass(AddressValue{0x5123, ACCESS_D}), 0u);
    EXPECT_EQ(Read(0x5000, 16), (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}));
}

}  // namespace

namespace {

TEST_F(DataViews, SetupDumpGivesTheDefaultsOfLaterDumps) {
    ASSERT_EQ(Run("SETUP.DUMP /WORD /NOASCII /NOORIENT /TRACK"), "");
    ASSERT_EQ(Run("Data.dump 0x1001"), "");
    const DumpWindow* d = DATA_DumpOf(WIN_WindowAt(0));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->widthKind, 2);
    EXPECT_EQ(d->ascii, 0);
    EXPECT_EQ(d->orient, 0);
    EXPECT_EQ(d->top, 0x1001u);
    EXPECT_EQ(d->track, 0);   // only ORIENT, ASCII and the width are kept
    // TRACK with an address centres the window on it.
    ASSERT_EQ(Run("Data.dump 0x2000 /BYTE /WIDTH 16. /TRACK"), "");
    const WindowRecord* w = WIN_WindowAt(0);
    d = DATA_DumpOf(w);
    const std::uint32_t rows = static_cast<std::uint32_t>(w->geometry.height - w->geometry.headerLines);
    EXPECT_EQ(d->top, 0x2000u - rows / 2 * 16u);
    EXPECT_EQ(d->cursorState, 2);
}

}  // namespace

namespace {

TEST_F(DataViews, ScrollingMovesTheTopAndStopsAtZero) {
    ASSERT_EQ(Run("Data.dump 0x40 /WIDTH 16."), "");
    Refresh();
    WindowRecord* w = WIN_WindowAt(0);
    DumpWindow* d = DATA_DumpOf(w);
    auto scroll = [&](int dy) {
        WIN_SetCurrentWindow(w);
        WIN_SetPendingScroll(0, dy);
        w->scrollProc(w, 1);
    };
    scroll(2);
    EXPECT_EQ(d->top, 0x60u);
    EXPECT_TRUE(d->brackets);
    scroll(-10);   // cut at line 0
    EXPECT_EQ(d->top, 0x0u);
    scroll(WIN_SCROLL_END);   // home and end do not move a memory window
    EXPECT_EQ(d->top, 0x0u);
    EXPECT_EQ(w->scrollLine, 0);
}

TEST_F(DataViews, AnAddressThatDependsOnRegistersIsFollowed) {
    ASSERT_EQ(Run("Register.Set ER1 0x3000"), "");
    ASSERT_EQ(Run("Data.dump R(ER1) /WIDTH 16."), "");
    Refresh();
    EXPECT_GE(FindRow(Model(), "D:003000"), 0) << GUI_ModelText();
    ASSERT_EQ(Run("Register.Set ER1 0x5000"), "");
    Refresh();
    EXPECT_GE(FindRow(Model(), "D:005000"), 0) << GUI_ModelText();
}

}  // namespace
