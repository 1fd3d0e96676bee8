// The window button bar of child windows (op 39): buttons with captions or images, an input field
// with its label and an owner-drawn label behind them. Clicks and typed text go back as GuiEvents.
#include <QApplication>
#include <QFontMetrics>
#include <QPainter>

#include "front/qt/childwin.h"
#include "front/qt/dialog.h"
#include "front/qt/qt_front.h"

namespace qtfe {
namespace {

constexpr int kBarHeight = 20;
constexpr int kButtonWidth = 64;
constexpr int kCaptionMargin = 8;      // what the button's frame takes of its width

// Paints only the background and lower edge; buttons, field and label are child widgets. It keeps
// the slot number and looks the slot up at each paint, so a missing slot just gives the plain
// edge.
class ButtonBar : public QWidget {
public:
    ButtonBar(QWidget* parent, int slot) : QWidget(parent), slot_(slot) { setProperty("id", 0x107); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const QPalette& pal = QApplication::palette();
        GuiSlot* s = GUI_Slot(slot_);
        // With a scale the edge is two lines: at height 20 the fill covers rows 0 to 17, the dark
        // line is row 18 and the light one row 19. Without it the fill ends at row 18 and the dark
        // line is row 19.
        const bool etched = s && s->scaleHeight;
        p.fillRect(rect().adjusted(0, 0, 0, etched ? -2 : -1), pal.button());
        p.setPen(pal.color(QPalette::Dark));
        p.drawLine(0, height() - (etched ? 2 : 1), width(), height() - (etched ? 2 : 1));
        if (etched) {
            p.setPen(pal.color(QPalette::Light));
            p.drawLine(0, height() - 1, width(), height() - 1);
        }
    }

private:
    int slot_;
};

// Escape clears the field and posts the empty text (a cancel).
class BarEdit : public QLineEdit {
public:
    BarEdit(QWidget* parent, int slot) : QLineEdit(parent), slot_(slot) { setProperty("id", 0x105); }

protected:
    void keyPressEvent(QKeyEvent* e) override {
        if (e->key() == Qt::Key_Escape) {
            // When this Escape ends the help mode it is used up, and the field keeps its text.
            if (GUI_LeaveHelpMode()) return;
            clear();
            // clear() does not emit textEdited, so the empty text has to be posted here.
            GUI_PostWindowText(slot_, "");
            if (GuiSlot* s = GUI_Slot(slot_); s && s->client) s->client->setFocus();
            return;
        }
        QLineEdit::keyPressEvent(e);
    }
    void mousePressEvent(QMouseEvent* e) override {
        if (GUI_TakeHelpClick(128)) return;
        QLineEdit::mousePressEvent(e);
    }

private:
    int slot_;
};

// A button shows a local menu's label without its mnemonic markers: "&x" marks the menu's key x,
// "&&" stands for an '&'.
std::string WithoutMnemonics(const std::string& label) {
    std::string out;
    for (std::size_t i = 0; i < label.size(); ++i) {
        // Skipping one '&' and copying the next character whatever it is handles both forms: "&Go"
        // gives "Go", "A&&B" gives "A&B". A lone '&' at the end is kept.
        if (label[i] == '&' && i + 1 < label.size()) ++i;
        out += label[i];
    }
    return out;
}

// Shared by the buttons (ids 0x8000 + index) and the label behind them (0x80FF). In help mode a
// click ends the mode and posts the id as a command to ask about, without operating the control.
void Clicked(int slot, int id) {
    FrameWindow* f = GUI_Frame();
    if (f && f->helpMode) {
        GUI_LeaveHelpMode();
        GUI_PostCommandId(slot, id);
        return;
    }
    GuiSlot* s = GUI_Slot(slot);
    // The bar's buttons take no focus themselves, so without this it would stay in the input field
    // after a click.
    if (s && s->client) s->client->setFocus();
    GUI_PostControl(slot, id);
}

}  // namespace

// The text is shortened before '&' is doubled: doubling first would count the extra characters in
// the width and could cut a pair in half. A width of 64 leaves 56 pixels for the text.
void GUI_ShowFittedCaption(QPushButton* b, const QString& caption, int width) {
    const int room = width - kCaptionMargin;
    const QFont f = GUI_FittedControlFont(caption, room);
    b->setFont(f);
    b->setText(QFontMetrics(f).elidedText(caption, Qt::ElideRight, room).replace("&", "&&"));
}

int GUI_ButtonBarHeight() { return kBarHeight; }
int GUI_ButtonWidth() { return kButtonWidth; }

// Creates the buttons without captions and stores them in the slot. GUI_SetWindowButtons does
// nothing until the slot's softkeyBar is set, which is not done here. The buttons are children of
// the bar and are deleted with it.
QWidget* GUI_NewButtonBar(QWidget* parent, int slot) {
    GuiSlot* s = GUI_Slot(slot);
    auto* bar = new ButtonBar(parent, slot);
    for (int i = 0; s && i < s->softkeyCount; ++i) {
        auto* b = new QPushButton(bar);
        b->setProperty("id", 768 + i);
        b->setFocusPolicy(Qt::NoFocus);
        b->setFont(GUI_ControlFont());
        b->setGeometry(i * kButtonWidth, 0, kButtonWidth, kBarHeight);
        QObject::connect(b, &QPushButton::clicked, b, [slot, i] { Clicked(slot, 0x8000 + i); });
        s->softkeys[static_cast<std::size_t>(i)] = b;
    }
    return bar;
}

// Applies the items in order. The count n of buttons filled so far also places the input field and
// the label, so the order of the items decides the layout.
void GUI_SetWindowButtons(int slot, const std::vector<DlEntry>& items) {
    GuiSlot* s = GUI_Slot(slot);
    if (!s || !s->softkeyBar) return;
    int n = 0;
    for (const DlEntry& item : items) {
        // Bit 7 is the disabled flag: 0x82 is kind 2, disabled.
        const int kind = item.kind & 0x7F;
        const bool disabled = item.kind & 0x80;
        if (kind == 3) {
            // The field is created once; later lists leave it alone, so text being typed survives
            // an update.
            if (s->barEdit) continue;
            const int cw = GUI_DialogCellWidth(), length = static_cast<int>(item.text.size());
            auto* label = new QLabel(QString::fromStdString(item.text), s->softkeyBar);
            label->setAlignment(Qt::AlignCenter);
            label->setGeometry(n * kButtonWidth, 2, length * cw, kBarHeight - 4);
            label->show();
            auto* edit = new BarEdit(s->softkeyBar, slot);
            edit->setGeometry(n * kButtonWidth + length * cw, 0, 10 * cw, kBarHeight);
            edit->show();
            // textEdited reports the user's changes only, not those made by code, and each one
            // posts the whole text, at most 255 characters.
            QObject::connect(edit, &QLineEdit::textEdited, edit, [slot](const QString& t) { GUI_PostWindowText(slot, t.left(255).toStdString()); });
            QObject::connect(edit, &QLineEdit::returnPressed, edit, [slot, edit] { GUI_PostWindowText(slot, edit->text().left(255).toStdString()); });
            s->barEdit = edit;
            s->barEditLabel = label;
            // Read below to place the label. With 6-pixel cells, a 5-character label and 3 buttons
            // before it, the label starts at 192, the field at 222, the width is 90 and the label
            // behind them starts at 292.
            s->barFieldWidth = (length + 10) * cw;
            continue;
        }
        if (kind == 4 || kind == 5) {
            // Place and click handler are set on creation only; weight and text follow each list.
            if (!s->barLabel) {
                auto* label = new QPushButton(s->softkeyBar);
                label->setFlat(true);
                label->setFocusPolicy(Qt::NoFocus);
                label->setGeometry(n * kButtonWidth + s->barFieldWidth + 10, 2, 500, kBarHeight - 4);
                QObject::connect(label, &QPushButton::clicked, label, [slot] { Clicked(slot, 0x80FF); });
                label->show();
                s->barLabel = label;
            }
            QFont font = s->barLabel->font();
            font.setBold(kind == 5);
            s->barLabel->setFont(font);
            s->barLabel->setText(QString::fromStdString(item.text).replace("&", "&&"));
            continue;
        }
        // Items beyond the existing buttons are dropped, which keeps the index below in range.
        if (n >= s->softkeyCount) continue;
        QPushButton* b = s->softkeys[static_cast<std::size_t>(n)];
        std::string caption = WithoutMnemonics(item.text);
        const ButtonImage image = GUI_MakeButtonImage(caption, kButtonWidth - kCaptionMargin, disabled);
        b->setEnabled(!disabled);
        if (kind != 2) continue;
        // Buttons are reused from list to list, so each branch clears what the other may have
        // left: the text for an image, the icon for a caption.
        if (image.made) {
            b->setText(QString());
            b->setIcon(image.icon.isNull() ? QIcon(QPixmap::fromImage(image.picture)) : image.icon);
            b->setIconSize(image.picture.size());
        } else {
            b->setIcon(QIcon());
            GUI_ShowFittedCaption(b, QString::fromStdString(caption), kButtonWidth);
        }
        ++n;
    }
}

}  // namespace qtfe
