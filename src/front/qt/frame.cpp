// The frame window, MDI area, cell windows and the command-line window.
#include "front/qt/frame.h"
#include "front/qt/icons.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QPainter>
#include <QStatusBar>
#include <QTextBlock>
#include <QVBoxLayout>

#include "core/driver.h"
#include "front/qt/childwin.h"
#include "front/qt/cmdline.h"
#include "front/qt/dialog.h"
#include "front/qt/linux_answers.h"
#include "front/qt/desktop.h"
#include "front/qt/services25.h"
#include "front/qt/qt_front.h"
#include "front/qt/settings.h"

namespace qtfe {
namespace {

FrameWindow* g_frame = nullptr;

// Typed text goes to the command line, or is the single key that was awaited.
bool TypeIntoCommandLine(QKeyEvent* e) {
    // Keys without text (arrows, function keys) and control characters such as Enter or Backspace,
    // which lie below the space, return false, so the calling keyPressEvent hands them to its base
    // class.
    if (!GUI_Frame() || e->text().isEmpty() || e->text()[0] < QChar(' ')) return false;
    GUI_TypeToCommandLine(e->text());
    return true;
}

}  // namespace

// ---- Cell views ------------------------------------------------------------------------------

CellView::CellView(int slot, QWidget* parent) : QWidget(parent), slot_(slot) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::ClickFocus);
}

void CellView::SetCells(int columns, int lines, int cellWidth, int cellHeight) {
    columns = std::max(columns, 1);
    lines = std::max(lines, 1);
    cellWidth_ = cellWidth;
    cellHeight_ = cellHeight;
    // The old grid is copied first because its cells are put back after Resize. Only the overlap
    // of both sizes returns: going from 80 by 25 to 60 by 30 keeps 60 columns and 25 lines.
    CellGrid old = grid_;
    grid_.Resize(columns, lines);
    for (int l = 0; l < std::min(lines, old.lines); ++l)
        for (int c = 0; c < std::min(columns, old.columns); ++c) grid_.Put(c, l, old.At(c, l));
    QImage next(columns * cellWidth, lines * cellHeight, QImage::Format_RGB32);
    // Newly gained area shows palette colour 1 until something paints there. The old picture is
    // then drawn unscaled at the top left, so a smaller size crops it.
    next.fill(GUI_PaletteColour(1));
    if (!image_.isNull()) {
        QPainter p(&next);
        p.drawImage(0, 0, image_);
    }
    image_ = next;
    updateGeometry();
}

void CellView::Clear() {
    grid_.Resize(grid_.columns, grid_.lines);
    image_.fill(GUI_PaletteColour(1));
}

void CellView::Paint(DlReader& r) {
    {
        // The inner block ends the painter on image_ before update() asks for a repaint, as
        // paintEvent reads that same image.
        QPainter p(&image_);
        CellPainter cp(p, cellWidth_, cellHeight_, &grid_);
        cp.SetBrushes(brushes_);
        cp.Run(r);
    }
    update();
}

QSize CellView::sizeHint() const { return image_.size(); }

void CellView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), GUI_PaletteColour(1));
    p.drawImage(0, 0, image_);
}

void CellView::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // The picture covers the whole area, so that the cells the window system paints into a grown
    // window are kept (it sends each cell once and repaints only what changes).
    const int needColumns = (width() + cellWidth_ - 1) / cellWidth_, needLines = (height() + cellHeight_ - 1) / cellHeight_;
    // The grid only grows here, each direction on its own. With 8-pixel cells a width of 85 needs
    // (85 + 7) / 8 = 11 columns; shrinking the widget leaves the grid and picture as they are.
    if (needColumns > grid_.columns || needLines > grid_.lines)
        SetCells(std::max(needColumns, grid_.columns), std::max(needLines, grid_.lines), cellWidth_, cellHeight_);
    // Sizes the display lists set are known to the window system; the user's resizes are reported.
    if (slot_ < 0 || GUI_InScreenDriver()) return;
    // The window system learns the new size in cells, a remainder counting as one more cell.
    const int columns = (width() + cellWidth_ - 1) / cellWidth_, lines = (height() + cellHeight_ - 1) / cellHeight_;
    GUI_PostWords({0x6200, static_cast<std::uint16_t>(slot_), static_cast<std::uint16_t>(columns),
                   static_cast<std::uint16_t>(lines)});
}

