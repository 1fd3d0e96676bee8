// What the dialog files share: the compiler and the field procedures of the control kinds.
#pragma once

#include <memory>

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
