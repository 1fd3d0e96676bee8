// The data area of child windows: painted by op 31, its damage and size reported in cells, mouse
// and keys turned into GuiEvents, the in-window edit field (op 41), the brush table (op 67) and the
// tooltip over a cell rectangle (op 68).
#include <QApplication>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QToolTip>

#include "front/qt/childwin.h"
#include "front/qt/cmdline.h"
#include "front/qt/qt_front.h"
#include "front/qt/settings.h"

namespace qtfe {
namespace {

constexpr int kHoverDelay = 500;   // timer 260

// The one tooltip shared by the data areas. The owner pointer turns null when its area is deleted,
// so users of it test it first.
struct TooltipState {
    QPointer<DataArea> owner;
    int flags = -1;
    QString text;
    QRect cells;              // pixels: left, top, right + 1 cell, bottom + 1 cell
    bool exists = false, shown = false;
    QTimer* hover = nullptr;
};
TooltipState g_tip;

// Created at first use and then kept. When it fires, the tooltip may have been removed or the
// pointer may have left the area, so both are checked again.
QTimer* HoverTimer() {
    if (!g_tip.hover) {
        g_tip.hover = new QTimer(qApp);
        g_tip.hover->setSingleShot(true);
        QObject::connect(g_tip.hover, &QTimer::timeout, qApp, [] {
            if (!g_tip.owner || !g_tip.exists) return;
            const QPoint at = g_tip.owner->mapFromGlobal(QCursor::pos());
            if (!g_tip.owner->rect().contains(at)) return;
            QToolTip::showText(QCursor::pos() + QPoint(15, 15), g_tip.text, g_tip.owner);
            g_tip.shown = true;
        });
    }
    return g_tip.hover;
}

// Bit 2 selects a tooltip run by the hover timer here; without it Qt's own tooltip event shows the
// text. The sign test is needed because -1, no tooltip kind set, has that bit too.
bool Tracking() { return g_tip.flags >= 0 && (g_tip.flags & 2); }


}  // namespace

void GUI_TypeToCommandLine(const QString& text) {
    FrameWindow* f = GUI_Frame();
    if (!f) return;
    CommandWindow* c = f->Command();
    // An awaited key is posted directly and does not enter the field; the flag is cleared first,
    // so it serves for one key.
    if (c->awaitSingleKey) {
        c->awaitSingleKey = false;
        GUI_PostSingleKey(text.toLatin1()[0]);
        return;
    }
    c->line->setFocus();
    c->line->insert(text);
}

std::array<int, 4> GUI_DamagedCells(int x0, int y0, int x1, int y1, int cw, int ch) {
    cw = std::max(cw, 1);
    ch = std::max(ch, 1);
    return {x0 / cw, y0 / ch, (x1 + cw - 1) / cw, (y1 + ch - 1) / ch};
}

// With cells of 8 by 16, 645 by 400 pixels give 652 / 8 = 81 columns and 415 / 16 = 25 lines.
QSize GUI_CellsOfPixels(QSize pixels, int cw, int ch) {
    cw = std::max(cw, 1);
    ch = std::max(ch, 1);
    return QSize((pixels.width() + cw - 1) / cw, (pixels.height() + ch - 1) / ch);
}

// Ctrl adds 16 to the code of an arrow or page key, so Ctrl+Up (104) equals Page Up and Ctrl+Down
// (98) equals Page Down. With Ctrl, Home and Page Up share 120, End and Page Down share 114.
int GUI_KeyScrollCode(int key, bool ctrl) {
    switch (key) {
        case Qt::Key_PageUp: return ctrl ? 120 : 104;
        case Qt::Key_PageDown: return ctrl ? 114 : 98;
        case Qt::Key_End: return ctrl ? 114 : 113;
        case Qt::Key_Home: return ctrl ? 120 : 116;
        case Qt::Key_Left: return ctrl ? 100 : 84;
        case Qt::Key_Up: return ctrl ? 104 : 88;
        case Qt::Key_Right: return ctrl ? 97 : 81;
        case Qt::Key_Down: return ctrl ? 98 : 82;
        default: return 0;
    }
}

bool GUI_ChildKey(int slot, QKeyEvent* e) {
    GuiSlot* s = GUI_Slot(slot);
    if (!s) return false;
    if (e->key() == Qt::Key_Escape) {
        // Escape closes the window unless it has just ended help mode or the settings forbid it.
        // It counts as handled in each case and goes no further.
        if (!GUI_LeaveHelpMode() && !GUI_Settings().noEscape) GUI_PostCloseWindow(slot);
        return true;
    }
    if (const int code = GUI_KeyScrollCode(e->key(), e->modifiers() & Qt::ControlModifier)) {
        GUI_PostScroll(slot, code, 0);
        return true;
    }
    if (e->key() == Qt::Key_Delete) {
        GUI_PostMouse(slot, 18);
        return true;
    }
    // The edit commands of a window: copy, cut, paste and undo.
    static const std::pair<QKeySequence::StandardKey, int> kEdits[] = {
        {QKeySequence::Copy, 12}, {QKeySequence::Cut, 16}, {QKeySequence::Paste, 17}, {QKeySequence::Undo, 19}};
    // Tested before the typed text, because a key such as Ctrl+C also carries a control character
    // that would otherwise be posted as a character.
    for (const auto& [key, kind] : kEdits)
        if (e->matches(key)) {
            GUI_PostMouse(slot, kind);
            return true;
        }
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        // Characters are posted as 0x100 plus their code, which keeps them apart from the small
        // mouse and edit codes: Enter is 269, "A" is 321.
        if (s->flags & SLOT_TAKES_CHARACTERS) GUI_PostMouse(slot, 0x100 + '\r');
        else if (FrameWindow* f = GUI_Frame()) {
            // Enter typed into a window is Enter on the command line.
            f->Command()->line->setFocus();
            GUI_PostCommandLines(1);
        }
        return true;
    }
    const QString text = e->text();
    // Keys without text, such as a lone Shift, and Alt combinations are left to Qt.
    if (text.isEmpty() || (e->modifiers() & Qt::AltModifier)) return false;
    const int ch = static_cast<unsigned char>(text.toLatin1()[0]);
    if (s->flags & SLOT_TAKES_CHARACTERS) {
        GUI_PostMouse(slot, 0x100 + ch);
        return true;
    }
    // Control characters reach windows that take characters, but are not typed into the command
    // line.
    if (ch < 0x20) return false;
    GUI_TypeToCommandLine(text);
    return true;
}

