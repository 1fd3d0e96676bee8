// The dialog commands that let the user choose a file or directory through the display's dialog:
// the chosen name goes to the script (DIALOG.File, FileW, DIR) or into an edit control of a dialog
// (DIALOG.SetFile, SetFileW, SetDIR).
#include <string>

#include "core/args.h"
#include "core/cmd.h"
#include "core/error.h"
#include "core/files/file.h"
#include "core/files/hostconv.h"
#include "script/vlq.h"
#include "win/dialog_internal.h"
#include "win/file_browse.h"

namespace {

// The label of the edit control that takes the chosen name, and the name.
std::string g_label, g_chosen;

// The pattern argument: a name that may hold wildcards, expanded from the current directory.
std::string ReadPattern() {
    char typed[FILE_PATH_MAX] = {};
    const char* start = CBF_Cursor();
    CBF_ReadNameArg(FILE_PATH_MAX - 1, typed);
    char expanded[FILE_PATH_MAX] = {};
    if (const char* bad = FILE_ExpandInCurrentDir(expanded, *typed ? typed : "*")) {
        CBF_SetCursor(start + (bad - typed));
        FILE_SetError(FILE_ERR_SYNTAX, FILE_RAISE_MASK, typed);   // the message shows the name
    }
    return expanded;
}

bool IsEdit(const DialogControl* c) { return c->kind == 16 || c->kind == 28; }

void TakeIntoControl(void*) {
    DialogControl* c = DIALOG_FindControl(g_label.c_str());
    if (!IsEdit(c)) CBF_RaiseError("#com_dlglabne");
    DIALOG_SetEditValue(c, g_chosen);
    DIALOG_RunValueAction(c, g_chosen);
}

}  // namespace

int DIALOG_FileCommand(CommandValue dialogKind) {
    const std::string pattern = ReadPattern();
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    WIN_ChooseName(pattern.c_str(), "", static_cast<int>(dialogKind), [](const char* name) { VLQ_SetEntryText(name); });
    return 1;
}

int DIALOG_SetFileCommand(CommandValue dialogKind) {
    const std::string label = DIALOG_ReadLabel(64);
    const std::string pattern = ReadPattern();
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    if (!IsEdit(DIALOG_FindControl(label.c_str()))) CBF_RaiseError("#com_dlglabne");
    g_label = label;
    WIN_ChooseName(pattern.c_str(), "", static_cast<int>(dialogKind), [](const char* name) {
        if (!*name) return;
        // Found again: the dialog may have gone meanwhile; its errors show as a command's would.
        g_chosen = name;
        CBF_RunOverText("", TakeIntoControl, nullptr);
    });
    return 1;
}
