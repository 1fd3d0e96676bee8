// The state windows: the Analyzer's form of its recording state, commands, used records, SIZE and
// modes, and the Trace window, the METHOD choice above the current method's form.
// The form makers are shared with the state windows of the instrument modules above.
#pragma once
#include <cstdint>

#include "win/form.h"

int ANA_StateWindow();
int TRACE_StateWindow();

enum TraceFormKind : std::intptr_t {
    TRACE_FORM_GROUP = 4, TRACE_FORM_FLAG = 12, TRACE_FORM_CHOICE = 13, TRACE_FORM_BUTTON = 14, TRACE_FORM_EDIT = 16,
    TRACE_FORM_PLAIN = 17, TRACE_FORM_GAUGE = 18,
    TRACE_FORM_EDIT_CHOICES = 20,   // an edit field whose label is the list of texts to choose from
};
FormField TRACE_FormField(int column, int line, TraceFormKind kind, const char* label, const char* command = nullptr,
                          void* variable = nullptr, std::uint32_t value = 0, FormFieldProc procedure = nullptr);
FormField TRACE_FormGroup(int column, int line, int width, int height, const char* label);
FormField TRACE_FormSized(FormField f, int width);
// A fill gauge's text: 200 steps of SIZE, at least one once anything is recorded, never the last
// before SIZE is reached.
int TRACE_GaugeText(char* buffer, std::int64_t records, std::int64_t size);
// Opens the form window (a window of the id already open goes); refresh runs with the id before
// each update.
int TRACE_OpenStateForm(const FormField* form, const char* title, std::uint32_t id, void (*refresh)(std::uint32_t id));
