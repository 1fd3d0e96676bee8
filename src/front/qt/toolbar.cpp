// The toolbar under the menu bar: its buttons from the menu files, their tooltips and icons, the
// break button that follows the busy state, and the bars' visibility.
#include <QAction>
#include <QContextMenuEvent>
#include <QPainter>
#include <QPointer>
#include <QStatusBar>
#include <QToolBar>

#include "front/qt/frame.h"
#include "front/qt/linux_answers.h"
#include "front/qt/desktop.h"
#include "front/qt/icons.h"
#include "front/qt/qt_front.h"
#include "front/qt/settings.h"

namespace qtfe {
namespace {

// Turns the item records of a byte stream into toolbar actions, each with an icon made from its
// icon text and a command number that is posted when it is triggered. g_toolbar remembers
// visibility and the busy state apart from the bar itself, so both can be set before a bar exists
// and hold when it is replaced. Create applies the visibility, and ApplyBusy finds the break
// button by the command number in its action's data.
constexpr int kBreakCommand = 208;
constexpr int kItemsPerOpcode = 500;

struct ToolbarState {
    // The frame owns the bar; the QPointer turns null when the bar is deleted with it.
    QPointer<QToolBar> bar;
    // Set once a button or separator was added, and cleared only by the reset.
    bool everAdded = false;
    bool toolbarShown = true, statusShown = true;
    bool busy = false;
};
ToolbarState g_toolbar;

class Toolbar : public QToolBar {
public:
    explicit Toolbar(QWidget* parent) : QToolBar(parent) {
        setObjectName("toolbar");
        setMovable(false);
        setIconSize(QSize(16, 16));
    }

protected:
    void contextMenuEvent(QContextMenuEvent* e) override {
        // A menu asked for by key opens at the mouse pointer. Handling the event here also keeps
        // QMainWindow's own popup list of toolbars from opening.
        const QPoint at = e->reason() == QContextMenuEvent::Keyboard ? QCursor::pos() : e->globalPos();
        GUI_RequestPageMenu(at.x(), at.y());
    }
};

QToolBar* Create() {
    FrameWindow* f = GUI_Frame();
    if (!f) return nullptr;
    auto* bar = new Toolbar(f);
    f->addToolBar(Qt::TopToolBarArea, bar);
    // A bar rebuilt while the toolbar is hidden stays hidden.
    bar->setVisible(g_toolbar.toolbarShown);
    return bar;
}

void ApplyBusy() {
    if (!g_toolbar.bar) return;
    // Separators carry no data and read as 0, and menu file buttons start at 512, so neither can
    // match the break command.
    for (QAction* a : g_toolbar.bar->actions())
        if (a->data().toInt() == kBreakCommand) a->setEnabled(g_toolbar.busy);
}

// The button face behind the icons.
QColor ButtonFace() { return QColor(192, 192, 192); }

// The letter icon of a text that is no picture and no built-in name: its first letters.
QImage LetterIcon(const std::string& text) {
    QImage image(kIconSize, kIconSize, QImage::Format_RGB32);
    image.fill(ButtonFace());
    // Without a comma find gives the largest size_t, so the limit of 2 holds: "Save" gives "Sa",
    // while "A,b" gives "A". An empty text leaves the plain button face.
    const std::string letters = text.substr(0, std::min<std::size_t>(text.find(','), 2));
    QPainter p(&image);
    QFont font(kCellFontFamily);
    font.setPixelSize(12);
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(image.rect(), Qt::AlignCenter, QString::fromLatin1(letters.c_str()));
    return image;
}

}  // namespace

// A button's icon from its icon text: a picture behind a line feed or inside "[...]", a packed
// picture behind "=", a built-in icon behind ":" or by its bare name, else a letter icon.
QImage QT_ToolbarIcon(const char* iconText) {
    std::string text = iconText ? iconText : "";
    const bool bracketed = !text.empty() && text[0] == '[';
    if (bracketed) text.erase(0, 1);
    // A closing bracket is taken off even when no opening one was there. Both go before the line
    // feed test, so a bracketed picture is recognised too.
    if (!text.empty() && text.back() == ']') text.pop_back();
    IconIndices pixels{};
    if (!text.empty() && text[0] == '\n') {
        GUI_DrawPicture(text.substr(1), pixels, false);
        return GUI_IconImage(pixels, ButtonFace());
    }
    if (bracketed || (!text.empty() && (text[0] == ':' || text[0] == '='))) {
        if (GUI_DrawIconText(text, pixels, false)) return GUI_IconImage(pixels, ButtonFace());
        return LetterIcon(text);
    }
    // The name is looked up first, so that ordinary text is not passed on as an icon name.
    if (GUI_FindBuiltinIcon(text) >= 0 && GUI_DrawIconText(":" + text, pixels, false))
        return GUI_IconImage(pixels, ButtonFace());
    return LetterIcon(text);
}

void GUI_BuildToolbar(DlReader& r) {
    const int mode = r.U8();
    // Mode 255 adds to the bar that is there. Any other mode starts afresh, but a bar that never
    // got an item is kept as it is.
    if (mode != 255 || !g_toolbar.bar) {
        if (g_toolbar.everAdded || !g_toolbar.bar) {
            // Deleting the bar takes its actions along and sets the QPointer to null, so a failed
            // Create is noticed below.
            delete g_toolbar.bar;
            g_toolbar.bar = Create();
        }
        if (!g_toolbar.bar) {
            // The rest of the data is used up even without a bar, so that the reader ends where it
            // would after a normal build.
            r.Skip(r.Left());
            return;
        }
    }
    for (int items = 0; items < kItemsPerOpcode && r.More(); ++items) {
        const int kind = r.U8();
        // Kinds 0 and 255 end the list. Otherwise the low five bits choose: 2 is a button, 16 a
        // separator, and other kinds are read and dropped.
        if (kind == 0 || kind == 255) break;
        const int id = r.U16();
        const std::string tooltip = r.Text(), icon = r.Text();
        // A record that could not be read whole makes no button.
        if (r.bad) break;
        // Id 3 becomes command 515; only 0xFFFF gives the break command, 208.
        const int command = id == 0xFFFF ? kBreakCommand : 512 + id;
        if ((kind & 0x1F) == 2) {
            QAction* a = g_toolbar.bar->addAction(QIcon(QPixmap::fromImage(QT_ToolbarIcon(icon.c_str()))),
                                                  QString::fromStdString(tooltip));
            a->setToolTip(QString::fromStdString(tooltip));
            a->setData(command);
            QObject::connect(a, &QAction::triggered, [command] { GUI_PostMenuCommand(command); });
            g_toolbar.everAdded = true;
        } else if ((kind & 0x1F) == 16) {
            g_toolbar.bar->addSeparator();
            g_toolbar.everAdded = true;
        }
    }
    r.Skip(r.Left());
    // New actions start enabled, so the busy state has to be applied after each build.
    ApplyBusy();
}

void GUI_ShowBars(int toolbar, int status) {
    const bool t = toolbar != 0, s = status != 0;
    if (t == g_toolbar.toolbarShown && s == g_toolbar.statusShown) return;
    g_toolbar.toolbarShown = t;
    g_toolbar.statusShown = s;
    if (g_toolbar.bar) g_toolbar.bar->setVisible(t);
    if (FrameWindow* f = GUI_Frame()) {
        f->statusBar()->setVisible(s);
        // The toolbar counts towards the minimum height only when it is both shown and present.
        f->setMinimumHeight(GUI_MinFrameHeight(t && g_toolbar.bar, s) - 2 * SM_CYFRAME - SM_CYCAPTION - SM_CYMENU);
    }
    GUI_RequestFrameUpdate();
}

void GUI_ToolbarBusy(bool busy) {
    // Kept even when there is no bar yet; the next build applies it.
    g_toolbar.busy = busy;
    ApplyBusy();
}

QToolBar* GUI_Toolbar() { return g_toolbar.bar; }
bool GUI_ToolbarShown() { return g_toolbar.toolbarShown; }
bool GUI_StatusBarShown() { return g_toolbar.statusShown; }
void GUI_ResetToolbar() { g_toolbar = ToolbarState{}; }   // the bar goes with the frame

}  // namespace qtfe
