// Child windows, their bars and data areas, the command line and the dialogs of the Qt front end:
// what the user sees and the GuiEvents the window system receives.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QKeyEvent>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPushButton>

#include "front/qt/childwin.h"
#include "front/qt/cmdline.h"
#include "front/qt/desktop.h"
#include "front/qt/dialog.h"
#include "front/qt/icons.h"
#include "front/qt/linux_answers.h"
#include "win/icon_text.h"
#include "qt_fixture.h"

using qttest::Posted;
using qttest::QtFront;
using qttest::Text;

namespace {

// Fields of a create-child request under readable names, so that a test changes only what it is
// about and sends Ops() through Run. Except for the two texts and flags, which keeps 16 bits, a
// field is cut to its low byte, so a width of 300 would arrive as 44.
struct Child {
    int slot = 1, show = 0, icon = 0;
    std::string iconText;
    int flags = 0x40, scroll = 3, cellWidth = 8, cellHeight = 16, width = 80, height = 25;
    std::string title = "B::List";
    int buttons = 0;
    std::vector<std::uint8_t> Ops() const {
        // The order is fixed: opcode, slot, show state, icon, the optional icon text, the
        // fixed-size block, the title and last the button count. Tests that patch bytes afterwards
        // count from the front (4 bytes up to the block) or from the back (title, its end byte,
        // button count), so a new field would shift their offsets.
        std::vector<std::uint8_t> ops{DL_CREATE_CHILD, static_cast<std::uint8_t>(slot), static_cast<std::uint8_t>(show),
                                      static_cast<std::uint8_t>(icon)};
        // An icon text stands in front of the block, so the distance of 4 to the block's first
        // byte holds just for requests without one.
        if (icon == DL_ICON_TEXT) ops = Text(ops, iconText);
        // Bytes of the block that no field here sets stay 0; SplitBarPostsCells writes its
        // fixed-column bytes into the finished request instead.
        std::uint8_t block[DL_CHILD_BLOCK] = {};
        // The flags go low byte first: 0x0142 would become 0x42, 0x01.
        block[DL_CHILD_FLAGS] = static_cast<std::uint8_t>(flags);
        block[DL_CHILD_FLAGS + 1] = static_cast<std::uint8_t>(flags >> 8);
        block[DL_CHILD_SCROLL_BARS] = static_cast<std::uint8_t>(scroll);
        block[DL_CHILD_CELL_WIDTH] = static_cast<std::uint8_t>(cellWidth);
        block[DL_CHILD_CELL_HEIGHT] = static_cast<std::uint8_t>(cellHeight);
        block[DL_CHILD_WIDTH] = static_cast<std::uint8_t>(width);
        block[DL_CHILD_HEIGHT] = static_cast<std::uint8_t>(height);
        ops.insert(ops.end(), block, block + DL_CHILD_BLOCK);
        ops = Text(ops, title);
        ops.push_back(static_cast<std::uint8_t>(buttons));
        return ops;
    }
};

// The event's bytes as 16-bit words, low byte first: 0x0B, 0x62 gives 0x620b. Comparing i + 1 with
// the size leaves out an odd last byte and also holds for an empty event, where size() - 1 would
// wrap around.
std::vector<std::uint16_t> Words(const std::vector<std::uint8_t>& e) {
    std::vector<std::uint16_t> w;
    for (std::size_t i = 0; i + 1 < e.size(); i += 2) w.push_back(static_cast<std::uint16_t>(e[i] | (e[i + 1] << 8)));
    return w;
}

// The posted events of one code, as words.
std::vector<std::vector<std::uint16_t>> Events(std::uint16_t code) {
    // The result is a copy in posting order, so it outlives a later Posted().clear(); a call made
    // after more input has to be repeated to see the new events.
    std::vector<std::vector<std::uint16_t>> out;
    // The size test has to come first: an event of fewer than two bytes has no word 0 to compare.
    for (const auto& e : Posted())
        if (e.size() >= 2 && Words(e)[0] == code) out.push_back(Words(e));
    return out;
}

// Text inside an event is packed two characters to a word, low byte first. "abc" from word 3 is
// read as the low and high byte of word 3, then the low byte of word 4. The start counts words but
// the length counts characters, and the caller must make sure that the words reach that far.
std::string EventText(const std::vector<std::uint16_t>& words, std::size_t from, std::size_t length) {
    std::string t;
    for (std::size_t i = 0; i < length; ++i) t += static_cast<char>((words[from + i / 2] >> (8 * (i % 2))) & 0xFF);
    return t;
}

// Sends a key press alone, without a release. sendEvent returns after the widget has handled it,
// so the posted events can be checked at once. A line edit inserts the text argument and not the
// key code, which is why letters need both.
void Key(QWidget* w, int key, const QString& text = QString(), Qt::KeyboardModifiers m = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, key, m, text);
    QApplication::sendEvent(w, &press);
}

// Fixture for tests that start from one window that has settled on the frame; tests that need
// another frame or several windows call Frame and Run themselves.
class Windows : public QtFront {
protected:
    // Brings up a frame of 1000 x 800 and the child in it, and returns the frame. The order
    // matters: pending Qt events run first, then the events of the creation are dropped, so that a
    // test counts just what its own steps post.
    qtfe::FrameWindow* Open(const Child& c) {
        qtfe::FrameWindow* f = Frame(1000, 800);
        Run(c.Ops());
        QApplication::processEvents();
        Posted().clear();
        // The tests act as the user while the core waits for input, so the dispatch state is set
        // to waiting before they start.
        qtfe::GUI_SetDispatchState(qtfe::GUI_STATE_WAITING);
        return f;
    }
};

}  // namespace

TEST_F(Windows, SizeFormulaCascadeAndTitles) {
    qtfe::FrameWindow* f = Open(Child{});
    const qtfe::GuiSlot* s = qtfe::GUI_Slot(1);
    // The default child has 80 x 25 cells of 8 x 16 pixels, which is 640 x 400. Around that come
    // one scroll bar and two frame edges per direction plus 4 pixels, and the caption in the
    // height alone.
    EXPECT_EQ(s->windowSize, QSize(640 + qtfe::SM_CXVSCROLL + 2 * qtfe::SM_CXFRAME + 4,
                                   400 + qtfe::SM_CYHSCROLL + 2 * qtfe::SM_CYFRAME + qtfe::SM_CYCAPTION + 4));
    // The data area holds the 80 x 25 cells beside the scroll bars.
    EXPECT_EQ(f->Cell(1)->size(), QSize(640, 400));

    // The reset also starts the cascade afresh: the next window, in slot 2, gets the first place
    // and not the one after the window above.
    qtfe::GUI_ResetSlots();
    Child small;
    small.width = 10;
    small.height = 3;
    std::vector<QPoint> at;
    for (int slot = 2; slot <= 4; ++slot) {
        small.slot = slot;
        Run(small.Ops());
        at.push_back(f->CellWindow(slot)->pos());
    }
    // Each further window stands 20 pixels right of and below the one before, starting at (0, 10).
    EXPECT_EQ(at, (std::vector<QPoint>{{0, 10}, {20, 30}, {40, 50}}));

    Run({DL_TITLE_STATE, 2, 0x84, 'a', 'b', 'c', 0, DL_END});
    EXPECT_EQ(f->CellWindow(2)->windowTitle(), "[abc]");
    // This request brings no text. The brackets must go while "abc" stays, so the plain title has
    // to survive the bracketed display.
    Run({DL_TITLE_STATE, 2, 0, DL_END});
    EXPECT_EQ(f->CellWindow(2)->windowTitle(), "abc");
    // A title that already has its brackets does not get a second pair.
    EXPECT_EQ(qtfe::GUI_BracketTitle("[x]", true), "[x]");
}

