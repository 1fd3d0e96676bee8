// Dialog windows and dialog strips: the controls of op 49, their states from op 50, and what the
// user changes in them posted back as GuiEvents.
#include <QApplication>
#include <QCheckBox>
#include <QDropEvent>
#include <QKeyEvent>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollArea>

#include "front/qt/childwin.h"
#include "front/qt/dialog.h"
#include "front/qt/qt_front.h"
#include "front/qt/settings.h"

namespace qtfe {
namespace {

// Turns lists of control items into Qt widgets under a slot's control parent, applies later state
// lists to them, and posts clicks, choices and edited text back. GUI_CreateDialogClient or
// GUI_CreateDialogStrip has to set that parent first; GUI_BuildDialogControls then fills it, and
// GUI_UpdateDialogControls finds a widget again by its "id" property, a base for the kind plus the
// field index. Typed text is not posted key by key: the slot's editingControl remembers the
// changed field until focus loss, Enter or another control's action sends it. g_dialog is shared
// by the slots, so the parts of a continued list must follow one another.
constexpr int kCw = 8, kLh = 20, kMargin = 2;
constexpr int kUnsetEdge = 255;   // a right or bottom edge the form did not set
// Cap on the entries of a slot's image table. A button with an alternative takes two entries, so
// MakeButton tests for room for both before it splits the caption.
constexpr std::size_t kImageLimit = 1000;

struct DialogState {
    // Zero also means that the next list starts a new dialog and clears the slot's old controls.
    int continuation = 0;   // the field index the next op 49 goes on with
    bool updating = false;  // op 50 is setting states: the controls' own signals post nothing
};
DialogState g_dialog;

// Strips the kind's base from the id: 0x2005 gives field 5. This holds for field indexes below
// 0x1000; a larger one would run into the base.
int FieldOf(const QWidget* w) { return w->property("id").toInt() & 0xFFF; }

// The window that holds the controls' parent: the dialog window, or the child window of a strip.
QWidget* Holding(int slot) {
    GuiSlot* s = GUI_Slot(slot);
    return s ? s->client.data() : nullptr;
}

// Hands the keyboard focus to the slot's client window, but only while the control itself still
// has it, so a focus that has already moved elsewhere stays there.
void TakeFocusBack(int slot, QWidget* control) {
    if (control->hasFocus())
        if (QWidget* h = Holding(slot)) h->setFocus();
}

// True means the click was used up: help mode ends and the field goes out as a command id, so the
// caller must skip its usual post. Outside help mode nothing happens.
bool HelpClick(int slot, int field) {
    FrameWindow* f = GUI_Frame();
    if (!f || !f->helpMode) return false;
    GUI_LeaveHelpMode();
    GUI_PostCommandId(slot, field);
    return true;
}

// Posts the control's whole text whether or not it was changed, since Enter comes here without a
// check. The limits of 4095 and 255 count QString units before the conversion to UTF-8, so the
// posted string can be longer in bytes. Resetting the palette removes the colour set by
// MarkChanged.
void PostEditText(int slot, QWidget* control) {
    std::string text;
    if (auto* e = qobject_cast<QLineEdit*>(control)) {
        text = e->text().left(4095).toStdString();
        e->setModified(false);
    } else if (auto* p = qobject_cast<QPlainTextEdit*>(control)) {
        text = p->toPlainText().left(4095).remove('\r').toStdString();
        p->document()->setModified(false);
    } else if (auto* c = qobject_cast<QComboBox*>(control)) {
        text = c->currentText().left(255).toStdString();
    }
    GuiSlot* s = GUI_Slot(slot);
    // Cleared before the post, so that a focus loss or GUI_CommitDialogEdit coming later does not
    // send the same text again.
    if (s) s->editingControl = nullptr;
    control->setPalette(QPalette());
    GUI_PostDialogText(slot, text, 0, FieldOf(control));
}

// A field whose text the user changed shows it in the colour of changed values until it is posted.
void MarkChanged(QWidget* control) {
    QPalette p = control->palette();
    p.setColor(QPalette::Text, GUI_PaletteColour(24));
    control->setPalette(p);
}

// In help mode Escape only ends that mode and the window stays open. That test comes first, so
// help mode can be left even when the noEscape setting keeps Escape from closing dialogs.
void Escape(int slot) {
    if (GUI_LeaveHelpMode() || GUI_Settings().noEscape) return;
    GUI_PostCloseWindow(slot);
}

// Keys of the dialog's edit fields and combo boxes: Escape closes, Enter commits and presses the
// default button, a click in context-help mode names the control.
class ControlKeys : public QObject {
public:
    ControlKeys(QObject* parent, int slot) : QObject(parent), slot_(slot) {}

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        auto* w = qobject_cast<QWidget*>(o);
        QWidget* control = w;
        // The inner edit of a combo box carries no id, so the filter steps up to the combo box,
        // which is also what editingControl and FieldOf work with.
        if (w && !w->property("id").isValid() && w->parentWidget()) control = w->parentWidget();   // a combo box's edit
        if (!control) return false;
        if (e->type() == QEvent::MouseButtonPress && HelpClick(slot_, FieldOf(control))) return true;
        if (e->type() == QEvent::FocusOut) {
            GuiSlot* s = GUI_Slot(slot_);
            // Only the field recorded as being edited is posted, so tabbing through unchanged
            // fields sends nothing. The event is passed on, because the control still has to
            // handle its own loss of focus.
            if (s && s->editingControl == control) PostEditText(slot_, control);
            return false;
        }
        if (e->type() != QEvent::KeyPress) return false;
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Escape) {
            Escape(slot_);
            return true;
        }
        // In a multi-line field Enter has to reach the control to start a new line, so there it
        // neither commits nor presses the default button.
        const bool multiLine = qobject_cast<QPlainTextEdit*>(control) != nullptr;
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && !multiLine) {
            GuiSlot* s = GUI_Slot(slot_);
            // The text goes out before the default button's command, so the command follows the
            // value it depends on. The form's focus control keeps the focus after Enter, while
            // other fields give it back to the window.
            PostEditText(slot_, control);
            if (s && control != s->focusControl) TakeFocusBack(slot_, control);
            if (s && s->defaultButton) GUI_PostControl(slot_, FieldOf(s->defaultButton));
            return true;
        }
        return false;
    }

