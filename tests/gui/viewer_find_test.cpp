// The TYPE window's Find... as a user meets it: the header's button opens the find dialog, a text
// typed into its Text field and Find Next search the file, and the message line reports each match.
#include <fstream>

#include "gui/gui_fixture.h"

namespace {

using guitest::GuiTest;

class ViewerFind : public GuiTest {};

TEST_F(ViewerFind, TheHeadersFindButtonOpensTheDialogThatSearchesTheFile) {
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
    // The Text field (line 3) takes the pattern; each Find Next (line 5) reports the next match on
    // the message line.
    session->Click(guitest::Control(*origin, 4, 3));
    session->Type("beta");
    session->Key("Return");
    // The command window above the softkeys and the status line: its prompt and message lines.
    const QRect command(frame.left(), frame.bottom() - 19 - 65, frame.width(), 65);
    for (const char* found : {"found at 6.", "found at 21."}) {
        session->Click(guitest::Control(*origin, 3, 5));
        EXPECT_TRUE(session->WaitForShot([&](const QImage& s) { return reader.Find(s, found, command).has_value(); }))
            << "Find Next did not report " << found;
    }
}

}  // namespace
