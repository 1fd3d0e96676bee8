// The TYPE window's Find... as a user meets it: the header's button, with its icon, opens the find
// dialog at the corner of the frame.
#include <fstream>

#include "gui/gui_fixture.h"

namespace {

using guitest::GuiTest;

class ViewerFind : public GuiTest {};

TEST_F(ViewerFind, TheHeadersFindButtonOpensTheFindDialog) {
    xh::SessionOptions o;
    o.startScript = guitest::DemoScript("");
    GUI_START(o);
    const std::filesystem::path file = session->Folder() / "notes.txt";
    std::ofstream(file) << "alpha\nbeta one\ngamma\nbeta two\n";
    const QRect frame = session->FrameRect();
    // The header's buttons show their icons; the viewer stands clear of the frame's corner, where
    // the dialog opens.
    session->Command("::SETUP.ICONS ON");
    session->Command("WinPOS 50. 25. 60. 12.");
    session->Command("TYPE " + file.string());
    std::optional<QPoint> find;
    ASSERT_TRUE(session->WaitForShot([&](const QImage& s) { return (find = guitest::FindIcon(s, frame, "FIND")).has_value(); }))
        << "the TYPE window's header shows no Find... button";
    session->Command("WinPOS 0. 0.");
    session->Click(*find);
    const auto origin = guitest::FormOrigin(*session);
    ASSERT_TRUE(origin) << "no find dialog";
}

}  // namespace