private:
    int slot_;
};

// Frames and labels.
// The forms are laid out in cells for a narrower font than the control font may be here: a text
// wider than its room is drawn condensed until it fits, rather than cut off.
QFont FittedFont(QFont f, const QString& text, int width) {
    constexpr int kNarrowest = 60, kStep = 5;
    // Each pass measures with the stretch set by the one before and goes down in steps of 5, from
    // 100 to 60 at the lowest. If widths shrink in proportion, a text of 120 pixels in a room of
    // 100 stops at 80. At 60 it may still be too wide, so callers must cope with an overflow.
    for (int stretch = 100; stretch > kNarrowest && QFontMetrics(f).horizontalAdvance(text) > width; stretch -= kStep)
        f.setStretch(stretch - kStep);
    return f;
}

// Draws a form's lines, frames and captions, choosing the shape from its size, its kind and the
// first character of its text. It paints no background of its own except behind words, which
// blanks out the frame line where the caption crosses it.
class Box : public QWidget {
public:
    Box(QWidget* parent, const QString& text) : QWidget(parent), text_(text) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const QPalette& pal = QApplication::palette();
        p.setPen(pal.color(QPalette::Dark));
        // A leading 0x0B asks for a vertical line, and so does a box taller than one line but at
        // most one cell wide. Otherwise a tall box becomes a frame whose top edge lies half a line
        // down, in the middle of the caption, and a box of one line gets a rule only for kind 4.
        const bool vertical = text_.startsWith(QChar(0x0B)) || (height() > kLh && width() <= kCw);
        if (vertical) p.drawLine(kCw / 2, 1, kCw / 2, height() - 2);
        else if (height() > kLh) p.drawRect(0, kLh / 2, width() - 1, height() - kLh - 1);
        else if (kind_ == 4) p.drawLine(1, kLh / 2, width() - 2, kLh / 2);
        if (text_.isEmpty() || text_.startsWith(QChar(0x0B))) return;
        p.setFont(GUI_ControlFont());
        p.setPen(GUI_PaletteColour(0));
        // The caption keeps one cell free on both sides. The width is held at zero for boxes
        // narrower than two cells.
        const QRect band(kCw, 0, std::max(width() - 2 * kCw, 0), kLh);
        const QString shown = " " + text_ + " ";
        // After a leading tab the words are placed by character column instead of by the font's
        // own widths, so column headings stay over their cells. In "ab cd" the second word starts
        // at column 3, 24 pixels after the first. Repeated blanks give empty words, which draw
        // nothing but still advance the column.
        if (text_.startsWith('\t')) {
            const QString rest = text_.mid(1);
            int k = 0;
            for (const QString& word : rest.split(' ')) {
                if (!word.isEmpty()) {
                    const QRect r(band.left() + kCw * k, 0, band.width(), kLh);
                    p.fillRect(QRect(r.topLeft(), QFontMetrics(p.font()).size(0, " " + word + " ")), pal.button());
                    p.drawText(r, Qt::AlignVCenter | Qt::TextSingleLine, " " + word + " ");
                }
                k += static_cast<int>(word.size()) + 1;
            }
            return;
        }
        // The font has to be fitted before the fill, because the filled area is measured with it.
        // The intersection keeps the fill inside the band when even the narrowest font is too
        // wide.
        p.setFont(FittedFont(p.font(), shown, band.width()));
        p.fillRect(QRect(band.topLeft(), QFontMetrics(p.font()).size(0, shown)).intersected(band), pal.button());
        p.drawText(band, Qt::AlignVCenter | Qt::TextSingleLine, shown);
    }

public:
    // Set by GUI_BuildDialogControls after construction and before the first paint.
    int kind_ = 5;

private:
    QString text_;
};

