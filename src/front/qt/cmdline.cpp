// The command-line window: prompt, edit field, message line and soft keys, their layout, and the
// command line handed to the core line by line.
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLayout>
#include <QTimer>
#include <QPainter>

#include "front/qt/cmdline.h"
#include "front/qt/linux_answers.h"
#include "front/qt/services25.h"
#include "front/qt/qt_front.h"
#include "front/qt/settings.h"
#include "front/qt/slots.h"

namespace qtfe {
namespace {

constexpr int kLineHeight = 16;    // hc
constexpr int kKeyWidth = 64;      // bw
constexpr int kKeyGap = 4;
constexpr int kMaxLines = 10;
constexpr int kMaxLineLength = 4095;
constexpr int kTextFontEntry = 2;   // the cell-font entry of the text font

struct CommandLineState {
    int remembered = -1;   // the selection last reported
};
CommandLineState g_cmd;

// Splits at line feeds and drops carriage returns, so CRLF text gives the same lines. At most ten
// lines are kept, each cut to 4,095 characters, and trailing empty lines go while inner ones stay:
// "a\r\n\nb\n\n" gives "a", "", "b". An empty text gives an empty vector, which callers must allow
// for.
std::vector<std::string> Lines(const QString& text) {
    std::vector<std::string> out;
    for (const QString& l : text.split('\n')) {
        if (static_cast<int>(out.size()) == kMaxLines) break;
        QString line = l;
        line.remove('\r');
        out.push_back(line.left(kMaxLineLength).toStdString());
    }
    while (!out.empty() && out.back().empty()) out.pop_back();
    return out;
}

// An empty field still posts one empty line, so the event and its caret reach the core. Several
// lines are posted in order with the same caret and sub-kind.
void PostLines(const std::vector<std::string>& lines, int caret, int subKind) {
    if (lines.empty()) {
        GUI_PostCommandLine("", caret, subKind);
        return;
    }
    for (const std::string& l : lines) GUI_PostCommandLine(l, caret, subKind);
}

// A text put into the edit field: several lines are handed over as if Enter followed each.
void InsertText(CommandWindow* c, const QString& inserted) {
    QLineEdit* line = c->line;
    // A selection is replaced, so the insertion point is its start and not the cursor, which may
    // stand at either end.
    const int at = line->hasSelectedText() ? line->selectionStart() : line->cursorPosition();
    QString text = line->text();
    if (line->hasSelectedText()) text.remove(at, static_cast<int>(line->selectedText().size()));
    text.insert(at, inserted);
    const std::vector<std::string> lines = Lines(text);
    // With the field at "abc", the caret after "a" and "X\nY" inserted, the lines are "aX" and
    // "Ybc"; both are posted as Enter and the field is emptied. A single line with a trailing line
    // break counts as one line and stays in the field unsent.
    if (lines.size() < 2) {
        line->setText(lines.empty() ? QString() : QString::fromStdString(lines[0]));
        // The caret goes behind the inserted text, but no further than the end, since Lines may
        // have dropped line breaks or cut the text.
        line->setCursorPosition(std::min(at + static_cast<int>(inserted.size()), static_cast<int>(line->text().size())));
        // setText does not emit textEdited, so the change has to be posted here.
        GUI_PostCommandLines(0);
        return;
    }
    line->clear();
    PostLines(lines, at, 1);
}

// Sees the edit field's events before the field does. Returning true keeps an event from the
// field; returning false lets the field handle it as usual.
class EditKeys : public QObject {
public:
    explicit EditKeys(CommandWindow* c) : QObject(c), c_(c) {}

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::MouseButtonPress && GUI_TakeHelpClick(4)) return true;
        if (e->type() == QEvent::MouseButtonRelease) {
            // The filter runs before the field has handled the release. The zero timer posts once
            // control is back in the event loop, when caret and selection are settled; c_ as
            // context drops the call if the window is gone by then.
            QTimer::singleShot(0, c_, [] { GUI_PostCommandLines(0); });
            return false;
        }
        if (e->type() != QEvent::KeyPress) return false;
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->matches(QKeySequence::Paste)) {
            InsertText(c_, QGuiApplication::clipboard()->text());
            return true;
        }
        switch (k->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
                // No caret position is -1, so after this reset the next Left or Right is reported
                // wherever the caret lands.
                g_cmd.remembered = -1;
                GUI_PostCommandLines(1);
                return true;
            case Qt::Key_Escape:
                g_cmd.remembered = -1;
                // In help mode Escape just ends that mode and the typed text stays. Otherwise the
                // field is cleared first, so sub-kind 4 goes out with an empty line.
                if (!GUI_LeaveHelpMode()) {
                    c_->line->clear();
                    GUI_PostCommandLines(4);
                }
                return true;
            case Qt::Key_Up:
            case Qt::Key_Down:
                g_cmd.remembered = -1;
                GUI_PostCommandLines(k->key() == Qt::Key_Up ? 2 : 3);
                return true;
            case Qt::Key_Left:
            case Qt::Key_Right: {
                // The key must move the caret before the position is read. The filter is taken off
                // while the event is sent to the field again, otherwise this function would call
                // itself without end; returning true then stops the key from acting twice.
                o->removeEventFilter(this);
                QApplication::sendEvent(o, e);
                o->installEventFilter(this);
                const int now = c_->line->cursorPosition();
                // A key that leaves the caret where it was last reported, such as Left held at the
                // start of the field, posts nothing more.
                if (now != g_cmd.remembered) {
                    g_cmd.remembered = now;
                    GUI_PostCommandLines(0);
                }
                return true;
            }
            default: return false;
        }
    }

