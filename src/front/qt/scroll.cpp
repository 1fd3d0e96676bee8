// The parts of a child window's bars: scroll bars (op 33), scroll buttons with their auto-repeat,
// drag boxes, scale areas with split bars (op 34) and the tab markers of the data area (op 62).
// None keeps a position: every user action is posted and the core answers with the ops.
#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

#include "front/qt/childwin.h"
#include "front/qt/dialog.h"
#include "front/qt/linux_answers.h"
#include "front/qt/qt_front.h"

namespace qtfe {
namespace {

// Creates the bars and handles of a child window, posts what the user does with them and applies
// the settings that come back. GUI_CreateChildParts builds the widgets of a slot; their mouse
// handlers turn pixels into scroll codes, columns or lines and post these. GUI_SetScrollBar,
// GUI_SetSplits and GUI_SetTabMarkers take the way back, writing to the slot record and the
// widgets. The scroll buttons share one repeat timer and the record of the pressed button in
// g_parts. Handlers look the slot up by number at each use and give up when it is gone.
constexpr int kRepeatInterval = 100;   // timer 259

// What the repeat timer needs to post a press again: slot and code of the last button pressed,
// whether it is still held, and whether the first tick has passed. One record is enough because
// one button is held at a time.
struct ScrollPartsState {
    int pressedSlot = -1, pressedCode = 0;
    bool pressed = false, repeatArmed = false;
    QTimer* repeat = nullptr;
};
ScrollPartsState g_parts;

// The codes equal the page steps of BarCode, 20 and 17 horizontally, 24 and 18 vertically, so a
// button acts like a click beside the slider. Ids that are no scroll button give 0.
int ButtonCode(int id) {
    switch (id) {
        case 0x400: return 20;
        case 0x402: return 17;
        case 0x403: return 24;
        case 0x405: return 18;
        default: return 0;
    }
}

QTimer* RepeatTimer() {
    if (!g_parts.repeat) {
        // Made on first use, when the application object exists, and owned by it; nothing here
        // deletes the timer.
        g_parts.repeat = new QTimer(qApp);
        g_parts.repeat->setInterval(kRepeatInterval);
        QObject::connect(g_parts.repeat, &QTimer::timeout, qApp, [] { GUI_ScrollRepeatTick(); });
    }
    return g_parts.repeat;
}

// The edges lie on the outermost pixels of r. The flat look only changes the top and left lines
// from light to mid, so a pressed part keeps its size.
void Raised(QPainter& p, QRect r, bool flat) {
    p.fillRect(r, QApplication::palette().button());
    p.setPen(flat ? QApplication::palette().color(QPalette::Mid) : QApplication::palette().color(QPalette::Light));
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(QApplication::palette().color(QPalette::Dark));
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
}

// A scroll button posts once on the press and leaves the repeats to the shared timer. Its own down
// flag only serves painting; the timer looks at g_parts.pressed.
class ScrollButton : public QWidget {
public:
    ScrollButton(QWidget* parent, int slot, int id) : QWidget(parent), slot_(slot), id_(id) { setProperty("id", id); }
    bool down = false;

protected:
    void mousePressEvent(QMouseEvent* e) override {
        // Other mouse buttons are turned away first, so they never reach the help check; a click
        // that help takes starts no scrolling.
        if (e->button() != Qt::LeftButton || GUI_TakeHelpClick(24)) return;
        g_parts.pressedSlot = slot_;
        g_parts.pressedCode = ButtonCode(id_);
        g_parts.pressed = true;
        down = true;
        // Paints at once, where update() would wait for the event loop, so the button looks
        // pressed before the scroll is posted.
        repaint();
        // Resetting repeatArmed along with the start makes the first tick of this press the one
        // that is skipped.
        if (!RepeatTimer()->isActive()) {
            g_parts.repeatArmed = false;
            RepeatTimer()->start();
        }
        GUI_PostScroll(slot_, g_parts.pressedCode, 0);
    }
    // Qt sends the release to the widget that got the press, even with the pointer elsewhere, so
    // the timer is stopped in that case too.
    void mouseReleaseEvent(QMouseEvent*) override {
        g_parts.pressed = false;
        RepeatTimer()->stop();
        down = false;
        repaint();
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        Raised(p, rect().adjusted(0, 0, -1, -1), down);
        const bool horizontal = id_ <= 0x402;
        // Two arrowheads are laid out from the bar's thickness. With 17 and the button up: t = 13,
        // g = 3, q = 1, o = 2, c = 8; backwards they span 4 to 7 and 8 to 11, forwards 5 to 8 and
        // 9 to 12. When pressed, o = 3 moves the picture one pixel along and across.
        const int s = horizontal ? SM_CYHSCROLL : SM_CXVSCROLL, t = s - 4, g = std::max(t / 4, 1), q = std::max(t / 8, 1);
        const int o = down ? 3 : 2, c = (s - 5) / 2 + o;
        const bool backwards = id_ == 0x400 || id_ == 0x403;
        p.setPen(Qt::black);
        p.setBrush(Qt::black);
        auto tri = [&](int base, int tip) {
            QPolygon poly;
            if (horizontal) poly << QPoint(base, c - g) << QPoint(base, c + g) << QPoint(tip, c);
            else poly << QPoint(c - g, base) << QPoint(c + g, base) << QPoint(c, tip);
            p.drawPolygon(poly);
        };
        if (backwards) {
            tri(o + t / 2 - q, o + t / 2 - q - g);
            tri(o + t / 2 + g, o + t / 2);
        } else {
            const int r = t + o - 1;
            tri(r + q - t / 2, r + q - t / 2 + g);
            tri(r - t / 2 - g, r - t / 2);
        }
    }

private:
    int slot_, id_;
};

// Reports the way the mouse moves and stays where it is. It keeps two points: last_ for the step
// since the previous move, start_ for the distance since the press.
class DragBox : public QWidget {
public:
    DragBox(QWidget* parent, int slot, int id) : QWidget(parent), slot_(slot), id_(id) { setProperty("id", id); }

protected:
    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() != Qt::LeftButton || GUI_TakeHelpClick(24)) return;
        start_ = last_ = e->position().toPoint();
        dragging_ = true;
        update();
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        if (!dragging_) return;
        const QPoint p = e->position().toPoint(), d = p - last_;
        last_ = p;
        // The larger part of the step picks the code. For 0x401, pressed at (8,8), a move to
        // (12,9) posts 129 with the step 4; a further move to (12,15) posts 145 with 7, the
        // distance from the start. A tie goes to the box's own direction. The other box does the
        // same with the axes exchanged.
        if (id_ == 0x401) {
            if (std::abs(d.x()) < std::abs(d.y())) GUI_PostScroll(slot_, 145, p.y() - start_.y());
            else GUI_PostScroll(slot_, 129, d.x());
        } else {
            if (std::abs(d.y()) < std::abs(d.x())) GUI_PostScroll(slot_, 146, p.x() - start_.x());
            else GUI_PostScroll(slot_, 130, d.y());
        }
    }
    void mouseReleaseEvent(QMouseEvent*) override {
        // The closing code 144 is posted only after a real drag, not after a press that help took
        // or another button made.
        if (!dragging_) return;
        dragging_ = false;
        update();
        GUI_PostScroll(slot_, 144, 0);
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        Raised(p, rect().adjusted(0, 0, -1, -1), dragging_);
        GuiSlot* s = GUI_Slot(slot_);
        const int mode = s ? s->dragBoxMode : 0;
        const bool horizontal = id_ == 0x401;
        const int sz = horizontal ? SM_CYHSCROLL : SM_CXVSCROLL, g = std::max((sz - 4) / 4, 1), c = (sz - 5) / 2 + 2;
        p.setPen(Qt::black);
        p.setBrush(Qt::black);
        // Lets the shapes be written once, in terms of along and across the bar; the vertical box
        // swaps the two.
        auto pt = [&](int along, int across) { return horizontal ? QPoint(along, across) : QPoint(across, along); };
        if (mode == 0) {
            p.drawPolygon(QPolygon() << pt(c - g, c) << pt(c, c - g) << pt(c + g, c) << pt(c, c + g));
            return;
        }
        // Modes from 2 on push the arrowheads further apart to make room for the block between
        // them. With thickness 17, c = 8 and g = 3: in mode 1 the tips are at 4 and 12, from mode
        // 2 on at 2 and 14. The block then covers 7 to 9, and is 3 pixels across in mode 2 and 7
        // in higher modes.
        const int e = mode == 1 ? 1 : 3;
        p.drawPolygon(QPolygon() << pt(c - e, c - g) << pt(c - e, c + g) << pt(c - e - g, c));
        p.drawPolygon(QPolygon() << pt(c + e, c - g) << pt(c + e, c + g) << pt(c + e + g, c));
        if (mode >= 2) {
            const int h = mode == 2 ? 1 : g;
            const QPoint a = pt(c - e + 2, c - h), b = pt(c + e - 2, c + h);
            p.fillRect(QRect(a, b).normalized(), Qt::black);
        }
    }

private:
    int slot_, id_;
    bool dragging_ = false;
    QPoint start_, last_;
};

