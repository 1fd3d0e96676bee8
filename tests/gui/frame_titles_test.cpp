// A dialog's frame titles show whole: the breakpoint dialog's "implementation" frame is twelve cells
// wide, narrower than the title in the control font, which used to cut it off ("implementa").
#include "gui/gui_fixture.h"

namespace {

using guitest::FormOrigin;
using guitest::GuiTest;

class FrameTitles : public GuiTest {};

TEST_F(FrameTitles, ANarrowFramesTitleEndsWithItsBlankInsideTheFrame) {
    xh::SessionOptions o;
    o.startScript = guitest::DemoScript("WinPOS 0. 0.\nBreak.Set\n");
    GUI_START(o);
    const auto origin = FormOrigin(*session);
    ASSERT_TRUE(origin) << "no breakpoint dialog";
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
