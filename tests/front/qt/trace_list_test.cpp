// The trace windows in the Qt front end with the program behind it: their column labels and their
// button bars as the GUI shows them.
// Ahead of Qt, whose "slots" keyword the item list's member would meet.
#include "trace/list.h"

#include <QPushButton>
#include <QScrollBar>

#include "front/qt/childwin.h"
#include "debug/go.h"
#include "front/qt/slots.h"
#include "session_fixture.h"
#include "win/window.h"

namespace {

// A row of the cells the GUI painted into a window's data area, without its trailing blanks.
std::string PaintedRow(const qtfe::GuiSlot* s, int line) {
    std::string row;
    const qtfe::CellGrid& grid = s->dataHwnd->Grid();
    for (int c = 0; c < grid.columns; ++c) row += static_cast<char>(grid.At(c, line) & 0xFF);
    return row.erase(row.find_last_not_of(' ') + 1);
}

}  // namespace

// The GUI's button bar stands in place of the first header line: the view's header is the first
// row it paints.
TEST_F(Session, ThePerfViewShowsItsHeaderBelowTheButtonBar) {
    Type("B::");
    Type("PERF.View 0x1000");
    WindowRecord* w = WIN_WindowAt(0);
    ASSERT_EQ(w->title, "VIEW");
    const qtfe::GuiSlot* s = qtfe::GUI_Slot(w->slotId);
    ASSERT_TRUE(s && s->dataHwnd);
    EXPECT_EQ(s->scaleHeight, s->cellHeight) << "one header line stands above the values";
    EXPECT_EQ(PaintedRow(s, 0), std::string(12, ' ') + "values");
    EXPECT_EQ(PaintedRow(s, 1).substr(0, 11), " symbolname");
}

#ifdef ZQ7_DEMO_PROGRAM
// The window's first painted row is its column labels, its scroll bar's thumb moves it by records,
// and its bar carries the list's own buttons: a click on More steps the list's detail as the
// button says.
TEST_F(Session, TheTraceListShowsItsColumnLabelsItsScrollBarAndItsButtons) {
    Demo();
    Type("B::");
    ASSERT_TRUE(Cmd("B::Trace.RESet")) << Key();
    ASSERT_TRUE(Cmd("B::Register.Set PC _start")) << Key();
    ASSERT_TRUE(Cmd("B::Go _start_stop")) << Key();
    for (int polls = 0; EMU_WaitForStop(5) != 0; ++polls) ASSERT_LT(polls, 2000);
    Events();
    Type("Trace.List Address CYcle");
    WindowRecord* w = WIN_WindowAt(0);
    ASSERT_EQ(w->title.rfind("Trace.List", 0), 0u) << w->title;
    const qtfe::GuiSlot* s = qtfe::GUI_Slot(w->slotId);
    ASSERT_TRUE(s && s->dataHwnd);
    EXPECT_EQ(s->scaleHeight, s->cellHeight) << "one header line stands above the records";
    const std::string header = PaintedRow(s, 0);
    EXPECT_NE(header.find("address"), std::string::npos) << header;
    EXPECT_NE(header.find("cycle"), std::string::npos) << header;
    // Setup, Goto, Find, Chart, More and Less, each with its picture.
    ASSERT_EQ(s->softkeyCount, 6);
    for (int i = 0; i < s->softkeyCount; ++i) EXPECT_FALSE(s->softkeys[static_cast<std::size_t>(i)]->icon().isNull()) << i;
    // The vertical bar counts the records: its thumb dragged down puts the record there on top.
    QScrollBar* bar = s->vScrollBar;
    ASSERT_NE(bar, nullptr);
    ASSERT_GT(bar->maximum(), 20);
    bar->setSliderDown(true);
    bar->setSliderPosition(20);
    bar->setSliderDown(false);
    Events();
    const std::string top = PaintedRow(s, 1);
    ASSERT_GT(top.size(), 11u);
    const std::int32_t first = std::stoi(top.substr(0, 11));
    EXPECT_EQ(std::stoi(PaintedRow(s, 2).substr(0, 11)), first + 1) << "one record a line";
    bar->setSliderDown(true);
    bar->setSliderPosition(10);
    bar->setSliderDown(false);
    Events();
    EXPECT_EQ(std::stoi(PaintedRow(s, 1).substr(0, 11)), first - 10) << "ten records back up";
    const std::uint32_t modes = TRACE_ListWindowModes(w);
    s->softkeys[4]->click();
    Events();
    EXPECT_NE(TRACE_ListWindowModes(w), modes) << "More changed nothing";
}
#endif
