// The per-slot record of the windows the window system shows (child windows and dialog windows),
// their creation, destruction, titles and states, the handling common to all of them, and the
// size formulas and layout rules of their parts.
#pragma once

#include <QComboBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QWidget>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "win/display/protocol.h"

namespace qtfe {

class DataArea;
class ChildWindow;

constexpr int kSlotCount = 128;
constexpr int kButtonMax = 50;
constexpr int kTabMarkers = 50;
constexpr int kSplitThickness = 8;

// Window-kind bits of the creation flags.
enum : std::uint32_t {
    SLOT_CHILD_BITS = 0x78,
    SLOT_EDIT_CHILD = 0x10,
    SLOT_SCROLL_OFF_CLEARS = 0x02,
    SLOT_FORM = 0x04,           // the window carries a form: a dialog, or a strip of a child window
    SLOT_DIALOG_STRIP = 0x04,
    SLOT_CENTRED = 0x80,
    SLOT_TAKES_CHARACTERS = 0x100,
    SLOT_SOFT_BUTTONS = 0x200,
};
// Scroll flags.
enum : std::uint32_t { SCROLL_H_BAR = 1, SCROLL_V_BAR = 2, SCROLL_H_BUTTONS = 4, SCROLL_V_BUTTONS = 8 };

// An image of a dialog button or picture, with the caption it stands for.
struct DialogImage {
    QImage picture, mask;
    QIcon icon;
    bool hasText = false;
    std::string text;
};

struct GuiSlot {
    std::uint32_t flags = 0, dropEnabled = 0, spareByte = 0, hasFrameParts = 0, scrollFlags = 0, titleFlags = 0;
    std::uint32_t captionActive = 0;
    QPointer<QWidget> hwnd;          // the top-level window: an MDI sub-window, or the window itself
    QPointer<ChildWindow> client;    // the window of the slot (inside hwnd in MDI mode)
    int scaleWidth = 0, scaleHeight = 0, columns = 0, lines = 0, scrollX = 0, scrollY = 0;
    std::uint32_t hasHScale = 0, hasVScale = 0;
    QPointer<DataArea> dataHwnd;
    QPointer<QLineEdit> inlineEdit;
    QPointer<QScrollBar> hScrollBar, vScrollBar;
    QPointer<QWidget> hScale, vScale, hSplit, vSplit, sizeGrip;
    std::array<QPointer<QWidget>, 3> hScrollParts, vScrollParts;
    int dragBoxMode = 0;
    QIcon icon;
    std::string iconText;
    int sizeState = 0;
    bool isMinimized = false;
    int cellWidth = 8, cellHeight = 16, subDialogHeight = 0;
    QPointer<QWidget> controlParent;
    QPointer<QWidget> editingControl, defaultButton, focusControl;
    int editingField = 0;
    bool focusIsCombo = false, focusPending = false;
    QPointer<QWidget> softkeyBar;
    int softkeyCount = 0, softkeyBarHeight = 0;
    std::array<QPointer<QPushButton>, kButtonMax> softkeys;
    QPointer<QLineEdit> barEdit;
    QPointer<QLabel> barEditLabel;
    QPointer<QPushButton> barLabel;
    int barFieldWidth = 0;
    std::array<QPointer<QWidget>, kTabMarkers> tabMarkers;
    std::array<QColor, DL_PALETTE_ENTRIES> brushes;
    bool hasBrushes = false;
    std::vector<DialogImage> images;
    QSize windowSize;                // the window size of the size formulas
    int clientColumns = 0, clientLines = 0;   // the client size of op 30 in cells

    // A dialog window carries a form and none of the child-window bits; every other window is a
    // child window of cells (the window system sends plain cell windows without those bits).
    bool IsChild() const { return (flags & SLOT_CHILD_BITS) || !(flags & SLOT_FORM); }
    bool IsEditChild() const { return IsChild() && (flags & SLOT_EDIT_CHILD); }
};

GuiSlot* GUI_Slot(int slot);              // null outside 0..127
int GUI_SlotOf(const QWidget* w);         // the slot a widget belongs to, -1 for none
void GUI_ResetSlots();                    // tests: every record zero, the cascade anew

// ---- Display operations --------------------------------------------------------------------
void GUI_CreateChildWindow(const DlChildWindow& c);
void GUI_DestroyChildWindow(int slot);
void GUI_SetChildTitle(const DlTitleState& t);
void GUI_ShowChildWindow(const DlWindowState& s);

// ---- Size formulas and rules ---------------------------------------------------------------
// The window size of op 30 for the slot's record.
QSize GUI_ChildWindowSize(const GuiSlot& s, int widthCells, int heightCells);
// Window size of op 47 mode 3.
QSize GUI_ResizedWindowSize(const GuiSlot& s);
// The cascade position of a window of that size in an area (MDI mode); the offset moves on.
QPoint GUI_CascadePosition(QSize window, QSize area);
// Where a cell window (a child or an edit child) of that size goes: its given coordinates, else the
// cascade (beside the frame in MWI mode).
QPoint GUI_CellWindowPosition(const DlChildWindow& c, QSize window);
// The title op 44 gives: with brackets asked for, "[title]"; without, brackets taken off.
std::string GUI_BracketTitle(const std::string& title, bool brackets);
// Scroll-button trio over a length a with buttons of c: {button, drag box, button, scroll bar}.
std::array<int, 4> GUI_ScrollTrio(int a, int c);
// The dragged window rectangle snapped to whole cells; edges: which ones move.
QRect GUI_SnapSizing(const GuiSlot& s, QRect r, bool left, bool top, bool right, bool bottom);
// Lays the parts of a child window out over its client area.
void GUI_LayoutChildWindow(int slot);

// ---- The handling common to all slot windows ------------------------------------------------
// A change of the window's size state (0 normal, 1 minimised, 2 maximised) as the window system
// learns it: each change is reported once.
void GUI_ReportSizeState(int slot, int state);
// MWI mode: the frame that owns the windows was minimised or restored.
void GUI_OwnerStateChanged(bool minimised);
// The window got (true) or lost the activation: kinds 6 and 7.
void GUI_ReportActivation(int slot, bool active);
// A system-menu command of a cell window (224..232).
void GUI_ChildSystemCommand(int slot, int command);
// The commands of a cell window's system menu (Command Line, Freeze, the fonts, ...) appended to it.
void GUI_AddSystemEntries(QMenu* menu, int slot);
bool GUI_TakeHelpClick(int helpId);       // context-help mode takes the click: true
bool GUI_LeaveHelpMode();                 // ends context-help mode; whether it was on
QWidget* GUI_LastActivated();

// ---- GuiEvents of the windows --------------------------------------------------------------
void GUI_PostMouse(int slot, int kind, int x = 0, int y = 0);
void GUI_PostScroll(int slot, int code, int value);
void GUI_PostCloseWindow(int slot);
void GUI_PostControl(int slot, int id);
void GUI_PostCommandId(int slot, int id);
void GUI_PostWindowText(int slot, const std::string& text);
void GUI_PostDialogText(int slot, const std::string& text, int value, int field);
void GUI_PostSplit(int slot, int direction, int position);
void GUI_PostTab(int slot, int marker, int column);

}  // namespace qtfe
