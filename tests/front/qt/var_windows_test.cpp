// The Var windows in the Qt front end with the program behind them: the watch window's header,
// the Variable menu and the format dialog as Qt widgets.
#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>

#include "front/qt/dialog.h"
#include "front/qt/slots.h"
#include "session_fixture.h"
#include "win/mouse_event.h"
#include "win/window.h"

namespace {

// A body line of a Var window behind its tree markers, up to the unused cells, without its
// trailing blanks.
std::string BodyLine(const WindowRecord* w, int line) {
    constexpr char kUnused = 0x1A;
    std::string s;
    const ScreenCell* row = w->bodyOrigin + static_cast<long>(line) * w->bufferColumns;
    for (int c = 2; c < w->bufferColumns - w->maxFixedColumns && WIN_CellChar(row[c]) != kUnused; ++c)
        s += static_cast<char>(WIN_CellChar(row[c]));
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// The button or check box of a window's form with that caption, or null.
QAbstractButton* Control(const WindowRecord* w, const QString& caption) {
    const qtfe::GuiSlot* s = qtfe::GUI_Slot(w->slotId);
    if (!s || !s->controlParent) return nullptr;
    for (QAbstractButton* b : s->controlParent->findChildren<QAbstractButton*>())
        if (b->text() == caption) return b;
    return nullptr;
}

}  // namespace

#ifdef ZQ7_DEMO_PROGRAM
// The header's input field, the symbol button, Watch, View and the removal of all entries stand
// side by side; Watch adds the typed expression, View opens it in a view window, and the last
// button empties the window.
TEST_F(Session, TheWatchHeaderAddsViewsAndRemovesTheTypedExpressions) {
    Demo();
    Type("B::");
    Type("Var.Watch");
    WindowRecord* watch = WIN_WindowAt(0);
    const int slot = watch->slotId;
    auto* input = qobject_cast<QLineEdit*>(qtfe::GUI_DialogControl(slot, 0x2000));
    ASSERT_NE(input, nullptr);
    std::vector<QAbstractButton*> buttons;
    for (int field = 1; field <= 4; ++field) {
        auto* b = qobject_cast<QAbstractButton*>(qtfe::GUI_DialogControl(slot, 0x6000 + field));
        ASSERT_NE(b, nullptr) << field;
        buttons.push_back(b);
    }
    EXPECT_EQ(buttons[1]->text(), "Watch");
    EXPECT_EQ(buttons[2]->text(), "View");
    EXPECT_LE(input->geometry().right(), buttons[0]->x());
    for (std::size_t i = 1; i < buttons.size(); ++i) {
        EXPECT_LE(buttons[i - 1]->geometry().right(), buttons[i]->x()) << i;
        EXPECT_LE(buttons[i]->height(), 2 * input->height()) << i;
    }
    auto typeAndPress = [&](const char* text, QAbstractButton* button) {
        input->setFocus();
        QTest::keyClicks(input, text);
        button->click();
        Events();
    };
    typeAndPress("total", buttons[1]);
    EXPECT_EQ(BodyLine(watch, 0), "total = 0");
    typeAndPress("values[1]", buttons[2]);
    ASSERT_NE(WIN_WindowAt(0), watch) << "View opens a window of its own";
    EXPECT_EQ(BodyLine(WIN_WindowAt(0), 0), "values[1] = 0");
    EXPECT_EQ(BodyLine(watch, 1), "") << "the viewed expression is not watched";
    buttons[3]->click();
    Events();
    EXPECT_EQ(BodyLine(watch, 0), "");
}

// The format dialog of a selected entry: Hex ticked and applied redraws the entry in hex, Ok
// closes the dialog.
TEST_F(Session, TheFormatDialogAppliesItsSwitchesToTheEntry) {
    Demo();
    Type("B::");
    Type("Var.View values total");
    WindowRecord* view = WIN_WindowAt(0);
    Events();
    // A press on the entry's text selects it; the window's format request opens the dialog.
    const int x = (view->geometry.fixedColumns + 3) * view->cellWidth + 1;
    const int y = view->geometry.headerLines * view->cellHeight + 1;
    WIN_HandleMouseEvent(view->slotId, 2, x, y);
    WIN_HandleMouseEvent(view->slotId, 3, x, y);
    WIN_SetCurrentWindow(view);
    view->windowProc(view, 20);
    Events();
    ASSERT_EQ(WIN_WindowCount(), 2);
    WindowRecord* dialog = WIN_WindowAt(0);
    EXPECT_EQ(dialog->title, "Change Variable Format");
    QAbstractButton* hex = Control(dialog, "Hex");
    ASSERT_NE(hex, nullptr);
    EXPECT_TRUE(hex->isCheckable());
    EXPECT_FALSE(hex->isChecked());
    hex->click();
    Events();
    EXPECT_TRUE(hex->isChecked()) << "the tick comes back from the dialog's state";
    ASSERT_NE(Control(dialog, "Apply"), nullptr);
    Control(dialog, "Apply")->click();
    Events();
    EXPECT_EQ(BodyLine(view, 0), "values = (0x0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x0)");
    EXPECT_EQ(BodyLine(view, 1), "total = 0") << "the other entry keeps its format";
    Control(dialog, "Ok")->click();
    Events();
    EXPECT_EQ(WIN_WindowCount(), 1);
}

// SETUP.Var's dialog on the default format shows the Open and Recursive level choices as drop-down
// lists under the check boxes of their groups, each one line high.
TEST_F(Session, TheFormatDialogShowsItsLevelChoices) {
    Demo();
    Type("B::");
    Type("SETUP.Var");
    Events();
    ASSERT_EQ(WIN_WindowCount(), 1);
    WindowRecord* dialog = WIN_WindowAt(0);
    ASSERT_EQ(dialog->title, "Change Variable Format");
    const qtfe::GuiSlot* s = qtfe::GUI_Slot(dialog->slotId);
    ASSERT_TRUE(s && s->controlParent);
    const QList<QComboBox*> levels = s->controlParent->findChildren<QComboBox*>();
    ASSERT_EQ(levels.size(), 2);
    QAbstractButton* tree = Control(dialog, "TREE");
    QAbstractButton* pdump = Control(dialog, "PDUMP");
    ASSERT_TRUE(tree && pdump);
    for (QComboBox* level : levels) {
        EXPECT_TRUE(level->isVisible());
        EXPECT_GE(level->height(), tree->height() / 2);
        EXPECT_EQ(level->currentText(), "OFF");
    }
    const int below = std::min(levels[0]->y(), levels[1]->y());
    EXPECT_GT(below, std::min(tree->y(), pdump->y()));
    Control(dialog, "Cancel")->click();
    Events();
}

// The local menu of a Var window is a Qt pop-up of the Variable menu; its Add to Watch Window
// item opens the watch window with the selected element.
TEST_F(Session, TheVariableMenuIsAQtPopup) {
    Demo();
    Type("B::");
    Type("Var.View values");
    WindowRecord* view = WIN_WindowAt(0);
    Events();
    const int x = (view->geometry.fixedColumns + 3) * view->cellWidth + 1;
    const int y = view->geometry.headerLines * view->cellHeight + 1;
    WIN_HandleMouseEvent(view->slotId, 1, x, y);
    Events();
    QMenu* popup = qtfe::GUI_PendingPopup();
    ASSERT_NE(popup, nullptr);
    QStringList items;
    for (QAction* a : popup->actions()) {
        items << a->text();
        if (a->menu())
            for (QAction* inner : a->menu()->actions()) items << inner->text();   // the sub-menus' items
    }
    EXPECT_TRUE(items.contains("&Add to Watch Window")) << items.join('|').toStdString();
    EXPECT_TRUE(items.contains("View &Table")) << items.join('|').toStdString();
    QTimer::singleShot(50, [] {
        if (auto* m = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            for (QAction* a : m->actions())
                if (a->text() == "&Add to Watch Window") a->trigger();
            m->close();
        }
    });
    qtfe::GUI_SetDispatchState(qtfe::GUI_STATE_WAITING);
    qtfe::GUI_RunPendingModal();
    Events();
    WindowRecord* watch = WIN_FindWindowOfKind(42);
    ASSERT_NE(watch, nullptr);
    EXPECT_EQ(BodyLine(watch, 0), "values = (0, 0, 0, 0, 0, 0, 0, 0)");
}
#endif
