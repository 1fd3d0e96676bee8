// Test support for form windows: a field by its text, a click or an edit of it, and what it shows.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "win/form.h"
#include "win/window.h"

namespace formfields {

// The field of a form with that text, or its first edit field for "".
inline const FormField* FieldOf(WindowRecord* w, const std::string& label) {
    for (const FormField* f = static_cast<const FormField*>(w->form); f->mask; ++f) {
        const char* text = static_cast<const char*>(f->text);
        if (f->kind == 16 ? label.empty() : text && label == text) return f;
    }
    return nullptr;
}
// Operates a field as a click or an edit does: its procedure with the text and state 1.
inline void Operate(WindowRecord* w, const std::string& label, const std::string& text = "") {
    const FormField* f = FieldOf(w, label);
    ASSERT_NE(f, nullptr) << label;
    char buffer[WIN_FORM_TEXT_MAX + 1] = {};
    std::snprintf(buffer, sizeof buffer, "%s", text.c_str());
    std::uint8_t state = 1;
    WindowRecord* saved = WIN_CurrentWindow();
    WIN_SetCurrentWindow(w);
    f->procedure(f, buffer, &state);
    WIN_SetCurrentWindow(saved);
}
inline std::string Shown(WindowRecord* w, const std::string& label) {
    const FormField* f = FieldOf(w, label);
    char buffer[WIN_FORM_TEXT_MAX + 1] = {};
    std::uint8_t state = 0;
    f->procedure(f, buffer, &state);
    return buffer;
}

}  // namespace formfields
