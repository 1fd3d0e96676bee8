// The toolbar's buttons and break button, the bars' visibility, and the status bar's fields,
// styles and progress as the user sees them.
#include <QAction>
#include <QStatusBar>
#include <QToolBar>

#include "posted_events.h"
#include "front/qt/desktop.h"
#include "front/qt/settings.h"

using qttest::QtFront;

namespace {

// Encodes a toolbar: the opcode and mode, then kind, 16-bit id, tip and icon for each item. The
// closing 0 sits where the next kind would be, so an item of kind 0 cannot be sent.
std::vector<std::uint8_t> Toolbar(int mode, std::vector<std::tuple<int, int, std::string, std::string>> items) {
    std::vector<std::uint8_t> ops = qt25::Ops({DL_TOOLBAR, static_cast<std::uint8_t>(mode)});
    for (auto& [kind, id, tip, icon] : items) {
        ops.push_back(static_cast<std::uint8_t>(kind));
        qt25::Add16(ops, id);
        qt25::Add(ops, tip);
        qt25::Add(ops, icon);
    }
    ops.push_back(0);
    return ops;
}

// Text for one field of the status bar. Field and style are cast to a byte each, so both must stay
// below 256.
std::vector<std::uint8_t> Status(int field, int style, const std::string& text) {
    std::vector<std::uint8_t> ops = qt25::Ops({DL_STATUS, static_cast<std::uint8_t>(field), static_cast<std::uint8_t>(style)});
    qt25::Add(ops, text);
    ops.push_back(DL_END);
    return ops;
}

// A layout travels as a status opcode with DL_STATUS_LAYOUT in the field's place. The widths end
// at a 0, so 0 cannot be a width itself.
std::vector<std::uint8_t> Layout(std::vector<std::uint8_t> widths) {
    std::vector<std::uint8_t> ops = qt25::Ops({DL_STATUS, DL_STATUS_LAYOUT, 0, DL_STATUS_LAYOUT});
    qt25::Append(ops, widths);
    ops.push_back(0);
    ops.push_back(DL_END);
    return ops;
}

// The code has a variable length: one byte for a plain value or DL_PROGRESS_CLEAR, three bytes
// when it starts with DL_PROGRESS_MOVING.
std::vector<std::uint8_t> Progress(std::vector<std::uint8_t> code, const std::string& text) {
    std::vector<std::uint8_t> ops = qt25::Ops({DL_PROGRESS});
    qt25::Append(ops, code);
    qt25::Add(ops, text);
    ops.push_back(DL_END);
    return ops;
}

QImage Grab(QWidget* w) { return w->grab().toImage(); }

}  // namespace

TEST_F(QtFront, ToolbarButtonsAppendReplaceAndPostTheirCommands) {
    Frame();
    // The item of kind 7 is left out, while the one of kind 16 takes an action of its own. Three
    // actions remain, with the break button at index 2.
    Run(Toolbar(1, {{2, 4, "Step", "S"}, {16, 0, "", ""}, {2, 0xFFFF, "Break", ":stop"}, {7, 9, "skipped", ""}}));
    QToolBar* tb = qtfe::GUI_Toolbar();
    ASSERT_TRUE(tb);
    ASSERT_EQ(tb->actions().size(), 3);
    EXPECT_EQ(tb->actions()[0]->toolTip(), "Step");
    // An ordinary button stores 512 plus its id; the id 0xFFFF is stored as 208 instead.
    EXPECT_EQ(tb->actions()[0]->data().toInt(), 512 + 4);
    EXPECT_EQ(tb->actions()[2]->data().toInt(), 208);
    // The break button is enabled exactly while the core is busy.
    EXPECT_FALSE(tb->actions()[2]->isEnabled());
    Run({DL_INPUT_MODE, DL_INPUT_BUSY, DL_END});
    EXPECT_TRUE(tb->actions()[2]->isEnabled());
    qtfe::GUI_SetDispatchState(qtfe::GUI_STATE_WAITING);
    tb->actions()[0]->trigger();
    tb->actions()[2]->trigger();
    // The stored number is not what gets posted: Step sends 0x4200 plus its id, the break button
    // the fixed code 0x5000.
    EXPECT_EQ(qt25::Codes(), (std::vector<int>{0x4200 + 4, 0x5000}));
    Run({DL_INPUT_MODE, 0, DL_END});
    EXPECT_FALSE(qtfe::GUI_Toolbar()->actions()[2]->isEnabled());

    // Mode 255 keeps the three actions and adds a fourth behind them; mode 1 then drops all four
    // before adding its own.
    Run(Toolbar(255, {{2, 5, "More", "M"}}));
    ASSERT_EQ(qtfe::GUI_Toolbar()->actions().size(), 4);
    EXPECT_EQ(qtfe::GUI_Toolbar()->actions()[3]->toolTip(), "More");
    Run(Toolbar(1, {{2, 6, "Only", "O"}}));
    ASSERT_EQ(qtfe::GUI_Toolbar()->actions().size(), 1);
    EXPECT_EQ(qtfe::GUI_Toolbar()->actions()[0]->toolTip(), "Only");
}

