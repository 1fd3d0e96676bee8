// The Qt front end with the whole program behind it, as a user meets it: the shipped menu file and
// toolbar, the command line's prompt and recall, and the message line after typed commands.
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

#include <filesystem>

#include "debug/breakpoints.h"
#include "posted_events.h"
#include "session_fixture.h"
#include "win/menu.h"

namespace {

std::string MessageLine() {
    std::string s;
    for (int i = 0; i < WIN_MessageCellCount(); ++i) s += static_cast<char>(WIN_MessageCell(i) & 0xFF);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

QStringList Titles(const QWidget* w) {
    QStringList out;
    for (QAction* a : w->actions()) out << (a->isSeparator() ? "-" : a->text());
    return out;
}

QMenu* Popup(QMenuBar* bar, const QString& title) {
    for (QAction* a : bar->actions())
        if (a->text() == title) return a->menu();
    return nullptr;
}

QAction* Item(QMenu* m, const QString& text) {
    for (QAction* a : m->actions())
        if (a->text() == text) return a;
    return nullptr;
}

}  // namespace

// The default menu file of the build compiles into the menus and toolbar the program starts with.
TEST_F(Session, TheShippedMenuFileGivesTheMenusAndTheToolbar) {
    ASSERT_TRUE(std::filesystem::exists(ZQ7_MENU_FILE));
    ASSERT_TRUE(Cmd(std::string("MENU.ReProgram ") + ZQ7_MENU_FILE)) << Key();
    QMenuBar* bar = frame->menuBar();
    EXPECT_EQ(Titles(bar), (QStringList{"&File", "&Run", "&Break", "&View", "&Window", "&Help"}));
    EXPECT_EQ(Titles(Popup(bar, "&File")), (QStringList{"&Load Program...", "-", "E&xit"}));
    EXPECT_EQ(Titles(Popup(bar, "&Run")),
              (QStringList{"&Go", "&Break", "-", "&Step", "Step &Over", "Go &Return", "Go &Up"}));
    EXPECT_EQ(Titles(Popup(bar, "&Break")), (QStringList{"&Set...", "&List", "&Delete All"}));
    EXPECT_EQ(Titles(Popup(bar, "&View")), (QStringList{"&Registers", "&Code List", "Memory &Dump...", "&Breakpoints",
                                                         "&Messages", "Memory &Map"}));
    // The window system's own entries come before the file's.
    EXPECT_EQ(Titles(Popup(bar, "&Window")).mid(0, 4),
              (QStringList{"Cascade", "Tile Horizontally", "Tile Vertically", "Arrange Icons"}));
    QToolBar* tb = qtfe::GUI_Toolbar();
    ASSERT_TRUE(tb);
    QStringList tips;
    for (QAction* a : tb->actions()) {
        tips << (a->isSeparator() ? "-" : a->toolTip());
        if (!a->isSeparator()) {
            EXPECT_FALSE(a->icon().isNull()) << a->toolTip().toStdString();
        }
    }
    EXPECT_EQ(tips, (QStringList{"Go", "Break", "Stop", "-", "Step", "Step Over", "Go Return"}));
    // Stop runs the break command of busy work, which the front end keeps for itself; the Break
    // entries are commands of the file (they stop the target).
    qttest::Posted().clear();
    tb->actions()[2]->setEnabled(true);
    tb->actions()[2]->trigger();
    tb->actions()[1]->trigger();
    Item(Popup(bar, "&Run"), "&Break")->trigger();
    const std::vector<int> codes = qt25::Codes();
    ASSERT_EQ(codes.size(), 3u);
    EXPECT_EQ(codes[0], 0x5000);
    for (int code : {codes[1], codes[2]}) {
        EXPECT_GE(code, 0x4200);
        EXPECT_LE(code, 0x4FFF);
    }
}

#ifdef ZQ7_DEMO_PROGRAM
// Run > Step and the Step button each step the program once; a loaded program is a recent file
// of the File menu.
TEST_F(Session, MenuAndToolbarStepTheProgramAndTheLoadIsARecentFile) {
    ASSERT_TRUE(Cmd(std::string("MENU.ReProgram ") + ZQ7_MENU_FILE));
    ASSERT_TRUE(Cmd("B::SYStem.CPU H8S2377")) << Key();
    ASSERT_TRUE(Cmd("B::SYStem.Up")) << Key();
    Type(QString("B::Data.LOAD ") + ZQ7_DEMO_PROGRAM);
    ASSERT_TRUE(MessageLine().find("error") == std::string::npos) << MessageLine();
    QAction* recent = nullptr;
    for (QAction* a : qtfe::GUI_FileMenu()->actions())
        if (a->text().contains("Data.LOAD")) recent = a;
    ASSERT_TRUE(recent) << Titles(qtfe::GUI_FileMenu()).join('|').toStdString();

    const std::uint32_t start = Pc();
    Item(Popup(frame->menuBar(), "&Run"), "&Step")->trigger();
    Events();
    const std::uint32_t afterMenu = Pc();
    EXPECT_NE(afterMenu, start);
    qtfe::GUI_Toolbar()->actions()[4]->trigger();
    Events();
    EXPECT_NE(Pc(), afterMenu);
}

// A typed command that worked leaves its own result on the message line, not the error the check
// found while it was typed ("Break.Set s" names no symbol); a wrong name still reports its error.
TEST_F(Session, TheMessageLineShowsTheTypedCommandsOwnResult) {
    Demo();
    Type("B::");
    Type("Break.Set sum");
    EXPECT_FALSE(WIN_MessageLineFlags() & WIN_ML_ERROR) << WIN_MessageHelpKey();
    EXPECT_EQ(EMU_MainBreakpointList().sorted.size(), 1u);
    Type("Break.Set summ");
    EXPECT_TRUE(WIN_MessageLineFlags() & WIN_ML_ERROR);
    EXPECT_EQ(WIN_MessageHelpKey(), "##sym_notfnd");
    // The failed line stays in the edit field, the caret on the name that failed.
    EXPECT_EQ(Line()->text().toStdString(), "Break.Set summ");
    EXPECT_EQ(Line()->cursorPosition(), 10);
    Line()->selectAll();
    QTest::keyClick(Line(), Qt::Key_Backspace);
    Events();
    Type("PRINT 1+1");
    EXPECT_EQ(MessageLine(), "2");
}
#endif

// After B:: the command line shows the debugger's prompt; Up and Down recall the typed commands.
TEST_F(Session, ThePromptFollowsTheDeviceAndUpRecallsTheLastCommand) {
    Type("B::");
    EXPECT_EQ(frame->Command()->prompt->text(), "B::");
    Type("PRINT 1");
    Type("PRINT 2");
    QTest::keyClick(Line(), Qt::Key_Up);
    Events();
    EXPECT_EQ(Line()->text(), "PRINT 2");
    QTest::keyClick(Line(), Qt::Key_Up);
    Events();
    EXPECT_EQ(Line()->text(), "PRINT 1");
    QTest::keyClick(Line(), Qt::Key_Down);
    Events();
    EXPECT_EQ(Line()->text(), "PRINT 2");
}

// The softkeys of an include ("devices") and "  other  " lead to the records behind them: the
// device prefixes, and the general commands after the last one shown.
TEST_F(Session, IncludeAndOtherSoftkeysShowTheRecordsTheyLeadTo) {
    Type("B::");
    auto labels = [&] {
        QStringList out;
        for (int i = 0; i < frame->Command()->shown; ++i) out << frame->Command()->keys[static_cast<std::size_t>(i)]->text().trimmed();
        return out;
    };
    auto click = [&](const QString& label) {
        const int i = static_cast<int>(labels().indexOf(label));
        ASSERT_GE(i, 0) << label.toStdString() << " not in " << labels().join(",").toStdString();
        QTest::mouseClick(frame->Command()->keys[static_cast<std::size_t>(i)], Qt::LeftButton);
        Events();
    };
    const QStringList own = labels();
    ASSERT_TRUE(own.contains("devices")) << own.join(",").toStdString();
    click("devices");
    EXPECT_TRUE(labels().contains("::") && labels().contains("ESI")) << labels().join(",").toStdString();
    // A device of the include goes into the command line with its "::".
    click("ESI");
    EXPECT_EQ(Line()->text(), "ESI::");
    Line()->selectAll();
    QTest::keyClick(Line(), Qt::Key_Backspace);
    Events();
    ASSERT_EQ(labels(), own);
    click("other");
    const QStringList more = labels();
    EXPECT_NE(more, own);
    EXPECT_FALSE(more.contains("devices")) << more.join(",").toStdString();
}
