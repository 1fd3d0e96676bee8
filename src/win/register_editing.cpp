// Registration of the dialogs, menus, help and editor parts of the window system.
#include "win/register_editing.h"

#include "core/reset.h"
#include "expr/genfunc_neighbours.h"
#include "win/dialog.h"
#include "win/edit_buffer.h"
#include "win/editor.h"
#include "win/menu.h"
#include "win/setup.h"
#include "win/bitmap_edit.h"
#include "win/profile.h"
#include "win/help_window.h"

void WIN_RegisterEditing() {
    GeneralDialogReaders readers;
    readers.string = DIALOG_StringValue;
    readers.boolean = DIALOG_BooleanValue;
    PAR_SetDialogReaders(readers);
    EDIT_InstallHooks();
    for (HostResetFn fn : {DIALOG_Reset, BMP_Reset, MENU_Reset, SETUP_Reset, PRO_Reset, HELP_ResetWindows, EDIT_ResetEditors, EDIT_ResetBuffers}) HOST_RegisterReset(fn);
}
