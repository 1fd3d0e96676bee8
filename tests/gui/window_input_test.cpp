// Input that starts something in a window, given as a user gives it: message boxes and file
// dialogs of commands, edits started from a window, the windows' pictures after such input, the
// code list after the user scrolled it, and the message line after a run.
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>

#include "gui/gui_fixture.h"

namespace {

using guitest::GuiTest;

constexpr int kCell = 8, kLine = 16;

std::string Demo() { return std::string(ZQ7_BINARY_DIR) + "/demo.coff"; }

std::string ReadAll(const std::filesystem::path& p) {
    std::ifstream in(p);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class WindowInput : public GuiTest {
public:
    bool StartWith(const std::string& windows) {
        xh::SessionOptions o;
        o.startScript = guitest::DemoScript(windows);
        return Start(o);
    }
    // The command window at the bottom of the frame: the command line and the message line.
    QRect CommandArea() {
        const QRect f = session->FrameRect();
        return QRect(f.left(), f.bottom() - 19 - 65, f.width(), 65);
    }
    bool Shows(const std::string& text, QRect within, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        return session->WaitForShot([&](const QImage& s) { return reader.Find(s, text, within).has_value(); }, limit);
    }
    std::optional<QPoint> Where(const std::string& text) { return reader.Find(session->Shot(), text, session->FrameRect()); }
    // The top-left pixel of the first byte of the dump row of that address.
    std::optional<QPoint> FirstByte(const std::string& address) {
        const QImage shot = session->Shot();
        const auto row = reader.Find(shot, address, session->FrameRect());
        if (!row) return {};
        return reader.Find(shot, "00 00", QRect(row->x() + 8 * kCell, row->y(), 40 * kCell, kLine));
    }
    // Waits until the register window shows the PC at the symbol.
    bool PcAt(const char* symbol) {
        char pc[24];
        std::snprintf(pc, sizeof pc, "PC  %08X", xh::Symbol(ZQ7_DEMO_PROGRAM, symbol));
        return Shows(pc, session->FrameRect());
    }
    // A typed command whose message replaces whatever the message line showed.
    void Mark(const std::string& tag) {
        session->Command("PRINT \"" + tag + "\"");
        EXPECT_TRUE(Shows(tag, CommandArea()));
    }
    // The file dialog is up: the chosen name is typed into its name field.
    void Choose(const std::string& path) {
        ASSERT_TRUE(session->WaitForOtherWindow()) << "no file dialog came up";
        session->Key("ctrl+a");
        session->Type(path);
        session->Key("Return");
    }
};

// ---- Dialogs ---------------------------------------------------------------------------------

// The lines of text a message box shows: the stretches of rows with dark ink right of its icon (the
// first inked columns, up to a clear gap) and above its buttons.
int TextLines(const QImage& shot, QRect box) {
    const QRgb face = shot.pixel(box.left() + 3, box.top() + 3);
    const int top = box.top() + 4, bottom = box.bottom() - 50;
    auto ink = [&](int x, int y) { return xh::ColourDistance(shot.pixel(x, y), face) > 300; };
    auto inkedColumn = [&](int x) {
        for (int y = top; y < bottom; ++y)
            if (ink(x, y)) return true;
        return false;
    };
    int x = box.left() + 4;
    while (x < box.right() && !inkedColumn(x)) ++x;   // the icon
    for (int clear = 0; x < box.right() && clear < 6; ++x) clear = inkedColumn(x) ? 0 : clear + 1;
    int lines = 0;
    bool inLine = false;
    for (int y = top; y < bottom; ++y) {
        bool row = false;
        for (int c = x; c < box.right() - 8 && !row; ++c) row = ink(c, y);
        if (row && !inLine) ++lines;
        inLine = row;
    }
    return lines;
}

struct DialogCase {
    const char* name;
    std::function<void(WindowInput&, xh::Session&)> run;
};

class Dialogs : public WindowInput, public ::testing::WithParamInterface<DialogCase> {
public:
    // A message box asked by a script: it shows each given text on a line of its own, under the
    // program's caption.
    void Box(const std::string& command, int lines) {
        const std::filesystem::path script = session->Folder() / "box.cmm";
        std::ofstream(script) << command << "\nPRINT \"answered\"\nENDDO\n";
        session->Command("DO " + script.string());
        const auto box = session->WaitForOtherWindow();
        ASSERT_TRUE(box) << "no box came up";
        int shown = 0;
        EXPECT_TRUE(session->WaitForShot([&](const QImage& s) { return (shown = TextLines(s, *box)) == lines; }))
            << shown << " lines of text in the box";
        EXPECT_EQ(session->OtherWindowTitle(), "QUARNEX");
        session->Key("Escape");
        EXPECT_TRUE(Shows("answered", CommandArea()));
    }
    // The file history's entries as STOre writes them ("HISTORY.SET FILE label command folder").
    std::vector<std::string> FileHistory() {
        const std::filesystem::path file = session->Folder() / "history.cmm";
        session->Command("STOre " + file.string() + " HISTory");
        std::string stored;
        EXPECT_TRUE(xh::WaitFor([&] {
            stored = ReadAll(file);
            return stored.find("ENDDO") != std::string::npos;
        }));
        std::vector<std::string> files;
        std::istringstream lines(stored);
        for (std::string l; std::getline(lines, l);)
            if (l.find("HISTORY.SET FILE") != std::string::npos) files.push_back(l);
        return files;
    }
    // The program chosen in the file dialog that the input opened is loaded.
    void Loads(const std::function<void()>& input) {
        Mark("before");
        input();
        Choose(Demo());
        EXPECT_TRUE(Shows("(COFF) loaded.", CommandArea())) << "the chosen file was not loaded";
    }
};

TEST_P(Dialogs, AsTheUserMeetsThem) {
    if (!StartWith("WinPOS 0. 0. 40. 6.\nAREA\n")) {
        if (!Skipped().empty()) GTEST_SKIP() << Skipped();
        return;
    }
    GetParam().run(*this, *session);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Dialogs,
    ::testing::Values(
        DialogCase{"YesNoBoxShowsItsQuestion", [](WindowInput& t, xh::Session&) { static_cast<Dialogs&>(t).Box("DIALOG.YESNO \"Go on with the demo?\"", 1); }},
        DialogCase{"OkBoxShowsEachText",
                   [](WindowInput& t, xh::Session&) {
                       static_cast<Dialogs&>(t).Box("DIALOG.OK \"Hello, this is a longer message text\" \"second line\"", 2);
                   }},
        DialogCase{"FileMenuLoadOpensTheFileDialog",
                   [](WindowInput& t, xh::Session& s) {
                       static_cast<Dialogs&>(t).Loads([&s] {
                           s.Key("alt+f");
                           s.Key("l");
                       });
                   }},
        DialogCase{"AWildcardNameOpensTheFileDialog",
                   [](WindowInput& t, xh::Session& s) { static_cast<Dialogs&>(t).Loads([&s] { s.Command("Data.LOAD *.coff"); }); }},
        DialogCase{"DialogFileHandsTheChosenNameToTheScript",
                   [](WindowInput& t, xh::Session& s) {
                       const std::filesystem::path script = s.Folder() / "choose.cmm";
                       std::ofstream(script) << "DIALOG.File *.coff\nENTRY &f\nPRINT \"chosen &f\"\nENDDO\n";
                       s.Command("DO " + script.string());
                       t.Choose(Demo());
                       EXPECT_TRUE(t.Shows("chosen " + Demo(), t.CommandArea()));
                   }},
        // The start script's load is not the file history's: a typed command after it is no
        // file command, a typed load is.
        DialogCase{"TheFileHistoryHoldsTheTypedLoadOnly",
                   [](WindowInput& t, xh::Session& s) {
                       t.Mark("typed");
                       s.Command("Data.LOAD " + Demo());
                       EXPECT_TRUE(t.Shows("(COFF) loaded.", t.CommandArea()));
                       const std::vector<std::string> files = static_cast<Dialogs&>(t).FileHistory();
                       ASSERT_EQ(files.size(), 1u);
                       EXPECT_NE(files[0].find("\"B::Data.LOAD " + Demo() + "\""), std::string::npos) << files[0];
                   }},
        // The load chosen through File > Load Program... is listed as the typed one is, under the
        // command line's prompt alone.
        DialogCase{"TheFileMenuLoadIsListedAsTyped",
                   [](WindowInput& t, xh::Session& s) {
                       static_cast<Dialogs&>(t).Loads([&s] {
                           s.Key("alt+f");
                           s.Key("l");
                       });
                       const std::vector<std::string> files = static_cast<Dialogs&>(t).FileHistory();
                       ASSERT_EQ(files.size(), 1u);
                       EXPECT_NE(files[0].find("\"B::Data.LOAD " + Demo() + "\""), std::string::npos) << files[0];
                   }}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Edits started from a window -------------------------------------------------------------

class WindowEdits : public WindowInput {};

// A double click on a watched variable starts its edit behind the "V " prompt; the completed line
// sets the variable.
TEST_F(WindowEdits, AWatchDoubleClickSetsTheVariable) {
    if (!StartWith("WinPOS 0. 0. 60. 8.\nVar.Watch total\n")) {
        if (!Skipped().empty()) GTEST_SKIP() << Skipped();
        return;
    }
    ASSERT_TRUE(Shows("total = 0", session->FrameRect()));
    session->DoubleClick(*Where("total = 0") + QPoint(2 * kCell, kLine / 2));
    EXPECT_TRUE(Shows("B::V ", CommandArea())) << "the edit's prompt is not shown";
    // The edit's text ends with the blank behind " = ": the value follows it.
    session->Key("End");
    session->Type("5");
    session->Key("Return");
    EXPECT_TRUE(Shows("total = 5", session->FrameRect()));
    EXPECT_FALSE(reader.Find(session->Shot(), "unknown command", CommandArea()));
}

// The header's buttons carry their icons: the symbol browser's and the remove-all one.
TEST_F(WindowEdits, TheWatchHeaderButtonsShowTheirIcons) {
    if (!StartWith("WinPOS 0. 0. 60. 8.\nVar.Watch total\n")) {
        if (!Skipped().empty()) GTEST_SKIP() << Skipped();
        return;
    }
    ASSERT_TRUE(Shows("total = 0", session->FrameRect()));
    const QRect frame = session->FrameRect();
    for (const char* icon : {"symbols", "removeall"})
        EXPECT_TRUE(session->WaitForShot([&](const QImage& s) { return guitest::FindIcon(s, frame, icon).has_value(); })) << icon;
}

// "Set here", "Modify here" and a double click on a dump cell each put a Data.Set text for the
// cell on the command line.
class DumpEdits : public WindowInput, public ::testing::WithParamInterface<int> {};

TEST_P(DumpEdits, PutADataSetOnTheCommandLine) {
    if (!StartWith("WinPOS 0. 0. 60. 8.\nData.dump 0x270\n")) {
        if (!Skipped().empty()) GTEST_SKIP() << Skipped();
        return;
    }
    ASSERT_TRUE(Shows("D:000270", session->FrameRect()));
    const auto first = FirstByte("D:000270");
    ASSERT_TRUE(first);
    const QPoint cell = *first + QPoint(kCell, kLine / 2);
    if (GetParam() < 2) {
        session->Click(cell);
        session->Click(cell, 3);
        const auto menu = session->WaitForOtherWindow();
        ASSERT_TRUE(menu) << "no pop-up menu";
        std::vector<int> entries;
        ASSERT_TRUE(session->WaitForShot([&](const QImage& s) { return (entries = xh::MenuEntryRows(s, *menu)).size() >= 2; }));
        session->Click(QPoint(menu->left() + menu->width() / 2, entries[static_cast<std::size_t>(GetParam())]));
    } else {
        session->DoubleClick(cell);
    }
    EXPECT_TRUE(Shows("D.S D:", session->CommandLineRect().adjusted(-8, -8, 8, 8))) << "the command line stays empty";
}

INSTANTIATE_TEST_SUITE_P(Entries, DumpEdits, ::testing::Values(0, 1, 2), [](const auto& info) {
    return std::string(info.param == 0 ? "SetHere" : info.param == 1 ? "ModifyHere" : "DoubleClick");
});

// A right-click on a cell moves the cursor there: "Set here" and "Modify here" act on the cell
// clicked, after a right-click on another cell too.
TEST_F(WindowInput, ADumpRightClickActsOnTheClickedCell) {
    if (!StartWith("WinPOS 0. 0. 60. 8.\nData.dump 0x270\n")) {
        if (!Skipped().empty()) GTEST_SKIP() << Skipped();
        return;
    }
    ASSERT_TRUE(Shows("D:000270", session->FrameRect()));
    const auto first = FirstByte("D:000270");
    ASSERT_TRUE(first);
    struct Case {
        int byte;    // in the row of 0x270
        int entry;   // 0 Set here, 1 Modify here
        const char* command;
    };
    const Case cases[] = {{5, 0, "D.S D:0x275"}, {7, 1, "D.S D:0x277"}, {2, 0, "D.S D:0x272"}, {3, 1, "D.S D:0x273"}};
    for (const Case& c : cases) {
        session->Click(*first + QPoint(c.byte * 3 * kCell + kCell, kLine / 2), 3);
        const auto menu = session->WaitForOtherWindow();
        ASSERT_TRUE(menu) << "no pop-up menu";
        std::vector<int> entries;
        ASSERT_TRUE(session->WaitForShot([&](const QImage& s) { return (entries = xh::MenuEntryRows(s, *menu)).size() >= 2; }));
        session->Click(QPoint(menu->left() + menu->width() / 2, entries[static_cast<std::size_t>(c.entry)]));
        EXPECT_TRUE(Shows(c.command, session->CommandLineRect().adjusted(-8, -8, 8, 8))) << c.command;
    }
}

// ---- Pictures after window input: what the input changed shows with no later mouse event -----

class InputRepaint : public WindowInput {};

// The register window after an edit started by a double click on ER1.
TEST_F(InputRepaint, TheRegisterAfterAnEditStartedInIt) {
    if (!StartWith("WinPOS 0. 0. 40. 13.\nRegister\n")) {
        if (!Skipped().empty()) GTEST_SKIP() << Skipped();
        return;
    }
    ASSERT_TRUE(Shows("ER1 00000000", session->FrameRect()));
    session->DoubleClick(*Where("ER1 00000000") + QPoint(6 * kCell, kLine / 2));
    ASSERT_TRUE(Shows("R.S ER1", CommandArea()));
    session->Key("End");
    session->Type(" 0x1234");
    session->Key("Return");
    EXPECT_TRUE(Shows("ER1 00001234", session->FrameRect()));
}

// The dump cursor after a cursor key: it is shown a line lower.
TEST_F(InputRepaint, TheDumpCursorAfterACursorKey) {
    if (!StartWith("WinPOS 0. 0. 60. 8.\nData.dump 0x270\n")) {
        if (!Skipped().empty()) GTEST_SKIP() << Skipped();
        return;
    }
    ASSERT_TRUE(Shows("D:000278", session->FrameRect()));
    const auto first = FirstByte("D:000270");
    ASSERT_TRUE(first);
    const QPoint cell = *first + QPoint(kCell / 2, 2), below = cell + QPoint(0, kLine);
    const QRgb plain = session->Shot().pixel(below);
    session->Click(cell + QPoint(0, kLine / 2));
    QRgb cursor = plain;
    ASSERT_TRUE(session->WaitForShot([&](const QImage& s) { return xh::ColourDistance(cursor = s.pixel(cell), plain) > 30; }))
        << "the click shows no cursor";
    session->Key("Down");
    EXPECT_TRUE(session->WaitForShot([&](const QImage& s) { return xh::ColourDistance(s.pixel(below), cursor) < 30; }))
        << "the cursor is not shown a line lower";
}

// The frame window's rows after a run: the frames at the breakpoint, with nothing left of the
// rows shown before it (the start-up code's frame and the end-of-frame row).
TEST_F(InputRepaint, TheFrameRowsAfterARun) {
    if (!StartWith("Register.Set PC _start\nBreak.Set sum\nWinPOS 0. 0. 60. 8.\nVar.Frame /Locals /Caller\n"
                   "WinPOS 70. 0. 40. 13.\nRegister\n")) {
        if (!Skipped().empty()) GTEST_SKIP() << Skipped();
        return;
    }
    const QRect frame = session->FrameRect();
    ASSERT_TRUE(Shows("(asm)", frame));
    ASSERT_TRUE(Shows("end of frame", frame));
    session->Command("Go");
    ASSERT_TRUE(PcAt("_sum"));
    std::vector<std::string> rows;
    EXPECT_TRUE(session->WaitForShot([&](const QImage& s) {
        const auto top = reader.Find(s, "sum()", frame);
        if (!top) return false;
        rows = reader.Read(s, *top, 40, 6);
        bool caller = false, stale = false;
        for (const std::string& r : rows) {
            caller = caller || r.rfind("main()", 0) == 0;
            stale = stale || r.find("asm)") != std::string::npos || r.find("of frame") != std::string::npos;
        }
        return caller && !stale && rows[0].find_last_not_of(' ') == 4;
    })) << "the rows: " << (rows.empty() ? std::string("no sum() row") : rows[0] + "|" + rows[1] + "|" + rows[2] + "|" + rows[3]);
}

// ---- The code list after the user scrolled it ------------------------------------------------

struct TrackCase {
    const char* name;
    const char* start;   // what the start script does before the list opens
    const char* input;   // the command typed after the scroll
};

class Tracking : public WindowInput, public ::testing::WithParamInterface<TrackCase> {};

// The row of the PC (painted in the PC row's colour) among the list's rows, -1 when none shows it.
int PcRow(const QImage& shot, QPoint header, int rows) {
    const QColor pcRow(192, 192, 192);
    for (int i = 0; i < rows; ++i)
        if (QColor(shot.pixel(header + QPoint(24 * kCell, (i + 1) * kLine + 2))) == pcRow) return i;
    return -1;
}

TEST_P(Tracking, StepAndGoBringThePcRowBackToTheHeadMargin) {
    constexpr int kRows = 16;
    if (!StartWith(std::string("Break.Set sum\n") + GetParam().start + "WinPOS 0. 0. 70. " + std::to_string(kRows + 3) + ".\nData.List\n")) {
        if (!Skipped().empty()) GTEST_SKIP() << Skipped();
        return;
    }
    const QRect frame = session->FrameRect();
    ASSERT_TRUE(Shows("addr/line", frame));
    const QPoint header = *Where("addr/line");
    ASSERT_TRUE(session->WaitForShot([&](const QImage& s) { return PcRow(s, header, kRows) >= 0; }));
    session->Wheel(header + QPoint(30 * kCell, 8 * kLine), true, 3);
    ASSERT_TRUE(session->WaitForShot([&](const QImage& s) { return PcRow(s, header, kRows) < 0; })) << "the wheel did not scroll the PC away";
    session->Command(GetParam().input);
    int at = -1;
    EXPECT_TRUE(session->WaitForShot([&](const QImage& s) { return (at = PcRow(s, header, kRows)) >= 0 && at < kRows / 2; }))
        << "the PC row is at " << at;
}

INSTANTIATE_TEST_SUITE_P(Commands, Tracking,
                         ::testing::Values(TrackCase{"Step", "Go\nWAIT !STATE.RUN()\n", "Step"},
                                           TrackCase{"Go", "Register.Set PC _start\n", "Go"}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- The message line after a run -------------------------------------------------------------

// A run to a breakpoint with a variable view open ends with nothing on the message line.
// A script waiting in INKEY takes the next key typed as its answer instead of the command line.
TEST_F(WindowInput, AWaitingInkeyTakesTheNextKeyTyped) {
    if (!StartWith("")) {
        if (!Skipped().empty()) GTEST_SKIP() << Skipped();
        return;
    }
    const std::filesystem::path script = session->Folder() / "key.cmm";
    std::ofstream(script) << "PRINT \"press\"\nINKEY &k\nPRINT \"k=&k\"\nENDDO\n";
    session->Command("DO " + script.string());
    ASSERT_TRUE(Shows("press", CommandArea()));
    session->Type("x");
    EXPECT_TRUE(Shows("k=0078", CommandArea()));
}

TEST_F(WindowInput, ARunWithAVariableViewOpenReportsNoError) {
    if (!StartWith("Register.Set PC _start\nBreak.Set sum\nWinPOS 0. 0. 50. 5.\nVar.View values total\n"
                   "WinPOS 70. 0. 40. 13.\nRegister\n")) {
        if (!Skipped().empty()) GTEST_SKIP() << Skipped();
        return;
    }
    Mark("ready");
    session->Command("Go");
    ASSERT_TRUE(PcAt("_sum"));
    EXPECT_FALSE(reader.Find(session->Shot(), "timeout", CommandArea()));
}

}  // namespace
