// The system menu of an edit window carries the commands of every cell window; its "To Clipboard"
// puts the window's text on the clipboard, from where it can be pasted as commands. The window's
// text shows in the window alone.
#include <fstream>

#include "gui/gui_fixture.h"

namespace {

using guitest::GuiTest;

class EditWindow : public GuiTest {};

TEST_F(EditWindow, ToClipboardOfItsSystemMenuCopiesTheText) {
    xh::SessionOptions o;
    o.startScript = guitest::DemoScript("");
    GUI_START(o);
    const std::filesystem::path file = session->Folder() / "lines.cmm";
    std::ofstream(file) << "PRINT \"first\"+\"-copied\"\nPRINT \"second\"+\"-copied\"\n";
    const QRect frame = session->FrameRect();
    session->Command("WinPOS 0. 0. 40. 6.");
    session->Command("EDIT " + file.string());
    std::optional<QPoint> text;
    QImage shot;
    ASSERT_TRUE(session->WaitForShot([&](const QImage& s) {
        shot = s;
        return (text = reader.Find(s, "PRINT \"second\"", frame)).has_value();
    })) << "the edit window does not show the file";
    const auto close = xh::CloseButtonOf(xh::CloseButtons(shot, frame), *text);
    ASSERT_TRUE(close);
    // The system menu opens from the icon at the left end of the title bar.
    session->Click(QPoint(frame.left() + 14, close->y()));
    const auto menu = session->WaitForOtherWindow();
    ASSERT_TRUE(menu) << "no system menu came up";
    std::vector<int> entries;
    ASSERT_TRUE(session->WaitForShot([&](const QImage& s) { return (entries = xh::MenuEntryRows(s, *menu)).size() >= 12; }))
        << "the system menu shows " << entries.size() << " entries, not those of a cell window";
    session->Click(QPoint(menu->left() + menu->width() / 2, entries.back()));   // To Clipboard
    session->Click(session->CommandLineRect().center());
    session->Key("ctrl+a BackSpace ctrl+v");
    EXPECT_TRUE(session->WaitForShot([&](const QImage& s) { return reader.Find(s, "second-copied", frame).has_value(); }))
        << "the pasted text did not run as two commands";
}

// On the empty background an edit window away from the top left: its lines show once, in the
// window, and not also on the background where the window's cells would start.
TEST_F(EditWindow, ItsTextIsNotPaintedOntoTheBackground) {
    xh::SessionOptions o;
    o.startScript = guitest::DemoScript("WinCLEAR\n");
    GUI_START(o);
    const std::filesystem::path file = session->Folder() / "loop.cmm";
    std::ofstream(file) << "PRINT \"first\"\nPRINT \"second\"\nENDDO\n";
    const QRect frame = session->FrameRect();
    session->Command("WinPOS 40. 12. 40. 6.");
    session->Command("EDIT " + file.string());
    ASSERT_TRUE(session->WaitForShot([&](const QImage& s) { return reader.Find(s, "PRINT \"second\"", frame).has_value(); }))
        << "the edit window does not show the file";
    session->StoreWindows();   // every update of the EDIT command is on the screen
    const QImage shot = session->Shot();
    const auto first = reader.Find(shot, "PRINT \"second\"", frame);
    ASSERT_TRUE(first);
    EXPECT_FALSE(reader.Find(shot, "PRINT \"second\"", QRect(frame.left(), first->y() + 1, frame.width(), frame.bottom() - first->y())))
        << "the text shows twice";
    EXPECT_GT(first->x() - frame.left(), 40 * reader.CellWidth()) << "the first copy is left of the edit window";
}

}  // namespace