TEST_F(QtFront, BarVisibilityChangesAskForAFrameUpdateOnlyWhenItChanges) {
    qtfe::FrameWindow* f = Frame();
    Run(Toolbar(1, {{2, 1, "A", "A"}}));
    qtfe::GUI_SetDispatchState(qtfe::GUI_STATE_WAITING);
    // Both bars show already, so the deferred step must find nothing to report. Running it here
    // proves that no update was left pending.
    Run({DL_TOOLBAR_SHOWN, 1, 1});
    qtfe::GUI_RunPendingModal();
    EXPECT_TRUE(qttest::Posted().empty());
    Run({DL_TOOLBAR_SHOWN, 0, 0});
    QApplication::processEvents();
    EXPECT_FALSE(qtfe::GUI_Toolbar()->isVisible());
    EXPECT_FALSE(f->statusBar()->isVisible());
    EXPECT_TRUE(qttest::Posted().empty());   // the report waits for the deferred step
    qtfe::GUI_RunPendingModal();
    EXPECT_EQ(qt25::Codes(), std::vector<int>{0x6206});
    Run({DL_TOOLBAR_SHOWN, 1, 1});
    QApplication::processEvents();
    EXPECT_TRUE(qtfe::GUI_Toolbar()->isVisible());
    EXPECT_TRUE(f->statusBar()->isVisible());
}

TEST_F(QtFront, StatusBarFieldsFollowTheLayoutFromTheRight) {
    qtfe::FrameWindow* f = Frame();
    // Two widths make three fields: field 0 takes the space left over, fields 1 and 2 get the
    // widths 4 and 10 in that order.
    Run(Layout({4, 10}));
    ASSERT_EQ(qtfe::GUI_StatusFieldCount(), 3);
    const QRect f0 = qtfe::GUI_StatusFieldRect(0), f1 = qtfe::GUI_StatusFieldRect(1), f2 = qtfe::GUI_StatusFieldRect(2);
    const int barWidth = f->statusBar()->width();
    EXPECT_EQ(f2.right() + 1, barWidth - 20);   // room for the size grip
    const QFontMetrics m(QApplication::font());
    // A width in characters is measured on a sample text of that length, plus 8 pixels: ten
    // characters for field 2, the first four of them for field 1. The same application font must
    // be used here, or the pixel counts differ.
    EXPECT_EQ(f2.width(), m.horizontalAdvance("WWXXEEeeee") + 8);
    EXPECT_EQ(f1.width(), m.horizontalAdvance("WWXX") + 8);
    // Two pixels separate fields 1 and 2, whereas field 0 touches field 1 directly.
    EXPECT_EQ(f1.right() + 1, f2.left() - 2);
    EXPECT_EQ(f0.left(), 0);
    EXPECT_EQ(f0.right() + 1, f1.left());

    Run(Status(1, 1, "RUN"));
    Run(Status(2, 3, "12:00"));
    Run(Status(5, 0, "lost"));   // no such field: nothing visible changes
    Run(Status(0, 0, "ready"));
    EXPECT_EQ(qtfe::GUI_StatusFieldText(1), "RUN");
    EXPECT_EQ(qtfe::GUI_StatusFieldStyle(2), 3);
    EXPECT_EQ(qtfe::GUI_StatusFieldText(0), "ready");
    EXPECT_EQ(qtfe::GUI_StatusFieldCount(), 3);
    // Style 1: white on palette entry 24; style 3 normal text on entry 59.
    const QImage shot = Grab(f->statusBar());
    // Sampled near the right edge to hit the field's background and not its text.
    EXPECT_EQ(QColor(shot.pixel(f1.right() - 2, f1.center().y())), qtfe::GUI_PaletteColour(24));
    EXPECT_EQ(QColor(shot.pixel(f2.right() - 2, f2.center().y())), qtfe::GUI_PaletteColour(59));

    // A new layout empties every field.
    Run(Layout({4}));
    EXPECT_EQ(qtfe::GUI_StatusFieldCount(), 2);
    EXPECT_EQ(qtfe::GUI_StatusFieldText(0), "");
}

TEST_F(QtFront, ProgressFillsItsShareOfTheMessageField) {
    qtfe::FrameWindow* f = Frame();
    const QRgb face = f->statusBar()->palette().color(QPalette::Button).rgb(), shadow = f->statusBar()->palette().color(QPalette::Mid).rgb();
    // With equal colours the pixel checks below could not tell the filled part from the empty one.
    ASSERT_NE(face, shadow);
    // Colour at that share of the message field's width, inside its one-pixel border and close to
    // the bottom. The bar is grabbed anew on each call, so the result reflects the latest Run.
    auto at = [&](double share) {
        const QRect r = qtfe::GUI_StatusFieldRect(0).adjusted(1, 1, -1, -1);
        const QImage shot = Grab(f->statusBar());
        return shot.pixel(r.left() + static_cast<int>(r.width() * share), r.bottom() - 1);
    };
    // The value is not a percentage: 100 fills past a quarter of the field but stops before three
    // quarters.
    Run(Progress({100}, ""));
    EXPECT_EQ(qtfe::GUI_StatusProgressValue(), 100);
    EXPECT_EQ(qtfe::GUI_StatusProgressMark(), -1);
    EXPECT_EQ(at(0.25), shadow);
    EXPECT_EQ(at(0.75), face);

    // In the moving form the filled part need not start at the left: here the first quarter is
    // empty and the third is filled.
    Run(Progress({DL_PROGRESS_MOVING, 200, 100}, ""));
    EXPECT_EQ(at(0.25), face);
    EXPECT_EQ(at(0.75), shadow);

    // Any field's text ends the progress display.
    Run(Status(0, 0, "done"));
    EXPECT_EQ(qtfe::GUI_StatusProgressValue(), -1);
    EXPECT_EQ(at(0.25), face);
    // A value is shown again first, so that the -1 below comes from the clear code and not from
    // the earlier text.
    Run(Progress({50}, ""));
    Run(Progress({DL_PROGRESS_CLEAR}, ""));
    EXPECT_EQ(qtfe::GUI_StatusProgressValue(), -1);
}
