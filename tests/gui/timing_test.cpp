// The Timing window in the real front end: its pop-up menu on the body is the record popup under
// the title of the trace source's group, and its Timing entry opens another Timing window at the
// record under the cursor.
#include <string>

#include "gui/gui_fixture.h"

namespace {

using guitest::GuiTest;

class Timing : public GuiTest {};

// The number of Timing windows in a layout that STOre wrote.
int TimingWindows(const std::string& layout) {
    int n = 0;
    for (std::size_t at = layout.find(".Timing"); at != std::string::npos; at = layout.find(".Timing", at + 1)) ++n;
    return n;
}

TEST_F(Timing, ThePopupsTimingEntryOpensAnotherTimingWindow) {
    xh::SessionOptions o;
    o.startScript = guitest::DemoScript("Register.Set PC _start\nGo\nWAIT !STATE.RUN() 5.s\n"
                                        "WinPOS 0. 0. 100. 8.\nTrace.Timing Address\n");
    GUI_START(o);
    const QRect frame = session->FrameRect();
    std::optional<QPoint> name;
    ASSERT_TRUE(session->WaitForShot([&](const QImage& s) { return (name = reader.Find(s, "Address", frame)).has_value(); }))
        << "no Timing window shows the Address line";
    const int before = TimingWindows(session->StoreWindows());
    ASSERT_EQ(before, 1) << session->StoreWindows();
    // The body right of the line's name: a press puts the cursor there, the second button opens
    // the popup.
    const QPoint body = *name + QPoint(11 * reader.CellWidth() + 200, reader.CellHeight() / 2);
    session->Click(body);
    session->Click(body, 3);
    const auto menu = session->WaitForOtherWindow();
    ASSERT_TRUE(menu) << "no pop-up menu came up";
    // The title, Zoom Window (grayed), Set Ref, Set Zero, Set CTS, View, List, Timing, then the
    // menu bar's entries.
    std::vector<int> rows;
    ASSERT_TRUE(session->WaitForShot([&](const QImage& s) { return (rows = xh::MenuEntryRows(s, *menu)).size() >= 8; }))
        << "the pop-up menu shows " << rows.size() << " entries";
    // The eighth row is Timing only below the title: without it the List entry stands there.
    EXPECT_EQ(rows.size(), 14u);
    session->Click(QPoint(menu->left() + menu->width() / 2, rows[7]));
    EXPECT_TRUE(xh::WaitFor([&] { return TimingWindows(session->StoreWindows()) == before + 1; }, std::chrono::seconds(10)))
        << session->StoreWindows();
}

// A value chart's axis: after each label a tick at its row, never the tick's code as a letter.
TEST_F(Timing, TheValueAxisOfAChartShowsTicksBehindItsLabels) {
    xh::SessionOptions o;
    o.startScript = guitest::DemoScript("Register.Set PC _start\nGo\nWAIT !STATE.RUN() 5.s\n"
                                        "WinPOS 0. 0. 100. 20.\nTrace.Chart.Draw Data\n");
    GUI_START(o);
    const QRect frame = session->FrameRect();
    std::string row;
    ASSERT_TRUE(session->WaitForShot([&](const QImage& s) {
        const std::optional<QPoint> label = reader.Find(s, "0x", frame);
        if (label) row = reader.ReadRow(s, *label, 10);
        return label.has_value();
    })) << "no chart shows a hexadecimal value label";
    const std::size_t end = row.find_first_not_of("0123456789ABCDEFx", 2);
    ASSERT_NE(end, std::string::npos) << row;
    EXPECT_FALSE(row[end] >= 'g' && row[end] <= 'v') << "the label reads \"" << row << "\"";
}

}  // namespace