TEST_F(Windows, ScrollButtonTrio) {
    using T = std::array<int, 4>;
    // The four numbers add up to the length. Three buttons of 17 need 51, so at 50 the outer two
    // get 50 / 3 = 16 and the middle one the remaining 18.
    EXPECT_EQ(qtfe::GUI_ScrollTrio(50, 17), (T{16, 18, 16, 0}));
    // At 60 the three full buttons fit, and the fourth number is the 9 pixels left over.
    EXPECT_EQ(qtfe::GUI_ScrollTrio(60, 17), (T{17, 17, 17, 9}));
    // Below two full buttons (34) the outer ones share the length by halves, and the middle one
    // keeps the odd pixel: none at 30, one at 31.
    EXPECT_EQ(qtfe::GUI_ScrollTrio(30, 17), (T{15, 0, 15, 0}));
    EXPECT_EQ(qtfe::GUI_ScrollTrio(31, 17), (T{15, 1, 15, 0}));
}

TEST_F(Windows, BuiltInIconsInFrontOfStop) {
    EXPECT_EQ(qtfe::GUI_BuiltinIconCount(), 199);
    EXPECT_EQ(qtfe::GUI_StopIconIndex(), 77);
    EXPECT_EQ(qtfe::GUI_FindBuiltinIcon("stop"), 77);
    EXPECT_EQ(qtfe::GUI_FindBuiltinIcon("NOSUCH"), -1);
    Frame();
    // The cases are the first icon number, the last one that gives an icon, which equals the index
    // of "stop", and the number just behind it, which gives none.
    for (auto [icon, expected] : {std::pair{1, ":DUMP"}, {77, ":FDX"}, {78, ""}}) {
        Child c;
        // The icon number serves as slot number too, so the three windows stand in slots of their
        // own and can be looked up by the same value.
        c.slot = icon;
        c.icon = icon;
        Run(c.Ops());
        EXPECT_EQ(qtfe::GUI_Slot(icon)->iconText, expected) << icon;
        EXPECT_EQ(qtfe::GUI_Slot(icon)->icon.isNull(), std::string(expected).empty()) << icon;
        // A window without an icon of its own shows the program's, like the frame.
        const QIcon wanted = std::string(expected).empty() ? qtfe::GUI_ProgramIcon() : qtfe::GUI_MakeWindowIcon(expected);
        // QIcon has no comparison operator, so both icons are rendered at 16 pixels and compared
        // as images.
        EXPECT_EQ(qtfe::GUI_Slot(icon)->hwnd->windowIcon().pixmap(16).toImage(), wanted.pixmap(16).toImage()) << icon;
    }
    EXPECT_EQ(qtfe::GUI_Frame()->windowIcon().pixmap(16).toImage(), qtfe::GUI_ProgramIcon().pixmap(16).toImage());
}

TEST_F(Windows, PicturesAndPackedIcons) {
    qtfe::IconIndices px;
    // A number repeats the letter behind it and a comma ends the row. The picture is stored row by
    // row, 16 to a row, so row 1 starts at px[16] with the X (0) followed by fifteen w (7), and
    // row 2 at px[32] with a single W (15). Cells after that W were not drawn and read 7.
    qtfe::GUI_DrawPicture("16W,X15w,W", px, false);
    EXPECT_EQ(px[0], 15);
    EXPECT_EQ(px[15], 15);
    EXPECT_EQ(px[16], 0);
    EXPECT_EQ(px[17], 7);
    EXPECT_EQ(px[32], 15);
    EXPECT_EQ(px[33], 7);
    // A mask drawing gives colour 0 where no letter stands, and the mask marks blanks transparent.
    qtfe::GUI_DrawPicture("R q", px, true);
    EXPECT_EQ(px[0], 9);
    EXPECT_EQ(px[1], 0);
    // The leftmost pixel is the highest bit and 1 means transparent. R clears bit 15, the blank
    // sets bit 14, q clears bit 13, and the 13 undrawn pixels set the bits of 0x1FFF.
    EXPECT_EQ(qtfe::GUI_PictureMask("R q")[0], 0x1FFF | 0x4000);
    // The packed form of the window system's encoder comes back as the same picture.
    IconPixels drawn = ICON_Blank();
    // The drawing is indexed by row, then column, so drawn[3][5] is the pixel checked below at 3 *
    // 16 + 5.
    drawn[0][0] = '@';
    drawn[3][5] = '@';
    const std::string packed = ICON_EncodeSignature(drawn);
    // The "=" in front marks the text as a packed picture and is not part of what the encoder
    // returns.
    qtfe::GUI_DrawIconText("=" + packed, px, false);
    EXPECT_EQ(px[0], 0);
    EXPECT_EQ(px[3 * 16 + 5], 0);
    EXPECT_EQ(px[1], 7);
}

TEST_F(Windows, StatesAreReportedOnceAndNotAtCreation) {
    Child c;
    c.show = 4;   // maximised
    qtfe::FrameWindow* f = Open(c);
    EXPECT_TRUE(Events(0x620b).empty());
    auto* sub = qobject_cast<QMdiSubWindow*>(f->CellWindow(1));
    ASSERT_NE(sub, nullptr);
    // Event 0x620b also carries mouse presses (kind 2) and activation (6 and 7), so just the kinds
    // 9 to 11 count as size states. The lambda queries the posted events anew on each call.
    auto sizeStates = [] {
        std::vector<std::vector<std::uint16_t>> out;
        for (const auto& e : Events(0x620b))
            if (e[2] >= 9 && e[2] <= 11) out.push_back(e);
        return out;
    };
    // The second call changes nothing and must post nothing: one event of kind 9 is expected for
    // both.
    sub->showMinimized();
    sub->showMinimized();
    QApplication::processEvents();
    ASSERT_EQ(sizeStates().size(), 1u);
    EXPECT_EQ(sizeStates()[0], (std::vector<std::uint16_t>{0x620b, 1, 9, 0, 0}));
    sub->showNormal();
    QApplication::processEvents();
    // The earlier event is still in the list, so the restore, kind 11, is the second one.
    ASSERT_EQ(sizeStates().size(), 2u);
    EXPECT_EQ(sizeStates()[1][2], 11);
    // Closing asks the core; the window stays.
    sub->close();
    // The close request goes to the core as 0x6203. The window must still be there afterwards,
    // because removing it is the core's decision.
    EXPECT_EQ(Events(0x6203).size(), 1u);
    EXPECT_NE(f->CellWindow(1), nullptr);
}