// ---- The area -------------------------------------------------------------------------------

DataArea::DataArea(int slot, QWidget* parent) : CellView(slot, parent) {
    // Without tracking, Qt sends moves only while a button is down, and the hover check in
    // mouseMoveEvent would not run.
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void DataArea::PaintList(DlReader& r) {
    // Painting moves the reader on, so the start is kept to scan the same bytes a second time for
    // the lines they touch.
    const std::size_t start = r.at;
    Paint(r);
    // The cells the list painted need no report; the picture is shown as it stands.
    int minLine = 1 << 30, maxLine = -1;
    DlReader scan(r.p + start, r.at - start);
    DL_ReadPaint(scan, [&](int, int line, std::uint32_t, int) {
        minLine = std::min(minLine, line);
        maxLine = std::max(maxLine, line);
    });
    // The entire area counts as painted, however few lines the list holds; the next paint event
    // uses this up.
    own_ += rect();
    GuiSlot* s = GUI_Slot(Slot());
    if (s && s->scaleHeight > 0 && maxLine >= 0) {
        const int header = s->scaleHeight / std::max(s->cellHeight, 1) - 1;
        if (header >= minLine && header <= maxLine) {
            // Inside a paint event Qt refuses a repaint: the markers follow with the next one,
            // which finds the area painted by the list and reports nothing.
            repaintingMarkers_ = true;
            for (const QPointer<QWidget>& m : s->tabMarkers) {
                if (!m) break;
                if (inPaintEvent_) m->update();
                else m->repaint();
            }
            repaintingMarkers_ = false;
        }
    }
}

void DataArea::paintEvent(QPaintEvent* e) {
    CellView::paintEvent(e);
    // A repaint caused by the markers leaves before own_ is used up, so the paint event for the
    // list itself still finds it.
    if (repaintingMarkers_) return;
    const QRegion damage = e->region() - own_;
    // Must be cleared before the damage is posted: a list painted during that call adds its area
    // anew, and that has to last until the next paint event.
    own_ = QRegion();
    GuiSlot* s = GUI_Slot(Slot());
    if (!s || s->isMinimized || damage.isEmpty()) return;
    const QRect b = damage.boundingRect();
    // QRect's right and bottom are the last pixels inside, so the exclusive ends are formed from
    // left plus width and top plus height.
    const std::array<int, 4> c = GUI_DamagedCells(b.left(), b.top(), b.left() + b.width(), b.top() + b.height(), s->cellWidth, s->cellHeight);
    inPaintEvent_ = true;
    // The end column and line go first, then the start.
    GUI_PostWords({0x6201, static_cast<std::uint16_t>(Slot()), static_cast<std::uint16_t>(c[2]), static_cast<std::uint16_t>(c[3]),
                   static_cast<std::uint16_t>(c[0]), static_cast<std::uint16_t>(c[1])});
    inPaintEvent_ = false;
}

void DataArea::mousePressEvent(QMouseEvent* e) {
    // The window is activated before the click is reported, as the window system expects.
    setFocus();
    const QPoint p = e->position().toPoint();
    if (e->button() == Qt::LeftButton) {
        FrameWindow* f = GUI_Frame();
        // In help mode the click asks for help at that spot with code 21 and ends the mode; it is
        // not reported as a normal press.
        if (f && f->helpMode) {
            GUI_LeaveHelpMode();
            GUI_PostMouse(Slot(), 21, p.x(), p.y());
        } else {
            GUI_PostMouse(Slot(), 2, p.x(), p.y());
        }
    } else if (e->button() == Qt::RightButton) {
        if (GuiSlot* s = GUI_Slot(Slot()); s && s->hwnd) s->hwnd->raise();
        GUI_PostMouse(Slot(), 5, p.x(), p.y());
    } else if (e->button() == Qt::MiddleButton) {
        GUI_PostMouse(Slot(), 13, p.x(), p.y());
    }
}

void DataArea::mouseReleaseEvent(QMouseEvent* e) {
    const QPoint p = e->position().toPoint();
    if (e->button() == Qt::LeftButton) GUI_PostMouse(Slot(), 3, p.x(), p.y());
    else if (e->button() == Qt::MiddleButton) GUI_PostMouse(Slot(), 14, p.x(), p.y());
}

// Qt sends this in place of the second press, so a left double click is reported as 2, 3, 4, 3.
void DataArea::mouseDoubleClickEvent(QMouseEvent* e) {
    const QPoint p = e->position().toPoint();
    if (e->button() == Qt::LeftButton) GUI_PostMouse(Slot(), 4, p.x(), p.y());
    else if (e->button() == Qt::MiddleButton) GUI_PostMouse(Slot(), 15, p.x(), p.y());
}

void DataArea::mouseMoveEvent(QMouseEvent* e) {
    const QPoint p = e->position().toPoint();
    const bool mine = g_tip.owner == this && g_tip.exists && Tracking();
    // While a button is held, a tooltip already shown follows the pointer and the move is posted.
    // Moves without a button are not posted; they just drive the hover timer.
    if (e->buttons() & (Qt::LeftButton | Qt::RightButton | Qt::MiddleButton)) {
        if (mine && g_tip.shown) QToolTip::showText(e->globalPosition().toPoint() + QPoint(15, 15), g_tip.text, this);
        GUI_PostMouse(Slot(), 8, p.x(), p.y());
        return;
    }
    if (!mine) return;
    if (g_tip.cells.adjusted(0, 0, 1, 1).contains(p)) {
        // A running timer is not restarted, so the tooltip appears half a second after the pointer
        // enters the cells even if it keeps moving.
        if (!HoverTimer()->isActive() && !g_tip.shown) HoverTimer()->start(kHoverDelay);
    } else {
        HoverTimer()->stop();
        if (g_tip.shown) QToolTip::hideText();
        g_tip.shown = false;
    }
}

void DataArea::contextMenuEvent(QContextMenuEvent* e) {
    GUI_PostMouse(Slot(), 1, e->pos().x(), e->pos().y());
    e->accept();
}

void DataArea::keyPressEvent(QKeyEvent* e) {
    if (!GUI_ChildKey(Slot(), e)) CellView::keyPressEvent(e);
}

// Qt counts a turn away from the user as positive; the sign is reversed, so one usual notch of 120
// is posted as -120.
void DataArea::wheelEvent(QWheelEvent* e) { GUI_PostScroll(Slot(), 52, -e->angleDelta().y()); }

bool DataArea::event(QEvent* e) {
    // A plain tooltip shows while the pointer rests over its cells.
    if (e->type() == QEvent::ToolTip) {
        auto* h = static_cast<QHelpEvent*>(e);
        // Tracking tooltips are left to the hover timer. The rectangle passed on makes Qt hide the
        // text once the pointer leaves the cells.
        if (g_tip.owner == this && g_tip.exists && !Tracking() && g_tip.cells.contains(h->pos()))
            QToolTip::showText(h->globalPos(), g_tip.text, this, g_tip.cells);
        else
            QToolTip::hideText();
        return true;
    }
    return CellView::event(e);
}

// ---- Ops 41, 67, 68 -------------------------------------------------------------------------

void GUI_SetInlineEdit(const DlEditField& f) {
    GuiSlot* s = GUI_Slot(f.slot);
    if (!s || !s->dataHwnd) return;
    if (f.show == DL_EDIT_HIDE) {
        if (!s->inlineEdit) return;
        // The focus goes back to the data area before the field is hidden, so typing continues in
        // this window.
        if (s->inlineEdit->hasFocus()) s->dataHwnd->setFocus();
        s->inlineEdit->hide();
        s->inlineEdit->clear();
        return;
    }
    DataArea* area = s->dataHwnd;
    // The field is created at its first use and afterwards just hidden and shown again. Its
    // handler keeps the slot number and not the slot's pointer.
    if (!s->inlineEdit) {
        auto* edit = new QLineEdit(area);
        edit->setObjectName("inline");
        edit->setFrame(false);
        const int slot = f.slot;
        QObject::connect(edit, &QLineEdit::returnPressed, edit, [edit, slot] {
            GUI_PostWindowText(slot, edit->text().left(255).toStdString());
        });
        s->inlineEdit = edit;
    }
    const int x = f.column * s->cellWidth, y = f.line * s->cellHeight;
    // Width 0 means up to the right edge: column 10 with 8-pixel cells in a 400-pixel area gives x
    // 80 and width 320.
    const int w = f.width ? f.width * s->cellWidth : std::max(area->width() - x, 0);
    s->inlineEdit->setGeometry(x, y, w, s->cellHeight);
    s->inlineEdit->setFont(GUI_CellFont(0, s->cellWidth, s->cellHeight));
    s->inlineEdit->setText(QString::fromStdString(f.text));
    s->inlineEdit->show();
    s->inlineEdit->setFocus();
}

void GUI_SetBrushes(int slot, const std::vector<QColor>& colours) {
    GuiSlot* s = GUI_Slot(slot);
    if (!s) return;
    // Surplus colours are ignored, and brushes beyond a shorter list keep their values.
    for (std::size_t i = 0; i < colours.size() && i < s->brushes.size(); ++i) s->brushes[i] = colours[i];
    s->hasBrushes = true;
    if (s->dataHwnd) s->dataHwnd->SetBrushes(s->brushes.data());
}

// Leaves the kind in place; GUI_ResetDataAreas clears that as well. Calling it with no tooltip
// present does nothing harmful.
void GUI_RemoveTooltip() {
    if (g_tip.hover) g_tip.hover->stop();
    if (g_tip.shown) QToolTip::hideText();
    g_tip.shown = false;
    g_tip.exists = false;
    g_tip.owner = nullptr;
    g_tip.text.clear();
}

void GUI_SetTooltip(const DlTooltip& t) {
    GuiSlot* s = GUI_Slot(t.slot);
    if (!s || !s->dataHwnd) return;
    // Another area or kind starts afresh. For the same ones the text and cells are replaced in
    // place, and a visible tooltip stays marked as shown.
    if (g_tip.owner != s->dataHwnd || g_tip.flags != t.kind) {
        GUI_RemoveTooltip();
        g_tip.owner = s->dataHwnd;
    }
    g_tip.flags = t.kind;
    g_tip.text = QString::fromStdString(t.text);
    // The two corners in cells, whichever order they came in.
    const int l = std::min(t.left, t.right), r = std::max(t.left, t.right), top = std::min(t.top, t.bottom),
              b = std::max(t.top, t.bottom);
    g_tip.cells = QRect(l * s->cellWidth, top * s->cellHeight, (r + 1 - l) * s->cellWidth, (b + 1 - top) * s->cellHeight);
    g_tip.exists = true;
    if (t.text.empty()) {
        GUI_RemoveTooltip();
        return;
    }
    if (!g_tip.shown && Tracking()) HoverTimer()->start(kHoverDelay);
}

// The owner is tested too, since the tooltip still counts as existing after its area has been
// deleted.
bool GUI_TooltipActive() { return g_tip.exists && g_tip.owner; }
QWidget* GUI_TooltipOwner() { return g_tip.owner; }
QString GUI_TooltipText() { return g_tip.text; }
QRect GUI_TooltipRect() { return g_tip.cells; }

void GUI_ResetDataAreas() {
    GUI_RemoveTooltip();
    g_tip.flags = -1;
}

}  // namespace qtfe
