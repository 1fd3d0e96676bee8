// Menus from the menu language and from raw menu descriptions: the bar, its Window and Edit
// menus, accelerators, the recent files, the page menu and popups shown by the deferred step.
#include <QAction>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QToolBar>

#include "posted_events.h"
#include "front/qt/desktop.h"
#include "gui_fixture.h"

using qttest::QtFront;

namespace {

// Source in the menu language for the first test below. A doubled quote inside a command string
// gives one quote, so "Open" runs PRINT "open". The Window and Edit popups matter by their titles:
// the front end recognises them and adds its own entries, which is why Edit can be left empty
// here.
const char* kMenuFile =
    "MENU\n"
    "(\n"
    "  POPUP \"&File\"\n"
    "  (\n"
    "    MENUITEM \"Open\" \"PRINT \"\"open\"\"\"\n"
    "    SEPARATOR\n"
    "    MENUITEM \"Exit\" \"QUIT\"\n"
    "  )\n"
    "  POPUP \"&Window\"\n"
    "  (\n"
    "    MENUITEM \"List\" \"PRINT 1\"\n"
    "  )\n"
    "  POPUP \"&Edit\"\n"
    "  (\n"
    "  )\n"
    ")\n"
    "TOOLBAR\n"
    "(\n"
    "  TOOLITEM \"Stop\" \":stop\" \"stop\"\n"
    "  SEPARATOR\n"
    "  TOOLITEM \"Go\" \"G,r\" \"PRINT \"\"go\"\"\"\n"
    ")\n";

// Joins the low byte of each message cell into one string and drops the higher bits of the cell.
// The result spans the whole line, so callers search it for a word and do not compare it as a
// whole.
std::string MessageLine() {
    std::string s;
    for (int i = 0; i < WIN_MessageCellCount(); ++i) s += static_cast<char>(WIN_MessageCell(i) & 0xFF);
    return s;
}

// Lists the entries in order, with "-" for a separator, so one comparison checks texts, order and
// separators together. The texts are raw: the ampersand and the tab before a shown key are part of
// them.
QStringList Titles(const QWidget* w) {
    QStringList out;
    for (QAction* a : w->actions()) out << (a->isSeparator() ? "-" : a->text());
    return out;
}

// The match is on the raw text, ampersand and tab part included. The first hit wins, and nullptr
// means there is none.
QAction* Find(const QWidget* w, const QString& text) {
    for (QAction* a : w->actions())
        if (a->text() == text) return a;
    return nullptr;
}

// A main-menu description: kind 1, items {flags, id, text}, closed by a 0 flags byte.
struct Items {
    // The display list under construction; Item() and End() append to it in place.
    std::vector<std::uint8_t> ops;
    // Kind 1 starts the main menu and 255 continues a description that an earlier opcode left
    // open; both go straight on to the items. Other kinds, such as the popup's 3, have four more
    // header bytes, sent here as zeros.
    explicit Items(int kind = 1) {
        ops = qt25::Ops({DL_MENU, kind});
        if (kind != 1 && kind != 255) ops.resize(ops.size() + 4, 0);
    }
    // Appends a flags byte, a 16-bit id and the text, and returns the builder for chaining. Flags
    // used below: 6 opens a popup and 8 closes it, 2 is a command, 3 the default item, 9 a
    // heading, 16 a separator; 0x20 adds a check mark and 0x80 grays the item.
    Items& Item(int flags, int id, const std::string& text) {
        ops.push_back(static_cast<std::uint8_t>(flags));
        qt25::Add16(ops, id);
        qt25::Add(ops, text);
        return *this;
    }
    // Appends the last flags byte: 0 completes the description, 255 leaves it open for a following
    // opcode of kind 255. The byte stays in the builder, so call this once per list.
    std::vector<std::uint8_t> End(int last = 0) {
        ops.push_back(static_cast<std::uint8_t>(last));
        return ops;
    }
};

}  // namespace