void CellView::keyPressEvent(QKeyEvent* e) {
    if (!TypeIntoCommandLine(e)) QWidget::keyPressEvent(e);
}

void Background::keyPressEvent(QKeyEvent* e) {
    if (!TypeIntoCommandLine(e)) QMdiArea::keyPressEvent(e);
}

void Background::mousePressEvent(QMouseEvent* e) {
    if (FrameWindow* f = GUI_Frame()) {
        // In help mode the click only ends the mode: the override cursor is removed, the message
        // is posted, and neither the focus nor the MDI area sees the press.
        if (f->helpMode) {
            f->helpMode = false;
            QApplication::restoreOverrideCursor();
            GUI_PostWords({0x621c, 1});
            return;
        }
        f->Command()->line->setFocus();
    }
    QMdiArea::mousePressEvent(e);
}

// ---- Command-line window ---------------------------------------------------------------------

CommandWindow::CommandWindow(QWidget* parent) : QWidget(parent) { GUI_BuildCommandWindow(this); }

// ---- Frame -----------------------------------------------------------------------------------

QSize GUI_InitialFrameSize(const QRect& available) {
    constexpr int kScreenPercent = 80;
    const DisplaySettings& s = GUI_Settings();
    return QSize(s.frameColumns ? s.frameColumns * s.normalWidth : available.width() * kScreenPercent / 100,
                 s.frameLines ? s.frameLines * s.normalHeight : available.height() * kScreenPercent / 100);
}

FrameWindow::FrameWindow() : mdi_(GUI_Settings().mdi) {
    setWindowTitle(QString::fromStdString(GUI_Settings().caption));
    auto* central = new QWidget(this);
    auto* v = new QVBoxLayout(central);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    mdiArea_ = new Background(central);
    mdiArea_->setObjectName("mdi");
    mdiArea_->setFocusPolicy(Qt::StrongFocus);
    // Windows placed beyond the visible area stay reachable.
    mdiArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mdiArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    command_ = new CommandWindow(central);
    command_->setObjectName("command");
    v->addWidget(mdiArea_, 1);
    v->addWidget(command_);
    // Without MDI the area is hidden but still created, because PaintBackground uses its viewport
    // and picture in both modes.
    if (!mdi_) mdiArea_->hide();
    setCentralWidget(central);
    GUI_InstallStatusBar(this);
    // The minimum set here excludes borders, caption and menu, so those are taken off again. What
    // remains is the status bar height plus the command line height.
    setMinimumSize(kMinFrameWidth, GUI_MinFrameHeight(false, true) - 2 * SM_CYFRAME - SM_CYCAPTION - SM_CYMENU);
}

QSize FrameWindow::ScreenPixels() const {
    if (!mdi_) return QSize(SM_CXFULLSCREEN, SM_CYFULLSCREEN);
    return mdiArea_->viewport()->size();
}

std::vector<CellWindowPlace> FrameWindow::Placements() const {
    std::vector<CellWindowPlace> out;
    if (mdi_) {
        // StackingOrder lists the lowest window first, hence the reversal below. Sub-windows that
        // belong to no slot are left out. Without MDI the list comes in slot order and says
        // nothing about stacking.
        for (QMdiSubWindow* w : mdiArea_->subWindowList(QMdiArea::StackingOrder)) {
            for (int s = 0; s < kSlots; ++s)
                if (GUI_Slot(s)->hwnd == w) out.push_back({s, w->x(), w->y()});
        }
        std::reverse(out.begin(), out.end());   // from the top
    } else {
        for (int s = 0; s < kSlots; ++s)
            if (QWidget* w = GUI_Slot(s)->hwnd) out.push_back({s, w->x(), w->y()});
    }
    return out;
}

CellView* FrameWindow::Cell(int slot) const {
    const GuiSlot* s = GUI_Slot(slot);
    return s ? s->dataHwnd.data() : nullptr;
}
QWidget* FrameWindow::CellWindow(int slot) const {
    const GuiSlot* s = GUI_Slot(slot);
    return s ? s->hwnd.data() : nullptr;
}