// The handle between the fixed part and the rest. Id 0x10a is dragged sideways and posts a column,
// the other id is dragged up and down and posts a line.
class SplitBar : public QWidget {
public:
    SplitBar(QWidget* parent, int slot, int id) : QWidget(parent), slot_(slot), id_(id) {
        setProperty("id", id);
        setCursor(id == 0x10a ? Qt::SizeHorCursor : Qt::SizeVerCursor);
    }

protected:
    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton && !GUI_TakeHelpClick(21)) dragging_ = true;
        update();
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        if (!dragging_) return;
        GuiSlot* s = GUI_Slot(slot_);
        if (!s || !s->client) return;
        // Measured in the client's coordinates, because the bar itself may be moved while it is
        // being dragged.
        const QPoint p = mapTo(s->client.data(), e->position().toPoint());
        if (id_ == 0x10a) {
            // Cells count from 1, and 0 stands for a position at or before the edge: with cells 8
            // wide, x = 20 gives 20 / 8 + 1 = 3. The lower bound of 1 prevents a division by zero.
            GUI_PostSplit(slot_, 1, p.x() <= 0 ? 0 : p.x() / std::max(s->cellWidth, 1) + 1);
        } else {
            // The softkey bar and the dialog strip lie above the cells, so their heights are taken
            // off before counting lines.
            const int y = p.y() - s->softkeyBarHeight - s->subDialogHeight;
            GUI_PostSplit(slot_, 2, y <= 0 ? 0 : y / std::max(s->cellHeight, 1) + 1);
        }
        update();
    }
    void mouseReleaseEvent(QMouseEvent*) override {
        dragging_ = false;
        update();
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        Raised(p, rect().adjusted(0, 0, -1, -1), dragging_);
    }

