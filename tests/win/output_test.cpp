#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "win/output.h"

namespace {

// A 10 x 4 cell buffer whose first cell shows document position (2, 1): the clip rectangle is
// columns 2..11 and lines 1..4, so document coordinates go straight to set_position.
class OutputDeviceTest : public ::testing::Test {
protected:
    ScreenCell buf[4][10];
    void SetUp() override {
        std::memset(buf, 0, sizeof buf);
        WIN_ResetOutputDevice();
        WIN_OutputToCellBuffer(&buf[0][0], 10, 2, 11, 1, 4, true);
    }
    std::string Row(int r) {
        std::string s;
        for (ScreenCell c : buf[r]) s += c ? static_cast<char>(c & 0xFF) : '_';
        return s;
    }
};

TEST_F(OutputDeviceTest, ClipsLinesAndColumnsButKeepsAdvancing) {
    WIN_SetPosition(0, 0);   // above clip top: nothing lands
    WIN_PutString("hello");
    EXPECT_EQ(WIN_Output().column, 5);
    WIN_SetPosition(0, 1);   // starts left of clip left: only the visible tail
    WIN_PutChars("abcdef", 6);
    EXPECT_EQ(WIN_Output().column, 6);
    WIN_SetPosition(9, 2);   // runs past clip right
    const ScreenCell cells[4] = {'1', '2', '3', '4'};
    WIN_PutCells(cells, 4);
    EXPECT_EQ(WIN_Output().column, 13);
    WIN_SetPosition(0, 5);   // below clip bottom
    WIN_PutChar('z');
    EXPECT_EQ(Row(0), "cdef______");
    EXPECT_EQ(Row(1), "_______123");
    for (int r = 2; r < 4; ++r) EXPECT_EQ(Row(r), "__________");
}

TEST_F(OutputDeviceTest, AttributeWordIsOredOntoCharactersAndBlanks) {
    WIN_SetAttribute((2u << 24) | 0x6800);
    WIN_SetPosition(2, 1);
    WIN_PutChar('A');
    EXPECT_EQ(buf[0][0], (2u << 24) | 0x6800u | 'A');
    WIN_EndLine();
    EXPECT_EQ(buf[0][9], (2u << 24) | 0x6800u | ' ');
    EXPECT_EQ(WIN_Output().line, 2);
    EXPECT_EQ(WIN_Output().column, 0);
}

TEST_F(OutputDeviceTest, TabToColumn) {
    struct Case { int from, target; std::string row; int column; };
    const Case cases[] = {
        {2, 10, "________  ", 10},   // gap 8: eight blanks written one by one
        {2, 11, "_________ ", 11},   // gap 9: filled as a rectangle, then positioned
        {6, 4, "__________", 4},     // target left of the column: moves back, writes nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        SetUp();
        WIN_SetPosition(c.from, 1);
        WIN_TabToColumn(c.target);
        EXPECT_EQ(WIN_Output().column, c.column);
        std::string row = Row(0);
        // The cells written are exactly the gap (blank = attribute 0 + 32).
        for (int i = 0; i < 10; ++i) {
            const int col = i + 2;
            const bool inGap = col >= c.from && col < c.target;
            EXPECT_EQ(row[static_cast<std::size_t>(i)], inGap ? ' ' : '_') << col;
        }
    }
}

TEST_F(OutputDeviceTest, PaddedAndTailPrinting) {
    WIN_SetPosition(2, 1);
    WIN_PrintPadded("abcdef", 3);
    WIN_PrintPadded("x", 3);
    WIN_PutChar('|');
    EXPECT_EQ(Row(0), "abcx  |___");
    WIN_SetPosition(2, 2);
    WIN_PrintTail("abcdef", 5);   // one longer than the field: mark and the last four
    EXPECT_EQ(buf[1][0], static_cast<ScreenCell>(WIN_GLYPH_CONTINUED_LEFT));
    EXPECT_EQ(Row(1).substr(1, 4), "cdef");
    WIN_SetPosition(2, 3);
    WIN_PrintTail("abc", 5);
    EXPECT_EQ(Row(2), "abc  _____");
}

TEST_F(OutputDeviceTest, FillsClampToTheClipRectangle) {
    WIN_SetPosition(0, 3);
    WIN_ClearToBottom();
    EXPECT_EQ(Row(1), "__________");
    EXPECT_EQ(Row(2), "          ");
    EXPECT_EQ(Row(3), "          ");
    WIN_FillRect(100, 100, -5, -5, 'X');
    for (int r = 0; r < 4; ++r) EXPECT_EQ(Row(r), "XXXXXXXXXX");
}

TEST_F(OutputDeviceTest, SeparatorColumnAndRepeatedText) {
    WIN_OutputToCellBuffer(&buf[0][0], 10, 0, 9, 0, 3, true);   // an area-2 target starts at column 0
    WIN_SetPosition(0, -2);
    WIN_ClearColumnToBottom();   // from clip top down, in the last column
    for (int r = 0; r < 4; ++r) EXPECT_EQ(buf[r][9], static_cast<ScreenCell>(WIN_GLYPH_SEPARATOR)) << r;
    SetUp();
    WIN_SetPosition(4, 3);
    WIN_RepeatTextToBottom("ab");
    EXPECT_EQ(Row(2), "__ab      ");
    EXPECT_EQ(Row(3), "__ab      ");
    EXPECT_EQ(Row(1), "__________");
}

TEST(OutputText, TextTargetIgnoresLinesAndClips) {
    char text[8];
    std::memset(text, '_', sizeof text);
    WIN_OutputToText(text, 6);
    WIN_PutString("ab");
    WIN_SetPosition(0, 1);   // a text target has one line: column 0 of the same buffer
    WIN_PutChar('X');
    WIN_SetPosition(4, 7);
    WIN_PutChars("cdef", 4);
    WIN_PutCell(0x6800 | 'q');
    EXPECT_EQ(std::string(text, 8), "Xb__cd__");
    EXPECT_EQ(WIN_Output().column, 9);
}

TEST(OutputText, CompanionCodesAndAttributedPrinting) {
    struct Pair { int c, companion; };
    const Pair pairs[] = {{0x05, ' '}, {0x21, 0x01}, {0x3c, ' '}, {0x41, 0xc1}, {0x5c, ' '}, {0x61, 0xfd},
                          {0x62, 0xe2}, {0x7d, ' '}, {0x85, 0xb5}, {0x90, 0x1c}, {0x9a, 0x9b}, {0xa8, 0xad},
                          {0xe1, 0xfe}, {0xff, ' '}};
    for (const Pair& p : pairs) EXPECT_EQ(WIN_CompanionCode(static_cast<std::uint8_t>(p.c)), p.companion) << p.c;

    ScreenCell cells[8] = {};
    WIN_ResetOutputDevice();
    WIN_OutputToCells(cells, 8);
    WIN_SetAttribute(0x100);
    WIN_PrintWithAttribute("ab", 2, 0x6000, 0x100);   // stepping: one attribute per character
    WIN_PutChar('c');                                  // the device's own attribute is untouched
    EXPECT_EQ(cells[0], 0x6000u | 'a');
    EXPECT_EQ(cells[1], 0x6100u | 'b');
    EXPECT_EQ(cells[2], 0x100u | 'c');
    WIN_SetBlankFill(true, 0xFA);
    WIN_PrintWithAttribute(" ", 1, 0x7E00, 0);         // a blank becomes the fill character
    WIN_SetBlankFill(false, ' ');
    EXPECT_EQ(cells[3], 0x0200u | 0xFA);
    WIN_SetCharTranslation(2);
    WIN_PrintWithAttribute("\x01", 1, 0, 1);
    WIN_SetCharTranslation(0);
    EXPECT_EQ(cells[4] & 0xFF, static_cast<ScreenCell>('.'));
}

}  // namespace
