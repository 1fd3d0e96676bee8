// BITMAPEDIT as a user meets it: its header loads the first icon of a file, a click on a colour
// takes it as the pen, clicks on the grid paint or move the cursor, a typed pixel character goes
// under the cursor, and Save writes the icon back into the file.
#include <fstream>
#include <sstream>

#include "gui/gui_fixture.h"
#include "win/icon_text.h"

namespace {

using guitest::GuiTest;

class BitmapEdit : public GuiTest {
protected:
    // A header control at a column and line of the form, from the next-icon button (column 33 of
    // the second line) and the control grid of 8 pixels a column and 20 a line.
    static QPoint Header(QPoint next, int column, int line) { return next + QPoint((column - 33) * 8, (line - 1) * 20); }
    // Save (column 7 of the first line) is greyed until the icon is modified: click until the file
    // changes.
    void Save(QPoint next, const std::filesystem::path& file);
};

std::string Read(const std::filesystem::path& file) {
    std::ostringstream text;
    text << std::ifstream(file).rdbuf();
    return text.str();
}

std::string Row(const IconPixels& p, int r) { return std::string(p[static_cast<std::size_t>(r)].data(), ICON_SIZE); }

void BitmapEdit::Save(QPoint next, const std::filesystem::path& file) {
    const std::string before = Read(file);
    for (int i = 0; i < 20 && Read(file) == before; ++i) {
        session->Click(Header(next, 7, 0));
        session->WaitForShot([&](const QImage&) { return Read(file) != before; }, std::chrono::milliseconds(500));
    }
}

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
    Save(*next, file);
    IconOccurrence icon;
    ASSERT_TRUE(ICON_Find(Read(file), 1, &icon)) << Read(file);
    EXPECT_EQ(Row(icon.pixels, 0), std::string(16, 'r'));
    EXPECT_EQ(Row(icon.pixels, 1), "r    g" + std::string(10, ' '));
    EXPECT_EQ(Row(icon.pixels, 2), "RXXX" + std::string(12, ' '));
    // The text around the icon is kept.
    EXPECT_NE(Read(file).find("TOOLITEM \"[16g]Load\""), std::string::npos) << Read(file);
}

TEST_F(BitmapEdit, CursorKeysWrapAroundTheGridAndShowPreviewsTheIconOnAButton) {
    xh::SessionOptions o;
    o.startScript = guitest::DemoScript("");
    GUI_START(o);
    const std::filesystem::path file = session->Folder() / "icons.men";
    std::string block = "[\n";
    for (int r = 0; r < ICON_SIZE; ++r) block += std::string("rgbyRGBY").substr(static_cast<std::size_t>(r % 8), 1) + "15b\n";
    std::ofstream(file) << block << "]\n";
    const QRect frame = session->FrameRect();
    session->Command("BITMAPEDIT " + file.string());
    std::optional<QPoint> next, names;
    ASSERT_TRUE(session->WaitForShot([&](const QImage& s) { return (next = guitest::FindIcon(s, frame, "down3d")).has_value(); }))
        << "no next-icon button";
    session->Click(*next);
    ASSERT_TRUE(session->WaitForShot([&](const QImage& s) { return (names = reader.Find(s, "background", frame)).has_value(); }))
        << "no palette beside the grid";
    const QPoint line1 = *names + QPoint(4, 8);
    // Without a pen a click only moves the cursor: to the top left pixel. Left wraps to the row's
    // last pixel, up from the first row to the last.
    session->Click(line1 + QPoint((3 - 44) * 8, 0));
    session->Key("Left");
    session->Type("W");   // (15, 0); the cursor goes on to (0, 1)
    session->Key("Up");
    session->Key("Up");
    session->Type("X");   // (0, 15)
    Save(*next, file);
    IconOccurrence icon;
    ASSERT_TRUE(ICON_Find(Read(file), 1, &icon)) << Read(file);
    EXPECT_EQ(Row(icon.pixels, 0), "r" + std::string(14, 'b') + "W");
    EXPECT_EQ(Row(icon.pixels, 1), "g" + std::string(15, 'b'));
    EXPECT_EQ(Row(icon.pixels, 15), "X" + std::string(15, 'b'));

    // Show: a button whose icon is the one being edited.
    std::string picture;
    for (int r = 0; r < ICON_SIZE; ++r) picture += (r ? "," : "") + Row(icon.pixels, r);
    session->Click(Header(*next, 0, 0));
    EXPECT_TRUE(session->WaitForShot([&](const QImage& s) { return guitest::FindIconText(s, frame, picture).has_value(); }))
        << "the preview shows no button with the icon";
}

}  // namespace
