// A PROfile chart made taller by dragging its bottom edge redraws its scale over every line it
// shows: the 0 stands once, on the last line (a line the drag passed over kept a stale one).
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

}  // namespace