TEST_F(QtGui, MenuFileBuildsTheBarAndTheToolbarAndPicksPostTheirCommands) {
    Write("zq7.men", kMenuFile);
    ASSERT_TRUE(Cmd("MENU.ReProgram " + Path("zq7.men")));
    QMenuBar* bar = frame->menuBar();
    ASSERT_TRUE(bar);
    EXPECT_EQ(Titles(bar), (QStringList{"&File", "&Window", "&Edit"}));
    ASSERT_TRUE(qtfe::GUI_FileMenu());
    EXPECT_EQ(Titles(qtfe::GUI_FileMenu()), (QStringList{"Open", "-", "Exit"}));
    // In MDI mode the Window menu gets the arrangement commands before the file's own items; the
    // Edit menu gets the front end's edit commands.
    ASSERT_TRUE(qtfe::GUI_WindowMenu());
    // Later entries are left out of the comparison, as the Window menu also lists the open
    // windows. The same cut is used for the Edit menu.
    EXPECT_EQ(Titles(qtfe::GUI_WindowMenu()).mid(0, 6),
              (QStringList{"Cascade", "Tile Horizontally", "Tile Vertically", "Arrange Icons", "-", "List"}));
    ASSERT_TRUE(qtfe::GUI_EditMenu());
    EXPECT_EQ(Titles(qtfe::GUI_EditMenu()).mid(0, 6),
              (QStringList{"&Undo\tCtrl+Z", "-", "Cu&t\tCtrl+X", "&Copy\tCtrl+C", "&Paste\tCtrl+V", "&Delete\tDel"}));

    QToolBar* tb = qtfe::GUI_Toolbar();
    ASSERT_TRUE(tb);
    ASSERT_EQ(tb->actions().size(), 3);
    EXPECT_EQ(tb->actions()[0]->toolTip(), "Stop");
    EXPECT_TRUE(tb->actions()[1]->isSeparator());
    EXPECT_EQ(tb->actions()[2]->toolTip(), "Go");
    EXPECT_FALSE(tb->actions()[2]->icon().isNull());

    // The menu file's ids count from 256 in the order sent: Open is 257.
    qttest::Posted().clear();
    // The recorder notes the event and also hands it to the window system's own queue. The code
    // can therefore be checked first, and Events() then runs the command whose output appears in
    // the message line.
    Find(qtfe::GUI_FileMenu(), "Open")->trigger();
    ASSERT_EQ(qt25::Codes(), std::vector<int>{0x4200 + 257});
    Events();
    EXPECT_NE(MessageLine().find("open"), std::string::npos) << MessageLine();

    // The STOP tool keeps its id and posts the break command.
    qttest::Posted().clear();
    // Enabled by hand so that the pick does not depend on the state the tool happens to have at
    // this point.
    tb->actions()[0]->setEnabled(true);
    tb->actions()[0]->trigger();
    EXPECT_EQ(qt25::Codes(), std::vector<int>{0x5000});
}

// The parser changes its text argument: the part after the comma is upper-cased and joined with a
// tab, even when no key is recognised. Flags add up from 4 for SHIFT, 8 for CTRL and 16 for ALT,
// so CTRL+SHIFT gives 12. Function keys count from 0x70: F19 is 0x70 + 18 = 0x82, and F20 is
// refused.
TEST(QtAccelerators, ItemTextsGiveKeysAndShownTexts) {
    struct Case {
        const char* text;
        bool parsed;
        int flags, key;
        const char* shown;
    } cases[] = {
        {"Word,CTRL+SHIFT+D", true, 12, 'D', "Word\tCTRL+SHIFT+D"},
        {"Run, ctrl+r", true, 8, 'R', "Run\tCTRL+R"},
        {"Help,F1", true, 0, 0x70, "Help\tF1"},
        {"Next,F12", true, 0, 0x7B, "Next\tF12"},
        {"Wide,F19", true, 0, 0x82, "Wide\tF19"},
        {"Far,F20", false, 0, 0, "Far\tF20"},
        {"Alt,ALT+5", true, 16, '5', "Alt\tALT+5"},
        {"Bad,CTRL+", false, 8, 0, "Bad\tCTRL+"},
        {"Long,Enter", false, 0, 0, "Long\tENTER"},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        qtfe::MenuAccel a;
        EXPECT_EQ(qtfe::GUI_ParseAccelerator(text, a), c.parsed) << c.text;
        EXPECT_EQ(text, c.shown) << c.text;
        // For a refused text just the result and the rewritten text count; flags and key in such a
        // row are not compared.
        if (!c.parsed) continue;
        EXPECT_EQ(a.flags, c.flags) << c.text;
        EXPECT_EQ(a.key, c.key) << c.text;
    }
}