private:
    int slot_, id_;
    bool dragging_ = false;
};

// The strip a split bar belongs to. The fill leaves two pixels free at the top or left edge, where
// a dark and a light line form a groove; other ids get a plain fill.
class Scale : public QWidget {
public:
    Scale(QWidget* parent, int id) : QWidget(parent), id_(id) { setProperty("id", id); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const QPalette& pal = QApplication::palette();
        if (id_ == 0x108) {
            p.fillRect(rect().adjusted(0, 2, 0, 0), pal.button());
            p.setPen(pal.color(QPalette::Dark));
            p.drawLine(0, 0, width(), 0);
            p.setPen(pal.color(QPalette::Light));
            p.drawLine(0, 1, width(), 1);
        } else if (id_ == 0x109) {
            p.fillRect(rect().adjusted(2, 0, 0, 0), pal.button());
            p.setPen(pal.color(QPalette::Dark));
            p.drawLine(0, 0, 0, height());
            p.setPen(pal.color(QPalette::Light));
            p.drawLine(1, 0, 1, height());
        } else {
            p.fillRect(rect(), pal.button());
        }
    }

private:
    int id_;
};

// A tab stop's handle in the data area, drawn as a two-pixel line at its right edge. Numbers start
// at 1 so that 0 in dragged can mean that no drag is going on.
class TabMarker : public QWidget {
public:
    TabMarker(QWidget* parent, int slot, int number) : QWidget(parent), slot_(slot), number_(number) {
        setProperty("id", 271 + number);
        setCursor(Qt::SizeHorCursor);
    }
    int dragged = 0;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setPen(QApplication::palette().color(QPalette::Dark));
        p.drawLine(width() - 2, 0, width() - 2, height());
        p.setPen(QApplication::palette().color(QPalette::Light));
        p.drawLine(width() - 1, 0, width() - 1, height());
    }
    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton && !GUI_TakeHelpClick(23)) dragged = number_;
        update();
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        if (!dragged) return;
        GuiSlot* s = GUI_Slot(slot_);
        if (!s || !parentWidget()) return;
        const int x = mapToParent(e->position().toPoint()).x();
        // Reverses the placement in GUI_SetTabMarkers: with a scale of 16 and cells of 8, x = 40
        // gives (40 - 16) / 8 + 1 = column 4. At or left of the parent's edge the column is 0. The
        // marker's number is posted counting from 0.
        GUI_PostTab(slot_, dragged - 1, x > 0 ? (x - s->scaleWidth) / std::max(s->cellWidth, 1) + 1 : 0);
        update();
    }
    void mouseReleaseEvent(QMouseEvent*) override {
        dragged = 0;
        update();
    }

