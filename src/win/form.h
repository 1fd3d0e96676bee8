// Forms: windows arranged as labels, values, check boxes, choices, buttons and edit fields, all
// described by arrays of FormField records. The same array is drawn as text in character mode,
// becomes a set of controls plus a stream of control states in GUI mode, and runs the command a
// field carries when it is clicked or its control changes.
//
// Static layouts (win/layout.h) use the same record for texts and draw procedures.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/cmd.h"

struct WindowRecord;
struct FormField;

// Per kind: writes the shown text into `buffer` and returns its length, setting *state (2
// emphasised, 3 plain); called with a null buffer it reports a check or choice state (0, 1, or 2 and
// more when the choice is not available). When a field is activated it is called with a copy of the
// text to run and *state 1: nonzero runs the (possibly changed) text. In a layout it handles a click.
using FormFieldProc = int (*)(const FormField* field, char* buffer, std::uint8_t* state);
// A static layout item's own drawing, called with the output position set to the item.
using LayoutDrawProc = void (*)(const FormField* item);

// Arrays end with a record whose mask is 0.
struct FormField {
    std::uint16_t mask;          // selection bits; bit 15 on kind 0 (or a layout text item): nested array
    std::int16_t rightEdge;      // last column (the closing mark stands there), -1 not set
    std::int16_t bottomEdge;     // last line, -1 not set
    std::int16_t column;
    std::int16_t line;           // -1: the line after the previous field of the same array
    std::intptr_t kind;          // 0-39 in forms; in layouts a LayoutDrawProc (WIN_LayoutDraw) or 0
    FormFieldProc procedure;
    std::int32_t parameter;      // the owner's word
    std::uint32_t value;         // check: bit mask in bits 0-7, bit 8 inverted; choice: the value
                                 // byte; texts: capacity; layouts: the item's attribute word
    const void* text;            // label or text; a CommandEntry for kinds 1, 2, 3, 15, 26; a nested array
    const char* command;         // run when the field is activated, or null
    void* variable;              // the byte the field shows, or the owner's state block
    const char* helpTopic;       // becomes the current help topic when the item is clicked
};

constexpr std::uint16_t WIN_FORM_NESTED = 0x8000;

// A field of a window's header form on its first line: from `column` to `right` (-1: as wide as
// its text), its procedure told the owner's role word.
constexpr FormField WIN_HeaderField(int column, int right, std::intptr_t kind, FormFieldProc procedure,
                                    std::int32_t role, std::uint32_t value, const char* text) {
    return FormField{1, static_cast<std::int16_t>(right), static_cast<std::int16_t>(right < 0 ? -1 : 0),
                     static_cast<std::int16_t>(column), 0, kind, procedure, role, value, text, nullptr, nullptr, nullptr};
}
constexpr int WIN_FORM_KINDS = 40;
constexpr int WIN_FORM_TEXT_MAX = 4200;

inline std::intptr_t WIN_LayoutDraw(LayoutDrawProc proc) { return reinterpret_cast<std::intptr_t>(proc); }

// ---- The form of a window --------------------------------------------------------------------
// A form window's field mask (all fields by default) and the lines of a header form.
void WIN_SetFormMask(WindowRecord* window, std::uint16_t mask);
std::uint16_t WIN_FormMask(WindowRecord* window);
// The control that kind 35 made the default one (-1 none).
int WIN_DefaultControl(WindowRecord* window);
// Installs the procedures of a form window: the low-priority check, WIN_DrawForm and
// WIN_HandleFormMessage; kind number 5.
void WIN_InstallFormProcedures(WindowRecord* window);
void WIN_ResetForms();   // tests

struct WinFormSize {
    int width = 0, height = 0;
};
// Width and height in cells of the window's form, or of its static layout when it has no form.
WinFormSize WIN_MeasureForm(WindowRecord* window);
WinFormSize WIN_MeasureFormArray(const FormField* array, bool fineGrid);
// The lines the window's header form takes above its list (kept with the window).
int WIN_MeasureFormLines(WindowRecord* window);
// Gives a window that shows cells a header form above its list: the window becomes a form window
// with a header form (creation flags 0x4 and 0x8) whose own procedures stay; the display gets the
// form's controls and lines with the window's create request, and the control states after each
// redraw. Character mode does not show header forms. Null detaches the form.
void WIN_AttachHeaderForm(WindowRecord* window, const FormField* form, std::int32_t parameter);

