// After Go.Return and Step.Hll the list window's rows show their new text and nothing of the old
// one: each row read from the screen equals the row of a freshly opened list window at the same
// address.
#include "gui/gui_fixture.h"

namespace {

using guitest::GuiTest;

constexpr int kColumns = 60, kLines = 9;

class Repaint : public GuiTest, public ::testing::WithParamInterface<const char*> {};

// The rows below the header of the list window whose header stands at `header` (its "addr/line").
std::vector<std::string> Rows(const xh::ScreenReader& reader, const QImage& shot, QPoint header) {
    return reader.Read(shot, header + QPoint(-8 * 8, 16), kColumns - 4, kLines - 3);
}

// The address of the first code row ("P:xxxxxx|") and its index, or -1.
int FirstCodeRow(const std::vector<std::string>& rows, std::string* address) {
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (const auto at = rows[i].find("P:"); at != std::string::npos && rows[i].size() > at + 8 && rows[i][at + 8] == '|') {
            *address = rows[i].substr(at, 8);
            return static_cast<int>(i);
        }
    return -1;
}

TEST_P(Repaint, ListRowsKeepNothingOfTheirOldText) {
    xh::SessionOptions o;
    o.startScript = guitest::DemoScript("Break.Set add\nGo\nWAIT !STATE.RUN()\nWinPOS 0. 0. " + std::to_string(kColumns) + ". " +
                                        std::to_string(kLines) + ".\nData.List\n");
    GUI_START(o);
    const QRect frame = session->FrameRect();
    session->Command(GetParam());
    session->StoreWindows();
    const QImage after = session->Shot();
    const auto header = reader.Find(after, "addr/line|", frame);
    ASSERT_TRUE(header);
    const std::vector<std::string> shown = Rows(reader, after, *header);
    std::string address;
    const int first = FirstCodeRow(shown, &address);
    ASSERT_GE(first, 0) << "no code row in the list window";

    // A fresh list window at that address, straight below the first one.
    session->Command("WinPOS 0. " + std::to_string(kLines + 4) + ". " + std::to_string(kColumns) + ". " + std::to_string(kLines) + ".");
    session->Command("Data.ListMix " + address);   // the mode of the first one, whatever the step mode
    session->StoreWindows();
    const QImage both = session->Shot();
    const auto freshHeader = reader.Find(both, "addr/line|", QRect(frame.left(), header->y() + 32, frame.width(), frame.height()));
    ASSERT_TRUE(freshHeader);
    const std::vector<std::string> fresh = Rows(reader, both, *freshHeader);
    std::string freshAddress;
    const int freshFirst = FirstCodeRow(fresh, &freshAddress);
    ASSERT_EQ(freshAddress, address);
    int compared = 0;
    for (int i = first, j = freshFirst; i < static_cast<int>(shown.size()) && j < static_cast<int>(fresh.size()); ++i, ++j, ++compared)
        EXPECT_EQ(shown[static_cast<std::size_t>(i)], fresh[static_cast<std::size_t>(j)]) << "row " << i << " after " << GetParam();
    EXPECT_GE(compared, 3);
}

INSTANTIATE_TEST_SUITE_P(Commands, Repaint, ::testing::Values("Go.Return", "Step.Hll"), [](const auto& info) {
    return std::string(info.param).substr(0, 2) == "Go" ? std::string("GoReturn") : std::string("StepHll");
});

}  // namespace
