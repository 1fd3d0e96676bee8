// A Timing window's waveform as the Qt painter shows it: the cells the waveform painter wrote for
// a bit line that rises once, encoded as the display sends them and painted offscreen.
#include <QImage>

#include <cstring>
#include <vector>

#include "../../win/win_support.h"
#include "front/qt/paint.h"
#include "trace/timing/timing_window.h"
#include "win/display/protocol.h"
#include "win/display/graphic.h"
#include "win/window.h"
#include "qt_fixture.h"

using qttest::QtFront;

namespace {

// Line 0 low from time 0, high from pixel 20 of the window at 16 units a pixel.
constexpr std::int64_t kTpp = 16;
std::int32_t g_first = 1, g_last = 3, g_ref = 0, g_current = 0, g_set = 0;
std::uint64_t g_zero = TRACE_NO_TIME, g_refTime = TRACE_NO_TIME, g_firstTime = TRACE_NO_TIME, g_lastTime = TRACE_NO_TIME;
std::uint8_t* g_marks = nullptr;
std::uint8_t g_marksFlag = 0;
std::uint32_t g_users = 0, g_capacity = 0x100, g_prep = 0, g_size = 0;

void Read(std::int32_t n, TraceRecord* out) {
    std::memset(out, 0, sizeof *out);
    static const std::int64_t kTimes[] = {1600, 1600 + 20 * kTpp, 1600 + 60 * kTpp};
    out->time = static_cast<std::uint64_t>(kTimes[n - 1]);
    out->raw[0] = n >= 2 ? 1 : 0;
}
int Query(int) { return 0; }

TraceSource g_source{1, TRACE_KIND_ANALYZER, 0, &g_first, &g_last, &g_ref, Read, Query, &g_current, &g_set, nullptr,
                     &g_zero, &g_refTime, &g_firstTime, &g_lastTime, &g_marks, &g_marksFlag, &g_users, &g_capacity,
                     &g_prep, &g_size};

}  // namespace

TEST_F(QtFront, TheTimingWaveformIsLowBeforeTheChangeAndHighAfterIt) {
    winsupport::FreshDisplay(true, 80, 12);
    WIN_ResetNextWindowPos();
    WIN_NextWindowPos().width = 17 + 10;
    WIN_NextWindowPos().height = 8;
    TimingLine line;
    line.name = "p.0";
    WindowRecord* w = TRACE_CreateTimingWindow(&g_source, 1, 3, {line}, 0, TS_TIME, kTpp);
    ASSERT_NE(w, nullptr);
    TRACE_TimingViewOf(w)->bodyColumnsOverride = 8;
    for (int i = 0; i < 20 && TRACE_RedrawTimingWindow(w) == 3; ++i) {
    }
    ASSERT_EQ(TRACE_TimingViewOf(w)->origin, 1600);
    // The body's first row as the display list carries it; the default table paints it as line cells.
    std::vector<std::uint8_t> list = {DL_ATTRIBUTE, 0xF0};
    constexpr int kCells = 8;
    for (int c = 0; c < kCells; ++c) {
        std::uint8_t encoded[16];
        const std::size_t n = WIN_EncodeGraphicCell12(TRACE_TimingCell(w, 0, c), encoded);
        list.insert(list.end(), encoded, encoded + n);
    }
    list.push_back(DL_END_PAINT);
    constexpr int W = 8, H = 16;
    const QImage img = qtfe::GUI_PaintToImage(list, kCells, 1, W, H, nullptr);
    const QColor background(img.pixel(1, H / 2));
    auto inked = [&](int x, int y) { return QColor(img.pixel(x, y)) != background; };
    const int top = 2, low = H - 3;
    for (int x : {3, 5, 19}) {   // pixel 0 holds the axis base marker
        EXPECT_TRUE(inked(x, low)) << x;
        EXPECT_FALSE(inked(x, top)) << x;
    }
    // The rising edge spans the cell's height; after it the level is high.
    EXPECT_TRUE(inked(20, top) && inked(20, low) && inked(20, H / 2));
    for (int x : {21, 40, 59}) {
        EXPECT_TRUE(inked(x, top)) << x;
        EXPECT_FALSE(inked(x, low)) << x;
    }
    WIN_ResetWindowRecords();
    TRACE_ResetTimingForTests();
}
