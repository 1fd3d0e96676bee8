// Edit children: windows of the window system whose data area is a real text editor. The core
// sends the text in pieces, moves the caret, replaces lines, and hears of the current line on
// every caret move or change and of the whole text when it asks for it.
#include <QApplication>
#include <QEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextBlock>
#include <QVBoxLayout>
#include <array>

#include "front/qt/frame.h"
#include "front/qt/linux_answers.h"
#include "front/qt/desktop.h"
#include "front/qt/qt_front.h"
#include "front/qt/services25.h"
#include "front/qt/settings.h"
#include "front/qt/slots.h"

namespace qtfe {
namespace {

// Keeps an editor widget for a slot and translates between it and the core in both directions.
// GUI_CreateEditChild enters the widget in g_edit, GUI_EditChildOperation applies the core's
// operations to it, and its signals and event filter post the current line, focus changes and
// size. Operations that alter text or caret run under a Changing guard, so they are not reported
// as the user's edits. A text sent in pieces gathers in one buffer shared by the slots, so one
// transfer has to end before another begins.
constexpr std::uint32_t kEditorFlag = 0x10;       // creation flag of an editor window
constexpr std::uint32_t kReportsLines = 0x200;    // the window reports its current line
constexpr int kSoftButtons = 50;
constexpr int kSoftButtonWidth = 64;
constexpr int kChunk = 4096;
constexpr int kTextFontEntry = 2;                // the cell-font entry of the text font
enum : int { kLineChanged = 0x8000, kLineEnter = 0x8001, kSoftButton = 0x8100 };

class EditChild;

// The QPointers turn null by themselves when Qt deletes a widget, for instance along with its
// parent, so a stale entry reads as "no editor".
struct EditState {
    std::array<QPointer<EditChild>, kSlots> children{};
    std::string transfer;      // the text being sent in pieces
    bool transferring = false;
    int remembered = -1;       // the remembered selection end (-1 after Enter)
};
EditState g_edit;

class EditChild : public QWidget {
public:
    EditChild(int slot, std::uint32_t flags) : slot_(slot), flags_(flags) {
        setProperty("slot", slot + 256);
        auto* v = new QVBoxLayout(this);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(0);
        edit = new QPlainTextEdit(this);
        edit->setObjectName("edit");
        edit->setLineWrapMode(QPlainTextEdit::NoWrap);
        bar = new QWidget(this);
        bar->setObjectName("softbuttons");
        bar->setFixedHeight(kSoftKeyBarHeight);
        barText = new QLabel(bar);
        barText->hide();
        for (int i = 0; i < kSoftButtons; ++i) {
            auto* b = new QPushButton(bar);
            b->setGeometry(i * kSoftButtonWidth, 0, kSoftButtonWidth, kSoftKeyBarHeight);
            // A click must leave the focus in the editor: losing it in mode 1 runs SetMode(0),
            // which would hide the buttons during the click.
            b->setFocusPolicy(Qt::NoFocus);
            b->hide();
            QObject::connect(b, &QPushButton::clicked, this, [this, i] { SoftButton(i); });
            buttons[static_cast<std::size_t>(i)] = b;
        }
        setFocusProxy(edit);   // the window's focus goes on to its edit control
        v->addWidget(edit, 1);
        v->addWidget(bar);
        edit->installEventFilter(this);
        // Typing a character both changes the text and moves the caret, so the same line can be
        // posted twice, here and from contentsChanged below.
        QObject::connect(edit, &QPlainTextEdit::cursorPositionChanged, this, [this] {
            if (!changing) PostLine(kLineChanged);
        });
        QObject::connect(edit->document(), &QTextDocument::contentsChanged, this, [this] {
            if (!changing) PostLine(kLineChanged);
        });
    }

    // The current line for the core, for windows that ask for it.
    void PostLine(int value) {
        if (!(flags_ & kReportsLines)) return;
        const QTextCursor c = edit->textCursor();
        // Latin-1 gives one byte a character, so column and byte offset agree. The column counts
        // from 0, while GoTo takes columns from 1.
        std::string line = c.block().text().toLatin1().toStdString().substr(0, 1023);
        const int column = c.positionInBlock();
        GUI_PostWithText({0x6211, static_cast<std::uint16_t>(slot_), static_cast<std::uint16_t>(line.size()),
                          static_cast<std::uint16_t>(column), static_cast<std::uint16_t>(value)},
                         line);
    }