// Read-only texts: the first character is the state letter ('C' greyed).
class DialogText : public QWidget {
public:
    explicit DialogText(QWidget* parent) : QWidget(parent) {}
    void SetText(const QString& t) {
        text_ = t;
        // The property holds the text without its state letter, so it can be read from outside
        // although the class is local to this file.
        setProperty("text", t.mid(1));
        repaint();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        // One character is just the state letter, so there is nothing to draw. The test also
        // protects the access to the first character below.
        if (text_.size() <= 1) return;
        QPainter p(this);
        QFont f = GUI_ControlFont();
        // A control higher than one line gets the large bold font. Kind 11 gets there because the
        // builder adds 7 pixels to its height.
        if (kLh < height()) {
            f.setPixelSize(20);
            f.setBold(true);
        }
        p.setFont(f);
        p.setPen(text_[0] == 'C' ? QApplication::palette().color(QPalette::Disabled, QPalette::Text) : GUI_PaletteColour(0));
        p.drawText(rect(), Qt::AlignVCenter | Qt::TextSingleLine, text_.mid(1));
    }

private:
    QString text_;
};

}  // namespace

// A bar: a text of marks, or a strip from start to end in 1/200 of the width.
class DialogBar : public QWidget {
public:
    explicit DialogBar(QWidget* parent) : QWidget(parent) {}
    int start = 0, end = 0, state = 0;
    QString text;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const QPalette& pal = QApplication::palette();
        p.fillRect(rect(), pal.button());
        // State 3 leaves out the outline; the strip or marks are drawn in any state.
        if (state != 3) {
            p.setPen(pal.color(QPalette::Dark));
            p.drawRect(rect().adjusted(0, 0, -1, -1));
        }
        const QRect inner = rect().adjusted(2, 2, -2, -2);
        const QColor hi = pal.color(QPalette::Highlight);
        const int W = inner.width();
        if (W <= 0) return;
        if (!text.isEmpty()) {
            const int n = static_cast<int>(text.size());
            // Taking both edges of a mark from i * W / n spreads the rounding, so neighbouring
            // marks touch without gaps. With W = 10 and three characters the edges are 0, 3, 6 and
            // 10.
            for (int i = 0; i < n; ++i)
                if (text[i] != ' ') p.fillRect(inner.left() + i * W / n, inner.top(), (i + 1) * W / n - i * W / n, inner.height(), hi);
            return;
        }
        const std::array<int, 2> strip = GUI_BarStrip(start, end, W);
        if (strip[1] > strip[0]) p.fillRect(inner.left() + strip[0], inner.top(), strip[1] - strip[0], inner.height(), hi);
    }
};

// Gives the strip as a start pixel and an end pixel just past it. The start rounds down and the
// end rounds up: 50 to 100 in a width of 101 gives 25 and 50. A start above 0 leaves at least the
// first pixel free, an end above 0 covers at least one, and an end of 200 reaches the full width.
// W must be positive.
std::array<int, 2> GUI_BarStrip(int s, int e, int W) {
    const int d = W - 1;
    int a = s * d / 200, b = (e * d + 199) / 200;
    if (s != 0) a = std::max(a, 1);
    if (s >= 200) a = W - 1;
    if (e != 0) b = std::max(b, 1);
    if (e >= 200) b = W;
    // A range that is not empty but rounds to nothing still has to show. With s = 1, e = 2 and W =
    // 2 both ends come to 1, and the end moves to 2.
    if (a >= b && s < e) {
        if (a + 1 > 200) {
            b = a;
            a = a - 1;
        } else {
            b = a + 1;
        }
    }
    return {a, b};
}

// Keeps the application's font family but fixes the height in pixels, so that texts fit the
// 20-pixel lines whatever point size the user has set.
QFont GUI_ControlFont() {
    QFont f = QApplication::font();
    f.setPixelSize(13);
    return f;
}

int GUI_DialogCellWidth() { return kCw; }
int GUI_DialogLineHeight() { return kLh; }
int GUI_DialogMargin() { return kMargin; }

// Left and right count half cells, top and bottom quarter lines, and the far edges are inclusive,
// hence the + 1. Left 2, right 5, top 4, bottom 7 gives x 10, y 22, width 16 and height 20. An
// edge of 255 makes a huge rectangle here; the builder replaces that size afterwards.
QRect GUI_DialogItemRect(const DlControlItem& i) {
    const int x = kMargin + i.left * kCw / 2, y = kMargin + i.top * kLh / 4;
    const int r = kMargin + (i.right + 1) * kCw / 2, b = kMargin + (i.bottom + 1) * kLh / 4;
    return QRect(x, y, r - x, b - y);
}

// Kinds that take the same sort of state share a base, so one state kind reaches them all: state
// kind 6 finds the edit fields of kinds 6, 10, 14, 15 and 16. The builder and
// GUI_UpdateDialogControls must both use this table, or states no longer find their controls.
// Buttons fall under the default.
int GUI_ControlBase(int kind) {
    switch (kind) {
        case 4: case 5: case 7: case 8: case 11: case 12: case 22: return 0x1000;
        case 6: case 10: case 14: case 15: case 16: return 0x2000;
        case 17: case 18: case 19: return 0x3000;
        case 9: return 0x4000;
        case 20: case 21: case 23: case 24: return 0x5000;
        default: return 0x6000;
    }
}