private:
    CommandWindow* c_;
};

// Lays the parts out again on a resize and draws the frame around the prompt row and the message
// row. Resize and paint events are passed on, so the window's own handling still follows.
class WindowEvents : public QObject {
public:
    explicit WindowEvents(CommandWindow* c) : QObject(c), c_(c) {}

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Resize) GUI_LayoutCommandWindow(c_);
        if (e->type() == QEvent::Paint) {
            QPainter p(c_);
            const QPalette& pal = QApplication::palette();
            p.setPen(pal.color(QPalette::Dark));
            p.drawRect(3, 3, c_->width() - 7, 2 * kLineHeight + 4);
        }
        if (e->type() == QEvent::MouseButtonPress && GUI_TakeHelpClick(4)) return true;
        return false;
    }

private:
    CommandWindow* c_;
};

}  // namespace

int GUI_CommandPromptWidth(int promptLength) { return std::min(promptLength, 99) * GUI_Settings().normalWidth; }
// Each key takes 68 pixels with its gap: a width of 206 gives 204 / 68 = 3 keys. The clamp gives 0
// for a very narrow window and kSoftKeys for a wide one.
int GUI_SoftKeysThatFit(int width) { return std::clamp((width - 2) / (kKeyWidth + kKeyGap), 0, kSoftKeys); }

