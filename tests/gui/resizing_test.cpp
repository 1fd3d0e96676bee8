// A window made larger by dragging its edge with the mouse shows its contents in the new room (it
// used to stay as it was, the new room empty, and to take no update any more).
#include "gui/gui_fixture.h"

namespace {

using guitest::GuiTest;

class Resizing : public GuiTest {};

TEST_F(Resizing, AWindowDraggedWiderFillsItsNewColumns) {
    xh::SessionOptions o;
    o.startScript = guitest::DemoScript("WinPOS 0. 0. 30. 8.\nData.List\n");
    GUI_START(o);
    const QRect frame = session->FrameRect();
    QImage before;
    std::optional<QPoint> header;
    ASSERT_TRUE(session->WaitForShot([&](const QImage& s) {
        before = s;
        return (header = reader.Find(s, "addr/line|", frame)).has_value();
    }));
    ASSERT_FALSE(reader.Find(before, "mnemonic", frame)) << "the narrow window shows the mnemonic column already";
    const auto close = xh::CloseButtonOf(xh::CloseButtons(before, frame), *header);
    ASSERT_TRUE(close);
    // The window's right edge: the first pixel right of its close button in the colour of the empty
    // window area, which the bottom right of the frame shows.
    const QRgb empty = before.pixel(frame.right() - 40, frame.bottom() - 200);
    const int y = header->y() + 3 * 16;
    int edge = close->x();
    while (edge < frame.right() && xh::ColourDistance(before.pixel(edge, y), empty) > 10) ++edge;
    ASSERT_LT(edge, frame.right() - 300);
    session->Drag(QPoint(edge - 2, y), QPoint(edge - 2 + 30 * 8, y));
    EXPECT_TRUE(session->WaitForShot([&](const QImage& s) { return reader.Find(s, "mnemonic", frame).has_value(); }))
        << "the new columns stay empty";
}

}  // namespace