TEST_F(QtFront, AcceleratorsPostTheirCommands) {
    qtfe::FrameWindow* f = Frame();
    // Builds one popup with two commands, whose key parts become accelerators in the order sent.
    Run(Items().Item(6, 1, "&Target").Item(2, 7, "Go,CTRL+G").Item(2, 8, "Step,F11").Item(8, 0, "").End());
    ASSERT_EQ(qtfe::GUI_Accelerators().size(), 2u);
    // The table stores 512 plus the item's id, and the posted code adds 0x4000 to that: 0x4000 +
    // 512 + 7 is the 0x4207 expected below.
    EXPECT_EQ(qtfe::GUI_Accelerators()[0].command, 512 + 7);
    QMenu* target = f->menuBar()->actions()[0]->menu();
    ASSERT_TRUE(target);
    EXPECT_EQ(Titles(target), (QStringList{"Go\tCTRL+G", "Step\tF11"}));
    // Shortcuts are matched in the active window, so the frame is made active before keys are sent
    // to it.
    f->activateWindow();
    QApplication::setActiveWindow(f);
    // Events are dropped while the core runs, so the state must be one that accepts them before
    // the keys are pressed.
    qtfe::GUI_SetDispatchState(qtfe::GUI_STATE_WAITING);
    QTest::keyClick(f, Qt::Key_G, Qt::ControlModifier);
    QTest::keyClick(f, Qt::Key_F11);
    EXPECT_EQ(qt25::Codes(), (std::vector<int>{0x4200 + 7, 0x4200 + 8}));

    // The fixed Ctrl+C: an edit control copies itself; a cell window is told to copy.
    std::vector<std::uint8_t> child = qt25::Ops({DL_CREATE_CHILD, 4, 0, 0});
    // The child's block follows the four bytes already in the list, hence the 4 in the offsets
    // below. Zeros serve for its other fields.
    child.resize(child.size() + DL_CHILD_BLOCK, 0);
    child[4 + DL_CHILD_WIDTH] = 10;
    child[4 + DL_CHILD_HEIGHT] = 2;
    qt25::Add(child, "cells");
    child.push_back(0);
    Run(child);
    qtfe::CellView* cell = f->Cell(4);
    ASSERT_TRUE(cell);
    cell->setFocus();
    QApplication::processEvents();
    qttest::Posted().clear();
    QTest::keyClick(cell, Qt::Key_C, Qt::ControlModifier);
    const auto copies = qt25::WithCode(0x620b);
    ASSERT_EQ(copies.size(), 1u);
    // Word 1 names the cell window by the number it was created with.
    EXPECT_EQ(qt25::Word(copies[0], 1), 4);
    EXPECT_EQ(qt25::Word(copies[0], 2), 12);
    f->Command()->line->setText("abc");
    f->Command()->line->selectAll();
    f->Command()->line->setFocus();
    QApplication::processEvents();
    // Cleared after the text and focus changes, because editing the command line posts reports of
    // its own that would hide the result of the key.
    qttest::Posted().clear();
    QGuiApplication::clipboard()->setText("");
    QTest::keyClick(f->Command()->line, Qt::Key_C, Qt::ControlModifier);
    EXPECT_TRUE(qttest::Posted().empty());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "abc");
}

TEST_F(QtFront, DescriptionSplitOverTwoOpcodesBuildsOneMenu) {
    qtfe::FrameWindow* f = Frame();
    Run(Items().Item(6, 1, "&Run").Item(2, 2, "One").End(255));
    // Item "Two" has no popup of its own: it lands in "&Run", which the first opcode left open.
    // The heading brings its own separator, so two items give three entries in "&Help".
    Run(Items(255).Item(2, 3, "Two").Item(8, 0, "").Item(6, 4, "&Help").Item(9, 5, "Heading").Item(3, 6, "Main").Item(8, 0, "").End());
    ASSERT_EQ(Titles(f->menuBar()), (QStringList{"&Run", "&Help"}));
    EXPECT_EQ(Titles(f->menuBar()->actions()[0]->menu()), (QStringList{"One", "Two"}));
    QMenu* help = f->menuBar()->actions()[1]->menu();
    EXPECT_EQ(Titles(help), (QStringList{"Heading", "-", "Main"}));
    EXPECT_FALSE(help->actions()[0]->isEnabled());   // a heading is not chosen
    EXPECT_TRUE(help->actions()[2]->font().bold());  // the default item
}

