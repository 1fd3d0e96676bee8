// A PROfile chart made taller by dragging its bottom edge redraws its scale over every line it
// shows: the 0 stands once, on the last line (a line the drag passed over kept a stale one). Its
// bars are pixels.
#include "gui/gui_fixture.h"

namespace {

using guitest::GuiTest;

class ProfileChart : public GuiTest {};

TEST_F(ProfileChart, ADragTallerMovesTheScalesZeroToTheLastLine) {
    xh::SessionOptions o;
    o.startScript = guitest::DemoScript("WinPOS 0. 0. 30. 8.\nPROfile CHITS\n");
    GUI_START(o);
    const QRect frame = session->FrameRect();
    QImage before;
    std::optional<QPoint> zero;
    ASSERT_TRUE(session->WaitForShot([&](const QImage& s) {
        before = s;
        return (zero = reader.Find(s, "    0.", frame)).has_value();
    })) << "the chart shows no scale";
    // The window's bottom edge: the first pixels below the scale in the colour of the empty window
    // area, which the bottom right of the frame shows.
    const QRgb empty = before.pixel(frame.right() - 40, frame.bottom() - 200);
    const int x = zero->x() + 3 * 8;
    // (A lone line of that colour lies between the body and the scroll bar.)
    auto emptyBelow = [&](int y) {
        for (int i = 0; i < 6; ++i)
            if (xh::ColourDistance(before.pixel(x, y + i), empty) > 10) return false;
        return true;
    };
    int edge = zero->y() + 16;
    while (edge < frame.bottom() - 6 && !emptyBelow(edge)) ++edge;
    ASSERT_LT(edge, frame.bottom() - 200);
    session->Drag(QPoint(x, edge - 1), QPoint(x, edge - 1 + 5 * 16 + 7));
    auto zeros = [&](const QImage& s, int* last) {
        int n = 0;
        for (int k = 0; k <= 8; ++k)
            if (reader.ReadRow(s, *zero + QPoint(0, k * 16), 6) == "    0.") {
                ++n;
                *last = k;
            }
        return n;
    };
    int count = 0, last = 0;
    EXPECT_TRUE(session->WaitForShot([&](const QImage& s) { return (count = zeros(s, &last)) == 1 && last >= 5; }))
        << count << " zeros, the last " << last << " lines below the old one";
}

// The bars are drawn in pixels: a pixel column a sample, from the value's height down to the
// chart's foot, so that each column still without a sample is its bottom pixel alone. Together
// they draw a line one pixel high along the foot of the chart, which no character cell shows.
TEST_F(ProfileChart, TheBarsArePixelColumnsOverAOnePixelFoot) {
    xh::SessionOptions o;
    o.startScript = guitest::DemoScript("WinPOS 0. 0. 30. 8.\nPROfile CMISSES\n");
    GUI_START(o);
    const QRect frame = session->FrameRect();
    // Left of the newest samples (one a second at the right): 12 cells of columns without one.
    constexpr int kSpan = 12 * 8;
    QRgb line = 0, empty = 0;
    EXPECT_TRUE(session->WaitForShot([&](const QImage& s) {
        const std::optional<QPoint> zero = reader.Find(s, "    0.", frame);
        if (!zero) return false;
        const int left = zero->x() + 7 * 8 + 2;
        empty = s.pixel(left + kSpan / 2, zero->y() - 3 * 16);
        auto uniform = [&](int y, QRgb* colour) {
            *colour = s.pixel(left, y);
            for (int x = left; x < left + kSpan; ++x)
                if (xh::ColourDistance(s.pixel(x, y), *colour) > 10) return false;
            return true;
        };
        for (int y = zero->y() - 3 * 16; y < zero->y() + 16; ++y) {
            QRgb above = 0;
            if (uniform(y, &line) && xh::ColourDistance(line, empty) > 60 && uniform(y - 1, &above) &&
                xh::ColourDistance(above, empty) <= 10) {
                // Nothing else is drawn above it.
                for (int r = zero->y() - 3 * 16; r < y; ++r)
                    if (!uniform(r, &above) || xh::ColourDistance(above, empty) > 10) return false;
                return true;
            }
        }
        return false;
    })) << "no one-pixel foot under the empty columns";
}

}  // namespace
