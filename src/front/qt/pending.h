// Calls into the front end's parts that land with the menus, modal actions and drag and drop.
#pragma once

class QWidget;

namespace qtfe {

void GUI_RegisterWindowDrop(int slot, QWidget* window, bool enabled);
void GUI_RegisterCommandDrop(QWidget* edit);
void GUI_RefreshWindowMenu();
void GUI_RequestCommandLineFocus();
void GUI_RequestEditTextTransfer();

}  // namespace qtfe
