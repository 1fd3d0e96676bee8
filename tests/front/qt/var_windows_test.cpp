// The Var windows in the Qt front end with the program behind them: the watch window's header as
// Qt controls.
#include <QAbstractButton>
#include <QLineEdit>

#include "front/qt/dialog.h"
#include "front/qt/slots.h"
#include "session_fixture.h"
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
#endif