TEST_F(Windows, SystemMenuCommands) {
    Open(Child{});
    // Both font commands post 0x6208 and differ in word 2: 0xFFFF for 225 and 251 for 229.
    qtfe::GUI_ChildSystemCommand(1, 225);
    qtfe::GUI_ChildSystemCommand(1, 229);
    EXPECT_EQ(Events(0x6208)[0], (std::vector<std::uint16_t>{0x6208, 1, 0xFFFF}));
    EXPECT_EQ(Events(0x6208)[1], (std::vector<std::uint16_t>{0x6208, 1, 251}));
    // This command posts two events, 0x6207 and one more 0x6208 with word 2 at 0. back() picks
    // that one, since the two from above are still in the list.
    qtfe::GUI_ChildSystemCommand(1, 224);
    ASSERT_EQ(Events(0x6207).size(), 1u);
    EXPECT_EQ(Events(0x6208).back()[2], 0);
    // In context-help mode a font entry only names itself.
    qtfe::GUI_Frame()->helpMode = true;
    // Cleared after help mode is on, so that the count of 1 proves that the font command posted
    // its help event and nothing else.
    Posted().clear();
    qtfe::GUI_ChildSystemCommand(1, 227);
    EXPECT_EQ(Posted().size(), 1u);
    EXPECT_EQ(Events(0x621c)[0][1], 124);
    // The height is still the one from the creation: the font command was named but not carried
    // out.
    EXPECT_EQ(qtfe::GUI_Slot(1)->cellHeight, 16);
}

TEST_F(Windows, SnappingToWholeCells) {
    // A slot filled by hand is enough, since the snapping works on the slot's numbers and needs no
    // window.
    qtfe::GuiSlot s;
    s.flags = 0x40;
    s.cellWidth = 8;
    s.cellHeight = 16;
    // What the window is wider than its cells, as in the size formula but without a scroll bar,
    // because this slot has none set.
    const int ex = 2 * qtfe::SM_CXFRAME + 4;
    const QRect snapped = qtfe::GUI_SnapSizing(s, QRect(0, 0, ex + 8 * 10 + 5, 200), false, false, true, false);
    EXPECT_EQ(snapped.width() - ex, 88);   // 85 pixels round to 11 cells
    // 83 pixels are 10.375 cells and go down to 10, that is 80 pixels, where 85 (10.625 cells)
    // went up.
    EXPECT_EQ(qtfe::GUI_SnapSizing(s, QRect(0, 0, ex + 83, 200), false, false, true, false).width() - ex, 80);
}

TEST_F(Windows, DataAreaCellsAndDamage) {
    // A cell that is only partly visible counts: 641 / 8 is just over 80 and gives 81.
    EXPECT_EQ(qtfe::GUI_CellsOfPixels(QSize(641, 400), 8, 16), QSize(81, 25));
    // The arguments are left, top, right and bottom in pixels. The start rounds down (10 / 8 and
    // 20 / 16 give 1) and the end rounds up (20 / 8 and 40 / 16 are 2.5 and give 3), so partly
    // damaged cells are included.
    EXPECT_EQ(qtfe::GUI_DamagedCells(10, 20, 20, 40, 8, 16), (std::array<int, 4>{1, 1, 3, 3}));

    qtfe::FrameWindow* f = Open(Child{});
    qtfe::CellView* area = f->Cell(1);
    area->resize(641, 400);
    EXPECT_EQ(Events(0x6200).back(), (std::vector<std::uint16_t>{0x6200, 1, 81, 25}));
    // Damage from the window system is reported; the core's own painting is not.
    QApplication::processEvents();
    // The resize above also leaves painting to do. It has to run and its events have to go first,
    // or they would mix with the damage posted below.
    Posted().clear();
    // repaint paints before it returns, so the event can be checked without running the event
    // loop.
    area->repaint(QRect(10, 20, 10, 20));
    ASSERT_EQ(Events(0x6201).size(), 1u);
    // The event names the end column and row before the start ones, the other way round from
    // GUI_DamagedCells.
    EXPECT_EQ(Events(0x6201)[0], (std::vector<std::uint16_t>{0x6201, 1, 3, 3, 1, 1}));
    Posted().clear();
    // Painting a character updates the widget and so leads to a paint event as well; that one must
    // not come back as damage, or the core would paint the same cells again.
    Run({DL_CONTENTS, 1, 'x', DL_END_PAINT, DL_END});
    QApplication::processEvents();
    EXPECT_TRUE(Events(0x6201).empty());
    // Mouse and keys.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(9, 17), QPointF(9, 17), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(area, &press);
    // Mouse positions are posted in pixels of the data area, 9 and 17, and not in cells.
    EXPECT_EQ(Events(0x620b).back(), (std::vector<std::uint16_t>{0x620b, 1, 2, 9, 17}));
    Key(area, Qt::Key_PageDown);
    Key(area, Qt::Key_Left, QString(), Qt::ControlModifier);
    EXPECT_EQ(Events(0x6204)[0][2], 98);
    EXPECT_EQ(Events(0x6204)[1][2], 100);
    Key(area, Qt::Key_Escape);
    // Escape in the data area posts the same event as closing the window.
    EXPECT_EQ(Events(0x6203).size(), 1u);
}

// A window made larger keeps what the window system paints into its new cells: it sends a cell
// once, so a cell lost there would stay blank (or old) until the next full repaint.
TEST_F(Windows, AGrownDataAreaKeepsWhatIsPaintedIntoItsNewCells) {
    Child c;
    c.width = 20, c.height = 5;
    qtfe::FrameWindow* f = Open(c);
    qtfe::CellView* area = f->Cell(1);
    // Grows the area from 20 x 5 to 40 x 12 cells. The test runs no event loop before it paints,
    // so the grid has to grow during the resize itself.
    area->resize(40 * 8, 12 * 16);
    Run({DL_CONTENTS, 1, DL_POSITION, 35, 10, 'x', DL_END_PAINT, DL_END});
    // Column 35, row 10 lies outside the old grid. The low byte of a grid entry is its character;
    // the rest is masked off.
    EXPECT_EQ(area->Grid().At(35, 10) & 0xFF, static_cast<std::uint32_t>('x'));
    // The picture the cells are drawn into must have grown along with the grid, or the character
    // would be stored but not shown.
    EXPECT_GE(area->Picture().width(), 40 * 8);
    EXPECT_GE(area->Picture().height(), 12 * 16);
}

