// The demo as a new user meets it: the first frame and its windows, the menus and the toolbar,
// the command line's prompt, recall and message line, the colours of the PC row and of changed
// registers, and the temporary files of a session.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <set>

#include "gui/gui_fixture.h"

namespace {

using guitest::GuiTest;

std::string Hex(const char* form, std::uint32_t v) {
    char text[32];
    std::snprintf(text, sizeof text, form, v);
    return text;
}

// The palette's defaults the attribute table shows them with.
const QColor kPcRow(192, 192, 192), kNewestChange(255, 128, 0);

class FirstUse : public GuiTest {
protected:
    // The PC as the register window shows it (empty when it shows none).
    std::string Pc(const QImage& shot) {
        const auto at = reader.Find(shot, "PC  ", session->FrameRect());
        return at ? reader.ReadRow(shot, *at + QPoint(4 * reader.CellWidth(), 0), 8) : std::string();
    }
    // Waits for the register window to show a PC other than `old`; returns it.
    std::string PcOtherThan(const std::string& old) {
        std::string now;
        session->WaitForShot([&](const QImage& s) { return !(now = Pc(s)).empty() && now != old; });
        return now;
    }
    // The background of the code list's row of an address: the colour at the top of the cell
    // right of the row's address, which no glyph reaches.
    std::optional<QColor> RowColour(const QImage& shot, std::uint32_t address) {
        const auto at = reader.Find(shot, Hex("P:%06X|", address), session->FrameRect());
        if (!at) return std::nullopt;
        return QColor(shot.pixel(*at + QPoint(30 * reader.CellWidth(), 0)));
    }
    QRect CommandWindow() {
        const QRect f = session->FrameRect();
        return QRect(f.left(), f.bottom() - 19 - 65, f.width(), 65);
    }
};

// The first frame takes most of the 1600 x 1000 screen and the start script's three windows lie
// wholly inside it: each title bar's close button shows within the frame.
TEST_F(FirstUse, TheFirstFrameHoldsTheStartScriptsWindows) {
    GUI_START(xh::SessionOptions{});
    const QRect frame = session->FrameRect();
    EXPECT_GE(frame.width(), 1200);
    EXPECT_GE(frame.height(), 750);
    // The start script's windows come up one after another: wait until all three are painted.
    std::vector<QPoint> buttons;
    EXPECT_TRUE(session->WaitForShot([&](const QImage& s) {
        buttons = xh::CloseButtons(s, frame);
        return buttons.size() == 3u;
    })) << buttons.size() << " close buttons";
    for (const QPoint& b : buttons) EXPECT_TRUE(frame.contains(b + QPoint(12, 0))) << b.x() << "," << b.y();
}

// Run > Step chosen from the menu bar and a click on the toolbar's Step button each step once.
TEST_F(FirstUse, TheMenuAndTheToolbarStepTheProgram) {
    GUI_START(xh::SessionOptions{});
    const std::string start = PcOtherThan("");
    ASSERT_FALSE(start.empty());
    session->Key("alt+r");
    session->Key("s");
    const std::string afterMenu = PcOtherThan(start);
    ASSERT_NE(afterMenu, start);
    const QRect frame = session->FrameRect();
    const auto step = guitest::FindIcon(session->Shot(), QRect(frame.left(), frame.top(), frame.width(), 80), "STEP");
    ASSERT_TRUE(step) << "no Step button on the toolbar";
    session->Click(*step);
    const std::string afterButton = PcOtherThan(afterMenu);
    EXPECT_NE(afterButton, afterMenu);
    // One step each: the typed Step goes exactly as far again.
    session->Command("Register.Set PC 0x" + afterMenu);
    PcOtherThan(afterButton);
    session->Command("Step");
    EXPECT_EQ(PcOtherThan(afterMenu), afterButton);
}

// The prompt follows the device that takes the command line, Up recalls the last command, and the
// message line shows what the typed command reports: nothing after a breakpoint that was set,
// "symbol not found" for a wrong name.
TEST_F(FirstUse, TheCommandLineShowsThePromptRecallsAndReports) {
    GUI_START(xh::SessionOptions{});
    const QRect command = CommandWindow();
    session->Command("::");
    EXPECT_TRUE(session->WaitForShot([&](const QImage& s) { return !reader.Find(s, "B::", command) && reader.Find(s, "::", command); }));
    session->Command("B::");
    EXPECT_TRUE(session->WaitForShot([&](const QImage& s) { return reader.Find(s, "B::", command).has_value(); }));

    session->Command("Break.Set sum");
    session->StoreWindows();   // the command has been carried out
    EXPECT_FALSE(reader.Find(session->Shot(), "symbol", command));
    session->Command("Break.Set summ");
    EXPECT_TRUE(session->WaitForShot([&](const QImage& s) { return reader.Find(s, "symbol not found", command).has_value(); }));

    session->Command("PRINT 0x1234");
    session->Click(session->CommandLineRect().center());
    session->Key("Up");
    EXPECT_TRUE(session->WaitForShot([&](const QImage& s) { return reader.Find(s, "PRINT 0x1234", command).has_value(); }));
}

#ifdef ZQ7_DEMO_PROGRAM
// Stopped at main, the code list's PC row and the registers the run changed show their colours;
// a Step moves the PC row to the next instruction.
TEST_F(FirstUse, ThePcRowAndTheChangedRegistersAreColoured) {
    GUI_START(xh::SessionOptions{});
    const std::uint32_t main = xh::Symbol(ZQ7_DEMO_PROGRAM, "_main");
    ASSERT_NE(main, 0u);
    session->Command("Break.Set main");
    session->Command("Go");
    const std::string pc = Hex("%08X", main);
    ASSERT_EQ(PcOtherThan(""), pc);
    std::optional<QColor> row;
    EXPECT_TRUE(session->WaitForShot([&](const QImage& s) { return (row = RowColour(s, main)) == kPcRow; }))
        << (row ? row->name().toStdString() : "no row of main");
    // The PC changed with the run: its value is in the newest SpotLight colour.
    const QImage shot = session->Shot();
    const auto value = reader.Find(shot, "PC  " + pc, session->FrameRect());
    ASSERT_TRUE(value);
    EXPECT_EQ(QColor(shot.pixel(*value + QPoint(4 * reader.CellWidth(), 0))), kNewestChange);

    session->Command("Step");
    const std::uint32_t next = static_cast<std::uint32_t>(std::stoul(PcOtherThan(pc), nullptr, 16));
    EXPECT_TRUE(session->WaitForShot([&](const QImage& s) { return RowColour(s, next) == kPcRow && RowColour(s, main) != kPcRow; }));
}
#endif

// With none of the program's own temporary variables set, the session's temporary files (the
// source cache of the code list in HLL mode) go to the platform's temporary directory, and after
// QUIT none is left there or in the folder the program ran in.
TEST_F(FirstUse, TheSessionLeavesNoTemporaryFileBehind) {
    struct Folder {
        std::filesystem::path path = std::filesystem::temp_directory_path() / ("zq7gui_tmp_" + std::to_string(getpid()));
        Folder() { std::filesystem::create_directories(path); }
        ~Folder() { std::filesystem::remove_all(path); }
    } folder;
    const std::filesystem::path& platform = folder.path;
    xh::SessionOptions o;
    o.environment = {"ZQ7TMP=", "TEMP=", "TMP=", "TMPDIR=" + platform.string()};
    GUI_START(o);
    const std::set<std::filesystem::path> before(std::filesystem::directory_iterator(session->Folder()), {});
    session->Command("Break.Set main");
    session->Command("Go");
    session->Command("Step.Hll");
    // The files the program made there (Qt keeps its runtime folder there too).
    auto files = [&platform] {
        int n = 0;
        for (const auto& e : std::filesystem::directory_iterator(platform)) n += e.is_regular_file();
        return n;
    };
    EXPECT_TRUE(xh::WaitFor([&] { return files() > 0; })) << "no temporary file was made";
    EXPECT_EQ(session->Quit(), 0);
    EXPECT_EQ(files(), 0);
    std::vector<std::string> added;
    for (const auto& e : std::filesystem::directory_iterator(session->Folder()))
        if (!before.count(e.path()) && e.path().filename().string().rfind("layout", 0) != 0) added.push_back(e.path().filename().string());
    EXPECT_TRUE(added.empty()) << added.front();
}

}  // namespace