private:
    int slot_, number_;
};

// The scroll code of a scroll-bar action.
int BarCode(bool vertical, int action) {
    // The codes are sums: forwards is 1 horizontally and 2 vertically, backwards 4 and 8; a page
    // adds 16, an end 32, a slider move 48. A vertical page back is thus 8 + 16 = 24. Other
    // actions give 0, which the caller does not post.
    switch (action) {
        case QAbstractSlider::SliderSingleStepSub: return vertical ? 8 : 4;
        case QAbstractSlider::SliderSingleStepAdd: return vertical ? 2 : 1;
        case QAbstractSlider::SliderPageStepSub: return vertical ? 24 : 20;
        case QAbstractSlider::SliderPageStepAdd: return vertical ? 18 : 17;
        case QAbstractSlider::SliderMove: return vertical ? 50 : 49;
        case QAbstractSlider::SliderToMinimum: return vertical ? 40 : 36;
        case QAbstractSlider::SliderToMaximum: return vertical ? 34 : 33;
        default: return 0;
    }
}

// A bar's range, page and position as the window system gives them (range 0..count-1).
void SetBar(QScrollBar* bar, int count, int position, int page, bool enabled) {
    // Values set from the core must not be announced as changes by the bar's signals.
    const QSignalBlocker block(bar);
    // The values as given are kept as properties, since Qt may limit what the bar itself holds.
    bar->setProperty("count", count);
    bar->setProperty("page", page);
    bar->setProperty("position", position);
    bar->setPageStep(std::max(page, 1));
    // Qt's range is that of the slider's start, so the page is taken off: count 1000 and page 333
    // give 0 to 667. It must be set before the value, which would otherwise be limited by the old
    // range; a position of 900 then shows as 667.
    bar->setRange(0, std::max(count - page, 0));
    bar->setValue(position);
    bar->setEnabled(enabled);
}

}  // namespace

QWidget* GUI_NewScrollButton(QWidget* parent, int slot, int id) { return new ScrollButton(parent, slot, id); }
QWidget* GUI_NewDragBox(QWidget* parent, int slot, int id) { return new DragBox(parent, slot, id); }
QWidget* GUI_NewSplitBar(QWidget* parent, int slot, int id) { return new SplitBar(parent, slot, id); }
QWidget* GUI_NewScale(QWidget* parent, int, int id) { return new Scale(parent, id); }

