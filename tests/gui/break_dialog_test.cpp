// The breakpoint dialog as the Qt front end shows it: the heading lines of its form stand above the
// fields they name.
#include "gui/gui_fixture.h"

namespace {

using guitest::FormOrigin;
using guitest::GuiTest;

class BreakDialogHeadings : public GuiTest {};

TEST_F(BreakDialogHeadings, TheHeadingsStandAboveTheirFields) {
    xh::SessionOptions o;
    o.startScript = guitest::DemoScript("WinPOS 0. 0.\nBreak.Set\n");
    GUI_START(o);
    const auto origin = FormOrigin(*session);
    ASSERT_TRUE(origin) << "no breakpoint dialog";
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

}  // namespace
