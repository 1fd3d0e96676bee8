// A window made larger by dragging its edge with the mouse shows its contents in the new room (it
// used to stay as it was, the new room empty, and to take no update any more).
#include <fstream>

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

// WinRESIZE makes the window larger and the window shows its contents in the new room (the window
// system used to keep its old size, the new room staying empty).
TEST_F(Resizing, AWindowMadeWiderByWinResizeFillsItsNewColumns) {
    xh::SessionOptions o;
    o.startScript = guitest::DemoScript("WinPOS 0. 0. 30. 8.\nData.List\n");
    GUI_START(o);
    const QRect frame = session->FrameRect();
    ASSERT_TRUE(session->WaitForShot([&](const QImage& s) { return reader.Find(s, "addr/line|", frame).has_value(); }));
    ASSERT_FALSE(reader.Find(session->Shot(), "mnemonic", frame)) << "the narrow window shows the mnemonic column already";
    session->Command("WinRESIZE 80. 8.");
    EXPECT_TRUE(session->WaitForShot([&](const QImage& s) { return reader.Find(s, "mnemonic", frame).has_value(); }))
        << "the new columns stay empty";
}

// A window opened in the frame as it starts grows with the frame once that is maximised: it used
// to keep the width of the frame it was made in as its largest.
TEST_F(Resizing, AWindowGrowsPastTheFrameItWasMadeInOnceTheFrameIsMaximised) {
    xh::SessionOptions o;
    o.startScript = guitest::DemoScript("");
    GUI_START(o);
    const std::filesystem::path file = session->Folder() / "wide.txt";
    std::ofstream out(file);
    for (int i = 0; i < 17; ++i) out << "0123456789";
    out << "END\n";
    out.close();
    const QRect small = session->FrameRect();
    ASSERT_LT(small.width(), 173 * 8) << "the frame starts wide enough for the whole line";
    session->Command("WinPOS 0. 0. 40. 6.");
    session->Command("TYPE " + file.string());
    std::optional<QPoint> digits;
    ASSERT_TRUE(session->WaitForShot([&](const QImage& s) { return (digits = reader.Find(s, "0123456789", small)).has_value(); }));
    // The window manager maximises the frame at a double click on its title bar.
    session->DoubleClick(QPoint(small.center().x(), small.top() - 8));
    ASSERT_TRUE(xh::WaitFor([&] { return session->FrameRect().width() >= 180 * 8; })) << "the frame was not maximised";
    const QRect frame = session->FrameRect();
    session->StoreWindows();
    // The window is clicked into, so that its title bar shows it active with its close button.
    ASSERT_TRUE(session->WaitForShot([&](const QImage& s) { return (digits = reader.Find(s, "0123456789", frame)).has_value(); }));
    session->Click(*digits + QPoint(4, 8));
    QImage shot;
    std::optional<QPoint> close;
    ASSERT_TRUE(session->WaitForShot([&](const QImage& s) {
        shot = s;
        return (close = xh::CloseButtonOf(xh::CloseButtons(s, frame), *digits)).has_value();
    }));
    // The window's right edge: the first pixel right of its close button in the colour of the
    // empty window area.
    const QRgb empty = shot.pixel(frame.right() - 40, frame.bottom() - 200);
    const int y = digits->y() + 3 * 16;
    int edge = close->x();
    while (edge < frame.right() && xh::ColourDistance(shot.pixel(edge, y), empty) > 10) ++edge;
    session->Drag(QPoint(edge - 2, y), QPoint(frame.right() - 20, y));
    EXPECT_TRUE(session->WaitForShot([&](const QImage& s) { return reader.Find(s, "END", frame).has_value(); }))
        << "the window shows no more columns than the frame it was made in had";
}

}  // namespace
