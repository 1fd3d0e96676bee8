// Registration of the dialogs, menus, help and editor parts of the window system: the expression
// readers of the dialog controls, the editor's text-transfer hook, the resets.
#pragma once

void WIN_RegisterEditing();
