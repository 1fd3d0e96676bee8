// Graphic window primitives: lines in a plane, clipped lines, marker bits, zoom codes and rulers.
#include <gtest/gtest.h>

#include "win/plot.h"
#include "win/window.h"
#include "win_support.h"

namespace {

class PlotTest : public ::testing::Test {
protected:
    WindowRecord* w = nullptr;
    void SetUp() override {
        winsupport::FreshDisplay(true);
        WIN_NextWindowPos().width = 2;
        w = WIN_CreateWindow(WIN_CF_GRAPHIC12, 0, 0, 0, 0, 0);
    }
    void TearDown() override { WIN_ResetWindowRecords(); }
    // The pixels set in row y, as a string of 0 and 1 over the first n pixels.
    std::string Row(int y, int n) {
        std::string s;
        for (int x = 0; x < n; ++x) s += WIN_PixelSet(w, x, y, 0) ? '1' : '0';
        return s;
    }
};

TEST_F(PlotTest, PixelsLiveInTheirCellsRowBytes) {
    ASSERT_EQ(WIN_PixelsPerByte(w), 8);
    ASSERT_EQ(WIN_RowsPerCell(w), 16);
    WIN_PlotHLine(w, 3, 6, 9, 0);
    // Cell 0 row 3: pixels 6 and 7 (the low bits); cell 1 row 3: pixels 8 and 9 (the high bits).
    EXPECT_EQ(w->graphicBuffer[3], 0x03);
    EXPECT_EQ(w->graphicBuffer[12 + 3], 0xC0);
    // Vertical lines go on in the same column of the cell row below (16-byte planes).
    WindowRecord* big = WIN_CreateWindow(WIN_CF_GRAPHIC28, 0, 0, 0, 0, 0);
    WIN_PlotVLine(big, 1, 14, 17, 0);
    EXPECT_EQ(big->graphicBuffer[14], 0x40);
    EXPECT_EQ(big->graphicBuffer[15], 0x40);
    const std::size_t below = static_cast<std::size_t>(28 * big->bufferColumns);
    EXPECT_EQ(big->graphicBuffer[below + 0], 0x40);
    EXPECT_EQ(big->graphicBuffer[below + 1], 0x40);
    EXPECT_EQ(big->graphicBuffer[below + 2], 0x00);
    WIN_ToggleVLine(big, 1, 14, 14);
    EXPECT_EQ(big->graphicBuffer[14], 0x00);
}

TEST_F(PlotTest, LinesAreClippedToTheBuffer) {
    // A window 16 pixels wide: the line from (-5, 3) to (20, 3) sets pixels 0..15 of row 3.
    w->bufferColumns = 2;
    w->graphicBuffer.assign(static_cast<std::size_t>(12 * 2 * w->bufferLines), 0);
    WIN_PlotLine(w, -5, 3, 20, 3, 0);
    EXPECT_EQ(Row(3, 16), std::string(16, '1'));
    EXPECT_EQ(Row(2, 16), std::string(16, '0'));
    // Both ends left of the window: nothing.
    std::fill(w->graphicBuffer.begin(), w->graphicBuffer.end(), 0);
    WIN_PlotLine(w, -10, 0, -1, 5, 0);
    EXPECT_TRUE(std::all_of(w->graphicBuffer.begin(), w->graphicBuffer.end(), [](std::uint8_t b) { return b == 0; }));
    // A diagonal: every visited pixel and both ends; far coordinates are clamped first.
    WIN_PlotLine(w, 0, 0, 3, 3, 0);
    for (int i = 0; i <= 3; ++i) EXPECT_TRUE(WIN_PixelSet(w, i, i, 0)) << i;
    WIN_PlotLine(w, 5000000, 1, -5000000, 1, 0);
    EXPECT_EQ(Row(1, 16), std::string(16, '1'));
}

TEST_F(PlotTest, MarkersLeaveThePixelRowsAlone) {
    WIN_PlotHLine(w, 10, 0, 7, 0);
    WIN_PlotMarkerColumn(w, 2, 2, 0, true);
    EXPECT_EQ(w->graphicBuffer[10], 0xFF);   // byte 10 is both row 10 and the column markers here
    EXPECT_EQ(w->graphicBuffer[static_cast<std::size_t>(12 * w->bufferColumns) + 10], 0x20);
    WIN_PlotMarkerColumn(w, 2, 2, 0, false);
    EXPECT_EQ(w->graphicBuffer[static_cast<std::size_t>(12 * w->bufferColumns) + 10], 0x00);
    WIN_PlotHLine(w, 4, 0, 7, 0);
    WIN_PlotMarkerRange(w, 0, 0, 31, 15);
    EXPECT_EQ(w->graphicBuffer[12 + 10], 0xFF);
    WIN_ClearMarkers(w);
    EXPECT_EQ(w->graphicBuffer[12 + 10], 0x00);
    EXPECT_EQ(w->graphicBuffer[4], 0xFF);   // pixel row 4 untouched
}

TEST_F(PlotTest, LargerCellsKeepRowMarkersAtTheirEnd) {
    WIN_ResetWindowRecords();
    WindowRecord* big = WIN_CreateWindow(WIN_CF_GRAPHIC28, 0, 0, 0, 0, 0);
    ASSERT_EQ(big->graphicCellSize, 28);
    WIN_PlotMarkerRow(big, 9, 2, true);
    EXPECT_EQ(big->graphicBuffer[28 - 4], 0x02);         // rows 8-15 in the fourth-last byte
    EXPECT_EQ(big->graphicBuffer[28 + 28 - 4], 0x02);
    EXPECT_EQ(big->graphicBuffer[2 * 28 + 28 - 4], 0x00);   // only the first two cells
    WIN_PlotMarkerRange(big, 0, 0, 3, 1);   // a partial cell: columns 0-3, rows 0-1
    EXPECT_EQ(big->graphicBuffer[28 - 3], 0xF0);
    EXPECT_EQ(big->graphicBuffer[28 - 2], 0x03);
    WIN_ClearMarkers(big);
    EXPECT_EQ(big->graphicBuffer[28 - 3], 0);
    EXPECT_EQ(big->graphicBuffer[28 - 4], 0x02);   // the marker rows are not among the last three
}

TEST(ZoomCodes, ScaleAndUnscale) {
    struct Case {
        int code;
        std::uint64_t factor;
    } cases[] = {{0x00, 1}, {0x20, 4}, {0x21, 4}, {0x24, 5}, {0x48, 24}, {0x40, 16}, {0x3C, 7 * 2}};
    for (const Case& c : cases) {
        EXPECT_EQ(WIN_ZoomScale(c.code, 1000), 1000 * c.factor) << c.code;
        EXPECT_EQ(WIN_ZoomUnscale(c.code, WIN_ZoomScale(c.code, 1000)), 1000u) << c.code;
    }
    EXPECT_EQ(WIN_ZoomScale(1024, 5), 0u);   // out of range
    EXPECT_EQ(WIN_ZoomScale(0x11, 5), 0u);   // the shift would be negative
    EXPECT_EQ(WIN_ZoomScale(1088 + 1, 5), 0u);
    EXPECT_EQ(WIN_ZoomUnscale(0x24, 7), 7u * 4 / 5 >> 2);   // the remainder is lost
}

TEST_F(PlotTest, TimeRulerTicksAndLabels) {
    w->geometry.width = 40;
    w->geometry.fixedColumns = 0;
    WinRuler r;
    // 1 us per pixel: 8 us a cell, labels 100 us apart, ticks every 10 us.
    WIN_FormatTimeScale(w, 0, 0, 12800, 0, 0, r, true);
    EXPECT_EQ(r.majorStep, 100 * 12800);
    EXPECT_EQ(r.minorStep, 10 * 12800);
    EXPECT_EQ(r.cells[0], 0xCA40u);                       // a major tick at time 0
    EXPECT_EQ(r.cells[10 / 8], static_cast<ScreenCell>(0xCA60 + 10 % 8));   // the first minor tick
    EXPECT_EQ(r.text[10 / 8], static_cast<char>(0x80 >> (10 % 8)));       // one-bit pixels: its bit
    EXPECT_NE(r.labels.find_first_not_of(' '), std::string::npos);
    // Record numbers around the trigger record.
    WIN_FormatTimeScale(w, -80, 0, 1, 0x100, 0, r, false);   // two records a pixel
    EXPECT_NE(r.labels.find(" T"), std::string::npos);
}

}  // namespace
