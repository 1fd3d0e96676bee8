// BITMAPEDIT as a user meets it: its header loads the first icon of a file, a click on a colour
// takes it as the pen, clicks on the grid paint or move the cursor, a typed pixel character goes
// under the cursor, and Save writes the icon back into the file.
#include <fstream>
#include <sstream>

#include "gui/gui_fixture.h"
#include "win/icon_text.h"

namespace {

using guitest::GuiTest;

class BitmapEdit : public GuiTest {};

std::string Read(const std::filesystem::path& file) {
    std::ostringstream text;
    text << std::ifstream(file).rdbuf();
    return text.str();
}

std::string Row(const IconPixels& p, int r) { return std::string(p[static_cast<std::size_t>(r)].data(), ICON_SIZE); }

TEST_F(BitmapEdit, ClicksAndKeysPaintTheIconAndSaveWritesItBack) {
    xh::SessionOptions o;
    o.startScript = guitest::DemoScript("");
    GUI_START(o);
    const std::filesystem::path file = session->Folder() / "tools.men";
    std::ofstream(file) << "; a toolbar\n[\n16r\n1r\nXXXX\n]\nTOOLITEM \"[16g]Load\"\n";
    const QRect frame = session->FrameRect();
    session->Command("BITMAPEDIT " + file.string());
    std::optional<QPoint> next, names;
    ASSERT_TRUE(session->WaitForShot([&](const QImage& s) { return (next = guitest::FindIcon(s, frame, "down3d")).has_value(); }))
        << "no next-icon button";
    session->Click(*next);
    ASSERT_TRUE(session->WaitForShot([&](const QImage& s) { return (names = reader.Find(s, "background", frame)).has_value(); }))
        << "no palette beside the grid";
    // Cells are 8 x 16 pixels: the names start 8 columns right of the colours, the grid's pixel x
    // shows in column 3 + 2x, the palette and the grid start on the body's second line.
    const QPoint line1 = *names + QPoint(4, 8);
    auto pixel = [&](int x, int y) { return line1 + QPoint((3 + 2 * x - 44) * 8, y * 16); };
    session->Click(line1 + QPoint(-8 * 8, 16));   // the colour R
    session->Click(pixel(0, 2));                   // painted R
    session->Click(line1 + QPoint(0, 9 * 16));     // nothing there: no pen
    session->Click(pixel(5, 1));                   // the cursor only
    session->Type("g");
    // Save heads the header's first line, above the previous-icon button left of the next one; it
    // is greyed until the icon is modified: click until the file changes.
    const QPoint save = *next + QPoint(-18, -21);
    const std::string before = Read(file);
    for (int i = 0; i < 20 && Read(file) == before; ++i) {
        session->Click(save);
        session->WaitForShot([&](const QImage&) { return Read(file) != before; }, std::chrono::milliseconds(500));
    }
    IconOccurrence icon;
    ASSERT_TRUE(ICON_Find(Read(file), 1, &icon)) << Read(file);
    EXPECT_EQ(Row(icon.pixels, 0), std::string(16, 'r'));
    EXPECT_EQ(Row(icon.pixels, 1), "r    g" + std::string(10, ' '));
    EXPECT_EQ(Row(icon.pixels, 2), "RXXX" + std::string(12, ' '));
    // The text around the icon is kept.
    EXPECT_NE(Read(file).find("TOOLITEM \"[16g]Load\""), std::string::npos) << Read(file);
}

}  // namespace
