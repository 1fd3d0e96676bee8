// What the dialog files share: the compiler and the field procedures of the control kinds.
#pragma once

#include <memory>
#include <string>

#include "win/dialog.h"

// Raises on errors (the line and column are recorded by the statement reader).
std::unique_ptr<DialogDefinition> DIALOG_Compile(const char* text);
FormFieldProc DIALOG_FieldProcedure(int kind);
// Runs an action: a block as a script with `parameter` as its parameter text (when given), a
// command in the current window's context.
void DIALOG_RunAction(const DialogAction& action, const char* parameter);
void DIALOG_SetActive(DialogDefinition* definition);
// Selects a CHOOSEBOX in its group: the ones whose names share the part up to the first '.' lose
// their mark.
void DIALOG_Choose(DialogControl* control);
// A control's label (a window name and ':' may come first), at most `length` characters.
std::string DIALOG_ReadLabel(int length);
// The new value of an EDIT or DEFEDIT control (its field shows it at the next redraw).
void DIALOG_SetEditValue(DialogControl* control, const std::string& value);
// The control's action with a value: a block gets it as parameter text, a command gets it in
// place of each '*' and runs in the current window's context.
void DIALOG_RunValueAction(DialogControl* control, const std::string& value);
// DIALOG.File, FileW, DIR (the chosen name becomes the script's parameter text) and DIALOG.SetFile,
// SetFileW, SetDIR (it becomes an edit control's value); the variable word is the dialog kind.
int DIALOG_FileCommand(CommandValue dialogKind);
int DIALOG_SetFileCommand(CommandValue dialogKind);