TEST_F(Windows, TooltipAndInlineEdit) {
    Open(Child{});
    Run(Text({DL_TOOLTIP, 1, 0, 2, 3, 4, 5}, "tip"));
    EXPECT_TRUE(qtfe::GUI_TooltipActive());
    EXPECT_EQ(qtfe::GUI_TooltipText(), "tip");
    // The four bytes are first column, first row, last column and last row, ends included: columns
    // 2 to 4 are 3 cells or 24 pixels, rows 3 to 5 are 3 lines or 48 pixels.
    EXPECT_EQ(qtfe::GUI_TooltipRect(), QRect(2 * 8, 3 * 16, 3 * 8, 3 * 16));
    Run(Text({DL_TOOLTIP, 1, 0, 0, 0, 0, 0}, ""));
    EXPECT_FALSE(qtfe::GUI_TooltipActive());

    Run(Text({DL_EDIT_FIELD, 1, DL_EDIT_SHOW, 10, 2, 0}, "ab"));
    QLineEdit* edit = qtfe::GUI_Slot(1)->inlineEdit;
    ASSERT_NE(edit, nullptr);
    // The field's place is given in cells: column 10 at 8 pixels each.
    EXPECT_EQ(edit->x(), 80);
    EXPECT_EQ(edit->x() + edit->width(), qtfe::GUI_Slot(1)->dataHwnd->width());   // width 0: to the right edge
    Posted().clear();
    // Typing alone stays in the field; only Return posts the text, with the typed letter behind
    // the "ab" that the request put in.
    Key(edit, Qt::Key_C, "c");
    EXPECT_TRUE(Posted().empty());
    Key(edit, Qt::Key_Return, "\r");
    ASSERT_EQ(Events(0x620e).size(), 1u);
    // In this event word 2 holds the length in characters and the text starts at word 3.
    EXPECT_EQ(EventText(Events(0x620e)[0], 3, Events(0x620e)[0][2]), "abc");
}

TEST_F(Windows, ScrollBarsSplitsAndTabs) {
    Child c;
    c.flags = 0x42;
    qtfe::FrameWindow* f = Open(c);
    // Behind the mode byte come three words, low byte first: count 100, position 5 and page 10.
    Run({DL_SCROLL_BAR, 1, 0x02, 100, 0, 5, 0, 10, 0, DL_END});
    QScrollBar* v = qtfe::GUI_Slot(1)->vScrollBar;
    EXPECT_EQ(v->property("count").toInt(), 100);
    EXPECT_EQ(v->property("page").toInt(), 10);
    EXPECT_EQ(v->value(), 5);
    Run({DL_SCROLL_BAR, 1, 0x22, 0x40, DL_END});
    EXPECT_EQ(qtfe::GUI_Slot(1)->dragBoxMode, 2);
    // The page is no longer the 10 sent before: with the drag box mode it becomes 333.
    EXPECT_EQ(v->property("page").toInt(), 333);
    Run({DL_SCROLL_BAR, 1, 0x81, DL_END});
    EXPECT_EQ(qtfe::GUI_Slot(1)->scrollFlags & 1, 0u);   // the slot's bit 1 takes the bar away
    // Column stops count from 1, so stop 9 stands at (9 - 1) * 8 = 64 pixels and stop 17 at 128.
    // 255 ends the list.
    Run({DL_COLUMN_STOPS, 1, 9, 17, 255, DL_END});
    const auto& markers = qtfe::GUI_Slot(1)->tabMarkers;
    ASSERT_TRUE(markers[0] && markers[1]);
    EXPECT_FALSE(markers[2]);
    EXPECT_EQ(markers[0]->x(), 64);
    EXPECT_EQ(markers[1]->x(), 128);
    // A new list replaces the old one: the marker whose stop is missing is removed, which the
    // reference taken above shows without another lookup.
    Run({DL_COLUMN_STOPS, 1, 9, 255, DL_END});
    EXPECT_FALSE(markers[1]);
    (void)f;
}

TEST_F(Windows, WindowButtonBar) {
    Child c;
    c.buttons = 4;
    Open(c);
    // Kind 2 "One", kind 1 (a state only: no new button), kind 0x82 "Two" disabled.
    std::vector<std::uint8_t> ops = Text({DL_LOCAL_MENU, 1, 2, 0, 0}, "One");
    // An item is a kind byte, two more bytes and a text. Kind 1 takes no button of its own, so
    // "Two" lands on keys[1] although it is the third item.
    ops.insert(ops.end(), {1, 0, 0});
    ops = Text(ops, "");
    // Kind 2 with 0x80 added: a button as before, but disabled.
    ops.insert(ops.end(), {0x82, 0, 0});
    ops = Text(ops, "Two");
    // A 0 where the next kind byte would stand ends the list.
    ops.push_back(0);
    ops.push_back(DL_END);
    Run(ops);
    const auto& keys = qtfe::GUI_Slot(1)->softkeys;
    EXPECT_EQ(keys[0]->text(), "One");
    EXPECT_EQ(keys[1]->text(), "Two");
    EXPECT_FALSE(keys[1]->isEnabled());
    Posted().clear();
    keys[3]->click();
    // A click posts the button's index with 0x8000 added. The fourth button got no item from the
    // menu and still reports itself.
    EXPECT_EQ(Events(0x620a)[0], (std::vector<std::uint16_t>{0x620a, 1, 0x8003}));
}

// The captions the debugger's windows give their buttons fit their buttons, which lie side by
// side without covering one another; a caption too long for its button keeps its start.
TEST_F(Windows, WindowButtonCaptionsFitTheirButtons) {
    Child c;
    c.buttons = 4;
    Open(c);
    const char* const captions[] = {"Set here ...", "Modify here", "Disassemble here", "Go Till There"};
    std::vector<std::uint8_t> ops{DL_LOCAL_MENU, 1};
    for (const char* caption : captions) {
        ops.insert(ops.end(), {2, 0, 0});
        ops = Text(ops, caption);
    }
    ops.push_back(0);
    ops.push_back(DL_END);
    Run(ops);
    const auto& keys = qtfe::GUI_Slot(1)->softkeys;
    for (std::size_t i = 0; i < 4; ++i) {
        const QPushButton* b = keys[i];
        const QString shown = b->text();
        // Shown is either the whole caption or a beginning of it with an ellipsis (U+2026) as the
        // last character; chopped(1) takes that off before the comparison.
        EXPECT_TRUE(shown == captions[i] || (shown.endsWith(QChar(0x2026)) && QString(captions[i]).startsWith(shown.chopped(1)))) << shown.toStdString();
        // At least 8 pixels of the button's width must stay free beside the text.
        EXPECT_LE(QFontMetrics(b->font()).horizontalAdvance(b->text()), b->width() - 8) << captions[i];
        if (i > 0) {
            EXPECT_GE(b->x(), keys[i - 1]->x() + keys[i - 1]->width());
        }
    }
}

// A button shows its menu label without the mnemonic markers the pop-up menu underlines by ("&&"
// is an '&' of the label, which the button escapes in turn).
TEST_F(Windows, WindowButtonCaptionsDropTheMenuMnemonics) {
    Child c;
    c.buttons = 3;
    Open(c);
    // The marker is tried in front of and inside a word. text() returns the text as it was set, so
    // the doubled '&' is still there, and Qt draws it as a single one.
    const std::pair<const char*, const char*> cases[] = {{"&View", "View"}, {"Vie&w", "View"}, {"A && B", "A && B"}};
    std::vector<std::uint8_t> ops{DL_LOCAL_MENU, 1};
    for (const auto& [label, shown] : cases) {
        ops.insert(ops.end(), {2, 0, 0});
        ops = Text(ops, label);
    }
    ops.push_back(0);
    ops.push_back(DL_END);
    Run(ops);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(qtfe::GUI_Slot(1)->softkeys[i]->text().toStdString(), cases[i].second);
}