QScrollBar* GUI_NewScrollBar(QWidget* parent, int slot, bool vertical) {
    auto* bar = new QScrollBar(vertical ? Qt::Vertical : Qt::Horizontal, parent);
    bar->setProperty("id", vertical ? 0x101 : 0x100);
    bar->setFocusPolicy(Qt::NoFocus);
    SetBar(bar, 1001, 0, 1000, false);
    // This signal reports actions on the bar, not values set by SetBar. At that moment
    // sliderPosition() already holds the new place while value() may not, so the former is sent
    // for slider moves; the other codes go with 0.
    QObject::connect(bar, &QAbstractSlider::actionTriggered, bar, [bar, slot, vertical](int action) {
        const int code = BarCode(vertical, action);
        if (code) GUI_PostScroll(slot, code, action == QAbstractSlider::SliderMove ? bar->sliderPosition() : 0);
    });
    // Letting go of the slider is posted separately, with the final position, after the moves made
    // while dragging.
    QObject::connect(bar, &QAbstractSlider::sliderReleased, bar,
                     [bar, slot, vertical] { GUI_PostScroll(slot, vertical ? 66 : 65, bar->sliderPosition()); });
    return bar;
}

void GUI_SetScrollBar(const DlScrollBar& b) {
    GuiSlot* s = GUI_Slot(b.slot);
    if (!s) return;
    const int code = b.code;
    const std::uint32_t bits = static_cast<std::uint32_t>(code & 3);
    // Bit 0 of the code stands for the horizontal bar, bit 1 for the vertical one; with both set,
    // the horizontal bar gets the values.
    const bool horizontal = code & 1;
    QScrollBar* bar = horizontal ? s->hScrollBar : s->vScrollBar;
    // Compared before the new mode is stored. A negative zoom means the operation says nothing
    // about the drag box, and the mode stays.
    const bool modeChanged = b.zoom >= 0 && b.zoom != s->dragBoxMode;
    if (b.zoom >= 0) s->dragBoxMode = b.zoom & 15;
    if (code & DL_SCROLL_DISABLED) {
        // The bar becomes inert in either case, but its flag is cleared only for slots that ask
        // for that.
        if (s->flags & SLOT_SCROLL_OFF_CLEARS) s->scrollFlags &= ~bits;
        if (bar) SetBar(bar, 1000, 0, 1000, false);
    } else {
        s->scrollFlags |= bits;
        if (bar) {
            // With DL_SCROLL_OFF the operands are ignored and the slider is set to the middle
            // third: position 333 and page 333 out of 1000.
            if (code & DL_SCROLL_OFF) SetBar(bar, 1000, 333, 333, true);
            else SetBar(bar, b.range, b.position, b.visible, true);
        }
    }
    if (modeChanged) {
        // Element 1 is the drag box, whose picture depends on the mode. It is null in slots
        // created without scroll buttons.
        if (s->hScrollParts[1]) s->hScrollParts[1]->repaint();
        if (s->vScrollParts[1]) s->vScrollParts[1]->repaint();
    }
    // The layout comes last so that it finds the new flags.
    GUI_LayoutChildWindow(b.slot);
}

// Turns counts of cells into pixels, for example 3 columns of 8 into a scale width of 24. A
// negative count leaves that direction unchanged.
void GUI_SetSplits(const DlFixedParts& f) {
    GuiSlot* s = GUI_Slot(f.slot);
    if (!s) return;
    const bool hadHeader = s->scaleHeight != 0;
    if (f.fixedColumns >= 0) s->scaleWidth = f.fixedColumns * s->cellWidth;
    if (f.headerLines >= 0) s->scaleHeight = f.headerLines * s->cellHeight;
    // Repaints the neighbour only when the header appears or vanishes; going from 2 lines to 3
    // does not count.
    if (hadHeader != (s->scaleHeight != 0)) {
        if (s->softkeyBar) s->softkeyBar->repaint();
        else if (s->controlParent) s->controlParent->repaint();
    }
    GUI_LayoutChildWindow(f.slot);
}

