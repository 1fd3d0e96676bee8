// The widgets of a slot: the window itself ("child window" or "dialog window"), the MDI sub-window
// that carries it in MDI mode, its data area, and the small parts of its bars.
#pragma once

#include <QMdiSubWindow>
#include <QTimer>

#include "front/qt/frame.h"
#include "front/qt/slots.h"

namespace qtfe {

// The window of a slot: a child window with its parts, or a dialog window over its dialog client.
class ChildWindow : public QWidget {
public:
    ChildWindow(int slot, QSize client);
    int Slot() const { return slot_; }
    QSize sizeHint() const override { return client_; }
    void SetClientHint(QSize s) { client_ = s; }

protected:
    void resizeEvent(QResizeEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void wheelEvent(QWheelEvent*) override;
    void focusInEvent(QFocusEvent*) override;
    void focusOutEvent(QFocusEvent*) override;
    void changeEvent(QEvent*) override;
    void closeEvent(QCloseEvent*) override;

private:
    int slot_;
    QSize client_;
};

// The sub-window of a slot in MDI mode: closing asks the core, dragging its edges snaps them to
// whole cells, and its caption may be hatched.
class SlotSubWindow : public QMdiSubWindow {
public:
    explicit SlotSubWindow(int slot);
    int Slot() const { return slot_; }

protected:
    void closeEvent(QCloseEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void contextMenuEvent(QContextMenuEvent*) override;
    void paintEvent(QPaintEvent*) override;

private:
    int slot_;
    QRect pressed_;
};

// The data area: the window system's cells, drawn from op 31 lists; damage the core did not paint
// itself is reported as the cell range to paint.
class DataArea : public CellView {
public:
    DataArea(int slot, QWidget* parent);
    // Paints an op-31 list; the area it covers is not reported back as damage.
    void PaintList(DlReader& r);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void contextMenuEvent(QContextMenuEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void wheelEvent(QWheelEvent*) override;
    bool event(QEvent*) override;

private:
    QRegion own_;   // painted by the core's lists since the last paint event
    // The header's column markers are being repainted right after a list painted the area: the
    // area under them is the list's own and is not reported again.
    bool repaintingMarkers_ = false;
    bool inPaintEvent_ = false;   // a list painted while the area reports its damage
};

// The cell range {start column, start line, end column, end line} of a damaged pixel rectangle
// (x0, y0) to (x1, y1), the ends rounded up.
std::array<int, 4> GUI_DamagedCells(int x0, int y0, int x1, int y1, int cellWidth, int cellHeight);
// The window size in cells of a data area of that many pixels, remainders counting as a cell.
QSize GUI_CellsOfPixels(QSize pixels, int cellWidth, int cellHeight);
// Keys of a child window: the scroll code of a cursor or page key, 0 for another key.
int GUI_KeyScrollCode(int key, bool ctrl);
// Text typed into a window goes to the command line, or is the single key awaited there.
void GUI_TypeToCommandLine(const QString& text);
// The keys every slot window handles itself (Escape, scroll keys, Delete, typed characters);
// false when the key goes on.
bool GUI_ChildKey(int slot, QKeyEvent* e);

// ---- Parts of the bars (scroll buttons, drag boxes, split bars, scales, tab markers) ---------
QWidget* GUI_NewScrollButton(QWidget* parent, int slot, int id);
QWidget* GUI_NewDragBox(QWidget* parent, int slot, int id);
QWidget* GUI_NewSplitBar(QWidget* parent, int slot, int id);
QWidget* GUI_NewScale(QWidget* parent, int slot, int id);
QScrollBar* GUI_NewScrollBar(QWidget* parent, int slot, bool vertical);
// The parts of a new child window: strip, button bar, bars, size box and data area.
void GUI_CreateChildParts(int slot);
// Display ops 33, 34 and 62.
void GUI_SetScrollBar(const DlScrollBar& s);
void GUI_SetSplits(const DlFixedParts& p);
void GUI_SetTabMarkers(int slot, const std::vector<int>& columns);
// Scroll-button auto-repeat: the pressed button's code is posted again at each tick but the first.
void GUI_ScrollRepeatTick();
void GUI_ResetScrollParts();

// ---- The window button bar ------------------------------------------------------------------
QWidget* GUI_NewButtonBar(QWidget* parent, int slot);
void GUI_SetWindowButtons(int slot, const std::vector<DlEntry>& items);
int GUI_ButtonBarHeight();
int GUI_ButtonWidth();

// ---- Data area: ops 41, 67, 68 ---------------------------------------------------------------
void GUI_SetInlineEdit(const DlEditField& e);
void GUI_SetBrushes(int slot, const std::vector<QColor>& colours);
void GUI_SetTooltip(const DlTooltip& t);
void GUI_RemoveTooltip();
bool GUI_TooltipActive();           // a tooltip exists with a text
QWidget* GUI_TooltipOwner();
QString GUI_TooltipText();
QRect GUI_TooltipRect();
void GUI_ResetDataAreas();

}  // namespace qtfe