// An icon with its label, as the list window's buttons have them, stays inside its button: a
// wider picture is centred and clipped, losing the icon and the label's end.
TEST_F(Windows, WindowButtonIconsWithLabelsFitTheirButtons) {
    Child c;
    c.buttons = 2;
    Open(c);
    std::vector<std::uint8_t> ops{DL_LOCAL_MENU, 1};
    for (const char* caption : {"[:gotill]Go Till There", "[:ilist]List There"}) {
        ops.insert(ops.end(), {2, 0, 0});
        ops = Text(ops, caption);
    }
    ops.push_back(0);
    ops.push_back(DL_END);
    Run(ops);
    for (std::size_t i = 0; i < 2; ++i) {
        const QPushButton* b = qtfe::GUI_Slot(1)->softkeys[i];
        ASSERT_FALSE(b->icon().isNull()) << i;
        // The label is drawn into the picture, so the button has no text to measure and the checks
        // below use the icon's width.
        EXPECT_TRUE(b->text().isEmpty());
        EXPECT_GT(b->iconSize().width(), 16) << "the label is part of the picture";
        // The same 8 pixels stay free as with plain captions.
        EXPECT_LE(b->iconSize().width(), b->width() - 8) << i;
    }
}

TEST_F(Windows, CommandLineLinesPromptAndKeys) {
    qtfe::FrameWindow* f = Frame();
    qtfe::GUI_SetDispatchState(qtfe::GUI_STATE_WAITING);
    QLineEdit* line = f->Command()->line;
    Posted().clear();
    // Return on an empty line is posted too: an event of four words, with 1 in word 3 and no text
    // behind it.
    Key(line, Qt::Key_Return, "\r");
    ASSERT_EQ(Events(0x6202).size(), 1u);
    EXPECT_EQ(Events(0x6202)[0], (std::vector<std::uint16_t>{0x6202, 0, 0, 1}));

    Posted().clear();
    // Each line break ends a command, so this paste makes three events. The last break adds no
    // fourth, empty one.
    QGuiApplication::clipboard()->setText("a\nb\nc\n");
    Key(line, Qt::Key_V, "\x16", Qt::ControlModifier);
    const auto lines = Events(0x6202);
    ASSERT_EQ(lines.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(lines[static_cast<std::size_t>(i)][3], 1);
        // In a command line event the text starts at word 4.
        EXPECT_EQ(EventText(lines[static_cast<std::size_t>(i)], 4, 1), std::string(1, static_cast<char>('a' + i)));
    }
    // The pasted lines have been posted and must not stay behind in the input field.
    EXPECT_TRUE(line->text().isEmpty());

    Run(Text({DL_COMMAND_LINE, DL_COMMAND_PROMPT}, "B::"));
    EXPECT_EQ(line->x(), 31);
    EXPECT_EQ(qtfe::GUI_SoftKeysThatFit(500), 7);
    f->Command()->resize(500, f->Command()->height());
    // The bar shows as many soft keys as fit its width: at 500 pixels these are 7, so keys[6] is
    // the last one visible.
    EXPECT_EQ(f->SoftKeysShown(), 7);
    // isVisibleTo asks just about the key within its bar, so the answer does not depend on whether
    // the frame itself is on the screen.
    EXPECT_TRUE(f->Command()->keys[6]->isVisibleTo(f->Command()));
    EXPECT_FALSE(f->Command()->keys[7]->isVisibleTo(f->Command()));
}

namespace {

// Appends one form control. The bytes go right and bottom before left and top, the same order as
// the parameters. The list is passed by value, so the caller has to assign the result.
std::vector<std::uint8_t> Item(std::vector<std::uint8_t> ops, int kind, int r, int b, int l, int t, const std::string& text) {
    ops.insert(ops.end(), {static_cast<std::uint8_t>(kind), static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(b),
                           static_cast<std::uint8_t>(l), static_cast<std::uint8_t>(t)});
    return Text(ops, text);
}

}  // namespace

// A frame's title wider than the frame's band is shown whole in a smaller font, not cut at the
// band's end in the middle of a letter: its closing blank stays inside the band.
TEST_F(Windows, AFrameTitleTooWideForItsFrameIsShownWhole) {
    Child d;
    d.flags = 0x04;
    d.width = 30;
    d.height = 10;
    Open(d);
    std::vector<std::uint8_t> ops{DL_FORM_CONTROLS, 1};
    ops = Item(ops, 4, 23, 12, 0, 0, "implementation");
    ops.push_back(0);
    ops.push_back(DL_END);
    Run(ops);
    QWidget* box = qtfe::GUI_DialogControl(1, 0x1000);
    ASSERT_NE(box, nullptr);
    // grab renders the widget into a picture, so the test looks at the pixels drawn and not at
    // what the widget says about its text.
    const QImage shot = box->grab().toImage();
    const int cw = qtfe::GUI_DialogCellWidth(), lh = qtfe::GUI_DialogLineHeight();
    // The band for the title ends one dialog cell before the frame's right edge.
    const int bandRight = box->width() - cw;
    // Starts at -1, so that a title that is not drawn at all fails the first check below and does
    // not pass as one that fits.
    int rightmost = -1;
    for (int y = 0; y < lh; ++y) {
        // That line runs through the middle of the title's text line and on to the right edge; its
        // dark pixels would count as letters.
        if (y >= lh / 2 - 1 && y <= lh / 2 + 1) continue;   // the frame's top line
        for (int x = 0; x < shot.width(); ++x) {
            const QColor c(shot.pixel(x, y));
            // The three colours add up to at most 765, so a sum below 200 is a dark pixel of the
            // letters.
            if (c.red() + c.green() + c.blue() < 200) rightmost = std::max(rightmost, x);
        }
    }
    EXPECT_GT(rightmost, cw + 40);   // the title is drawn
    EXPECT_LT(rightmost, bandRight - 2) << "the title runs into the band's end";
}

