// The pop-up menu of a window: a click with the second button in the list window opens its menu
// at the pointer, a click on an entry runs the entry's command, Escape closes it without one.
#include <cstdio>

#include "gui/gui_fixture.h"

namespace {

using guitest::GuiTest;

class Popup : public GuiTest {
protected:
    // Opens the list window's pop-up menu on its first code row; the menu's rectangle on the
    // screen once it is shown with its entries painted.
    std::optional<QRect> Open() {
        const std::uint32_t start = xh::Symbol(ZQ7_DEMO_PROGRAM, "_start");
        char address[16];
        std::snprintf(address, sizeof address, "P:%06X", start);
        xh::SessionOptions o;
        o.startScript = guitest::DemoScript("WinPOS 0. 0. 60. 10.\nData.List _start\n");
        if (!Start(o)) return {};
        const QRect frame = session->FrameRect();
        const auto row = reader.Find(session->Shot(), address, frame);
        EXPECT_TRUE(row) << "the list window does not show " << address;
        if (!row) return {};
        layout_ = Layout();
        std::snprintf(address, sizeof address, "D.A P:0x%X", start);
        assemble_ = address;
        session->Click(*row + QPoint(24, 8), 3);
        const auto menu = session->WaitForOtherWindow();
        EXPECT_TRUE(menu) << "no pop-up menu came up";
        if (!menu) return {};
        EXPECT_TRUE(session->WaitForShot([&](const QImage& s) { return (entries_ = xh::MenuEntryRows(s, *menu)).size() >= 4; }))
            << "the pop-up menu shows " << entries_.size() << " entries";
        return menu;
    }
    // The window layout without the first line, which carries the time it was written.
    std::string Layout() {
        const std::string l = session->StoreWindows();
        return l.substr(std::min(l.size(), l.find('\n')));
    }
    bool Closed() {
        return xh::WaitFor([&] { return !session->WaitForOtherWindow(std::chrono::milliseconds(0)); }, std::chrono::seconds(5));
    }
    // The command line shows the assembler command for the row that Assemble here puts there.
    bool AssemblerCommandShown(const QImage& shot) {
        return reader.Find(shot, assemble_, session->CommandLineRect().adjusted(-8, -8, 8, 8)).has_value();
    }

    std::string layout_, assemble_;
    // On a row without a branch: Assemble here ..., Modify here ..., then the button bar's entries.
    std::vector<int> entries_;
};

TEST_F(Popup, AClickOnAnEntryRunsItsCommand) {
    const auto menu = Open();
    if (Skipped().size()) GTEST_SKIP() << Skipped();
    ASSERT_TRUE(menu);
    ASSERT_GE(entries_.size(), 4u);
    session->Click(QPoint(menu->left() + menu->width() / 2, entries_[0]));
    EXPECT_TRUE(Closed()) << "the menu stays open after the choice";
    EXPECT_TRUE(session->WaitForShot([&](const QImage& s) { return AssemblerCommandShown(s); })) << "Assemble here did not run";
}

TEST_F(Popup, EscapeClosesItWithoutACommand) {
    const auto menu = Open();
    if (Skipped().size()) GTEST_SKIP() << Skipped();
    ASSERT_TRUE(menu);
    session->Key("Escape");
    EXPECT_TRUE(Closed()) << "Escape did not close the menu";
    EXPECT_FALSE(session->WaitForShot([&](const QImage& s) { return AssemblerCommandShown(s); }, std::chrono::milliseconds(1500)))
        << "an entry ran";
    EXPECT_EQ(Layout(), layout_);
}

// A right-click on a row of the symbol database's line list opens the debugger's address pop-up on
// that row's address: its "Set PC Here" puts the PC there, so that a Data.List then shows it.
TEST_F(Popup, ALineListRowOpensTheAddressPopUpOnItsAddress) {
    const std::uint32_t add = xh::Symbol(ZQ7_DEMO_PROGRAM, "_add");
    char address[16];
    std::snprintf(address, sizeof address, "P:%06X", add);
    xh::SessionOptions o;
    // The PC far from the demo's code; the line list in the right half of the frame.
    o.startScript = guitest::DemoScript("Register.Set PC 0x4000\nWinPOS 50. 0. 60. 30.\nsYmbol.List.LINE\n");
    if (!Start(o)) {
        if (!Skipped().empty()) GTEST_SKIP() << Skipped();
        FAIL() << "the program did not start";
    }
    const QRect frame = session->FrameRect();
    const auto row = reader.Find(session->Shot(), address, frame);
    ASSERT_TRUE(row) << "the line list does not show " << address;
    session->Click(*row + QPoint(24, 8), 3);
    const auto menu = session->WaitForOtherWindow();
    ASSERT_TRUE(menu) << "no pop-up menu came up";
    EXPECT_TRUE(session->WaitForShot([&](const QImage& s) { return xh::MenuEntryRows(s, *menu).size() >= 4; }))
        << "the pop-up shows too few entries";
    session->Key("h");   // Set PC &Here
    EXPECT_TRUE(Closed()) << "the menu stays open after the choice";
    // A list of the code at the PC, in the left half, left of the line list.
    session->Command("WinPOS 0. 0. 45. 20.");
    session->Command("Data.List");
    const QRect left(frame.left(), frame.top(), row->x() - frame.left() - 8, frame.height());
    EXPECT_TRUE(session->WaitForShot([&](const QImage& s) { return reader.Find(s, address, left).has_value(); }))
        << "the list at the PC does not show " << address;
}

}  // namespace

namespace {

// A dialog's pull-down list opened with a click shows its entries on the style's light ground
// (the root window's dump of the virtual display shows such a pop-up black, its own dump does not).
TEST_F(GuiTest, APullDownListOpenedByAClickShowsItsEntries) {
    xh::SessionOptions o;
    o.startScript = guitest::DemoScript("WinPOS 0. 0.\nBreak.Set\n");
    GUI_START(o);
    const auto origin = guitest::FormOrigin(*session);
    ASSERT_TRUE(origin) << "no Break.Set dialog";
    session->Click(guitest::Control(*origin, 44, 4));   // the implementation list: auto, SOFT, HARD, Onchip
    const auto list = session->WaitForOtherWindow();
    ASSERT_TRUE(list) << "the list did not open";
    int light = 0, ink = 0, all = 0;
    EXPECT_TRUE(session->WaitForShot([&](const QImage& s) {
        light = ink = all = 0;
        for (int y = list->top() + 2; y < list->bottom() - 2; ++y)
            for (int x = list->left() + 2; x < list->right() - 2; ++x, ++all) {
                const int grey = qGray(s.pixel(x, y));
                light += grey > 200;
                ink += grey < 100;
            }
        return all > 0 && light > all / 2 && ink > 0;
    })) << light << " light and " << ink << " dark pixels of " << all;
    session->Key("Escape");
}

}  // namespace