// Gives the new order as a comma list, with the dragged entry put in front of the one it was
// dropped on. For a, b, c, dragging 0 onto 2 gives "b,a,c", and a drop outside the entries gives
// "b,c,a". A drop onto itself returns that one entry instead of a list, and an invalid dragged
// index returns an empty string.
std::string GUI_DragListOrder(const std::vector<std::string>& entries, int dragged, int drop) {
    if (dragged < 0 || dragged >= static_cast<int>(entries.size())) return {};
    if (drop == dragged) return entries[static_cast<std::size_t>(dragged)];
    std::string out;
    auto add = [&out](const std::string& e) { out += (out.empty() ? "" : ",") + e; };
    for (int i = 0; i < static_cast<int>(entries.size()); ++i) {
        if (i == drop) add(entries[static_cast<std::size_t>(dragged)]);
        if (i != dragged) add(entries[static_cast<std::size_t>(i)]);
    }
    if (drop < 0 || drop >= static_cast<int>(entries.size())) add(entries[static_cast<std::size_t>(dragged)]);
    return out;
}

// Splits a list at the separator. With markers on, an entry led by 0x02 is left out, and other
// leading mark bytes are cut off the entry they precede.
std::vector<std::string> GUI_ListEntries(const std::string& text, char separator, bool markers) {
    std::vector<std::string> out;
    std::size_t from = 0;
    // The test includes the end of the text, so a separator in last place yields a final empty
    // entry: "a," gives "a" and "".
    while (from <= text.size()) {
        std::size_t at = text.find(separator, from);
        if (at == std::string::npos) at = text.size();
        std::string e = text.substr(from, at - from);
        from = at + 1;
        if (markers && !e.empty()) {
            const unsigned char c = static_cast<unsigned char>(e[0]);
            if (c == 0x02) continue;
            if (c == 0x01 || (c >= 0x03 && c <= 0x1F) || c >= 0x80) e.erase(0, 1);
        }
        out.push_back(e);
    }
    // An empty text would otherwise become a list with one blank row. With markers the blank entry
    // stays, as a choice of its own.
    if (out.size() == 1 && out[0].empty() && !markers) out.clear();
    return out;
}

// Puts the controls on a widget of the form's full size inside a scroll area, so a form larger
// than its window can be scrolled. The area owns that widget, and its object name is how
// GUI_DialogWindowResized finds it again.
void GUI_CreateDialogClient(int slot) {
    GuiSlot* s = GUI_Slot(slot);
    if (!s || !s->client) return;
    auto* area = new QScrollArea(s->client);
    area->setObjectName("dialogclient");
    area->setFrameShape(QFrame::NoFrame);
    auto* parent = new QWidget();
    parent->setObjectName("controls");
    parent->resize(s->columns * kCw + 2 * kMargin, s->lines * kLh + 2 * kMargin);
    area->setWidget(parent);
    area->setGeometry(s->client->rect());
    s->controlParent = parent;
    // Allows one call of GUI_FocusFirstDialogField to set the focus. A strip does not set this
    // flag, so building one leaves the focus alone.
    s->focusPending = true;
}

// The strip has no scroll area and gets no size here. It fills its own background, since it lies
// on top of the client's content.
void GUI_CreateDialogStrip(int slot) {
    GuiSlot* s = GUI_Slot(slot);
    if (!s || !s->client) return;
    auto* strip = new QWidget(s->client);
    strip->setObjectName("strip");
    strip->setAutoFillBackground(true);
    s->controlParent = strip;
}

void GUI_DialogWindowResized(int slot) {
    GuiSlot* s = GUI_Slot(slot);
    if (!s || !s->client) return;
    if (auto* area = s->client->findChild<QScrollArea*>("dialogclient")) area->setGeometry(s->client->rect());
    // A resize made by the screen driver itself is not reported back; only one from outside it is
    // posted.
    if (GUI_InScreenDriver()) return;
    const int w = s->client->width() - 2 * kMargin, h = s->client->height() - 2 * kMargin;
    // The size goes out in cells and lines, rounded up so that a partly visible cell counts. A
    // client 105 pixels wide leaves 101 without the margins, which makes 13 cells. A client
    // smaller than its margins reports 0.
    GUI_PostWords({0x6200, static_cast<std::uint16_t>(slot), static_cast<std::uint16_t>(w <= 0 ? 0 : (w + kCw - 1) / kCw),
                   static_cast<std::uint16_t>(h <= 0 ? 0 : (h + kLh - 1) / kLh)});
}

