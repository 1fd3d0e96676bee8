// The colour window of SETUP.COLOR as a user meets it: " default " gives a usage its default colour
// back, " change  " opens the colour dialog, whose choice becomes the usage's palette entry; both
// are written into the configuration file's SCREEN= section.
#include <fstream>
#include <sstream>

#include "gui/gui_fixture.h"

namespace {

using guitest::GuiTest;

class ColourWindow : public GuiTest {};

std::string Read(const std::filesystem::path& file) {
    std::ostringstream text;
    text << std::ifstream(file).rdbuf();
    return text.str();
}

TEST_F(ColourWindow, DefaultAndChangeButtonsSetTheUsagesPaletteEntry) {
    xh::SessionOptions o;
    // Usage 3 (Shadowed Text) is the third line of the window.
    o.startScript = guitest::DemoScript("SETUP.COLOR 3. 1000. 2000. 3000.\nWinPOS 0. 0. 78. 12.\nSETUP.COLOR\n");
    GUI_START(o);
    const std::filesystem::path config = session->Folder() / "config.zq7";
    EXPECT_NE(Read(config).find("PALETTE 3 = 1000 2000 3000"), std::string::npos) << Read(config);
    const QRect frame = session->FrameRect();
    std::optional<QPoint> name;
    ASSERT_TRUE(session->WaitForShot([&](const QImage& s) {
        return reader.Find(s, "1000  2000  3000", frame) && (name = reader.Find(s, "Shadowed Text", frame)).has_value();
    })) << "no line of usage 3";
    // The usage's name starts in the body's column 41, the buttons in columns 1 and 11.
    const int cell = reader.CellWidth();
    const QPoint start(name->x() - 41 * cell, name->y());
    const QPoint row = start + QPoint(0, reader.CellHeight() / 2);
    auto rowText = [&](const QImage& s) { return reader.ReadRow(s, start, 60); };
    const QPoint defaultButton = row + QPoint(5 * cell, 0), changeButton = row + QPoint(15 * cell, 0);

    session->Click(defaultButton);
    std::string text;
    EXPECT_TRUE(session->WaitForShot([&](const QImage& s) { return (text = rowText(s)).find("--- default ---") != std::string::npos; }))
        << text;
    EXPECT_TRUE(session->WaitForShot([&](const QImage&) { return Read(config).find("PALETTE 3 =") == std::string::npos; }))
        << Read(config);

    // The dialog opens on the usage's colour; taking it makes the entry one of its own.
    session->Click(changeButton);
    ASSERT_TRUE(session->WaitForOtherWindow()) << "no colour dialog";
    session->Key("Return");
    EXPECT_TRUE(session->WaitForShot([&](const QImage& s) {
        text = rowText(s);
        return text.find("--- default ---") == std::string::npos && text.find_first_of("0123456789", 20) != std::string::npos;
    })) << text;
    EXPECT_TRUE(session->WaitForShot([&](const QImage&) { return Read(config).find("PALETTE 3 = ") != std::string::npos; }))
        << Read(config);
}

}  // namespace