void GUI_SetTabMarkers(int slot, const std::vector<int>& columns) {
    GuiSlot* s = GUI_Slot(slot);
    if (!s) return;
    const std::size_t n = std::min<std::size_t>(columns.size(), kTabMarkers);
    // Surplus markers are removed before the data area is checked, so an empty list clears them in
    // every case.
    for (std::size_t i = n; i < kTabMarkers; ++i)
        if (s->tabMarkers[i]) {
            delete s->tabMarkers[i].data();
            s->tabMarkers[i] = nullptr;
        }
    if (!s->dataHwnd) return;
    for (std::size_t i = 0; i < n; ++i) {
        // Existing markers are moved, not rebuilt. A marker being dragged thus survives the answer
        // to its own post, and the drag goes on.
        if (!s->tabMarkers[i]) {
            s->tabMarkers[i] = new TabMarker(s->dataHwnd, slot, static_cast<int>(i) + 1);
            // A child added to a parent that is already visible stays hidden until it is shown.
            s->tabMarkers[i]->show();
        }
        // Columns count from 1: with a scale of 16 and cells of 8, column 4 starts at 16 + 3 * 8 =
        // 40. Vertically the marker sits on the last line of the header.
        s->tabMarkers[i]->setGeometry(s->scaleWidth + (columns[i] - 1) * s->cellWidth, s->scaleHeight - s->cellHeight, s->cellWidth,
                                      s->cellHeight - 1);
    }
}

// With ticks 100 ms apart, a held button scrolls at 0 ms through the press itself, skips the tick
// at 100 and repeats from 200 on.
void GUI_ScrollRepeatTick() {
    // The first tick after the press is skipped.
    if (!g_parts.repeatArmed) {
        g_parts.repeatArmed = true;
        return;
    }
    if (g_parts.pressed) GUI_PostScroll(g_parts.pressedSlot, g_parts.pressedCode, 0);
}

// Stops the repeat but keeps the timer for the next press. The old code may stay, since it is not
// posted while pressed is false.
void GUI_ResetScrollParts() {
    if (g_parts.repeat) g_parts.repeat->stop();
    g_parts.pressed = false;
    g_parts.repeatArmed = false;
    g_parts.pressedSlot = -1;
}

// ---- The parts of a child window --------------------------------------------------------------

void GUI_CreateChildParts(int slot) {
    // Needs the slot's client widget, which becomes the parent of the parts and so deletes them
    // with itself.
    GuiSlot* s = GUI_Slot(slot);
    if (!s || !s->client) return;
    QWidget* w = s->client;
    if (s->subDialogHeight) GUI_CreateDialogStrip(slot);
    if (s->softkeyCount) s->softkeyBar = GUI_NewButtonBar(w, slot);
    if (s->scrollFlags & SCROLL_H_BUTTONS)
        s->hScrollParts = {GUI_NewScrollButton(w, slot, 0x400), GUI_NewDragBox(w, slot, 0x401), GUI_NewScrollButton(w, slot, 0x402)};
    // Both scroll bars are created whatever the flags say, so GUI_SetScrollBar can fill them
    // later; the buttons and drag box depend on the flags.
    s->hScrollBar = GUI_NewScrollBar(w, slot, false);
    if (s->scrollFlags & SCROLL_V_BUTTONS)
        s->vScrollParts = {GUI_NewScrollButton(w, slot, 0x403), GUI_NewDragBox(w, slot, 0x404), GUI_NewScrollButton(w, slot, 0x405)};
    s->vScrollBar = GUI_NewScrollBar(w, slot, true);
    if (s->hasHScale) {
        s->hScale = GUI_NewScale(w, slot, 0x108);
        s->hSplit = GUI_NewSplitBar(w, slot, 0x10a);
    }
    if (s->hasVScale) {
        s->vScale = GUI_NewScale(w, slot, 0x109);
        s->vSplit = GUI_NewSplitBar(w, slot, 0x10b);
    }
    s->sizeGrip = new QWidget(w);
    // A plain child widget paints no background of its own without this, and the parent would show
    // through.
    s->sizeGrip->setAutoFillBackground(true);
    auto* area = new DataArea(slot, w);
    area->setProperty("id", 0x104);
    // The picture covers the client's cells and the window's, whichever is larger.
    area->SetCells(std::max(s->columns, s->clientColumns), std::max(s->lines, s->clientLines), s->cellWidth, s->cellHeight);
    // GUI_SetTabMarkers creates markers only once this is set, because they are children of the
    // data area.
    s->dataHwnd = area;
    s->inlineEdit = nullptr;
}

}  // namespace qtfe