// Flags combine by OR: 0x22 is a checked command and 0x82 a grayed one.
TEST_F(QtFront, ItemFlagsAndCheckAreas) {
    qtfe::FrameWindow* f = Frame();
    Run(Items().Item(6, 1, "&Opts").Item(2 | 0x20, 2, "On").Item(2 | 0x80, 3, "Gray").Item(16, 0, "").Item(8, 0, "").End());
    QMenu* m = f->menuBar()->actions()[0]->menu();
    ASSERT_EQ(m->actions().size(), 3);
    EXPECT_TRUE(m->actions()[0]->isChecked());
    EXPECT_FALSE(m->actions()[1]->isEnabled());
    EXPECT_TRUE(m->actions()[1]->isCheckable());   // room for the check area on every item
    EXPECT_TRUE(m->actions()[2]->isSeparator());
}

TEST_F(QtFront, WithoutAWindowEntryThereIsNoWindowList) {
    Frame();
    Run(Items().Item(6, 1, "&File").Item(8, 0, "").End());
    EXPECT_EQ(qtfe::GUI_WindowMenu(), nullptr);
    std::vector<std::uint8_t> child = qt25::Ops({DL_CREATE_CHILD, 3, 0, 0});
    child.resize(child.size() + DL_CHILD_BLOCK, 0);
    child[4 + DL_CHILD_WIDTH] = 10;
    child[4 + DL_CHILD_HEIGHT] = 2;
    qt25::Add(child, "Win");
    child.push_back(0);
    Run(child);   // no Window menu to fill: nothing breaks
    // The window exists before this menu does, so its entry must come from the windows already
    // open, not from the creation of a new one.
    Run(Items().Item(6, 1, "&Window").Item(8, 0, "").End());
    ASSERT_TRUE(qtfe::GUI_WindowMenu());
    QAction* entry = Find(qtfe::GUI_WindowMenu(), "Win");
    ASSERT_TRUE(entry);
    // An entry carries 256 plus the window's number, here 259.
    EXPECT_EQ(entry->data().toInt(), 256 + 3);
}

TEST_F(QtFront, RecentFilesAndPageMenuPostTheirCodes) {
    Frame();
    Run(Items().Item(6, 1, "&File").Item(2, 2, "Open").Item(8, 0, "").End());
    std::vector<std::uint8_t> recent = qt25::Ops({DL_FILE_HISTORY});
    qt25::Add(recent, "a.cmm");
    // The bracketed prefix belongs to the entry but is not shown: the title is just b.cmm.
    qt25::Add(recent, "[:load]b.cmm");
    qt25::Add(recent, "");
    recent.push_back(DL_END);
    Run(recent);
    EXPECT_EQ(Titles(qtfe::GUI_FileMenu()), (QStringList{"Open", "a.cmm", "b.cmm"}));
    // A new list replaces the entries.
    recent = qt25::Ops({DL_FILE_HISTORY});
    qt25::Add(recent, "c.cmm");
    qt25::Add(recent, "");
    recent.push_back(DL_END);
    Run(recent);
    // The new list takes out the earlier recent files and leaves the menu's own "Open" alone.
    EXPECT_EQ(Titles(qtfe::GUI_FileMenu()), (QStringList{"Open", "c.cmm"}));
    qtfe::GUI_SetDispatchState(qtfe::GUI_STATE_WAITING);
    Find(qtfe::GUI_FileMenu(), "c.cmm")->trigger();

    // A flag byte stands before each page name and a 0 in its place ends the list. The page
    // flagged as current gets the check mark; the separator and "&New Page" come from the front
    // end.
    std::vector<std::uint8_t> pages = qt25::Ops({DL_PAGE_LIST, DL_PAGE_OTHER});
    qt25::Add(pages, "P1");
    pages.push_back(DL_PAGE_CURRENT);
    qt25::Add(pages, "P2");
    pages.push_back(0);
    Run(pages);
    ASSERT_TRUE(qtfe::GUI_PageMenu());
    EXPECT_EQ(Titles(qtfe::GUI_PageMenu()), (QStringList{"P1", "P2", "-", "&New Page"}));
    EXPECT_TRUE(qtfe::GUI_PageMenu()->actions()[1]->isChecked());
    qtfe::GUI_PageMenu()->actions()[3]->trigger();
    // Both picks are compared at once, as nothing cleared the record between them: the recent file
    // gives 0x4180 and the new page 0x4010 + 242 = 0x4102.
    EXPECT_EQ(qt25::Codes(), (std::vector<int>{0x4180, 0x4010 + 242}));
}