void FrameWindow::CreateCellWindow(const DlChildWindow& c) { GUI_CreateChildWindow(c); }

// A slot without a data area paints into the background screen.
void FrameWindow::PaintCellWindow(int slot, DlReader& r) {
    // Three ways to use up the list: paint it into the cells, step over its operands for an edit
    // window so that reading can go on behind them, or paint the background.
    const GuiSlot* s = GUI_Slot(slot);
    if (s && s->dataHwnd) s->dataHwnd->PaintList(r);
    // An edit window's data area is its text editor, which shows the text itself: the cells the
    // window system keeps of it have no place on the screen.
    else if (GUI_HasEditChild(slot)) DL_SkipOperands(r, DL_PAINT);
    else PaintBackground(r);
}

void FrameWindow::CloseCellWindow(int slot) { GUI_DestroyChildWindow(slot); }
void FrameWindow::SetTitle(const DlTitleState& t) { GUI_SetChildTitle(t); }
void FrameWindow::SetWindowState(const DlWindowState& s) { GUI_ShowChildWindow(s); }

void FrameWindow::PaintBackground(DlReader& r) {
    const DisplaySettings& s = GUI_Settings();
    const QSize client = mdiArea_->viewport()->size();
    const bool small = GUI_UseSmallCells(client.width(), client.height());
    // A change of client size starts a fresh white picture. It is at least 1 by 1, since an image
    // with no area is null and cannot be painted on.
    if (mdiArea_->picture.size() != client) {
        QImage next(client.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
        next.fill(Qt::white);
        mdiArea_->picture = next;
    }
    if (!logoDrawn) {
        GUI_StartLogo(mdiArea_->picture, s.normalHeight);
        logoDrawn = true;
    }
    {
        // The painter must be finished before the picture becomes the background brush. The brush
        // is set anew after each list because it holds the picture as it was when the brush was
        // made.
        QPainter p(&mdiArea_->picture);
        CellPainter cp(p, small ? s.smallWidth : s.normalWidth, small ? s.smallHeight : s.normalHeight, nullptr);
        cp.Run(r);
    }
    mdiArea_->setBackground(QBrush(mdiArea_->picture));
}

// Each message-line list paints the whole line.
void FrameWindow::PaintMessageLine(DlReader& r) {
    command_->message->Clear();
    command_->message->Paint(r);
}

void FrameWindow::SetSoftKeys(const std::vector<DlEntry>& list) {
    int i = 0;
    for (const DlEntry& k : list) {
        if (i >= kSoftKeys) break;   // further keys were read and are dropped
        QPushButton* b = command_->keys[static_cast<std::size_t>(i)];
        GUI_ShowFittedCaption(b, QString::fromStdString(k.text), b->width());
        // Bit 0x80 of the kind disables the key; the whole kind is kept in styles at the same
        // index. Buttons beyond the end of the list are not touched.
        b->setEnabled(!(k.kind & 0x80));
        command_->styles[static_cast<std::size_t>(i)] = k.kind;
        ++i;
    }
}

void FrameWindow::SetCommandLine(const DlCommandLine& c) {
    // Each flag is handled on its own, and the order matters: setText moves the cursor to the end
    // of the line, so the caret position has to follow the text. The prompt is laid out again for
    // its new text and repainted at once, without waiting for the event loop.
    if (c.flags & DL_COMMAND_PROMPT) {
        command_->prompt->setText(QString::fromStdString(c.prompt));
        GUI_LayoutCommandWindow(command_);
        command_->prompt->repaint();
    }
    if (c.flags & DL_COMMAND_TEXT) command_->line->setText(QString::fromStdString(c.text));
    if (c.flags & DL_COMMAND_CARET) command_->line->setCursorPosition(c.caret);
    if (c.flags & 8) command_->line->setFocus();
}

void FrameWindow::SetStatusText(const std::string& text) { GUI_StatusMessage(text, 0); }

void FrameWindow::SetFrameGeometry(const DlFrameSize& g) {
    const DisplaySettings& s = GUI_Settings();
    QRect r = geometry();
    const QSize client = mdi_ ? mdiArea_->viewport()->size() : centralWidget()->size();
    int width = r.width(), height = r.height();
    // The size is given in cells of the client area, so the difference between window and client
    // is added. For example 80 columns of 8 pixels, with a window 20 pixels wider than its client,
    // give 660.
    if (g.columns != DL_FRAME_KEEP) width = g.columns * s.normalWidth + r.width() - client.width();
    if (g.lines != DL_FRAME_KEEP) {
        height = g.lines * s.normalHeight + r.height() - client.height();
        if (!mdi_) height = std::max(height - SM_CYMENU, GUI_MinFrameHeight(false, true) - 2 * SM_CYFRAME - SM_CYCAPTION);
    }
    const int x = g.x == DL_FRAME_KEEP_POSITION ? r.left() : g.x, y = g.y == DL_FRAME_KEEP_POSITION ? r.top() : g.y;
    // The normal geometry is set before the state, so that a minimised or maximised frame has this
    // size to return to.
    setGeometry(x, y, width, height);
    if (g.state == DL_FRAME_MINIMISED) showMinimized();
    else if (g.state == DL_FRAME_MAXIMISED) showMaximized();
}

void FrameWindow::SetBusy(bool busy) {
    // Typing stays possible while busy (type-ahead); only the caret goes.
    if (busy == command_->caretHidden) return;
    command_->caretHidden = busy;
    command_->line->setStyleSheet(busy ? "QLineEdit { color: palette(text); }" : QString());
    QApplication::setCursorFlashTime(busy ? 0 : 1000);
}

void FrameWindow::closeEvent(QCloseEvent* e) {
    // Closing is refused by default and only requested at the end of this method. If the link has
    // failed, the user is asked instead, and a yes accepts the event and posts the quit message
    // directly.
    e->ignore();
    if (HOST_LinkErrorFlag()) {
        if (GUI_AskYesNo("Communication with QUARNEX failed.\n\nAbort Driver anyway ? ")) {
            e->accept();
            GUI_PostQuitMessage(0);
        }
        return;
    }
    GUI_PostCloseRequest();
}

// F1 that no child took asks for help.
void FrameWindow::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_F1) GUI_PostWords({0x6214});
    else QMainWindow::keyPressEvent(e);
}

