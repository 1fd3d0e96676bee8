// The status bar: the message field with its progress bar and the row of fixed-width fields
// whose layout, texts and colours the window system sends.
#include <QApplication>
#include <QMainWindow>
#include <QPainter>
#include <QStatusBar>
#include <QToolTip>
#include <QEvent>
#include <QHelpEvent>

#include "front/qt/frame.h"
#include "front/qt/linux_answers.h"
#include "front/qt/desktop.h"
#include "front/qt/qt_front.h"
#include "front/qt/settings.h"

namespace qtfe {
namespace {

// Keeps the state of the status bar in g_status, apart from the widget, and paints it by hand. The
// update functions change g_status and then call Repaint, which lays the fields out again and
// schedules a paint. The paint code only reads the pixel spans that Layout left in the fields. A
// progress value of 0 or more takes the place of field 0's text on screen until a field update, a
// new layout or a clear sets it back to -1. With no frame there is no bar to paint, but the state
// is still kept.
constexpr std::size_t kField0Buffer = 4096, kFieldBuffer = 256;
// Pixels left free at the right end for the size grip.
constexpr int kGripRoom = 20;
// Field widths arrive in characters and become pixels by measuring that many letters from the
// start of this sample. Wide letters come first, so a short field gets more room per character
// than a long one.
constexpr char kSample[] = "WWXXEEeeeeeejjjjjjjjjjjjjiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiii";

struct Field {
    std::string text;
    int style = 0;
    int width = 0;   // characters
    // Pixel edges, valid only after Layout has run; width is not used for field 0.
    int left = 0, right = 0;
};

struct StatusState {
    // There is at least one field at any time: the start value has one and a layout makes one more
    // than it has widths. Code that reads fields[0] relies on this.
    std::vector<Field> fields = std::vector<Field>(1);
    // Both are -1 when not in use and are capped at 200, which stands for the full width of field
    // 0.
    int progress = -1, mark = -1;
    std::string progressText;
};
StatusState g_status;

class StatusBar : public QStatusBar {
public:
    explicit StatusBar(QWidget* parent) : QStatusBar(parent) {
        setObjectName("statusbar");
        setFixedHeight(kStatusBarHeight);
        setSizeGripEnabled(true);
    }
    // Places the fixed fields from the right edge leftwards and gives field 0 the rest. In a bar
    // 800 pixels wide the last field ends at 780; if its sample measures 72 pixels it starts at
    // 780 - 72 - 8 = 700, and the field before it ends at 698.
    void Layout() {
        std::vector<Field>& f = g_status.fields;
        const QFontMetrics m(QApplication::font());
        int right = width() - kGripRoom;
        // With field 0 alone, i starts at 0 and the loop does not run, so the unsigned index never
        // passes below zero.
        for (std::size_t i = f.size() - 1; i >= 1; --i) {
            const int w = std::min<int>(f[i].width, static_cast<int>(sizeof kSample - 1));
            f[i].right = right;
            f[i].left = right - m.horizontalAdvance(QString::fromLatin1(kSample, w)) - 8;
            right = f[i].left - 2;
        }
        f[0].left = 0;
        // When the fixed fields need more than the bar has, this edge falls to 0 or below and
        // PaintField leaves field 0 out.
        f[0].right = f.size() > 1 ? f[1].left : width() - kGripRoom;
    }

protected:
    void resizeEvent(QResizeEvent* e) override {
        QStatusBar::resizeEvent(e);
        Layout();
    }
    bool event(QEvent* e) override {
        if (e->type() == QEvent::ToolTip) {
            auto* h = static_cast<QHelpEvent*>(e);
            const Field& f0 = g_status.fields[0];
            // The tooltip gives field 0's stored text in full, where the bar may cut it off. While
            // progress is shown it is still the stored message, not the progress text.
            if (h->pos().x() < f0.right && !f0.text.empty())
                QToolTip::showText(h->globalPos(), QString::fromStdString(f0.text), this);
            else
                QToolTip::hideText();
            return true;
        }
        return QStatusBar::event(e);
    }
    void mousePressEvent(QMouseEvent* e) override {
        FrameWindow* f = GUI_Frame();
        if (f && f->helpMode && e) {
            // The flag goes off together with the cursor: restoreOverrideCursor takes one cursor
            // off Qt's stack, so a second click must not get here again. The click is used up and
            // does not reach the base class.
            f->helpMode = false;
            QApplication::restoreOverrideCursor();
            GUI_PostWords({0x621c, 5});
            return;
        }
        QStatusBar::mousePressEvent(e);
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const QPalette& pal = palette();
        p.fillRect(rect(), pal.color(QPalette::Button));
        p.setFont(QApplication::font());
        for (std::size_t i = 0; i < g_status.fields.size(); ++i) PaintField(p, static_cast<int>(i));
    }

private:
    void PaintField(QPainter& p, int i) {
        const Field& f = g_status.fields[static_cast<std::size_t>(i)];
        const QRect outer(f.left, 2, f.right - f.left, height() - 2);
        if (outer.width() <= 0) return;
        // A sunken outer edge: shadow on top and left, light below and right.
        p.setPen(palette().color(QPalette::Dark));
        p.drawLine(outer.topLeft(), outer.topRight());
        p.drawLine(outer.topLeft(), outer.bottomLeft());
        p.setPen(palette().color(QPalette::Light));
        p.drawLine(outer.bottomLeft(), outer.bottomRight());
        p.drawLine(outer.topRight(), outer.bottomRight());
        const QRect inner = outer.adjusted(1, 1, -1, -1);
        const int flags = Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine;
        const QColor normal = GUI_PaletteColour(0);
        if (i == 0 && g_status.progress >= 0) {
            const QColor face = palette().color(QPalette::Button), shadow = palette().color(QPalette::Mid);
            const int w = inner.width();
            // Example: with an inner width of 400, a mark of 20 and a progress of 50, the bar runs
            // from 40 to 100 pixels. Without a mark it starts at the left edge.
            const int markX = g_status.mark >= 0 ? inner.left() + w * g_status.mark / 200 : inner.left();
            const int valueX = inner.left() + w * g_status.progress / 200;
            p.fillRect(inner, face);
            if (valueX > markX) p.fillRect(QRect(markX, inner.top(), valueX - markX, inner.height()), shadow);
            const QString text = QString::fromStdString(g_status.progressText);
            p.setPen(normal);
            p.drawText(inner, flags, text);
            // The text is drawn a second time in another colour, clipped to the bar, so that its
            // letters change colour exactly at the bar's edges. The width is held at 0 for a mark
            // beyond the value, where no bar was filled either.
            p.save();
            p.setClipRect(QRect(markX, inner.top(), std::max(valueX - markX, 0), inner.height()));
            p.setPen(GUI_PaletteColour(31));
            p.drawText(inner, flags, text);
            p.restore();
            return;
        }
        QColor text = normal;
        // Styles 1 and 2 change both ground and text colour, style 3 only the ground; any other
        // value draws plain text.
        switch (f.style) {
            case 1: p.fillRect(inner, GUI_PaletteColour(24)); text = GUI_PaletteColour(15); break;
            case 2: p.fillRect(inner, GUI_PaletteColour(40)); text = GUI_PaletteColour(15); break;
            case 3: p.fillRect(inner, GUI_PaletteColour(59)); break;
            default: break;
        }
        p.setPen(text);
        p.drawText(inner.adjusted(2, 0, 0, 0), flags, QString::fromStdString(f.text));
    }
};

StatusBar* Bar() {
    FrameWindow* f = GUI_Frame();
    // QMainWindow::statusBar() makes a plain QStatusBar when none is set, so the cast can give
    // null even with a frame.
    return f ? dynamic_cast<StatusBar*>(f->statusBar()) : nullptr;
}

void Repaint() {
    if (StatusBar* b = Bar()) {
        // A change of fields comes without a resize event, so the spans must be computed here
        // before the paint reads them.
        b->Layout();
        b->update();
    }
}

// The buffer size counts a closing zero: a text of 256 bytes for a buffer of 256 keeps 255.
std::string Limit(const std::string& text, std::size_t buffer) {
    return text.size() < buffer ? text : text.substr(0, buffer - 1);
}

}  // namespace

void GUI_InstallStatusBar(QMainWindow* frame) {
    frame->setStatusBar(new StatusBar(frame));
    Repaint();
}

void GUI_StatusField(const DlStatusField& s) {
    std::vector<Field>& f = g_status.fields;
    if (s.part == DL_STATUS_LAYOUT) {
        // The reader leaves out field 0's width byte: the message field takes what is left.
        f.assign(s.widths.size() + 1, Field{});
        // The first width belongs to field 1, so three widths make four fields. The texts and
        // styles of the old layout are gone at this point.
        for (std::size_t i = 0; i < s.widths.size(); ++i) f[i + 1].width = s.widths[i];
        g_status.progress = g_status.mark = -1;
        Repaint();
        return;
    }
    // Any field update ends the progress display, even one for another field or for a part the
    // layout does not have.
    g_status.progress = g_status.mark = -1;
    if (static_cast<std::size_t>(s.part) < f.size()) {
        Field& field = f[static_cast<std::size_t>(s.part)];
        field.style = s.value;
        field.text = Limit(s.text, s.part == 0 ? kField0Buffer : kFieldBuffer);
    }
    Repaint();
}

void GUI_StatusProgress(const DlProgress& p) {
    if (p.value == DL_PROGRESS_CLEAR) {
        g_status.progress = g_status.mark = -1;
    } else if (p.value == DL_PROGRESS_MOVING) {
        // The reader names the two bytes behind code 254 mark and position: value, then mark.
        g_status.progress = std::min(p.mark, 200);
        g_status.mark = std::min(p.position, 200);
    } else {
        g_status.progress = std::min(p.value, 200);
        g_status.mark = -1;
    }
    // Progress has a text of its own and leaves field 0's text alone, so after a clear the earlier
    // message shows again.
    g_status.progressText = Limit(p.text, kField0Buffer);
    Repaint();
}

// Goes through GUI_StatusField so that the length limit and the end of the progress display apply
// here too.
void GUI_StatusMessage(const std::string& text, int style) {
    DlStatusField s;
    s.part = 0;
    s.value = style;
    s.text = text;
    GUI_StatusField(s);
}

int GUI_StatusFieldCount() { return static_cast<int>(g_status.fields.size()); }
std::string GUI_StatusFieldText(int field) {
    return field >= 0 && field < GUI_StatusFieldCount() ? g_status.fields[static_cast<std::size_t>(field)].text : std::string();
}
int GUI_StatusFieldStyle(int field) {
    return field >= 0 && field < GUI_StatusFieldCount() ? g_status.fields[static_cast<std::size_t>(field)].style : -1;
}
// Gives the same rectangle that PaintField draws its edge on; the two must change together.
QRect GUI_StatusFieldRect(int field) {
    if (field < 0 || field >= GUI_StatusFieldCount()) return {};
    const Field& f = g_status.fields[static_cast<std::size_t>(field)];
    const StatusBar* b = Bar();
    return QRect(f.left, 2, f.right - f.left, b ? b->height() - 2 : kStatusBarHeight - 2);
}
int GUI_StatusProgressValue() { return g_status.progress; }
int GUI_StatusProgressMark() { return g_status.mark; }
QWidget* GUI_StatusBarWidget() { return Bar(); }
// Touches no widget; GUI_ResetFrontEnd calls it after the frame has been destroyed.
void GUI_ResetStatusBar() { g_status = StatusState{}; }

}  // namespace qtfe
