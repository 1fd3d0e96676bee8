// Context help as a user asks for it: HELP.PICK turns the pointer into the help pointer, and a
// click on a toolbar button opens the topic of the command the button runs (the context help
// window; its title is the window manager's to draw).
#include "gui/gui_fixture.h"

namespace {

using guitest::GuiTest;

class ContextHelp : public GuiTest {};

TEST_F(ContextHelp, AClickOnAToolbarButtonShowsTheTopicOfItsCommand) {
    GUI_START(xh::SessionOptions{});
    const QRect frame = session->FrameRect();
    std::optional<QPoint> step;
    session->WaitForShot([&](const QImage& s) {
        return (step = guitest::FindIcon(s, QRect(frame.left(), frame.top(), frame.width(), 80), "STEP")).has_value();
    });
    ASSERT_TRUE(step) << "no Step button on the toolbar";
    session->Command("HELP.PICK");
    session->StoreWindows();   // the command has been carried out
    session->Click(*step);
    EXPECT_TRUE(session->WaitForShot([&](const QImage& s) {
        return reader.Find(s, "Runs one instruction or one source line", frame).has_value() &&
               reader.Find(s, "Step [<count>]", frame).has_value();
    })) << "no context help window with the topic of Step";
}

}  // namespace