    // In help mode the click asks about the button instead of pressing it: the mode and its cursor
    // end with this one click, and 0x621d goes out even for windows that do not report lines.
    // Otherwise the current line is posted with the button's number, the fourth button (i = 3)
    // giving 0x8103.
    void SoftButton(int i) {
        FrameWindow* f = GUI_Frame();
        if (f && f->helpMode) {
            f->helpMode = false;
            QApplication::restoreOverrideCursor();
            GUI_PostWords({0x621d, static_cast<std::uint16_t>(slot_), static_cast<std::uint16_t>(kSoftButton + i)});
        } else {
            PostLine(kSoftButton + i);
        }
        edit->setFocus();
    }

    void Layout() {
        // As many whole buttons as fit beside the scroll bar width, but at least one: 650 pixels
        // left over give 10. Buttons past that are hidden here; a wider window gets them back only
        // with the next GUI_SetSoftButtons.
        columns = std::clamp((width() - SM_CXVSCROLL) / kSoftButtonWidth, 1, kSoftButtons);
        for (int i = columns; i < kSoftButtons; ++i) buttons[static_cast<std::size_t>(i)]->hide();
        barText->setGeometry(0, 3, bar->width(), bar->height() - 3);
    }

    // Mode 0 leaves the bar empty, 1 shows buttons, 2 plain text and 3 highlighted text. The
    // buttons are hidden whatever the mode, which is why GUI_SetSoftButtons sets mode 1 itself and
    // then shows those it needs.
    void SetMode(int m) {
        mode = m;
        for (QPushButton* b : buttons) b->hide();
        barText->setVisible(m >= 2);
        barText->setStyleSheet(m == 3 ? "QLabel { background: palette(highlight); color: white; }" : QString());
    }