TEST_F(Windows, DialogControlsAndStates) {
    Child d;
    d.flags = 0x04;   // a form without the child-window bits: a dialog window
    d.width = 30;
    d.height = 10;
    Open(d);
    std::vector<std::uint8_t> ops{DL_FORM_CONTROLS, 1};
    // The position in the list is the field number: label 0, input 1, frame 2, check box 3, button
    // 4. A control is found under its field number plus a base for its sort: 0x1000 for labels and
    // frames, 0x2000 for inputs, 0x6000 for check boxes and buttons.
    ops = Item(ops, 5, 10, 3, 0, 0, "Name");
    ops = Item(ops, 6, 30, 3, 12, 0, "");
    ops = Item(ops, 4, 40, 12, 0, 4, "Group");
    ops = Item(ops, 1, 10, 7, 2, 8, "Check");
    // A button may bring two captions separated by a comma; it starts with the first, and an
    // update can switch to the second.
    ops = Item(ops, 3, 20, 11, 2, 12, "A,B");
    ops.push_back(255);   // goes on
    ops.push_back(DL_END);
    Run(ops);
    EXPECT_NE(qtfe::GUI_DialogControl(1, 0x1000), nullptr);
    EXPECT_NE(qtfe::GUI_DialogControl(1, 0x2001), nullptr);
    auto* button = qobject_cast<QPushButton*>(qtfe::GUI_DialogControl(1, 0x6004));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), "A");
    // The continued list numbers on and keeps the first one's controls.
    std::vector<std::uint8_t> more{DL_FORM_CONTROLS, 1};
    // The list before ended with 255, so this button becomes field 5 and not field 0. The doubled
    // bracket stands for one '[' of the caption.
    more = Item(more, 3, 20, 15, 2, 16, "[[x");
    more.push_back(0);
    more.push_back(DL_END);
    Run(more);
    ASSERT_NE(qtfe::GUI_DialogControl(1, 0x6005), nullptr);
    EXPECT_EQ(qobject_cast<QPushButton*>(qtfe::GUI_DialogControl(1, 0x6005))->text(), "[x");
    EXPECT_NE(qtfe::GUI_DialogControl(1, 0x6004), nullptr);

    // Two records, each with kind and field number first: button 4 gets state 1, and input 1 gets
    // the text "hi", closed by its 0. The next 0 ends the update.
    Run({DL_FORM_UPDATE, 1, 3, 4, 0, 1, 6, 1, 0, 0, 'h', 'i', 0, 0, DL_END});
    EXPECT_EQ(button->text(), "B");
    EXPECT_TRUE(button->isEnabled());
    auto* edit = qobject_cast<QLineEdit*>(qtfe::GUI_DialogControl(1, 0x2001));
    EXPECT_EQ(edit->text(), "hi");
    // In the button's state bit 0 selects the second caption and bit 1 disables: 1 gave an enabled
    // "B", 3 gives a disabled one.
    Run({DL_FORM_UPDATE, 1, 3, 4, 0, 3, 0, DL_END});
    EXPECT_EQ(button->text(), "B");
    EXPECT_FALSE(button->isEnabled());

    // A typed value goes back when Enter commits it; a click posts the control.
    Posted().clear();
    edit->setFocus();
    Key(edit, Qt::Key_Z, "z");
    EXPECT_EQ(edit->palette().color(QPalette::Text), qtfe::GUI_PaletteColour(24));   // changed, not yet posted
    Key(edit, Qt::Key_Return, "\r");
    EXPECT_NE(edit->palette().color(QPalette::Text), qtfe::GUI_PaletteColour(24));
    ASSERT_EQ(Events(0x6211).size(), 1u);
    const auto t = Events(0x6211)[0];
    EXPECT_EQ(t[1], 1);
    EXPECT_EQ(t[4], 1);   // field index
    // In this event the text starts at word 5, behind the field index, and word 2 is its length.
    // The typed z follows the "hi" of the update.
    EXPECT_EQ(EventText(t, 5, t[2]), "hiz");
    qobject_cast<QCheckBox*>(qtfe::GUI_DialogControl(1, 0x6003))->click();
    // A control posts its plain field number, without the 0x8000 that the window's own buttons
    // add.
    EXPECT_EQ(Events(0x620a).back(), (std::vector<std::uint16_t>{0x620a, 1, 3}));

    // A fresh list whose first kind byte is 0 removes every control.
    Run({DL_FORM_CONTROLS, 1, 0, DL_END});
    EXPECT_EQ(qtfe::GUI_DialogControl(1, 0x2001), nullptr);
    EXPECT_EQ(qtfe::GUI_DialogControl(1, 0x6005), nullptr);
}

TEST_F(Windows, ListEntriesAndBars) {
    // An entry that starts with byte 2 is left out, and a byte 1 in front is taken off while its
    // entry stays.
    EXPECT_EQ(qtfe::GUI_ListEntries("\x02hidden,\x01mark,x", ',', true), (std::vector<std::string>{"mark", "x"}));
    const std::vector<std::string> abc{"a", "b", "c"};
    // The entry is put in front of the target as counted before the move: "a" to 2 lands before
    // "c". A target of -1 means the end.
    EXPECT_EQ(qtfe::GUI_DragListOrder(abc, 0, 2), "b,a,c");
    EXPECT_EQ(qtfe::GUI_DragListOrder(abc, 0, -1), "b,c,a");
    // Dropped on itself, the result is just the dragged entry and not the unchanged list.
    EXPECT_EQ(qtfe::GUI_DragListOrder(abc, 0, 0), "a");
    using S = std::array<int, 2>;
    EXPECT_EQ(qtfe::GUI_BarStrip(0, 200, 50), (S{0, 50}));
    // At the full value the first number stops at 49, one short of the width of 50.
    EXPECT_EQ(qtfe::GUI_BarStrip(200, 200, 50), (S{49, 50}));
    // With a total of 0 no share can be worked out, and the strip is empty.
    EXPECT_EQ(qtfe::GUI_BarStrip(0, 0, 50), (S{0, 0}));
}

TEST_F(Windows, ButtonImages) {
    Frame();
    std::string text = "[:STOP]Halt";
    const qtfe::ButtonImage image = qtfe::GUI_MakeButtonImage(text, 100, true);
    // The call changes its text argument: the icon's name in brackets is replaced by one blank in
    // front of the label.
    EXPECT_EQ(text, " Halt");
    ASSERT_TRUE(image.made);
    EXPECT_GT(image.picture.width(), 16);
    EXPECT_EQ(image.mask.width(), image.picture.width());
    EXPECT_EQ(image.mask.pixelIndex(image.picture.width() - 1, 0), 1u);   // right of the label: transparent
    std::string brackets = "[[abc";
    // A doubled bracket is a literal one: there is no picture, and one of the two is removed from
    // the text.
    EXPECT_FALSE(qtfe::GUI_MakeButtonImage(brackets, 100, true).made);
    EXPECT_EQ(brackets, "[abc");
    std::string unknown = "[:NOSUCHNAME]x";
    // A name that is not found makes no picture, but its brackets go all the same, so the user
    // never sees them.
    EXPECT_FALSE(qtfe::GUI_MakeButtonImage(unknown, 100, true).made);
    EXPECT_EQ(unknown, " x");
    std::string menu = ":stop";
    // Without the label the picture is the bare icon of 16 x 16 pixels, and the text is left as it
    // was.
    const qtfe::ButtonImage alone = qtfe::GUI_MakeButtonImage(menu, 0, false);
    ASSERT_TRUE(alone.made);
    EXPECT_EQ(alone.picture.size(), QSize(16, 16));
    EXPECT_EQ(menu, ":stop");
}

