// The breakpoint dialog as the Qt front end shows it: the heading lines of its form stand above the
// fields they name, and its frame titles show whole (the "implementation" frame is twelve cells
// wide, narrower than its title in the control font, which used to cut it off as "implementa").
#include "gui/gui_fixture.h"

namespace {

using guitest::FormOrigin;
using guitest::GuiTest;

class BreakDialogShown : public GuiTest {};

// The demo with the dialog open at the frame's corner; `origin` is its form's top-left pixel.
#define OPEN_DIALOG()                                                         \
    xh::SessionOptions o;                                                     \
    o.startScript = guitest::DemoScript("WinPOS 0. 0.\nBreak.Set\n");         \
    GUI_START(o);                                                             \
    const auto origin = FormOrigin(*session);                                 \
    ASSERT_TRUE(origin) << "no breakpoint dialog"

TEST_F(BreakDialogShown, TheHeadingsStandAboveTheirFields) {
    OPEN_DIALOG();
    constexpr int kCell = 8, kLine = 20, kMargin = 2;
    // A heading's text stands one cell in from its column, on the face of the frame around it.
    auto ink = [&](const QImage& shot, int column, int line, int columns) {
        const int x0 = origin->x() + kMargin + (column + 1) * kCell, y0 = origin->y() + kMargin + line * kLine;
        const QRgb face = shot.pixel(x0 - kCell / 2, y0 + kLine / 2);
        int dark = 0;
        for (int y = y0 + 3; y < y0 + kLine - 3; ++y)
            for (int x = x0; x < x0 + columns * kCell; ++x) dark += xh::ColourDistance(shot.pixel(x, y), face) > 300;
        return dark;
    };
    const QImage shot = session->Shot();
    EXPECT_GT(ink(shot, 13, 7, 5), 20) << "no \"DATA\" heading above the DATA field";
    EXPECT_GT(ink(shot, 39, 5, 7), 20) << "no \"action\" heading above the action list";
}

TEST_F(BreakDialogShown, ANarrowFramesTitleEndsWithItsBlankInsideTheFrame) {
    OPEN_DIALOG();
    // The frame of columns 39 to 50 from line 3: its title stands on its top edge, which is drawn
    // half a line below the frame's top, in a band one cell in from either side.
    constexpr int kCell = 8, kLine = 20, kMargin = 2;
    const int left = origin->x() + kMargin + 39 * kCell, right = origin->x() + kMargin + 51 * kCell - 1;
    const int top = origin->y() + kMargin + 3 * kLine, edge = top + kLine / 2;
    const QImage shot = session->Shot();
    const QRgb face = shot.pixel(left + kCell / 2, top + kLine + 4);
    auto ink = [&](int x, int y) { return xh::ColourDistance(shot.pixel(x, y), face) > 300; };
    // The edge line comes back right of the title's background: there the title's room ends.
    const QRgb line = shot.pixel(right - 2, edge);
    ASSERT_GT(xh::ColourDistance(line, face), 30) << "no frame edge where the frame should be";
    int end = right - 2;
    while (end > left && shot.pixel(end - 1, edge) == line) --end;
    int lastInk = -1;
    for (int x = left + kCell; x < end; ++x)
        for (int y = top; y < top + kLine; ++y)
            if (y != edge && ink(x, y)) lastInk = x;
    ASSERT_GT(lastInk, left + 4 * kCell) << "the frame shows no title";
    // A whole title is followed by its blank; a cut one has ink up to where its room ends.
    EXPECT_GE(end - lastInk, 3) << "the title is cut off: ink at " << lastInk - left << ", room up to " << end - left;
}

}  // namespace