// ---- Fields ----------------------------------------------------------------------------------
const FormField* WIN_NestedArray(const FormField* field);   // null unless a nested-array record
// The label of a field (its command entry's for kinds 1, 2, 3, 15, 26), "" when none.
const char* WIN_FieldLabel(const FormField* field);
// Greyed: the field's command entry is disabled (0x40) or hidden (0x80).
bool WIN_FieldDisabled(const FormField* field);
bool WIN_FieldTicked(const FormField* field);
// Choice state: the procedure's answer, else 1 when the variable byte equals the value byte.
int WIN_FieldChoiceState(const FormField* field);
// Control index numbering: every field in order, descending into nested arrays, except kind 6,
// kinds above 39 and the nested-array records themselves.
const FormField* WIN_FindFieldByIndex(const FormField* array, std::uint16_t mask, int index);
int WIN_FieldIndex(const FormField* array, const FormField* field);   // -1 when not counted or absent
// Runs the field's action; 1 when it had one.
int WIN_ActivateField(WindowRecord* window, const FormField* field);
// The form part of a window procedure (messages 2, 4 and 103); 1 when a field was activated.
int WIN_HandleFormMessage(WindowRecord* window, int message);

// The content column and line under the cursor in the window's body, and the cell there; false
// when the cursor is outside the body.
bool WIN_CursorContentCell(WindowRecord* window, int* column, int* line, std::uint32_t* cell);
// The field or item at a content position whose mask shares a bit with `mask`. In a form only
// fields that do something when activated count; in a layout only items with a procedure or a help
// topic, and items with a draw procedure only when `drawItems` is set.
const FormField* WIN_FindFieldAt(const FormField* array, std::uint16_t mask, int column, int line,
                                 bool fineGrid, bool layout, bool drawItems);

// ---- Character mode --------------------------------------------------------------------------
// Draws the fields matching `mask` with the output device's position as origin.
void WIN_DrawFormFields(const FormField* array, std::uint16_t mask);
// The redraw procedure of form windows.
int WIN_DrawForm(WindowRecord* window);
// The fields of the current window's form drawn as text into its cells, as a character display
// shows them, whatever the display is: a printout of a form window shows this.
void WIN_DrawFormText(bool clear);
void WIN_RedrawCurrentForm();

// ---- GUI controls ----------------------------------------------------------------------------
// Writes the control definitions of the window's form into the list being built (behind the
// opcode and slot of the caller) and prepares the state buffers.
void WIN_BuildFormControls(WindowRecord* window);
// Opcode 49 in a list of its own with the form's controls.
void WIN_SendFormControls(WindowRecord* window, const FormField* form, std::int32_t parameter);
// Writes the control-state stream of the current window's form.
void WIN_BuildControlStates(const FormField* array, std::uint16_t mask);
// Appends the records of `fresh` (streams of `capacity` bytes) that differ from `previous` to the
// list and copies them there. Returns the number of records sent.
int WIN_DiffControlStates(const std::uint8_t* fresh, std::uint8_t* previous, std::size_t capacity);
void WIN_InvalidateControl(WindowRecord* window, int index);
// Opcode 50 with the changed controls into the update list (nothing when none changed).
void WIN_SendDialogUpdates(WindowRecord* window);
// Continue the control stream in a new list when fewer than needed + 100 bytes remain.
void WIN_ContinueControlStream(std::size_t needed);
void WIN_ContinueControlStreamCreate(std::size_t needed);
// Icons in labels go to displays from version 48 while this is on.
void WIN_SetFormIcons(bool on);
bool WIN_FormIcons();
// The state buffers of a window: current and previous stream (null when there are none).
std::uint8_t* WIN_FormStateStream(WindowRecord* window);
std::uint8_t* WIN_FormPreviousStream(WindowRecord* window);

// ---- Message box -----------------------------------------------------------------------------
// GUI: the display's message box with the text (OK when the form has one button, yes/no with two,
// yes/no/cancel with three);
// its answer goes to `answer`. Character mode: a temporary form window "QUARNEX" with the form's
// buttons, in window text mode, the cursor at the given position of its body.
using WinMessageBoxProc = void (*)(int answer);
void WIN_MessageBox(int promptPosition, const FormField* form, int width, int height, int cursorColumn,
                    int cursorLine, std::uint32_t windowId, const char* text, WinMessageBoxProc answer);

// ---- Standard field procedures (text of the variable) ------------------------------------------
int WIN_FieldTimeText(const FormField* field, char* buffer, std::uint8_t* state);
int WIN_FieldDecimalText(const FormField* field, char* buffer, std::uint8_t* state);
int WIN_FieldHexText(const FormField* field, char* buffer, std::uint8_t* state);
int WIN_FieldStringText(const FormField* field, char* buffer, std::uint8_t* state);
int WIN_FieldListEntryText(const FormField* field, char* buffer, std::uint8_t* state);

// ---- Column lists ----------------------------------------------------------------------------
// Texts of comma-separated entries (a keyword, optionally followed by blank-separated words).
void WIN_ListConfigToWords(char* buffer, const char* list);
int WIN_ListConfigRemove(char* buffer, const char* unused, const char* list, char* removed, char* name,
                         const char* replacement);
int WIN_ListConfigInsert(char* buffer, const char* all, const char* list, char* current, char* target,
                         const char* moving);
