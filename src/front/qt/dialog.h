// Dialog windows and the dialog strips of child windows: their controls built from op 49, their
// states from op 50, and the input that goes back as GuiEvents.
#pragma once

#include <QFont>
#include <string>
#include <vector>

#include "front/qt/slots.h"
#include "win/display/protocol.h"

namespace qtfe {

int GUI_DialogCellWidth();    // cw
int GUI_DialogLineHeight();   // lh
int GUI_DialogMargin();       // m
QFont GUI_ControlFont();      // the font of dialog controls and window buttons
// The control font, made smaller until the text fits that many pixels (not below a readable
// size): for captions and titles that would otherwise be cut.
QFont GUI_FittedControlFont(const QString& text, int room);
// A caption that keeps to a button of that width (the window buttons, the soft keys): the fitted
// control font; a caption too long even then loses its end rather than being cut on both sides.
void GUI_ShowFittedCaption(QPushButton* button, const QString& caption, int width);

// The pixel rectangle of an op-49 item (half columns, quarter lines).
QRect GUI_DialogItemRect(const DlControlItem& item);
// The identifier base of an item kind.
int GUI_ControlBase(int kind);

void GUI_CreateDialogClient(int slot);        // the dialog client of a dialog window
void GUI_CreateDialogStrip(int slot);         // the dialog strip of a child window
void GUI_DialogWindowResized(int slot);
void GUI_BuildDialogControls(int slot, const std::vector<DlControlItem>& items, bool continued);
void GUI_UpdateDialogControls(int slot, const std::vector<DlStateItem>& items);
void GUI_FocusFirstDialogField(int slot);
void GUI_DestroyDialogControls(int slot);
QWidget* GUI_DialogControl(int slot, int id);   // the control of that identifier, or null
void GUI_CommitDialogEdit(int slot);
void GUI_ResetDialogs();

// The order a drag list posts when entry `dragged` is dropped on entry `drop` (-1: below the last).
std::string GUI_DragListOrder(const std::vector<std::string>& entries, int dragged, int drop);
// Entries of lists and combo boxes after the entry-marker rule.
std::vector<std::string> GUI_ListEntries(const std::string& text, char separator, bool markers);

// Button images: splits a "[icon]label" text, draws the image and composes it with the label.
struct ButtonImage {
    QImage picture;          // the image (16 x 16, or composed with the label)
    QImage mask;             // 1 bit a pixel when asked for: white (1) transparent
    QIcon icon;
    bool made = false;
};
// `text` is rewritten as the caption to show; w the width for image and label (0: the image of the
// whole text, no label); wantMask asks for the mask and the icon.
ButtonImage GUI_MakeButtonImage(std::string& text, int w, bool wantMask);

}  // namespace qtfe

namespace qtfe {
// The filled strip {from, to} of a bar of inner width W from start and end in 1/200.
std::array<int, 2> GUI_BarStrip(int start, int end, int W);
}  // namespace qtfe