    QPlainTextEdit* edit;
    QWidget* bar;
    QLabel* barText;
    std::array<QPushButton*, kSoftButtons> buttons{};
    int mode = 0, columns = 10;
    bool changing = false;   // an edit-child operation changes the text: nothing is reported

protected:
    void resizeEvent(QResizeEvent* e) override {
        QWidget::resizeEvent(e);
        Layout();
        // The soft button layout must follow each resize, but while the screen driver is at work
        // no size is posted.
        if (GUI_InScreenDriver()) return;
        const DisplaySettings& s = GUI_Settings();
        const QSize client = edit->viewport()->size();
        // Cells are rounded up, so a partly visible one counts: 645 pixels at 8 a cell give 81.
        // The lower bound of 1 keeps the division valid when a size is 0.
        const int cw = std::max(s.normalWidth, 1), ch = std::max(s.normalHeight, 1);
        GUI_PostWords({0x6212, static_cast<std::uint16_t>(slot_), static_cast<std::uint16_t>((client.width() + cw - 1) / cw),
                       static_cast<std::uint16_t>((client.height() + ch - 1) / ch), static_cast<std::uint16_t>(columns)});
    }
    bool eventFilter(QObject* o, QEvent* e) override {
        if (o != edit) return false;
        if (e->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(e);
            if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
                g_edit.remembered = -1;
                PostLine(kLineEnter);   // before the line break goes in
            }
        } else if (e->type() == QEvent::FocusIn) {
            GUI_PostWords({0x620b, static_cast<std::uint16_t>(slot_), 6, 0, 0});
        } else if (e->type() == QEvent::FocusOut) {
            // Soft buttons go away with the focus; a text shown in mode 2 or 3 stays.
            if (mode == 1) SetMode(0);
            GUI_PostWords({0x620b, static_cast<std::uint16_t>(slot_), 7, 0, 0});
        }
        // False lets the editor handle the event too. After Enter the core therefore gets the old
        // line with kLineEnter first, then the change reports caused by the inserted break.
        return false;
    }

private:
    int slot_;
    std::uint32_t flags_;
};

// Null for a slot out of range, an empty slot or a deleted widget, so callers need only this one
// test.
EditChild* Child(int slot) { return slot >= 0 && slot < kSlots ? g_edit.children[static_cast<std::size_t>(slot)].data() : nullptr; }

// The window an edit child is shown in (its sub-window in MDI mode).
QWidget* Outer(EditChild* c) {
    // Moving, hiding and deleting must act on the sub-window, which owns the editor in MDI mode;
    // acting on the editor alone would leave an empty frame behind.
    if (!c) return nullptr;
    if (auto* sub = qobject_cast<QMdiSubWindow*>(c->parentWidget())) return sub;
    return c;
}

// Silences the change signals for a scope and ends with it on early returns too. Guards must not
// be nested for one editor, since the inner one clears the flag while the outer still runs.
struct Changing {
    explicit Changing(EditChild* c) : c_(c) { c_->changing = true; }
    ~Changing() { c_->changing = false; }
    EditChild* c_;
};

void GoTo(EditChild* c, int line, int column) {
    Changing mark(c);
    QTextCursor cur = c->edit->textCursor();
    // Lines count from 1, and 0 means the line the caret is in. A number past the end finds no
    // block and falls back to the last line.
    QTextBlock block = line == 0 ? cur.block() : c->edit->document()->findBlockByNumber(line - 1);
    if (!block.isValid()) block = c->edit->document()->lastBlock();
    // A block's length includes its separator, so length - 1 is the place behind the last
    // character. In a line of 5 characters column 9 gives min(8, 5) = 5, and column 0 or less
    // gives the line start.
    const int col = std::min(std::max(column, 1) - 1, std::max(block.length() - 1, 0));
    cur.setPosition(block.position() + col);
    c->edit->setTextCursor(cur);
    c->edit->ensureCursorVisible();
}

void ReplaceLine(EditChild* c, const std::string& text) {
    Changing mark(c);
    QTextCursor cur = c->edit->textCursor();
    cur.movePosition(QTextCursor::StartOfBlock);
    // The selection stops before the line break, so the following line is not joined on. Inserting
    // replaces the selection and leaves the caret behind the new text.
    cur.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    cur.insertText(QString::fromLatin1(text.c_str()));   // one undoable step
    c->edit->setTextCursor(cur);
}

// A piece of a text in transfer; the text replaces the control's text with the last piece.
void Piece(EditChild* c, const DlEditor& e) {
    // A first piece discards whatever an unfinished transfer left. The first and last bits may
    // both be set, when the whole text fits in one piece.
    if (e.sub & DL_EDITOR_FIRST) {
        g_edit.transfer.clear();
        // The number of lines is added to make room for the carriage return put before each line
        // feed.
        g_edit.transfer.reserve(e.total + e.lines + 10);
        g_edit.transferring = true;
    }
    // Pieces that arrive without a first one are dropped.
    if (!g_edit.transferring) return;
    for (char ch : e.data) {
        if (ch == '\n') g_edit.transfer += '\r';
        g_edit.transfer += ch;
    }
    if (!(e.sub & DL_EDITOR_LAST)) return;
    g_edit.transferring = false;
    std::string text;
    text.reserve(g_edit.transfer.size());
    // Carriage returns are all removed, those added above and any in the data itself: "a\nb" is
    // held with CR and LF and ends as "a\nb" again.
    for (char ch : g_edit.transfer)
        if (ch != '\r') text += ch;   // the control keeps line feeds
    g_edit.transfer.clear();
    {
        Changing mark(c);
        c->edit->setPlainText(QString::fromLatin1(text.data(), static_cast<int>(text.size())));
        // The text now equals what the core sent; GUI_SendEditText relies on this flag to tell
        // whether the user has changed it since.
        c->edit->document()->setModified(false);
    }
    // The guard held back the signals of the replacement, so the new current line is posted once
    // here.
    c->PostLine(kLineChanged);
}

}  // namespace

bool GUI_IsEditChild(const DlChildWindow& c) { return c.Field16(DL_CHILD_FLAGS) & kEditorFlag; }

