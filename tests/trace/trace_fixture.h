// The trace tests on the simulator: the views' fixture, whose tear-down destroys the windows
// without notifications, so the trace layer forgets its list and name windows first.
#pragma once
#include <cstring>
#include <string>

#include "../views/list_fixture.h"
#include "debug/go.h"
#include "link/emu_state.h"
#include "trace/analyzer.h"
#include "trace/analysis/statistic.h"
#include "trace/list.h"
#include "trace/search/search.h"
#include "trace/names.h"
#include "win/form.h"
#include "win/window.h"
#include "win/winmgr.h"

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

// The first field of a form that runs `command`.
inline const FormField* FieldRunning(WindowRecord* w, const std::string& command) {
    for (const FormField* f = static_cast<const FormField*>(w->form); f->mask; ++f)
        if (f->command && command == f->command) return f;
    return nullptr;
}

class TraceViews : public SimViews {
protected:
    static const FormField* FieldLabelled(WindowRecord* w, const char* label) {
        for (const FormField* f = static_cast<const FormField*>(w->form); f->mask; ++f)
            if (f->text && f->kind != 4 && std::strcmp(static_cast<const char*>(f->text), label) == 0) return f;
        return nullptr;
    }

    void TearDown() override {
        TRACE_ResetListsForTests();
        TRACE_ResetStatisticsForTests();
        TRACE_ResetSearchForTests();
        NAME_ResetForTests();
        SimViews::TearDown();
    }
    // Scrolls a window by lines, as its bar and the scroll keys do.
    static void ScrollBy(WindowRecord* w, int lines) {
        WIN_SetCurrentWindow(w);
        WIN_SetPendingScroll(0, lines);
        w->scrollProc(w, 1);
    }
#ifdef ZQ7_E2E_PROGRAMS
    // The analysis program run from its start to its end with every function marked.
    void RunAnalysisProgram() {
        ASSERT_EQ(Run("Data.LOAD.COFF " + std::string(ZQ7_E2E_PROGRAMS) + "/analysis-h8300s.coff /INT16"), "");
        ASSERT_EQ(Run("Break.SetFunc"), "");
        ASSERT_EQ(Run("Break.Set _start_stop"), "");
        ASSERT_EQ(Run("Register.Set PC _start"), "");
        ASSERT_EQ(Run("Go"), "");
        for (int polls = 0; EMU_WaitForStop(5) != 0; ++polls) ASSERT_LT(polls, 100000);
        ANA_LiveSource()->queryState(0);
    }
#endif
};