TEST_F(Windows, ButtonBarInputField) {
    Child c;
    c.buttons = 2;
    Open(c);
    // An item of kind 3 puts an input field into the bar instead of a button.
    std::vector<std::uint8_t> ops = Text({DL_LOCAL_MENU, 1, 3, 0, 0}, "Find");
    ops.push_back(0);
    ops.push_back(DL_END);
    Run(ops);
    QLineEdit* edit = qtfe::GUI_Slot(1)->barEdit;
    ASSERT_NE(edit, nullptr);
    Posted().clear();
    // Unlike the inline edit field, this one posts its text on the key press already, so one
    // letter, Return and Escape make three events.
    Key(edit, Qt::Key_A, "a");
    Key(edit, Qt::Key_Return, "\r");
    Key(edit, Qt::Key_Escape);
    const auto texts = Events(0x620e);
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(EventText(texts[0], 3, texts[0][2]), "a");
    EXPECT_EQ(EventText(texts[1], 3, texts[1][2]), "a");
    EXPECT_EQ(texts[2][2], 0);   // Escape: the empty text, a cancel
    EXPECT_TRUE(edit->text().isEmpty());
}

TEST_F(Windows, ScrollButtonsRepeatAndSplitBars) {
    Child c;
    c.scroll = 3 | 4;   // horizontal scroll buttons
    qtfe::FrameWindow* f = Open(c);
    (void)f;
    QWidget* right = qtfe::GUI_Slot(1)->hScrollParts[2];
    ASSERT_NE(right, nullptr);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // The press itself posts the first step; the ticks just repeat it. Calling the tick by hand
    // keeps the test free of waiting times.
    QApplication::sendEvent(right, &press);
    ASSERT_EQ(Events(0x6204).size(), 1u);
    EXPECT_EQ(Events(0x6204)[0], (std::vector<std::uint16_t>{0x6204, 1, 17, 0}));
    qtfe::GUI_ScrollRepeatTick();   // the first tick is skipped
    EXPECT_EQ(Events(0x6204).size(), 1u);
    qtfe::GUI_ScrollRepeatTick();
    EXPECT_EQ(Events(0x6204).size(), 2u);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    // The release ends the repetition: the tick after it posts nothing, and the count stays at 2.
    QApplication::sendEvent(right, &release);
    qtfe::GUI_ScrollRepeatTick();
    EXPECT_EQ(Events(0x6204).size(), 2u);
}

TEST_F(Windows, SplitBarPostsCells) {
    Child c;
    Open(c);
    qtfe::GuiSlot* s = qtfe::GUI_Slot(1);
    // A window with a scale: op 30's scale byte, then a split bar to drag.
    qtfe::GUI_ResetSlots();
    std::vector<std::uint8_t> ops = c.Ops();
    // The block starts behind opcode, slot, show state and icon, hence the 4; that holds because
    // this child has no icon text.
    ops[4 + DL_CHILD_MAX_FIXED] = 1;
    ops[4 + DL_CHILD_FIXED] = 4;
    Run(ops);
    // Looked up again, because the reset and the new request came after the first lookup.
    s = qtfe::GUI_Slot(1);
    ASSERT_NE(s->hSplit, nullptr);
    // The four fixed columns end at 32 pixels, and the bar lies directly in front of that edge
    // with its own thickness.
    EXPECT_EQ(s->hSplit->x(), 4 * 8 - qtfe::kSplitThickness);
    Posted().clear();
    // Takes x in the client area and converts it to the bar's own coordinates on each call, since
    // the bar may have moved after the last one.
    auto drag = [&](int x) {
        const QPoint local = s->hSplit->mapFrom(s->client.data(), QPoint(x, 0));
        // For a move Qt expects no button as the cause but the held one in the button state;
        // without that the bar would see a move with nothing pressed.
        QMouseEvent move(QEvent::MouseMove, local, s->hSplit->mapToGlobal(local), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(s->hSplit, &move);
    };
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(s->hSplit, &press);
    qtfe::GUI_SetDispatchState(qtfe::GUI_STATE_WAITING);
    drag(40);
    drag(0);
    ASSERT_EQ(Events(0x6205).size(), 2u);
    EXPECT_EQ(Events(0x6205)[0], (std::vector<std::uint16_t>{0x6205, 1, 1, 6}));
    // Dragged to the left edge, the bar reports 0 cells; a negative count would show up as a large
    // word here.
    EXPECT_EQ(Events(0x6205)[1][3], 0);
}

TEST_F(Windows, DialogResizeListsAndEscape) {
    Child d;
    d.flags = 0x04;
    d.width = 20;
    d.height = 8;
    qtfe::FrameWindow* f = Open(d);
    (void)f;
    qtfe::GuiSlot* s = qtfe::GUI_Slot(1);
    const int m = qtfe::GUI_DialogMargin(), cw = qtfe::GUI_DialogCellWidth(), lh = qtfe::GUI_DialogLineHeight();
    // Margins on both sides plus 10 cells and 5 lines, so the size comes out as exactly 10 x 5.
    s->client->resize(2 * m + 10 * cw, 2 * m + 5 * lh);
    EXPECT_EQ(Events(0x6200).back(), (std::vector<std::uint16_t>{0x6200, 1, 10, 5}));
    s->client->resize(2 * m + 10 * cw + 1, 2 * m + 5 * lh + 1);
    // One pixel more in each direction already counts as a further cell and a further line.
    EXPECT_EQ(Events(0x6200).back(), (std::vector<std::uint16_t>{0x6200, 1, 11, 6}));

    std::vector<std::uint8_t> ops{DL_FORM_CONTROLS, 1};
    // The same bytes Item would append: kind, right, bottom, left, top. Kind 19 is a list, found
    // under 0x3000 plus its field number, in which several entries can be selected.
    ops.insert(ops.end(), {19, 30, 20, 0, 0});
    ops = Text(ops, "a,b,c,d");
    ops.insert(ops.end(), {6, 30, 23, 0, 21});
    ops = Text(ops, "");
    ops.push_back(0);
    ops.push_back(DL_END);
    Run(ops);
    auto* list = qobject_cast<QListWidget*>(qtfe::GUI_DialogControl(1, 0x3000));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->count(), 4);
    Posted().clear();
    list->item(1)->setSelected(true);
    list->item(3)->setSelected(true);
    // Each change of the selection may post, so the last event counts. It carries the selected
    // entries joined by commas.
    const auto t = Events(0x6211).back();
    EXPECT_EQ(EventText(t, 5, t[2]), "b,d");

    QLineEdit* edit = qobject_cast<QLineEdit*>(qtfe::GUI_DialogControl(1, 0x2001));
    ASSERT_NE(edit, nullptr);
    Config("NOESCAPE");
    Posted().clear();
    Key(edit, Qt::Key_Escape);
    // With NOESCAPE set, Escape in an input field no longer asks for the window to be closed.
    EXPECT_TRUE(Events(0x6203).empty());
}