void GUI_CreateEditChild(const DlChildWindow& c) {
    if (c.slot < 0 || c.slot >= kSlots) return;
    // A slot holds one editor, so an earlier one is closed before its entry is overwritten.
    GUI_CloseEditChild(c.slot);
    FrameWindow* f = GUI_Frame();
    auto* child = new EditChild(c.slot, static_cast<std::uint32_t>(c.Field16(DL_CHILD_FLAGS)));
    child->setObjectName(QString("edit%1").arg(c.slot));
    const DisplaySettings& s = GUI_Settings();
    // The asked size is in cells, at least 10 by 3; scroll bars and soft button bar come on top so
    // that they do not take text area away.
    const QSize size(std::max(c.Field(DL_CHILD_WIDTH), 10) * s.normalWidth + SM_CXVSCROLL,
                     std::max(c.Field(DL_CHILD_HEIGHT), 3) * s.normalHeight + kSoftKeyBarHeight + SM_CYHSCROLL);
    child->resize(size);
    QWidget* outer = child;
    if (f && f->Mdi()) {
        QMdiSubWindow* sub = f->MdiArea()->addSubWindow(child);
        // Closing the sub-window must not delete it, as the slot still refers to the editor;
        // GUI_CloseEditChild does the deleting.
        sub->setAttribute(Qt::WA_DeleteOnClose, false);
        sub->setWindowTitle(QString::fromStdString(c.title));
        sub->setObjectName(QString("slot%1").arg(c.slot));
        sub->resize(sub->sizeHint());
        GUI_AddSystemEntries(sub->systemMenu(), c.slot);
        outer = sub;
    } else {
        child->setWindowTitle(QString::fromStdString(c.title));
    }
    outer->move(GUI_CellWindowPosition(c, outer->size()));
    // The entry must be in place before GUI_SetEditChildFont, which finds the editor through its
    // slot and would otherwise do nothing.
    g_edit.children[static_cast<std::size_t>(c.slot)] = child;
    const GuiSlot* gs = GUI_Slot(c.slot);
    GUI_SetEditChildFont(c.slot, gs ? gs->cellHeight : s.normalHeight);
    // With bit 0 of the show state set, the window is created but stays hidden.
    if (!(c.showState & 1)) outer->show();
    GUI_RefreshWindowMenu();
}

bool GUI_CloseEditChild(int slot) {
    EditChild* c = Child(slot);
    if (!c) return false;
    // The entry is cleared first, so that code run by the hiding below, such as focus handling, no
    // longer finds this editor by its slot.
    g_edit.children[static_cast<std::size_t>(slot)] = nullptr;
    QWidget* outer = Outer(c);
    // The MDI area gives the sub-window up without deleting it, so the deletion below is still
    // needed.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(outer))
        if (FrameWindow* f = GUI_Frame()) f->MdiArea()->removeSubWindow(sub);
    outer->hide();
    // Deletion waits for the event loop, since this call may come from within one of the widget's
    // own event handlers.
    outer->deleteLater();
    GUI_RequestCommandLineFocus();
    return true;
}

void GUI_EditChildOperation(const DlEditor& e) {
    EditChild* c = Child(e.slot);
    if (!c) return;
    switch (e.sub) {
        case DL_EDITOR_GOTO:
        case DL_EDITOR_SELECT:
            // The column is read as signed: 0xFFFF becomes -1, which GoTo takes as the first
            // column.
            GoTo(c, e.line, static_cast<std::int16_t>(e.column));
            break;
        case DL_EDITOR_REPLACE_LINE:
            ReplaceLine(c, e.data);
            break;
        case DL_EDITOR_MODE:
        case DL_EDITOR_MODE2:
            c->SetMode(e.sub == DL_EDITOR_MODE ? 2 : 3);
            c->barText->setText(QString::fromLatin1(e.data.substr(0, 255).c_str()));
            break;
        case DL_EDITOR_REQUEST:
            // Only the slot is noted here; the text itself is posted by GUI_SendEditText.
            GUI_SetEditTextTransferSlot(e.slot);
            break;
        // Pieces are marked by bits that can be combined, not by one value, so they are whatever
        // the cases above do not name.
        default:
            Piece(c, e);
            break;
    }
}

void GUI_SetSoftButtons(int slot, const std::vector<DlEntry>& keys) {
    EditChild* c = Child(slot);
    if (!c) return;
    if (c->mode != 1) c->bar->update();
    c->mode = 1;
    c->barText->hide();
    // The loop covers all the buttons, not just the keys given, so that buttons of an earlier,
    // longer list disappear. Keys past the columns that fit are not shown.
    for (int i = 0; i < kSoftButtons; ++i) {
        QPushButton* b = c->buttons[static_cast<std::size_t>(i)];
        if (i < static_cast<int>(keys.size()) && i < c->columns) {
            QString label = QString::fromLatin1(keys[static_cast<std::size_t>(i)].text.c_str());
            // Qt takes a single & in a button text as a shortcut mark, so it is doubled to appear
            // as itself.
            b->setText(label.replace("&", "&&"));
            b->setEnabled(!(keys[static_cast<std::size_t>(i)].kind & 0x80));
            b->show();
        } else {
            b->hide();
        }
    }
}