TEST_F(QtFront, PopupIsShownByTheDeferredStepAndItsChoicePosted) {
    Frame();
    Run(Items(3).Item(2, 0, "First").Item(2, 1, "Second").End());
    ASSERT_TRUE(qtfe::GUI_PendingPopup());
    EXPECT_FALSE(qtfe::GUI_PendingPopup()->isVisible());   // nothing modal inside the driver
    // Set up before the menu opens, because GUI_RunPendingModal() does not return until the popup
    // is finished; the timer fires inside that wait.
    QTimer::singleShot(50, [] {
        if (auto* m = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            m->actions()[1]->trigger();
            // Triggering an action from code does not close its menu, so the close is what lets
            // the waiting call return.
            m->close();
        }
    });
    qtfe::GUI_SetDispatchState(qtfe::GUI_STATE_WAITING);
    qtfe::GUI_RunPendingModal();
    EXPECT_EQ(qtfe::GUI_PendingPopup(), nullptr);
    EXPECT_EQ(qt25::Codes(), std::vector<int>{0x4200 + 1});
}

TEST_F(QtFront, TooManyMenuItemsWarnOnce) {
    qtfe::FrameWindow* f = Frame();
    Run(Items().Item(6, 1, "&Big").End(255));
    int sent = 1;
    // Four lists of 3000 items plus the popup make 12001 entries. The limit falls inside the last
    // list: 10000 are kept, the popup among them, which leaves 9999 in its menu. The 2001 items
    // left over share a single warning.
    for (int list = 0; list < 4; ++list) {
        Items more(255);
        for (int i = 0; i < 3000; ++i, ++sent) more.Item(2, sent, "x");
        Run(more.End(list == 3 ? 0 : 255));
    }
    EXPECT_EQ(boxes.shown, std::vector<std::string>{"too many menu items"});
    ASSERT_FALSE(f->menuBar()->actions().isEmpty());
    EXPECT_EQ(f->menuBar()->actions()[0]->menu()->actions().size(), 9999);
}

TEST_F(QtFront, EditCommandsFollowTheFocus) {
    qtfe::FrameWindow* f = Frame();
    Run(Items().Item(6, 1, "&Edit").Item(8, 0, "").End());
    QMenu* edit = qtfe::GUI_EditMenu();
    ASSERT_TRUE(edit);
    // Looks an edit command up by the id in its action's data. An id that is not in the menu reads
    // as disabled.
    auto enabled = [edit](int id) {
        for (QAction* a : edit->actions())
            if (a->data().toInt() == id) return a->isEnabled();
        return false;
    };
    f->activateWindow();
    QApplication::setActiveWindow(f);
    f->Command()->line->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), f->Command()->line);
    QGuiApplication::clipboard()->setText("");
    // The states are worked out from focus, selection and clipboard during this call, so it has to
    // be repeated after each change before looking at them.
    qtfe::GUI_UpdateEditCommands();
    EXPECT_FALSE(enabled(90));   // nothing to paste
    EXPECT_FALSE(enabled(89));   // no selection to cut
    EXPECT_TRUE(enabled(94));    // find: the command line
    EXPECT_FALSE(enabled(95));   // replace: edit children only
    EXPECT_FALSE(enabled(84));   // Goto Line is always grayed
    QGuiApplication::clipboard()->setText("x");
    f->Command()->line->setText("abc");
    f->Command()->line->selectAll();
    qtfe::GUI_UpdateEditCommands();
    EXPECT_TRUE(enabled(90));
    EXPECT_TRUE(enabled(89));
    // Paste from the menu goes into the command line.
    f->Command()->line->setText("");
    for (QAction* a : edit->actions())
        if (a->data().toInt() == 90) a->trigger();
    EXPECT_EQ(f->Command()->line->text(), "x");
}