void FrameWindow::resizeEvent(QResizeEvent* e) {
    QMainWindow::resizeEvent(e);
    // Sizes during start-up or while minimised are not reported.
    if (!startingUp && !isMinimized()) GUI_PostScreenSize();
}

void FrameWindow::changeEvent(QEvent* e) {
    if (e->type() == QEvent::ActivationChange && isActiveWindow()) flashed = false;
    if (e->type() == QEvent::WindowStateChange) {
        // Only a change into or out of the minimised state is passed on. Going from normal to
        // maximised leaves both values false and reports nothing.
        const bool was = static_cast<QWindowStateChangeEvent*>(e)->oldState() & Qt::WindowMinimized;
        if (was != isMinimized()) GUI_OwnerStateChanged(isMinimized());
    }
    QMainWindow::changeEvent(e);
}

FrameWindow* GUI_Frame() { return g_frame; }

void GUI_CreateFrame() {
    // A second call does nothing. Palette and application icon are set up before the frame is
    // constructed.
    if (g_frame) return;
    GUI_Settings().objectsCreated = true;
    GUI_UpdatePalette();
    // Windows without an icon of their own (the frame, the area, the help window) show the program's.
    QApplication::setWindowIcon(GUI_ProgramIcon());
    g_frame = new FrameWindow();
}

void GUI_DestroyFrame() {
    delete g_frame;
    // Clearing the pointer makes GUI_Frame() return null again and lets GUI_CreateFrame build a
    // new frame.
    g_frame = nullptr;
}

int GUI_MinFrameHeight(bool toolbarShown, bool statusShown) {
    return 2 * SM_CYFRAME + SM_CYCAPTION + SM_CYMENU + (toolbarShown ? kToolbarHeight : 0) +
           (statusShown ? kStatusBarHeight : 0) + kCommandLineHeight;
}