TEST_F(Windows, ActivationIsReported) {
    qtfe::FrameWindow* f = Open(Child{});
    Child second;
    second.slot = 2;
    Run(second.Ops());
    QApplication::processEvents();
    qtfe::GUI_SetDispatchState(qtfe::GUI_STATE_WAITING);
    // Window 1 is made active first and the events so far are dropped, so that the next call is a
    // real change from 1 to 2.
    f->MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(f->CellWindow(1)));
    Posted().clear();
    f->MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(f->CellWindow(2)));
    QApplication::processEvents();
    const auto e = Events(0x620b);
    // Looks through the whole list, since one change posts an event for both windows and their
    // order is not part of the test.
    auto has = [&e](int slot, int kind) {
        return std::any_of(e.begin(), e.end(), [&](const auto& w) { return w[1] == slot && w[2] == kind; });
    };
    // Kind 7 is reported by the window that loses the activation, kind 6 by the one that gains it.
    EXPECT_TRUE(has(1, 7));
    EXPECT_TRUE(has(2, 6));
    EXPECT_EQ(qtfe::GUI_LastActivated(), f->CellWindow(2));
}

TEST_F(Windows, MwiWindowsFollowTheirOwner) {
    // Set before Open, because the mode has to be known when the windows are created.
    Config("MWI");
    qtfe::FrameWindow* f = Open(Child{});
    Child second;
    second.slot = 2;
    second.show = 2;   // created minimised
    Run(second.Ops());
    qtfe::GUI_SetDispatchState(qtfe::GUI_STATE_WAITING);
    Posted().clear();
    qtfe::GUI_OwnerStateChanged(true);
    ASSERT_EQ(Events(0x620b).size(), 1u);   // the minimised window reports nothing
    // The owner's minimising looks to the core as if the window itself had been minimised: kind 9,
    // as in the test of the size states.
    EXPECT_EQ(Events(0x620b)[0], (std::vector<std::uint16_t>{0x620b, 1, 9, 0, 0}));
    Posted().clear();
    qtfe::GUI_OwnerStateChanged(false);
    ASSERT_FALSE(Events(0x620b).empty());
    EXPECT_EQ(Events(0x620b)[0], (std::vector<std::uint16_t>{0x620b, 1, 11, 0, 0}));
    // Restoring the owner brings back just the windows that went down with it; one that was
    // minimised before stays so.
    EXPECT_TRUE(f->CellWindow(2)->isMinimized());
}

// A drag started by the core (opcode 51) offers the text behind the unused byte, at most 255
// characters, and removes the tooltip; once the desktop has ended it no drag is in progress.
TEST_F(Windows, DragStartOffersTheTextAndRemovesTheTooltip) {
    Open(Child{});
    const struct {
        std::string text, dragged;
    } cases[] = {{"Var.View flags", "Var.View flags"}, {std::string(300, 'v'), std::string(255, 'v')}};
    for (const auto& c : cases) {
        // The tooltip is shown anew for each case, since the drag of the case before has removed
        // it.
        Run(Text({DL_TOOLTIP, 1, 0, 2, 3, 4, 5}, "tip"));
        ASSERT_TRUE(qtfe::GUI_TooltipActive());
        Run(Text({DL_DRAG_TEXT, 7}, c.text));
        EXPECT_EQ(qtfe::GUI_DragText(), c.dragged);
        EXPECT_FALSE(qtfe::GUI_TooltipActive());
        EXPECT_FALSE(qtfe::GUI_DragInProgress());
    }
}

// A child window with a header form: the create request's header-form lines give it a strip of
// controls above its cells, and the form's controls go into that strip.
TEST_F(Windows, AHeaderFormStandsAboveTheCells) {
    Child c;
    c.flags = 0x0C;   // a form window with a header form
    c.width = 40;
    c.height = 10;
    std::vector<std::uint8_t> ops = c.Ops();
    // The header-form lines follow the window's fixed columns and header lines, before the title.
    const std::size_t title = ops.size() - c.title.size() - 2;
    // One header-form line. The byte is inserted rather than overwritten, as requests without a
    // header form do not contain it.
    ops.insert(ops.begin() + static_cast<long>(title), 1);
    Frame(1000, 800);
    Run(ops);
    std::vector<std::uint8_t> controls{DL_FORM_CONTROLS, 1};
    controls = Item(controls, 3, 20, 3, 0, 0, "Find...");
    controls.push_back(0);
    controls.push_back(DL_END);
    Run(controls);
    QApplication::processEvents();
    const qtfe::GuiSlot* s = qtfe::GUI_Slot(1);
    ASSERT_NE(s, nullptr);
    ASSERT_NE(s->controlParent, nullptr);
    EXPECT_GT(s->subDialogHeight, 0);
    auto* button = qobject_cast<QPushButton*>(qtfe::GUI_DialogControl(1, 0x6000));
    ASSERT_NE(button, nullptr);
    // The button belongs to the strip and not to the data area or the window itself, so repainting
    // the cells does not touch it.
    EXPECT_EQ(button->parentWidget(), s->controlParent.data());
    ASSERT_NE(s->dataHwnd, nullptr);
    EXPECT_GE(s->dataHwnd->geometry().top(), s->controlParent->geometry().bottom());
}

// Controls whose form left their right and bottom edges unset (255) are as wide as their captions
// and a line high, side by side as their columns place them.
TEST_F(Windows, ControlsWithoutEdgesTakeTheirOwnSize) {
    Child c;
    c.flags = 0x0C;
    c.width = 60;
    c.height = 10;
    std::vector<std::uint8_t> ops = c.Ops();
    // One header-form line in front of the title, as in the test above.
    ops.insert(ops.begin() + static_cast<long>(ops.size() - c.title.size() - 2), 1);
    Frame(1000, 800);
    Run(ops);
    std::vector<std::uint8_t> controls{DL_FORM_CONTROLS, 1};
    // The three controls start at columns 0, 16 and 40 of the same line; with their edges at 255,
    // nothing but the caption sets the width.
    controls = Item(controls, 3, 255, 255, 0, 0, "Watch");
    controls = Item(controls, 1, 255, 255, 16, 0, "Compress");
    controls = Item(controls, 3, 255, 255, 40, 0, "View");
    controls.push_back(0);
    controls.push_back(DL_END);
    Run(controls);
    QApplication::processEvents();
    std::vector<QAbstractButton*> buttons;
    for (int field = 0; field < 3; ++field) {
        auto* b = qobject_cast<QAbstractButton*>(qtfe::GUI_DialogControl(1, 0x6000 + field));
        ASSERT_NE(b, nullptr) << field;
        EXPECT_GE(b->width(), b->fontMetrics().horizontalAdvance(b->text())) << field;
        EXPECT_LE(b->height(), 20) << field;
        buttons.push_back(b);
    }
    // right() is the last pixel that belongs to the control, so it must not go beyond the next
    // one's x.
    EXPECT_LE(buttons[0]->geometry().right(), buttons[1]->x());
    EXPECT_LE(buttons[1]->geometry().right(), buttons[2]->x());
}
