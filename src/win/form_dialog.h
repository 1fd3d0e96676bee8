// Dialog forms built from field records: makers of the usual fields, each run by its owner's
// procedure with the owner's role word, and the opener of a dialog window of which one stands at
// a time.
#pragma once
#include <cstdint>

#include "win/form.h"

struct WindowRecord;

FormField WIN_DialogText(int column, int line, int width, char* text, std::uint32_t capacity, FormFieldProc procedure,
                         std::int32_t role);
FormField WIN_DialogFlag(int column, int line, const char* label, std::uint8_t* byte, FormFieldProc procedure,
                         std::int32_t role);
FormField WIN_DialogChoice(int column, int line, const char* label, std::uint8_t* byte, std::uint32_t value,
                           FormFieldProc procedure, std::int32_t role);
FormField WIN_DialogButton(int column, int line, const char* label, FormFieldProc procedure, std::int32_t role);
FormField WIN_DialogFrame(int column, int line, int width, int height, const char* label);
// What every dialog field procedure does alike: shows a field's text or label, takes an edited
// text, ticks a flag, selects a choice. True with the procedure's result in *result; false when a
// button was pressed, which the owner then acts on.
bool WIN_DialogStandardField(const FormField* field, char* buffer, std::uint8_t* state, int* result);
// Shows the form in a new window with that identity; an open window of the same identity goes first.
// The content is as large as the form, or `content` where that gives a size; with `icons` the
// labels show their icons whatever SETUP.ICONS says (a preview of an icon).
WindowRecord* WIN_OpenDialogForm(const FormField* form, const char* title, std::uint32_t id, WinFormSize content = {},
                                 bool icons = false);
