// Entries of the front end's menus, modal step, drag and drop and edit children that the child
// windows and the command-line window call.
#pragma once

class QWidget;

namespace qtfe {

// The window becomes a drop target of its slot (texts dropped on it post 0x6218) when enabled.
void GUI_RegisterWindowDrop(int slot, QWidget* window, bool enabled);
// The command line's edit field becomes a drop target (dropped files and texts post 0x6202).
void GUI_RegisterCommandDrop(QWidget* edit);
// The Window menu's list of windows is built again from the windows that exist.
void GUI_RefreshWindowMenu();
// At the next wait: the focus goes to the command line.
void GUI_RequestCommandLineFocus();
// At the next wait: the text of the edit child whose transfer was asked for goes to the core.
void GUI_RequestEditTextTransfer();

}  // namespace qtfe