void GUI_BuildCommandWindow(CommandWindow* c) {
    c->prompt = new QLabel(c);
    c->prompt->setObjectName("prompt");
    c->prompt->setAutoFillBackground(true);
    c->prompt->setBackgroundRole(QPalette::Base);
    c->line = new QLineEdit(c);
    c->line->setObjectName("commandline");
    c->line->setFrame(false);
    c->message = new CellView(-1, c);
    c->message->setObjectName("message");
    const DisplaySettings& s = GUI_Settings();
    c->message->SetCells(160, 1, s.normalWidth, s.normalHeight);
    // Prompt and command line show in the text font, as the cells do.
    c->prompt->setFont(GUI_CellFont(kTextFontEntry, s.normalWidth, s.normalHeight));
    c->line->setFont(c->prompt->font());
    for (int i = 0; i < kSoftKeys; ++i) {
        auto* b = new QPushButton(c);
        // A click must not move the focus to the button, as typing belongs to the edit field.
        b->setFocusPolicy(Qt::NoFocus);
        b->setProperty("id", 768 + i);
        b->hide();
        QObject::connect(b, &QPushButton::clicked, b, [c, i] {
            FrameWindow* f = GUI_Frame();
            // In help mode a click asks about the key instead of running it, and ends the mode.
            if (f && f->helpMode) {
                GUI_LeaveHelpMode();
                GUI_PostWords({0x621d, 0xFFFF, static_cast<std::uint16_t>(256 + i)});
                return;
            }
            GUI_PostCommandLines(256 + i);
            c->line->setFocus();
        });
        c->keys[static_cast<std::size_t>(i)] = b;
    }
    c->setFixedHeight(kCommandLineHeight);
    // Both filters are children of the command window and are deleted with it.
    c->line->installEventFilter(new EditKeys(c));
    c->installEventFilter(new WindowEvents(c));
    GUI_RegisterCommandDrop(c->line);
    // This signal comes from user edits and not from setText, so taking the awaited character back
    // out below does not come round here again. With "ab" in the field and "y" typed at its end,
    // "y" is posted and "ab" remains.
    QObject::connect(c->line, &QLineEdit::textEdited, c->line, [c](const QString& t) {
        if (c->awaitSingleKey && !t.isEmpty()) {
            c->awaitSingleKey = false;
            const QString typed = t.right(1);
            c->line->setText(t.left(t.size() - 1));
            GUI_PostSingleKey(typed.toLatin1()[0]);
            return;
        }
        GUI_PostCommandLines(0);
    });
    // Needs the prompt, edit field, message line and all keys to exist, as it places each of them.
    GUI_LayoutCommandWindow(c);
}

void GUI_LayoutCommandWindow(CommandWindow* c) {
    const QRect r = c->rect();
    const int pw = GUI_CommandPromptWidth(static_cast<int>(c->prompt->text().size()));
    c->prompt->setGeometry(r.left() + 5, r.top() + 5, pw + 2, kLineHeight);
    // The field starts where the prompt's box ends and stops 5 pixels before the right edge. A
    // 32-pixel prompt in a 400-pixel window puts it at 39 with a width of 356; a window too narrow
    // gives 0.
    c->line->setGeometry(r.left() + pw + 7, r.top() + 5, std::max(r.width() - pw - 12, 0), kLineHeight);
    c->message->setGeometry(r.left() + 5, r.top() + kLineHeight + 5, std::max(r.width() - 10, 0), kLineHeight);
    const int n = GUI_SoftKeysThatFit(r.width());
    for (int i = 0; i < kSoftKeys; ++i) {
        QPushButton* b = c->keys[static_cast<std::size_t>(i)];
        b->setGeometry(r.left() + 3 + i * (kKeyWidth + kKeyGap), 2 * kLineHeight + 11, kKeyWidth, kSoftKeyBarHeight);
        b->setVisible(i < n);
    }
    c->shown = n;
}

void GUI_PostCommandLines(int subKind) {
    FrameWindow* f = GUI_Frame();
    if (!f) return;
    QLineEdit* line = f->Command()->line;
    // Caret and lines are read before the field is cleared, since clearing moves the caret to 0.
    const int caret = line->hasSelectedText() ? line->selectionStart() : line->cursorPosition();
    const std::vector<std::string> lines = Lines(line->text());
    if (subKind == 1) line->clear();
    PostLines(lines, caret, subKind);
}

void GUI_LayoutFrame(bool report) {
    FrameWindow* f = GUI_Frame();
    if (!f) return;
    // Applies pending layout changes at once, so the command window has its current width before
    // its parts are placed and the screen size is posted.
    if (f->centralWidget() && f->centralWidget()->layout()) f->centralWidget()->layout()->activate();
    GUI_LayoutCommandWindow(f->Command());
    if (report) GUI_PostScreenSize();
}

}  // namespace qtfe
