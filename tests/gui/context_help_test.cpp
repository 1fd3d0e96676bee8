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
    // The help pointer comes when the front end has taken the program's request, which no
    // picture shows; a click before it runs the command instead, so the click is repeated (a few
    // times at most) until the topic shows. Any click elsewhere would end the help pointer.
    session->Command("HELP.PICK");
    auto topicShown = [&](const QImage& s) {
        return reader.Find(s, "Runs one instruction or one source line", frame).has_value() &&
               reader.Find(s, "Step [<count>]", frame).has_value();
    };
    bool shown = false;
    for (int attempt = 0; attempt < 3 && !shown; ++attempt) {
        session->Click(*step);
        shown = session->WaitForShot(topicShown, std::chrono::seconds(5));
        if (!shown) session->Command("HELP.PICK");
    }
    EXPECT_TRUE(shown) << "no context help window with the topic of Step";
}

}  // namespace
