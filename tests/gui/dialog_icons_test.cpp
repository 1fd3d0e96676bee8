// SETUP.ICONS ON keeps the icon in front of a dialog button's label: the button shows both.
#include <fstream>

#include "gui/gui_fixture.h"

namespace {

using guitest::GuiTest;

class DialogIcons : public GuiTest {};

TEST_F(DialogIcons, ALabelledButtonShowsItsIconWithIconsOn) {
    xh::SessionOptions o;
    o.startScript = guitest::DemoScript("");
    GUI_START(o);
    const std::filesystem::path file = session->Folder() / "halt.dlg";
    std::ofstream(file) << "HEADER \"Icons\"\nPOS 1. 1. 20. 1.\nH: BUTTON \"[:STOP]Halt it now\" \"PRINT 1\"\n";
    const QRect frame = session->FrameRect();
    session->Command("::SETUP.ICONS ON");
    session->Command("DIALOG " + file.string());
    EXPECT_TRUE(session->WaitForShot([&](const QImage& s) { return guitest::FindIcon(s, frame, "STOP").has_value(); }))
        << "the button shows no STOP icon";
}

}  // namespace