// Takes the full id, base included. Only direct children are searched, so the inner widgets of
// combo boxes and lists are never returned.
QWidget* GUI_DialogControl(int slot, int id) {
    GuiSlot* s = GUI_Slot(slot);
    if (!s || !s->controlParent) return nullptr;
    for (QWidget* w : s->controlParent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (w->property("id").toInt() == id) return w;
    return nullptr;
}

void GUI_DestroyDialogControls(int slot) {
    GuiSlot* s = GUI_Slot(slot);
    if (!s || !s->controlParent) return;
    // The children are copied into a list first, because deleting a widget takes it out of its
    // parent's own list.
    const QList<QWidget*> children = s->controlParent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (auto it = children.rbegin(); it != children.rend(); ++it) delete *it;
    s->editingControl = nullptr;
}

// Called before another control posts, so that the core gets the typed text ahead of the click or
// choice that may depend on it. It does nothing when no edit is open.
void GUI_CommitDialogEdit(int slot) {
    GuiSlot* s = GUI_Slot(slot);
    if (s && s->editingControl) PostEditText(slot, s->editingControl);
}

// Runs after each state list but acts once: it waits until a focus control exists, then clears
// focusPending, so later updates do not pull the focus away from where the user is working. The
// caret goes to the end of the text without selecting it.
void GUI_FocusFirstDialogField(int slot) {
    GuiSlot* s = GUI_Slot(slot);
    if (!s || !s->focusControl || !s->focusPending) return;
    s->focusPending = false;
    s->focusControl->setFocus();
    if (auto* e = qobject_cast<QLineEdit*>(s->focusControl.data())) e->end(false);
    else if (auto* c = qobject_cast<QComboBox*>(s->focusControl.data()); c && c->lineEdit()) c->lineEdit()->end(false);
}

namespace {

// A drag list reorders nothing itself: the new order is posted and comes back with op 50.
class DragListDrop : public QObject {
public:
    DragListDrop(QListWidget* list, int slot) : QObject(list), list_(list), slot_(slot) {}

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        // The filter sits on the list's viewport, which is where Qt delivers the drop and whose
        // coordinates indexAt expects. A drop below the last row has no valid index and is passed
        // on as -1, meaning the end.
        if (e->type() != QEvent::Drop) return false;
        auto* d = static_cast<QDropEvent*>(e);
        std::vector<std::string> entries;
        for (int i = 0; i < list_->count(); ++i) entries.push_back(list_->item(i)->text().toStdString());
        const QModelIndex at = list_->indexAt(d->position().toPoint());
        GUI_CommitDialogEdit(slot_);
        GUI_PostDialogText(slot_, GUI_DragListOrder(entries, list_->currentRow(), at.isValid() ? at.row() : -1), 0, FieldOf(list_));
        // Reporting IgnoreAction keeps the view from removing the source row as it would after a
        // move, and returning true keeps it from inserting one. The list stays as it is until the
        // new order arrives.
        d->setDropAction(Qt::IgnoreAction);
        d->accept();
        return true;
    }

private:
    QListWidget* list_;
    int slot_;
};

// A history combo box asks the core for its entries when it opens.
class HistoryCombo : public QComboBox {
public:
    HistoryCombo(QWidget* parent, int slot) : QComboBox(parent), slot_(slot) {}
    void showPopup() override {
        // The single character 0x01 is the request. The entries come as a list of state kind 20,
        // whose base the history kinds share.
        GUI_PostDialogText(slot_, "\x01", 0, FieldOf(this));
        QComboBox::showPopup();
    }

private:
    int slot_;
};

// A button: its caption or image, its alternative kept in the image table.
QAbstractButton* MakeButton(GuiSlot& s, QWidget* parent, int kind, QRect r, std::string text) {
    QAbstractButton* b = nullptr;
    if (kind == 1) b = new QCheckBox(parent);
    else if (kind == 2) b = new QRadioButton(parent);
    else b = new QPushButton(parent);
    // Qt would make all radio buttons under one parent exclude each other, across every group of
    // the form. Which ones are on is set by the state list instead.
    if (auto* radio = qobject_cast<QRadioButton*>(b)) radio->setAutoExclusive(false);
    // Check boxes, radio buttons and the default button set aside 17 pixels of the width, other
    // buttons 2.
    const int available = r.width() - ((kind == 1 || kind == 2 || kind == 13) ? 17 : 2);
    // The alternative: behind the first comma (behind the "]" of a leading image).
    std::size_t from = 0;
    // A comma inside a leading bracketed image must not split the text: "[a,b]c,d" splits into
    // "[a,b]c" and "d". Without a closing bracket the search starts at the end and finds no comma.
    if (text.size() > 1 && text[0] == '[' && text[1] != ']') from = text.find(']') == std::string::npos ? text.size() : text.find(']');
    const std::size_t comma = text.find(',', from);
    int userData = 0;
    // When the table has no room for both entries the text is not split, and the comma stays in
    // it.
    if (comma != std::string::npos && s.images.size() + 2 <= kImageLimit) {
        std::string alternative = text.substr(comma + 1);
        text = text.substr(0, comma);
        const std::string altCaption = alternative;
        const ButtonImage ai = GUI_MakeButtonImage(alternative, available, true);
        s.images.push_back({ai.picture, ai.mask, ai.icon, true, ai.made ? alternative : altCaption});
        std::string main = text;
        const ButtonImage mi = GUI_MakeButtonImage(main, available, true);
        s.images.push_back({mi.picture, mi.mask, mi.icon, true, main});
        text = main;
        // The index of the main look; the alternative is always the entry before it. As two
        // entries are pushed, the index is at least 1, which leaves 0 free to mean that there is
        // no alternative. The first such button gets 1.
        userData = static_cast<int>(s.images.size()) - 1;
        if (!mi.icon.isNull()) b->setIcon(mi.icon);
    } else {
        const ButtonImage mi = GUI_MakeButtonImage(text, available, true);
        if (mi.made && s.images.size() < kImageLimit) {
            s.images.push_back({mi.picture, mi.mask, mi.icon, false, {}});
            b->setIcon(mi.icon);
            b->setIconSize(mi.picture.size());
        }
    }
    b->setProperty("userData", userData);
    // Doubling the ampersand makes Qt show it rather than take it as a shortcut mark. A button
    // with an icon gets no caption.
    if (b->icon().isNull()) b->setText(QString::fromStdString(text).replace("&", "&&"));
    b->setFont(GUI_ControlFont());
    if (kind == 1 || kind == 2) r.setRight(r.right() + kCw / 2);
    b->setGeometry(r);
    if (auto* p = qobject_cast<QPushButton*>(b); p && kind == 13) p->setDefault(true);
    return b;
}

// Ties the control's signals to posts. The lambdas look the slot up again when they run instead of
// keeping a pointer to it, and the control is their context object, so they end with it.
void Connect(int slot, QWidget* w) {
    auto* keys = new ControlKeys(w, slot);
    if (auto* b = qobject_cast<QAbstractButton*>(w)) {
        QObject::connect(b, &QAbstractButton::clicked, b, [slot, b] {
            if (HelpClick(slot, FieldOf(b))) return;
            // The open edit is sent first, then the button's command, and only then does the
            // button give up the focus.
            GUI_CommitDialogEdit(slot);
            GUI_PostControl(slot, FieldOf(b));
            TakeFocusBack(slot, b);
        });
        return;
    }
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
        e->installEventFilter(keys);
        // textEdited reports only the user's typing, not setText, so states set from op 50 do not
        // mark the field as changed.
        QObject::connect(e, &QLineEdit::textEdited, e, [slot, e] {
            MarkChanged(e);
            if (GuiSlot* s = GUI_Slot(slot)) {
                s->editingControl = e;
                s->editingField = FieldOf(e);
            }
        });
        return;
    }
    if (auto* p = qobject_cast<QPlainTextEdit*>(w)) {
        p->installEventFilter(keys);
        QObject::connect(p, &QPlainTextEdit::textChanged, p, [slot, p] {
            // QPlainTextEdit has no signal for user edits alone, so the flag filters out the
            // changes that GUI_UpdateDialogControls makes itself.
            if (g_dialog.updating) return;
            MarkChanged(p);
            if (GuiSlot* s = GUI_Slot(slot)) {
                s->editingControl = p;
                s->editingField = FieldOf(p);
            }
        });
        return;
    }
    if (auto* l = qobject_cast<QListWidget*>(w)) {
        l->installEventFilter(keys);
        QObject::connect(l, &QListWidget::itemSelectionChanged, l, [slot, l] {
            // Setting the selection from a state list raises this signal too; without the test the
            // new state would be posted straight back.
            if (g_dialog.updating) return;
            if (HelpClick(slot, FieldOf(l))) return;
            GUI_CommitDialogEdit(slot);
            std::string joined;
            for (int i = 0; i < l->count(); ++i)
                if (l->item(i)->isSelected()) joined += (joined.empty() ? "" : ",") + l->item(i)->text().toStdString();
            GUI_PostDialogText(slot, joined, 0, FieldOf(l));
        });
        // A double click posts a lone comma instead of entry names. Entries are split at commas
        // and hold none, so it cannot be mistaken for the name of a single selected entry.
        QObject::connect(l, &QListWidget::itemDoubleClicked, l, [slot, l] {
            GUI_CommitDialogEdit(slot);
            GUI_PostDialogText(slot, ",", 0, FieldOf(l));
        });
        return;
    }
    if (auto* c = qobject_cast<QComboBox*>(w)) {
        c->installEventFilter(keys);
        QObject::connect(c, &QComboBox::activated, c, [slot, c](int) {
            if (HelpClick(slot, FieldOf(c))) return;
            GuiSlot* s = GUI_Slot(slot);
            // The chosen entry replaces what was typed in this box, so its pending text is dropped
            // rather than posted ahead of the choice. Pending text of another field is still
            // committed.
            if (s && s->editingControl == c) s->editingControl = nullptr;
            GUI_CommitDialogEdit(slot);
            GUI_PostDialogText(slot, c->currentText().left(255).toStdString(), 0, FieldOf(c));
            TakeFocusBack(slot, c);
        });
        // Only an editable box has this inner edit, so setEditable must have been called before
        // Connect. The combo box is recorded as the edited control, since the id is on it and not
        // on the edit.
        if (QLineEdit* e = c->lineEdit()) {
            e->installEventFilter(keys);
            QObject::connect(e, &QLineEdit::textEdited, c, [slot, c] {
                if (GuiSlot* s = GUI_Slot(slot)) {
                    s->editingControl = c;
                    s->editingField = FieldOf(c);
                }
            });
        }
    }
}

}  // namespace

