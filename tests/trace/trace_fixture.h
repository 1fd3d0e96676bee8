// The trace tests on the simulator: the views' fixture, whose tear-down destroys the windows
// without notifications, so the trace layer forgets its list and name windows first.
#pragma once
#include "../views/list_fixture.h"
#include "trace/analysis/statistic.h"
#include "trace/list.h"
#include "trace/search/search.h"
#include "trace/names.h"
#include "win/form.h"
#include "win/window.h"

// What a form shows: each field's label and the text its procedure gives, one per line (the
// fields the window's mask hides too).
inline std::string FormText(WindowRecord* w) {
    std::string out;
    for (const FormField* f = static_cast<const FormField*>(w->form); f->mask; ++f) {
        std::string text = f->text ? static_cast<const char*>(f->text) : "";
        char buffer[WIN_FORM_TEXT_MAX + 1] = {};
        std::uint8_t state = 0;
        if (f->procedure && f->kind != 18 && f->procedure(f, buffer, &state) > 0) text = buffer;
        out += text + "\n";
    }
    return out;
}

// The style (2 emphasised, 3 plain) a form's plain field showing `text` draws it in, 0 when no
// such field shows it.
inline int StyleOf(WindowRecord* w, const std::string& text) {
    for (const FormField* f = static_cast<const FormField*>(w->form); f->mask; ++f) {
        char buffer[WIN_FORM_TEXT_MAX + 1] = {};
        std::uint8_t state = 0;
        if (f->procedure && f->kind == 17 && f->procedure(f, buffer, &state) > 0 && text == buffer) return state;
    }
    return 0;
}

class TraceViews : public SimViews {
protected:
    void TearDown() override {
        TRACE_ResetListsForTests();
        TRACE_ResetStatisticsForTests();
        TRACE_ResetSearchForTests();
        NAME_ResetForTests();
        SimViews::TearDown();
    }
};
