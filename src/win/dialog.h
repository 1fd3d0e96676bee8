// User dialogs: a small definition language (one statement per line: POS, BUTTON, EDIT, CHECKBOX,
// LISTBOX, ...) compiled into a form shown in a dialog window or a message area's window, whose
// controls run a command line or a block of script lines when operated. Scripts query and change
// the controls (DIALOG.Set, DIALOG.STRING(), DIALOG.BOOLEAN()).
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "core/cmd.h"
#include "win/form.h"

struct WindowRecord;
struct DialogDefinition;

// An action: none, a command line, or a block of script lines.
struct DialogAction {
    enum Kind { None, Command, Block } kind = None;
    std::string text;                 // the command, or the block's lines each ended by a NUL
    int lines = 0;
};

// The state block of one control.
struct DialogControl {
    DialogDefinition* owner = nullptr;
    std::string name;                 // upper-cased label, empty when unnamed
    int kind = 0;                     // the field kind
    std::uint8_t disabled = 0, checked = 0;
    DialogAction action;
    std::vector<char> text;           // the field's text with the room reserved behind it
    std::vector<char> value;          // the current value of list and combo controls
};

struct DialogDefinition {
    std::string title, icon;
    DialogAction closeAction;
    int useCount = 0;
    WindowRecord* window = nullptr;
    std::vector<FormField> fields;    // ended by a record whose mask is 0
    std::deque<DialogControl> controls;
    std::deque<std::string> texts;   // help topics of the fields
};

// Compiles a definition text; raises on errors. The result becomes the current definition.
void DIALOG_CompileText(const char* fileName, const char* text);
DialogDefinition* DIALOG_Current();
DialogDefinition* DIALOG_Cached();
DialogDefinition* DIALOG_Active();
// A dialog window for the current definition.
WindowRecord* DIALOG_CreateWindow();
// The control of that label in the active dialog (a "window:label" searches that window's).
// Raises "#com_noadlg" and "#com_dlglabnf".
DialogControl* DIALOG_FindControl(const char* label);
// DIALOG.STRING() and DIALOG.BOOLEAN().
std::string DIALOG_StringValue(const char* label);
int DIALOG_BooleanValue(const char* label);

const CommandEntry* DIALOG_GroupTable();
int DIALOG_Group(CommandValue value);
void DIALOG_Reset();