void GUI_BuildDialogControls(int slot, const std::vector<DlControlItem>& items, bool continued) {
    GuiSlot* s = GUI_Slot(slot);
    QWidget* parent = s ? s->controlParent.data() : nullptr;
    // Read and cleared at once, so that a list without the continued flag ends the run. If a first
    // list of 40 items is continued, the second numbers its fields from 40 and leaves the existing
    // controls and images in place.
    const int c = g_dialog.continuation;
    g_dialog.continuation = 0;
    if (c == 0 && s) {
        GUI_DestroyDialogControls(slot);
        s->images.clear();
    }
    int n = c;
    std::vector<std::pair<const DlControlItem*, int>> second;
    for (const DlControlItem& item : items) {
        // Every item uses up a number, frames and items without a parent included, because the
        // states address controls by their place in the whole list.
        const int field = n++;
        if (item.kind == 4 || item.kind == 5) {
            second.emplace_back(&item, field);
            continue;
        }
        if (!parent) continue;
        QRect r = GUI_DialogItemRect(item);
        const int id = GUI_ControlBase(item.kind) + field;
        QWidget* w = nullptr;
        switch (item.kind) {
            case 6: case 10: case 14: {
                auto* e = new QLineEdit(parent);
                e->setFont(GUI_ControlFont());
                if (item.kind == 10) {
                    QFont f = GUI_ControlFont();
                    f.setPixelSize(20);
                    f.setBold(true);
                    e->setFont(f);
                    // Makes room for the larger font: 2 pixels more above and 5 more below.
                    r.adjust(0, -2, 0, kLh / 4);
                }
                if (item.kind == 14) {
                    // If a form has several items of the focus kinds, the last one built wins.
                    s->focusControl = e;
                    s->focusIsCombo = false;
                }
                w = e;
                break;
            }
            case 15: case 16: {
                auto* e = new QPlainTextEdit(parent);
                e->setFont(GUI_ControlFont());
                if (item.kind == 16) {
                    s->focusControl = e;
                    s->focusIsCombo = false;
                }
                w = e;
                break;
            }
            case 7: case 11: {
                auto* t = new DialogText(parent);
                if (item.kind == 11) r.adjust(0, -2, 0, kLh / 4);
                w = t;
                break;
            }
            case 8: case 12: w = new DialogBar(parent); break;
            case 9: {
                auto* box = new QComboBox(parent);
                box->setFont(GUI_ControlFont());
                for (const std::string& e : GUI_ListEntries(item.text, ',', true)) box->addItem(QString::fromStdString(e));
                w = box;
                break;
            }
            case 17: case 18: case 19: {
                auto* l = new QListWidget(parent);
                l->setFont(GUI_ControlFont());
                l->setSelectionMode(item.kind == 19 ? QAbstractItemView::MultiSelection : QAbstractItemView::SingleSelection);
                if (item.kind == 18) {
                    l->setDragDropMode(QAbstractItemView::InternalMove);
                    l->viewport()->installEventFilter(new DragListDrop(l, slot));
                }
                for (const std::string& e : GUI_ListEntries(item.text, ',', false)) l->addItem(QString::fromStdString(e));
                w = l;
                break;
            }
            case 20: case 21: case 23: case 24: {
                auto* box = item.kind >= 23 ? new HistoryCombo(parent, slot) : new QComboBox(parent);
                box->setEditable(true);
                // Otherwise Enter would add the typed text to the list, whose entries are meant to
                // come from the state lists.
                box->setInsertPolicy(QComboBox::NoInsert);
                box->setFont(GUI_ControlFont());
                box->setProperty("userData", item.kind >= 23 ? 1 : 0);
                if (item.kind == 21 || item.kind == 24) {
                    s->focusControl = box;
                    s->focusIsCombo = true;
                }
                w = box;
                break;
            }
            case 22: {
                auto* label = new QLabel(parent);
                std::string text = item.text;
                const ButtonImage image = GUI_MakeButtonImage(text, r.width(), false);
                label->setAlignment(Qt::AlignCenter);
                if (image.made && s->images.size() < kImageLimit) {
                    s->images.push_back({image.picture, {}, {}, false, {}});
                    label->setPixmap(QPixmap::fromImage(image.picture));
                } else {
                    label->setText(QString::fromStdString(text));
                }
                w = label;
                break;
            }
            default: {
                w = MakeButton(*s, parent, item.kind, r, item.text);
                if (item.kind == 13) s->defaultButton = w;
                // MakeButton widens check boxes and radio buttons by half a cell, so the rectangle
                // is read back before it is applied again below.
                r = w->geometry();
                break;
            }
        }
        // An edge the form left unset: the control keeps its own width and a line's height; a push
        // button is as wide as its caption and the two edge cells the character form draws.
        if (item.right == kUnsetEdge) {
            auto* push = qobject_cast<QPushButton*>(w);
            const int icon = push && !push->icon().isNull() ? push->iconSize().width() : 0;
            r.setWidth(push ? push->fontMetrics().horizontalAdvance(push->text()) + 2 * kCw + icon : w->sizeHint().width());
        }
        if (item.bottom == kUnsetEdge) r.setHeight(kLh);
        // The id has to be in place before the control is used: the state updates, FieldOf and the
        // key filter all read it.
        w->setProperty("id", id);
        w->setObjectName(QString("c%1").arg(id, 4, 16, QChar('0')));
        w->setGeometry(r);
        Connect(slot, w);
        w->show();
    }
    if (continued) g_dialog.continuation = n;
    if (!parent) return;
    // Frames and labels are made last, so labels lie above the other controls. A kind 4 frame is
    // then lowered behind its siblings, as it would otherwise cover the controls inside it and
    // take their mouse clicks.
    for (const auto& [item, field] : second) {
        auto* box = new Box(parent, QString::fromStdString(item->text));
        box->kind_ = item->kind;
        box->setProperty("id", 0x1000 + field);
        box->setObjectName(QString("c%1").arg(0x1000 + field, 4, 16, QChar('0')));
        box->setGeometry(GUI_DialogItemRect(*item));
        box->show();
        if (item->kind == 4) box->lower();
    }
}

