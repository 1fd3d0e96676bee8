// What the form files share: the kind table, the walk over a field array with its nesting and
// line rule, and the per-window form state.
#pragma once

#include <cstdint>
#include <string>

#include "win/form.h"

enum class FormFace : std::uint8_t {
    Label, Check, Choice, Button, Group, Value5, Blank10, Value, Plain, Gauge, PairedEdit, PairedFixed, Nothing,
};
enum class FormAction : std::uint8_t { None, Switch, Command, Edit };

struct FormKindInfo {
    FormFace face;
    bool variant1;     // closing edge in the first style, or a blank closing cell
    bool fromEntry;    // the text is a CommandEntry whose label is shown
    FormAction action;
};

// Null for kinds outside 0-39 (not drawn, no control).
const FormKindInfo* FORM_KindInfo(const FormField* field);
bool FORM_Counted(const FormField* field);   // takes a control index
bool FORM_IsNested(const FormField* field);
bool FORM_FineGrid(const WindowRecord* window);

// The window's form array (or null).
const FormField* FORM_WindowForm(const WindowRecord* window);

// A field's absolute position while walking an array (coordinates of the form's own grid).
struct FormPlace {
    int column, line, right, bottom;   // right / bottom -1 when not set
};

// Visits every field in order, descending into nested arrays; `visit` gets the field, its place and
// the nesting depth and returns a FormStep. Nested-array records are visited too (before their
// contents). A line of -1 follows the previous field of the same array.
enum class FormStep { Stop, Go, Skip };   // Skip: do not enter this nested array
template <class Visit>
bool FORM_Walk(const FormField* array, int originColumn, int originLine, Visit&& visit, int depth = 0) {
    int previousLine = originLine - 1;
    for (const FormField* f = array; f && f->mask != 0; ++f) {
        const int line = f->line == -1 ? previousLine + 1 : originLine + f->line;
        previousLine = line;
        const FormPlace place{originColumn + f->column, line, f->rightEdge < 0 ? -1 : originColumn + f->rightEdge,
                              f->bottomEdge < 0 ? -1 : originLine + f->bottomEdge};
        const FormStep step = visit(f, place, depth);
        if (step == FormStep::Stop) return false;
        if (const FormField* nested = step == FormStep::Go ? WIN_NestedArray(f) : nullptr) {
            if (!FORM_Walk(nested, place.column, place.line, visit, depth + 1)) return false;
        }
    }
    return true;
}

// A text with its leading "[icon]" part removed.
const char* FORM_SkipIcon(const char* text);
// A label as character mode shows it: icon skipped, a leading tab (and one character 20 after it).
const char* FORM_ShownLabel(const char* text);
// The field procedure's text (empty without a procedure); *state receives its state.
std::string FORM_ProcText(const FormField* field, std::uint8_t* state);

// The skip test of drawing: the field lies wholly outside the output device's clip rectangle.
bool FORM_Clipped(const FormPlace& place);
// The window needs its whole body drawn again (not only the parts that change).
bool FORM_FullRedraw(const WindowRecord* window);