void GUI_SetEditChildFont(int slot, int cellHeight) {
    EditChild* c = Child(slot);
    if (!c) return;
    const DisplaySettings& s = GUI_Settings();
    // The text font at the normal height; a smaller height takes the small cell font, a larger
    // one the large cell font (both in entry 0's face).
    const QFont& font = cellHeight == s.normalHeight ? GUI_CellFont(kTextFontEntry, s.normalWidth, s.normalHeight)
                        : cellHeight < s.normalHeight ? GUI_CellFont(0, s.smallWidth, s.smallHeight)
                                                      : GUI_CellFont(0, s.largeWidth, s.largeHeight);
    c->edit->setFont(font);
    // Qt wants the tab stop in pixels, so it has to be worked out again with each font: 4 columns
    // at an average width of 9 give 36.
    c->edit->setTabStopDistance(GUI_TabWidth() * QFontMetricsF(font).averageCharWidth());
    c->edit->viewport()->update();
}

bool GUI_HasEditChild(int slot) { return Child(slot) != nullptr; }
QPlainTextEdit* GUI_EditControl(int slot) {
    EditChild* c = Child(slot);
    return c ? c->edit : nullptr;
}
QWidget* GUI_EditChildWindow(int slot) { return Outer(Child(slot)); }

std::string GUI_GetEditText(int slot) {
    EditChild* c = Child(slot);
    if (!c) return {};
    std::string text = c->edit->toPlainText().toLatin1().toStdString();
    for (char& ch : text)
        if (ch == '\r') ch = '\n';
    return text;
}

// Sends the text in pieces of up to 4096 bytes, each with its offset as low and high word, and
// closes with an empty piece at the text's length. 10000 bytes go out at offsets 0, 4096 and 8192,
// then the end at 10000; an empty text is just the end piece at 0.
void GUI_SendEditText(int slot) {
    EditChild* c = Child(slot);
    if (!c) return;
    const auto post = [slot](std::size_t offset, const std::string& data) {
        GUI_PostWithText({0x620d, static_cast<std::uint16_t>(slot), static_cast<std::uint16_t>(offset & 0xFFFF),
                          static_cast<std::uint16_t>(offset >> 16), static_cast<std::uint16_t>(data.size())},
                         data);
    };
    if (!c->edit->document()->isModified()) {
        // Offset 0xFFFFFFFF with no data tells the core that the text has not changed since it was
        // last exchanged.
        post(0xFFFFFFFFu, "");
        return;
    }
    // The flag is cleared and the text copied before the first post, because a post may run a
    // command at once: an edit made by then marks the text as changed again, and the pieces still
    // come from one state.
    c->edit->document()->setModified(false);
    const std::string text = GUI_GetEditText(slot);
    std::size_t at = 0;
    for (; at < text.size(); at += kChunk) post(at, text.substr(at, kChunk));
    post(text.size(), "");
}

// -1 means there is no editor in the slot, as 0 is a real mode.
int GUI_SoftButtonMode(int slot) {
    EditChild* c = Child(slot);
    return c ? c->mode : -1;
}
int GUI_SoftButtonColumns(int slot) {
    EditChild* c = Child(slot);
    return c ? c->columns : 0;
}

// The focus is on the text control inside the editor window, hence the ancestor test instead of a
// comparison.
int GUI_ActiveEditChildSlot() {
    for (int s = 0; s < kSlots; ++s)
        if (EditChild* c = Child(s); c && c->isAncestorOf(QApplication::focusWidget())) return s;
    return -1;
}

void GUI_ResetEditChildren() {
    // Deletes at once, not through the event loop, taking the sub-window with its editor in MDI
    // mode; empty slots give null, which delete ignores.
    for (auto& c : g_edit.children) delete Outer(c.data());
    g_edit = EditState{};
}

}  // namespace qtfe