void GUI_UpdateDialogControls(int slot, const std::vector<DlStateItem>& items) {
    GuiSlot* s = GUI_Slot(slot);
    g_dialog.updating = true;
    for (const DlStateItem& item : items) {
        // States 1 to 3 all belong to buttons. State kind 6 with index 5 looks for id 0x2005; an
        // item whose control does not exist is skipped.
        const int base = item.kind <= 3 ? 0x6000 : GUI_ControlBase(item.kind == 12 ? 8 : item.kind);
        QWidget* w = GUI_DialogControl(slot, base + item.index);
        if (!w) continue;
        const QString text = QString::fromStdString(item.text);
        const bool enabled = item.state < 2;
        switch (item.kind) {
            case 1: case 2:
                if (auto* b = qobject_cast<QAbstractButton*>(w)) {
                    b->setCheckable(true);
                    // For buttons the state is two bits: 1 is checked, 2 is disabled, so 3 is
                    // both. Other kinds treat any state below 2 as enabled.
                    b->setChecked(item.state & 1);
                }
                w->setEnabled(!(item.state & 2));
                break;
            case 3: {
                const int user = w->property("userData").toInt();
                auto* b = qobject_cast<QAbstractButton*>(w);
                if (user && b && s) {
                    // Bit 0 steps back from the main look to the alternative stored before it:
                    // with userData 5, state 0 shows entry 5 and state 1 shows entry 4.
                    const std::size_t entry = static_cast<std::size_t>(user - (item.state & 1));
                    if (entry < s->images.size()) {
                        const DialogImage& img = s->images[entry];
                        if (img.icon.isNull()) {
                            b->setIcon(QIcon());
                            b->setText(QString::fromStdString(img.text).replace("&", "&&"));
                        } else {
                            b->setIcon(img.icon);
                        }
                    }
                }
                w->setEnabled(!(item.state & 2));
                break;
            }
            case 6:
                w->setEnabled(enabled);
                if (auto* e = qobject_cast<QLineEdit*>(w)) e->setText(text);
                else if (auto* p = qobject_cast<QPlainTextEdit*>(w)) p->setPlainText(text);
                break;
            case 7:
                // State 2 becomes the letter 'C', which DialogText draws greyed.
                if (auto* t = dynamic_cast<DialogText*>(w)) t->SetText(QChar('A' + item.state) + text);
                break;
            case 8:
                // DialogBar does not declare Q_OBJECT, so qobject_cast cannot recognise it and
                // dynamic_cast is needed.
                if (auto* bar = dynamic_cast<DialogBar*>(w)) {
                    bar->state = item.state;
                    bar->start = item.bar[0];
                    bar->end = item.bar[1];
                    bar->repaint();
                }
                break;
            case 12:
                w->setEnabled(enabled);
                if (auto* bar = dynamic_cast<DialogBar*>(w)) {
                    bar->text = text;
                    bar->repaint();
                }
                break;
            case 9:
                if (auto* c = qobject_cast<QComboBox*>(w)) {
                    // This state replaces the entries and keeps the current choice by its text. If
                    // that text is no longer among them, findText gives -1 and nothing is chosen.
                    if (item.state == DL_STATE_LIST) {
                        const QString was = c->currentText();
                        c->clear();
                        for (const std::string& e : GUI_ListEntries(item.text, ',', true)) c->addItem(QString::fromStdString(e));
                        c->setCurrentIndex(c->findText(was, Qt::MatchExactly));
                    } else {
                        w->setEnabled(enabled);
                        c->setCurrentIndex(c->findText(text, Qt::MatchExactly));
                    }
                }
                break;
            case 17: case 18: case 19:
                if (auto* l = qobject_cast<QListWidget*>(w)) {
                    if (item.state == DL_STATE_LIST) {
                        l->clear();
                        for (const std::string& e : GUI_ListEntries(item.text, ',', false)) l->addItem(QString::fromStdString(e));
                    } else {
                        w->setEnabled(enabled);
                        l->clearSelection();
                        for (const std::string& e : GUI_ListEntries(item.text, ',', false)) {
                            // Of several entries with the same text only the first is selected,
                            // and names that are not in the list are passed over.
                            const QList<QListWidgetItem*> found = l->findItems(QString::fromStdString(e), Qt::MatchExactly);
                            if (!found.isEmpty()) {
                                found.first()->setSelected(true);
                                // Lists with a single selection also move their current row, which
                                // DragListDrop reads as the dragged entry.
                                if (item.kind != 19) l->setCurrentItem(found.first());
                            }
                        }
                    }
                }
                break;
            case 20:
                if (auto* c = qobject_cast<QComboBox*>(w)) {
                    if (item.state == DL_STATE_LIST) {
                        // Clearing and refilling the box changes its edit text, so what stood
                        // there is saved and put back.
                        const QString edit = c->currentText();
                        c->clear();
                        // These lists are separated by 0x01, so an entry may contain commas.
                        for (const std::string& e : GUI_ListEntries(item.text, '\x01', true)) c->addItem(QString::fromStdString(e));
                        c->setEditText(edit);
                    } else {
                        w->setEnabled(enabled);
                        c->setEditText(text);
                    }
                }
                break;
            default: break;
        }
    }
    g_dialog.updating = false;
    // Done last, because a control that is still disabled cannot take the focus and the caret is
    // placed behind the text just set.
    GUI_FocusFirstDialogField(slot);
}

// Ends any continued list, so the next one starts a new dialog. The controls that exist are not
// touched.
void GUI_ResetDialogs() { g_dialog = DialogState{}; }

}  // namespace qtfe