QRect GUI_ClampSizing(QRect r, bool leftEdge, bool topEdge, bool toolbarShown, bool statusShown) {
    const int minHeight = GUI_MinFrameHeight(toolbarShown, statusShown);
    // The edge being dragged gives way and the opposite one stays put. QRect's right() is left +
    // width - 1, hence the ones: with a minimum of 200 and right at 399, left becomes 200 and the
    // width is exactly 200.
    if (r.width() < kMinFrameWidth) {
        if (leftEdge) r.setLeft(r.right() + 1 - kMinFrameWidth);
        else r.setRight(r.left() + kMinFrameWidth - 1);
    }
    if (r.height() < minHeight) {
        if (topEdge) r.setTop(r.bottom() + 1 - minHeight);
        else r.setBottom(r.top() + minHeight - 1);
    }
    return r;
}

bool GUI_UseSmallCells(int clientWidth, int clientHeight) {
    const DisplaySettings& s = GUI_Settings();
    // Falling short in one direction is enough. With normal cells of 8 by 16 the limits are 600
    // and 400 pixels, so 599 by 800 already selects the small cells.
    return clientWidth < 75 * s.normalWidth || clientHeight < 25 * s.normalHeight;
}

void GUI_StartLogo(QImage& image, int cellHeight) {
    QPainter p(&image);
    p.fillRect(image.rect(), Qt::white);
    // The lower three text lines are placed from the bottom edge. With a height of 400 and
    // 16-pixel cells y is 352, the rule is at 348, the name's baseline at 344 and the others at
    // 368, 384 and 398. The rule has a gap between right - 100 and right - 30.
    const int y = image.height() - 3 * cellHeight, right = image.width();
    p.setPen(GUI_PaletteColour(0));
    p.drawLine(5, y - 4, right - 100, y - 4);
    p.drawLine(right - 30, y - 4, right - 5, y - 4);
    QFont f(kCellFontFamily);
    f.setPixelSize(cellHeight);
    p.setFont(f);
    p.drawText(5, y - 8, "QUARNEX");
    p.drawText(5, y + cellHeight, "IN-CIRCUIT");
    p.drawText(5, y + 2 * cellHeight, "EMULATION");
    p.drawText(5, y + 3 * cellHeight - 2, "SYSTEM");
}

// ---- Edit-control search ---------------------------------------------------------------------

namespace {
bool WordBreak(QChar c) { return c == '\t' || c == '\r' || c == ' ' || c == ',' || c == '.'; }
}  // namespace

bool GUI_SearchEdit(QPlainTextEdit* edit, const QString& find, bool forward, bool matchCase, bool wholeWord) {
    if (find.isEmpty()) return false;
    const QString text = edit->toPlainText();
    QTextCursor cur = edit->textCursor();
    const int selStart = cur.selectionStart(), selLength = cur.selectionEnd() - selStart;
    int at = selStart;
    // If the selection already is a hit, the search starts one position beside it, or it would
    // find the same place again. In "abcabc" with the first "abc" selected, a forward search
    // starts at 1 and finds 3.
    if (selLength == find.size() && text.mid(selStart, selLength).compare(find, Qt::CaseInsensitive) == 0)
        at = forward ? selStart + 1 : selStart - 1;
    const int n = static_cast<int>(text.size()), k = static_cast<int>(find.size());
    for (int i = at; forward ? i <= n - k : i >= 0; i += forward ? 1 : -1) {
        // A backward search may start too close to the end for the text to fit, so such positions
        // are skipped. The search stops at either end of the text and does not wrap around.
        if (i < 0 || i + k > n) continue;
        // Comparing the first letter without case is a cheap filter before a substring is built;
        // the next test decides with the requested case rule.
        if (text[i].toLower() != find[0].toLower()) continue;
        if (text.mid(i, k).compare(find, matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive) != 0) continue;
        if (wholeWord && ((i > 0 && !WordBreak(text[i - 1])) || (i + k < n && !WordBreak(text[i + k])))) continue;
        // The anchor goes to the start and the cursor to the end of the hit, so selectionStart()
        // of the next call is this position.
        cur.setPosition(i);
        cur.setPosition(i + k, QTextCursor::KeepAnchor);
        edit->setTextCursor(cur);
        edit->ensureCursorVisible();
        return true;
    }
    return false;
}

}  // namespace qtfe
