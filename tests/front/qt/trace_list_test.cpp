// The trace list in the Qt front end with the program behind it: its column labels and its button
// bar as the GUI shows them.
// Ahead of Qt, whose "slots" keyword the item list's member would meet.
#include "trace/list.h"

#include <QPushButton>

#include "front/qt/childwin.h"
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

#ifdef ZQ7_DEMO_PROGRAM
// The window's first painted row is its column labels, and its bar carries the list's own
// buttons: a click on More steps the list's detail as the button says.
TEST_F(Session, TheTraceListShowsItsColumnLabelsAndItsButtons) {
    Demo();
    Type("B::");
    Type("Go main");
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
    const std::uint32_t modes = TRACE_ListWindowModes(w);
    s->softkeys[4]->click();
    Events();
    EXPECT_NE(TRACE_ListWindowModes(w), modes) << "More changed nothing";
}
#endif
