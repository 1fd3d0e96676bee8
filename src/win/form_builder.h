// Forms built field by field for the windows of any layer: frames, labels, radio buttons and
// check boxes bound to a setting byte, buttons and text fields, each field running the command it
// shows; and the form window that shows one and follows the state at every check.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "win/form.h"

struct WindowRecord;

inline constexpr std::uint16_t FORM_ALWAYS = 0xFFFF & ~WIN_FORM_NESTED;
inline constexpr std::intptr_t FORM_PULL_DOWN = 20;

struct FormBuilder {
    std::vector<FormField>& out;
    void Frame(int column, int line, int right, int bottom, const char* title, std::uint16_t mask = FORM_ALWAYS);
    void Label(int column, int line, const char* text, std::uint16_t mask = FORM_ALWAYS);
    void Radio(int column, int line, const char* label, const char* command, void* variable, std::uint32_t value,
               std::uint16_t mask = FORM_ALWAYS);
    void Check(int column, int line, const char* label, const char* command, void* variable,
               std::uint16_t mask = FORM_ALWAYS);
    void Button(int column, int line, const char* label, const char* command);
    // A text field whose procedure shows its text; a typed text runs behind the command.
    void Text(int column, int line, int right, const char* command, FormFieldProc procedure, std::int32_t parameter,
              std::uint16_t mask = FORM_ALWAYS, std::intptr_t kind = 16, const char* choices = "");
    // A box at the top with two choices of a byte (0 and 1) and a RESet button under them.
    void OffOnReset(int column, int right, const char* title, const char* offCommand, const char* onCommand,
                    const char* resetCommand, void* variable, const char* offLabel = "   OFF   ",
                    const char* onLabel = "   ON    ");
    FormField* Done();
};

// What a text field's procedure answers: the shown text when asked, 1 (run) when activated.
int WIN_FormFieldText(char* buffer, std::uint8_t* state, const std::string& text);
// Opens (or reuses) a form window of the title; `check` copies the state the fields show before
// each redraw. `mask` gives the field mask, which the window follows when it changes (none or a
// negative mask: every field).
WindowRecord* WIN_OpenFormWindow(FormField* form, const char* title, int (*mask)(), void (*check)());
WindowRecord* WIN_OpenFormWindow(FormField* form, const char* title, int mask, void (*check)());
