// STAND-IN: the menus, deferred modal actions and drag and drop replace these with their own.
#include "front/qt/pending.h"

namespace qtfe {

void GUI_RegisterWindowDrop(int, QWidget*, bool) {}     // STAND-IN: drop targets
void GUI_RegisterCommandDrop(QWidget*) {}               // STAND-IN: drop targets
void GUI_RefreshWindowMenu() {}                         // STAND-IN: the window-list menu
void GUI_RequestCommandLineFocus() {}                   // STAND-IN: the pending focus
void GUI_RequestEditTextTransfer() {}                   // STAND-IN: the pending edit-text transfer

}  // namespace qtfe
