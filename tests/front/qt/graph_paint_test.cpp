// The graph window of Data.DRAW painted by the Qt front end on the offscreen platform: the curve's
// pixels in the text colour of the window's one-bit cells, the rest of the chart in its background.
#include <QImage>

#include "front/qt/childwin.h"
#include "front/qt/settings.h"
#include "front/qt/slots.h"
#include "session_fixture.h"
#include "views/graph/graph.h"
#include "win/plot.h"
#include "win/refresh.h"
#include "win/display/startup.h"
#include "win/window.h"

TEST_F(Session, TheGraphWindowPaintsItsCurveInTheTextColour) {
    WIN_Screen().graphicCellOption = 1;   // the full cells the Qt display asks for at its start
    ASSERT_TRUE(Cmd("B::SYStem.CPU H8S2377")) << Key();
    ASSERT_TRUE(Cmd("B::SYStem.Up")) << Key();
    // Two elements 64 pixels apart: 16 and 48 over the bottom of a 256-row chart.
    ASSERT_TRUE(Cmd("B::Data.Set D:0x400000 %Byte 16. 48.")) << Key();
    ASSERT_TRUE(Cmd("B::WinPOS 0. 0. 40. 18.")) << Key();
    ASSERT_TRUE(Cmd("B::Data.DRAW %Byte D:0x400000--0x400001 /Points")) << Key();
    WindowRecord* w = WIN_WindowAt(0);
    ASSERT_NE(DATA_GraphOf(w), nullptr);
    w->changeFlags |= WIN_CH_REDRAW;
    WIN_RefreshAllWindows();
    WIN_UpdateGuiScreen();
    Events();
    QApplication::processEvents();
    const qtfe::GuiSlot* s = qtfe::GUI_Slot(w->slotId);
    ASSERT_TRUE(s && s->dataHwnd);
    const QImage shot = s->dataHwnd->grab().toImage();
    // A chart pixel's place in the data area: the fixed columns and the ruler lines before it.
    const int left = w->geometry.fixedColumns * s->cellWidth, top = w->geometry.headerLines * s->cellHeight;
    const double sx = static_cast<double>(s->cellWidth) / WIN_PixelsPerByte(w), sy = static_cast<double>(s->cellHeight) / WIN_RowsPerCell(w);
    auto colour = [&](int x, int y) {
        return QColor(shot.pixel(left + static_cast<int>(x * sx + sx / 2), top + static_cast<int>(y * sy + sy / 2)));
    };
    const QColor ink = qtfe::GUI_PaletteColour(0), paper = qtfe::GUI_PaletteColour(1);
    ASSERT_NE(ink, paper);
    EXPECT_EQ(colour(0, 255 - 16), ink);
    EXPECT_EQ(colour(64, 255 - 48), ink);
    for (const auto& [x, y] : {std::pair{1, 255 - 16}, {32, 200}, {64, 255 - 16}, {0, 255 - 48}}) EXPECT_EQ(colour(x, y), paper) << x << " " << y;
}
