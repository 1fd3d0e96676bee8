// A drag along a line of a TYPE window selects the text from the press to the pointer (the
// window's own press handling used to drop the drag the press began: one cell stayed selected).
#include <fstream>

#include "gui/gui_fixture.h"

namespace {

using guitest::GuiTest;

class Selection : public GuiTest {};

TEST_F(Selection, ADragInATypeWindowSelectsTheTextItPassed) {
    xh::SessionOptions o;
    o.startScript = guitest::DemoScript("");
    GUI_START(o);
    const std::filesystem::path file = session->Folder() / "notes.txt";
    std::ofstream(file) << "first line\nalpha beta gamma delta\n";
    const QRect frame = session->FrameRect();
    session->Command("WinPOS 0. 0. 40. 6.");
    session->Command("TYPE " + file.string());
    std::optional<QPoint> beta;
    ASSERT_TRUE(session->WaitForShot([&](const QImage& s) { return (beta = reader.Find(s, "beta gamma", frame)).has_value(); }));
    // From the b of beta to the a ending gamma: columns 6 to 15.
    session->Drag(*beta + QPoint(2, 8), *beta + QPoint(9 * 8 + 4, 8));
    // The selection's cells stand out from those of the line beside them: all of "beta gamma", not
    // only the cell pressed on.
    auto background = [&](const QImage& shot, int column) { return shot.pixel(*beta + QPoint(column * 8 + 1, 1)); };
    auto selected = [&](const QImage& shot) {
        const QRgb plain = background(shot, -6);   // the a of alpha
        for (int column : {0, 4, 9})
            if (xh::ColourDistance(background(shot, column), plain) < 60) return false;
        return xh::ColourDistance(background(shot, 11), plain) < 20;   // delta stays plain
    };
    EXPECT_TRUE(session->WaitForShot(selected)) << "the drag selected less than it passed";
}

}  // namespace
