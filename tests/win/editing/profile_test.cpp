// PROfile charts over a counter source of the tests' own.
#include <gtest/gtest.h>

#include "core/timing.h"
#include "win/editing/edit_fixture.h"
#include "win/display/update.h"
#include "win/plot.h"
#include "win/profile.h"
#include "win/refresh.h"

namespace {

std::uint32_t g_hits = 0;
int g_refreshes = 0;

struct Profile : EditTest {
    void SetUp() override {
        EditTest::SetUp();
        g_hits = 0;
        g_refreshes = 0;
        clock.AdvanceMs(100000);   // the tick count is not 0 at the first sample
        PRO_SetCounterSource({[] { ++g_refreshes; }, [](int n) { return n == 9 ? g_hits : 0u; }});
    }
    void TearDown() override {
        PRO_SetCounterSource({});
        EditTest::TearDown();
    }
    // Advances the clock and makes one driver request (an empty display list).
    void Request(int ms) {
        clock.AdvanceMs(static_cast<std::uint32_t>(ms));
        WIN_SendEmptyDisplayList();
    }
};

TEST_F(Profile, FirstSampleOnlySetsTheTimeThenDifferencesEverySecond) {
    g_hits = 40;
    ASSERT_TRUE(Cmd("PROfile CHITS"));   // its own display requests take the first sample
    WindowRecord* w = WIN_CurrentWindow();
    const ProfileSampler* s = PRO_Sampler(w);
    ASSERT_NE(s, nullptr);
    Request(1);
    EXPECT_EQ(s->position, 0);   // the first sample records nothing
    EXPECT_EQ(s->total, 0);
    g_hits = 45;
    Request(500);
    EXPECT_EQ(s->position, 0);   // not due yet
    Request(600);
    EXPECT_EQ(s->position, 1);
    EXPECT_EQ(s->ring[0], 5);
    // A pause of several seconds catches up with one sample per request.
    g_hits = 50;
    Request(5000);
    Request(1);
    EXPECT_EQ(s->position, 3);
    EXPECT_EQ(s->ring[1], 5);
    EXPECT_EQ(s->ring[2], 0);
    EXPECT_EQ(s->total, 10);
    g_hits = 48;   // a counter that goes down gives a negative difference
    Request(1);
    EXPECT_EQ(s->ring[3], -2);
    EXPECT_GT(g_refreshes, 0);
}

TEST_F(Profile, ScaleAndLockedCharts) {
    ProfileSampler s;
    EXPECT_EQ(PRO_ScaleValue(s, 13, 6), 100);   // no samples: 10 x R decides
    s.ring[0] = 7;
    s.position = 1;
    EXPECT_EQ(PRO_ScaleValue(s, 13, 6), 1000);
    s.ring[1] = 30;
    s.position = 2;
    EXPECT_EQ(PRO_ScaleValue(s, 13, 6), 5000);
    EXPECT_FALSE(Cmd("PROfile SEND"));
    EXPECT_STREQ(Key(), "##cbf_lockcomm");
    ASSERT_TRUE(Cmd("PROfile"));
    EXPECT_EQ(WIN_WindowCount(), 0);
}

// The bars are pixels of the window's bitmap, one pixel column a sample, the newest at the right:
// each a vertical line from its value's height down to the bottom row, on the scale the pixel
// rows give; the scale beside them stays text.
TEST_F(Profile, TheBarsArePixelColumnsOnTheScaleOfThePixelRows) {
    WIN_Screen().graphicCellOption = 1;   // the graphic cells as both front ends' displays take them
    ASSERT_TRUE(Cmd("WinPOS 0. 0. 30. 8."));
    ASSERT_TRUE(Cmd("PROfile CHITS"));
    WindowRecord* w = WIN_CurrentWindow();
    const ProfileSampler* s = PRO_Sampler(w);
    ASSERT_NE(s, nullptr);
    for (std::uint32_t hits : {5u, 25u, 22u}) {   // differences 5, 20 and -3
        g_hits = hits;
        Request(1001);
    }
    ASSERT_EQ(s->position, 3);
    w->changeFlags |= WIN_CH_REDRAW;
    WIN_RefreshAllWindows();
    WIN_UpdateGuiScreen();
    Events();
    // The chart fills the columns and lines the window shows.
    const int columns = w->geometry.width - w->geometry.fixedColumns, rows = w->geometry.height - w->geometry.headerLines;
    ASSERT_EQ(columns, 23);
    const int width = columns * WIN_PixelsPerByte(w), height = rows * WIN_RowsPerCell(w);
    // M = 20 over R rows: V = 2000 (20.), a pixel row 2000 / R hundredths.
    ASSERT_EQ(PRO_ScaleValue(*s, width, height), 2000);
    const int unit = 2000 / height;
    const ScreenModelWindow* m = GUI_ModelWindow(w->slotId);
    ASSERT_NE(m, nullptr);
    // A column's pixels, from the window's bitmap and from what the front end was sent.
    auto column = [&](int x) {
        std::string own, shown;
        for (int y = 0; y < height; ++y) {
            own += WIN_PixelSet(w, x, y, 0) ? '#' : '.';
            shown += m->Pixel(x + w->geometry.fixedColumns * 8, y + w->geometry.headerLines * 16) > 0 ? '#' : '.';
        }
        EXPECT_EQ(shown, own) << x;
        return own;
    };
    auto bar = [&](int pixels) { return std::string(static_cast<std::size_t>(height - pixels), '.') + std::string(static_cast<std::size_t>(pixels), '#'); };
    const struct {
        int x;
        std::string pixels;
    } kColumns[] = {
        {width - 1, bar(1)},                        // -3: the bottom row alone
        {width - 2, bar(height)},                   // 20: above the top, cut to the chart
        {width - 3, bar(5 * 100 / unit + 1)},       // 5
        {width - 4, bar(1)},                        // no sample yet
        {0, bar(1)},
    };
    for (const auto& c : kColumns) EXPECT_EQ(column(c.x), c.pixels) << c.x;
    // The chart's cells show the bitmap, changed at every redraw; the scale is text.
    const ScreenCell cell = w->bodyOrigin[columns - 1];
    EXPECT_TRUE(WIN_IsGraphicCell(cell));
    EXPECT_EQ(cell & 0xFF7F, 0xF800u + static_cast<ScreenCell>(w->slotId));
    std::string scale, zero;
    for (int c = -w->geometry.fixedColumns; c < -1; ++c) {
        scale += static_cast<char>(WIN_CellChar(w->bodyOrigin[c]));
        zero += static_cast<char>(WIN_CellChar(w->bodyOrigin[c + (rows - 1) * w->bufferColumns]));
    }
    EXPECT_EQ(scale, "   20.");
    EXPECT_EQ(zero, "    0.");
    w->changeFlags |= WIN_CH_REDRAW;
    WIN_RefreshAllWindows();
    EXPECT_EQ((w->bodyOrigin[0] ^ cell) & 0xFFFF, 0x80u);
}

}  // namespace
