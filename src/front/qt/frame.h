// The frame window (a QMainWindow), its MDI area with the slot table, the cell windows that show
// the window system's windows, and the command-line window with the message line and soft keys.
// The command line, status bar, menus and the child windows' own parts live in their own units.
#pragma once

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QPlainTextEdit>
#include <QPushButton>
#include <array>
#include <string>
#include <vector>

#include "front/qt/paint.h"
#include "win/display/protocol.h"

namespace qtfe {

constexpr int kSlots = 128;
constexpr int kSoftKeys = 50;

// A window of the window system drawn as cells: its picture and what each cell holds.
class CellView : public QWidget {
public:
    CellView(int slot, QWidget* parent = nullptr);
    void SetCells(int columns, int lines, int cellWidth, int cellHeight);
    void Paint(DlReader& r);   // a paint list onto the picture
    void SetBrushes(const QColor* brushes) { brushes_ = brushes; }
    void Clear();
    const CellGrid& Grid() const { return grid_; }
    const QImage& Picture() const { return image_; }
    int Slot() const { return slot_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void keyPressEvent(QKeyEvent*) override;

private:
    int slot_;
    int cellWidth_ = 8, cellHeight_ = 16;
    CellGrid grid_;
    QImage image_;
    const QColor* brushes_ = nullptr;
};

class Background : public QMdiArea {
public:
    explicit Background(QWidget* parent) : QMdiArea(parent) {}
    QImage picture;

protected:
    void keyPressEvent(QKeyEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
};

struct CellWindowPlace {
    int slot, left, top;
};

class CommandWindow : public QWidget {
public:
    explicit CommandWindow(QWidget* parent);
    QLineEdit* line;
    QLabel* prompt;
    CellView* message;
    std::array<QPushButton*, kSoftKeys> keys{};
    std::array<int, kSoftKeys> styles{};
    int shown = 0;
    bool awaitSingleKey = false;
    bool caretHidden = false;
};

class FrameWindow : public QMainWindow {
public:
    FrameWindow();
    bool Mdi() const { return mdi_; }
    Background* MdiArea() const { return mdiArea_; }
    CommandWindow* Command() const { return command_; }
    QSize ScreenPixels() const;
    int SoftKeysShown() const { return command_->shown; }
    std::vector<CellWindowPlace> Placements() const;

    // Sinks of the display opcodes this unit carries.
    void CreateCellWindow(const DlChildWindow& c);
    void PaintCellWindow(int slot, DlReader& r);
    void CloseCellWindow(int slot);
    void SetTitle(const DlTitleState& t);
    void SetWindowState(const DlWindowState& s);
    void PaintBackground(DlReader& r);
    void PaintMessageLine(DlReader& r);
    void SetSoftKeys(const std::vector<DlEntry>& keys);
    void SetCommandLine(const DlCommandLine& c);
    void SetStatusText(const std::string& text);
    void SetFrameGeometry(const DlFrameSize& g);
    void SetBusy(bool busy);
    CellView* Cell(int slot) const;
    QWidget* CellWindow(int slot) const;   // the sub-window or top-level window of a slot

    bool startingUp = true;
    bool flashed = false;
    bool helpMode = false;
    bool logoDrawn = false;

protected:
    void closeEvent(QCloseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void changeEvent(QEvent*) override;

private:
    bool mdi_;
    Background* mdiArea_;
    CommandWindow* command_;
};

FrameWindow* GUI_Frame();
void GUI_DestroyFrame();
// Minimum frame height of the fixed metrics, with or without the toolbar and status bar.
int GUI_MinFrameHeight(bool toolbarShown, bool statusShown);
// The frame's first size: the VCOLUMNS= and VLINES= cells when set, else 80 % of the screen's
// available area in that direction (a STOre'd layout sets its own size later).
QSize GUI_InitialFrameSize(const QRect& available);
// The frame being dragged to `r` (edges: which ones move) kept to the minimum size.
QRect GUI_ClampSizing(QRect r, bool leftEdge, bool topEdge, bool toolbarShown, bool statusShown);
// Whether the background screen paints with the small cells at that client size.
bool GUI_UseSmallCells(int clientWidth, int clientHeight);
void GUI_StartLogo(QImage& image, int cellHeight);

// Find next / previous in an edit control: returns whether the text was found (and selected).
bool GUI_SearchEdit(QPlainTextEdit* edit, const QString& find, bool forward, bool matchCase, bool wholeWord);

}  // namespace qtfe
