// Window contents stay after the user's clicks: the breakpoint list keeps its rows after a click
// into it, and the list window keeps the breakpoint marks of the breakpoints the list shows.
#include <cstdio>

#include "gui/gui_fixture.h"

namespace {

using guitest::GuiTest;

TEST_F(GuiTest, ClicksLeaveTheBreakpointRowsAndMarksInPlace) {
    char main[16], sum[16];
    std::snprintf(main, sizeof main, "P:%06X", xh::Symbol(ZQ7_DEMO_PROGRAM, "_main"));
    std::snprintf(sum, sizeof sum, "P:%06X", xh::Symbol(ZQ7_DEMO_PROGRAM, "_sum"));
    xh::SessionOptions o;
    o.startScript = guitest::DemoScript("Break.Set main\nBreak.Set sum\nWinPOS 0. 0. 60. 6.\nBreak.List\nWinPOS 0. 10. 60. 8.\nData.List main\n");
    GUI_START(o);
    const QRect frame = session->FrameRect();
    const QImage before = session->Shot();
    const auto row = reader.Find(before, main, frame), other = reader.Find(before, sum, frame);
    ASSERT_TRUE(row && other) << "the breakpoint list does not show both breakpoints";
    // The list window marks main's lines in the column left of its addresses.
    const auto header = reader.Find(before, "addr/line|", QRect(frame.left(), row->y() + 48, frame.width(), frame.height()));
    ASSERT_TRUE(header);
    auto marks = [&](const QImage& s) {
        int n = 0;
        for (int l = 1; l <= 5; ++l)
            n += reader.Find(s, "BS", QRect(frame.left(), header->y() + l * 16, header->x() - frame.left(), 16)).has_value();
        return n;
    };
    const int marked = marks(before);
    ASSERT_GT(marked, 0) << "the list window shows no breakpoint mark";

    for (const QPoint& p : {*row + QPoint(12, 8), *other + QPoint(12, 8), *row + QPoint(12, 8 + 3 * 16)}) {
        session->Click(p);
        session->StoreWindows();
        const QImage after = session->Shot();
        EXPECT_TRUE(reader.Find(after, main, frame)) << "the breakpoint list lost main's row";
        EXPECT_TRUE(reader.Find(after, sum, frame)) << "the breakpoint list lost sum's row";
        EXPECT_EQ(marks(after), marked) << "the list window lost breakpoint marks";
    }
}

}  // namespace
