// Forms: the kind table, the form state of each window, measuring, control indices, activation of
// a field and the form part of a window procedure.
#include "win/form.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>

#include "core/cmdline.h"
#include "win/display/screen_state.h"
#include "win/display/startup.h"
#include "win/form_internal.h"
#include "win/form_state.h"
#include "win/guievent.h"
#include "win/layout.h"
#include "win/refresh.h"
#include "win/window.h"
#include "win/winmgr.h"

namespace {

using F = FormFace;
using A = FormAction;

// Holds what the kinds of form fields look like and do, and from that measures forms, numbers
// their controls, finds a field and activates it. A field's kind number is the index into kKinds,
// so the order of its rows must not change. Walks over a form go through FORM_Walk, whose callback
// answers Go, Skip or Stop. WIN_HandleFormMessage finds the field by place or by control index and
// gives it to WIN_ActivateField, where the kind's action decides what runs. The mask and click
// state of each window sit in g_forms and are reached through FORM_State.
const FormKindInfo kKinds[WIN_FORM_KINDS] = {
    {F::Label, false, false, A::None},        // 0
    {F::Check, false, true, A::Switch},       // 1
    {F::Choice, false, true, A::Command},     // 2
    {F::Button, false, true, A::Command},     // 3
    {F::Group, false, false, A::None},        // 4
    {F::Value5, false, false, A::Edit},       // 5
    {F::Blank10, false, false, A::None},      // 6
    {F::Choice, false, false, A::Command},    // 7
    {F::Check, false, false, A::Switch},      // 8
    {F::Button, false, false, A::Command},    // 9
    {F::Value, false, false, A::Edit},        // 10
    {F::Plain, false, false, A::None},        // 11
    {F::Check, true, false, A::Switch},       // 12
    {F::Choice, true, false, A::Command},     // 13
    {F::Button, true, false, A::Command},     // 14
    {F::Check, true, true, A::Switch},        // 15
    {F::Value, true, false, A::Edit},         // 16
    {F::Plain, true, false, A::None},         // 17
    {F::Gauge, false, false, A::None},        // 18
    {F::Value, false, false, A::Edit},        // 19
    {F::Value, false, false, A::Edit},        // 20
    {F::PairedEdit, false, false, A::Edit},   // 21
    {F::PairedEdit, true, false, A::Edit},    // 22
    {F::PairedFixed, false, false, A::None},  // 23
    {F::PairedFixed, true, false, A::None},   // 24
    {F::Plain, false, false, A::None},        // 25
    {F::Choice, true, true, A::Command},      // 26
    {F::Button, true, false, A::Command},     // 27
    {F::Value, true, false, A::Edit},         // 28
    {F::Nothing, false, false, A::Edit},      // 29
    {F::Nothing, false, false, A::Edit},      // 30
    {F::Value, false, false, A::Edit},        // 31
    {F::Value, false, false, A::Edit},        // 32
    {F::Value, false, false, A::Edit},        // 33
    {F::Value, false, false, A::Edit},        // 34
    {F::Button, true, false, A::Command},     // 35
    {F::Value, false, false, A::Edit},        // 36
    {F::Plain, true, false, A::None},         // 37
    {F::Value, false, false, A::Edit},        // 38
    {F::Value, false, false, A::Edit},        // 39
};

struct Forms {
    // The key is an address that can be used again, so look entries up through FORM_State, which
    // checks them. References to entries survive a rehash.
    std::unordered_map<const WindowRecord*, FormWindowState> windows;
};
Forms g_forms;

// A field without a variable reads as 0, which counts as off.
std::uint8_t VariableByte(const FormField* f) {
    return f->variable ? *static_cast<const std::uint8_t*>(f->variable) : 0;
}

// A field's text points to a CommandEntry or to characters, depending on its kind. Go through here
// before the cast, or characters would be read as an entry.
const CommandEntry* Entry(const FormField* f) {
    const FormKindInfo* k = FORM_KindInfo(f);
    return k && k->fromEntry ? static_cast<const CommandEntry*>(f->text) : nullptr;
}

int StrLen(const char* s) { return s ? static_cast<int>(std::strlen(s)) : 0; }

}  // namespace

// ---- Shared helpers ------------------------------------------------------------------------------

const FormKindInfo* FORM_KindInfo(const FormField* f) {
    // Null for a null field and for a kind number outside the table, so callers can pass over
    // unknown kinds.
    return f && f->kind >= 0 && f->kind < WIN_FORM_KINDS ? &kKinds[f->kind] : nullptr;
}

// Kind 0 is a label as well; the nested bit is what makes its text pointer mean another array of
// fields.
bool FORM_IsNested(const FormField* f) { return f->kind == 0 && (f->mask & WIN_FORM_NESTED) && f->text; }

// Decides which fields take a control index. WIN_FindFieldByIndex and WIN_FieldIndex both rely on
// it, so that a number from one finds the same field in the other.
bool FORM_Counted(const FormField* f) { return !FORM_IsNested(f) && f->kind != 6 && FORM_KindInfo(f); }

bool FORM_FineGrid(const WindowRecord* w) { return w && (w->creationFlags & WIN_CF_FINE_GRID); }

const FormField* FORM_WindowForm(const WindowRecord* w) { return w ? static_cast<const FormField*>(w->form) : nullptr; }

// Drops a leading part in brackets: "[x]Save" gives "Save". Without a closing bracket the text
// stays whole, and null becomes an empty string that can be read.
const char* FORM_SkipIcon(const char* text) {
    if (!text) return "";
    if (*text == '[') {
        if (const char* close = std::strchr(text, ']')) return close + 1;
    }
    return text;
}

const char* FORM_ShownLabel(const char* text) {
    text = FORM_SkipIcon(text);
    // A leading tab is not part of the shown label, nor is a character 20, but that one is dropped
    // only right behind the tab.
    if (*text == '\t') {
        ++text;
        if (*text == 20) ++text;
    }
    return text;
}

std::string FORM_ProcText(const FormField* f, std::uint8_t* state) {
    *state = 0;
    if (!f->procedure) return {};
    char buffer[WIN_FORM_TEXT_MAX + 1] = {};
    int n = f->procedure(f, buffer, state);
    // The reported length is kept within the buffer. A zero written earlier still ends the text: a
    // reported 10 for "abc" gives 3 characters.
    n = std::clamp(n, 0, WIN_FORM_TEXT_MAX);
    buffer[n] = 0;
    return std::string(buffer, std::strlen(buffer));
}

FormWindowState& FORM_State(WindowRecord* w) {
    FormWindowState& s = g_forms.windows[w];
    // A record left by a destroyed window at the same address belongs to another form.
    if (s.slot != w->slotId || s.form != w->form) {
        // Giving a window another form also ends up here, so the mask, default control and click
        // state start from their defaults again.
        s = FormWindowState{};
        s.slot = w->slotId;
        s.form = w->form;
    }
    return s;
}

void WIN_ResetForms() {
    g_forms = Forms{};
    FORM_ResetGuiState();
}

void WIN_SetFormMask(WindowRecord* w, std::uint16_t mask) {
    if (!w) return;
    FORM_State(w).mask = mask;
    w->changeFlags |= WIN_CH_REDRAW;
}
// Without a window every mask bit is set, so no field with a mask of its own is filtered out.
std::uint16_t WIN_FormMask(WindowRecord* w) { return w ? FORM_State(w).mask : 0xFFFF; }
int WIN_DefaultControl(WindowRecord* w) { return w ? FORM_State(w).defaultControl : -1; }

void WIN_InstallFormProcedures(WindowRecord* w) {
    if (!w) return;
    w->checkProc = WIN_MarkCurrentWindowChanged;
    w->redraw = WIN_DrawForm;
    w->windowProc = WIN_HandleFormMessage;
    w->kindNumber = 5;
    w->inputFlags = 4;
}

// ---- Fields ------------------------------------------------------------------------------------

const FormField* WIN_NestedArray(const FormField* f) {
    return f && FORM_IsNested(f) ? static_cast<const FormField*>(f->text) : nullptr;
}

const char* WIN_FieldLabel(const FormField* f) {
    if (!f) return "";
    // Must come before the text is used, because here it points to an array of fields and not to
    // characters.
    if (FORM_IsNested(f)) return "";
    if (const CommandEntry* e = Entry(f)) return e->label ? e->label : "";
    return f->text ? static_cast<const char*>(f->text) : "";
}

bool WIN_FieldDisabled(const FormField* f) {
    const CommandEntry* e = Entry(f);
    return e && (e->flags & 0xC0u);   // disabled or hidden
}

bool WIN_FieldTicked(const FormField* f) {
    std::uint8_t state = 0;
    // A field procedure decides alone, and just the result 1 means ticked. It is called with a
    // null text here, so it must not write to it unchecked.
    if (f->procedure) return f->procedure(f, nullptr, &state) == 1;
    // The low byte picks bits of the variable and 0x100 inverts the result. With value 0x104, a
    // variable of 4 gives unticked and 0 gives ticked.
    const bool set = (f->value & 0xFF & VariableByte(f)) != 0;
    return set != ((f->value & 0x100) != 0);
}

int WIN_FieldChoiceState(const FormField* f) {
    std::uint8_t state = 0;
    if (f->procedure) return f->procedure(f, nullptr, &state);
    // Compares the whole byte, not single bits as for ticks: value 3 matches a variable of 3 but
    // not 7.
    return VariableByte(f) == (f->value & 0xFF) ? 1 : 0;
}

const FormField* WIN_FindFieldByIndex(const FormField* array, std::uint16_t mask, int index) {
    const FormField* found = nullptr;
    int n = 0;
    FORM_Walk(array, 0, 0, [&](const FormField* f, const FormPlace&, int) {
        if (!FORM_Counted(f)) return FormStep::Go;
        // Counting comes before the mask test, so hiding a field does not renumber those after it.
        // An index that falls on a hidden field gives null.
        if (n++ != index) return FormStep::Go;
        if (f->mask & mask) found = f;
        return FormStep::Stop;
    });
    return found;
}

int WIN_FieldIndex(const FormField* array, const FormField* field) {
    int n = 0, index = -1;
    FORM_Walk(array, 0, 0, [&](const FormField* f, const FormPlace&, int) {
        if (f == field) {
            index = FORM_Counted(f) ? n : -1;
            return FormStep::Stop;
        }
        if (FORM_Counted(f)) ++n;
        return FormStep::Go;
    });
    return index;
}

// ---- Measuring -----------------------------------------------------------------------------------

WinFormSize WIN_MeasureFormArray(const FormField* array, bool fine) {
    int right = -1, lastLine = -1;
    bool any = false;
    FORM_Walk(array, 0, 0, [&](const FormField* f, const FormPlace& p, int) {
        any = true;
        // A negative right edge means none was given, and the label's length sets it: column 4
        // with 5 characters ends at 8.
        right = std::max(right, p.right >= 0 ? p.right : p.column + StrLen(WIN_FieldLabel(f)) - 1);
        lastLine = std::max(lastLine, p.bottom >= 0 ? std::max(p.bottom, p.line) : p.line);
        return FormStep::Go;
    });
    WinFormSize size;
    if (!any) {
        size.width = 13;
        size.height = 1;
        return size;
    }
    // The fine grid has two columns and four lines to a character cell. A right edge of 25 and
    // last line of 11 give 13 by 4 cells there, and 26 by 13 on the normal grid.
    size.width = (fine ? right / 2 : right) + 1;
    size.height = (fine ? (lastLine + 1) / 4 : lastLine + 1) + 1;
    return size;
}

WinFormSize WIN_MeasureForm(WindowRecord* w) {
    const FormField* array = FORM_WindowForm(w);
    if (!array && w) array = WIN_WindowLayout(w);
    return WIN_MeasureFormArray(array, FORM_FineGrid(w));
}

int WIN_MeasureFormLines(WindowRecord* w) {
    if (!w || !w->form) return 0;
    FormWindowState& s = FORM_State(w);
    // The measured height is one more than the lines in use, which a header does not need: a last
    // line of 2 measures 4 and gives 3 header lines.
    s.headerLines = WIN_MeasureForm(w).height - 1;
    return s.headerLines;
}

void WIN_AttachHeaderForm(WindowRecord* w, const FormField* form, std::int32_t parameter) {
    if (!w) return;
    w->form = const_cast<FormField*>(form);
    w->formParameter = parameter;
    if (form) w->creationFlags |= WIN_CF_FORM | WIN_CF_HEADER_FORM;
    else w->creationFlags &= ~(WIN_CF_FORM | WIN_CF_HEADER_FORM);
    // Comes last, as measuring reads the form pointer set above. With the form removed it returns
    // 0 and leaves the stored state alone.
    WIN_MeasureFormLines(w);
}

// ---- Activation ----------------------------------------------------------------------------------

namespace {

void RunText(WindowRecord* w, const std::string& text) {
    if (text.empty()) return;
    // The command acts on the current window, so the field's window is made current first.
    WIN_SetCurrentWindow(w);
    WIN_RunWindowCommand(text.c_str());
}

// Lets the field procedure see (and change) the text; true when it is to run.
bool ThroughProcedure(const FormField* f, std::string* text) {
    if (!f->procedure) return true;
    char buffer[WIN_FORM_TEXT_MAX + 1] = {};
    std::strncpy(buffer, text->c_str(), WIN_FORM_TEXT_MAX);
    // The state goes in as 1 here but as 0 where a label or tick is asked for, which lets a
    // procedure tell an activation from a drawing.
    std::uint8_t state = 1;
    if (f->procedure(f, buffer, &state) == 0) return false;
    // The procedure may have filled the whole buffer, including the last place, so the end is set
    // again before the text is copied.
    buffer[WIN_FORM_TEXT_MAX] = 0;
    *text = buffer;
    return true;
}

int Activate(WindowRecord* w, const FormField* f, FormAction action);

}  // namespace

int WIN_ActivateField(WindowRecord* w, const FormField* f) {
    const FormKindInfo* k = FORM_KindInfo(f);
    if (!w || !k || FORM_IsNested(f)) return 0;
    const int done = Activate(w, f, k->action);
    // After the command, which starts with help topics of its own.
    if (f->helpTopic) CBF_SetHelpTopic(f->helpTopic);
    return done;
}

namespace {

int Activate(WindowRecord* w, const FormField* f, FormAction action) {
    const std::string command = f->command ? f->command : "";
    switch (action) {
        case FormAction::None:
            return 0;
        case FormAction::Switch: {
            std::string text = command;
            if (f->procedure) {
                // With a procedure the text runs as the procedure leaves it, without an added ON
                // or OFF.
                if (ThroughProcedure(f, &text)) RunText(w, text);
            } else if (!command.empty()) {
                // Asks for the opposite of the present state: "X" runs as "X OFF" while the
                // variable is not 0, and as "X ON" otherwise.
                RunText(w, command + (VariableByte(f) ? " OFF" : " ON"));
            }
            return 1;
        }
        case FormAction::Command: {
            std::string text = command;
            if (ThroughProcedure(f, &text)) RunText(w, text);
            return 1;
        }
        case FormAction::Edit:
            if (WIN_DisplayGui()) {
                // The typed value arrives as the command line text. The procedure sees that part
                // alone, and the field's command is put in front afterwards: "SET " and "5" run as
                // "SET 5".
                std::string line = CBF_CommandLineText();
                if (ThroughProcedure(f, &line)) RunText(w, command + line);
            } else {
                WIN_SetCurrentWindow(w);
                // In character mode the command is handed over for editing; nothing is run here
                // and the field procedure is not asked.
                WIN_EditCommandText("", command.c_str(), -1);
            }
            return 1;
    }
    return 0;
}

}  // namespace

// ---- Messages ------------------------------------------------------------------------------------

bool WIN_CursorContentCell(WindowRecord* w, int* column, int* line, std::uint32_t* cell) {
    if (!w || !w->bodyOrigin) return false;
    const WindowGeometry& g = w->geometry;
    int c = w->cursorColumn, l = w->cursorLine;
    if (!WIN_DisplayGui()) {
        // Turns a screen position into one inside the body: screen column 20, window column 5 and
        // 3 fixed columns give 12.
        c = WIN_Screen().cursorColumn - g.column - g.fixedColumns;
        l = WIN_Screen().cursorLine - g.line - g.headerLines;
    }
    if (c < 0 || l < 0 || c >= g.width - g.fixedColumns || l >= g.height - g.headerLines) return false;
    // A second limit besides the visible size, because the cell buffer has its own dimensions and
    // is indexed below.
    if (c >= w->bufferColumns - w->maxFixedColumns || l >= w->bufferLines - w->maxHeaderLines) return false;
    if (column) *column = c + w->scrollColumn;
    if (line) *line = l + w->scrollLine;
    // The scroll offsets are left out, as the buffer is indexed from the first visible cell. The
    // column and line handed back include them.
    if (cell) *cell = w->bodyOrigin[static_cast<long>(l) * w->bufferColumns + c];
    return true;
}

const FormField* WIN_FindFieldAt(const FormField* array, std::uint16_t mask, int column, int line, bool fine,
                                 bool layout, bool drawItems) {
    if (fine) {
        column *= 2;
        line *= 4;
    }
    const FormField* found = nullptr;
    FORM_Walk(array, 0, 0, [&](const FormField* f, const FormPlace& p, int) {
        if (!(f->mask & mask)) return FormStep::Skip;
        if (FORM_IsNested(f)) return FormStep::Go;
        if (layout) {
            if (f->kind != 0 && !drawItems) return FormStep::Go;
            if (!f->procedure && !f->helpTopic) return FormStep::Go;
        } else {
            const FormKindInfo* k = FORM_KindInfo(f);
            if (!k || k->action == FormAction::None) return FormStep::Go;
        }
        const int bottom = p.bottom >= 0 ? std::max(p.bottom, p.line) : p.line + (fine ? 3 : 0);
        // An empty label counts as one column wide, so the field can still be hit.
        const int textRight = p.column + std::max(1, StrLen(layout && f->kind != 0 ? "" : WIN_FieldLabel(f))) - 1;
        const int right = p.right >= 0 ? p.right : textRight;
        if (line >= p.line && line <= bottom && column >= p.column && column <= right + (fine ? 1 : 0)) {
            found = f;
            return FormStep::Stop;
        }
        return FormStep::Go;
    });
    return found;
}

int WIN_HandleFormMessage(WindowRecord* w, int message) {
    const FormField* form = FORM_WindowForm(w);
    if (!form) return 0;
    const bool gui = WIN_DisplayGui();
    if (!gui && (w->creationFlags & WIN_CF_HEADER_FORM)) return 0;
    FormWindowState& s = FORM_State(w);
    switch (message) {
        case WIN_MSG_PRESS: {
            if (gui) return 0;
            std::uint32_t cell = 0;
            // The press just notes whether a tagged cell was hit. The double click needs this
            // note, so one that starts on blank space does nothing.
            s.itemClicked = WIN_CursorContentCell(w, nullptr, nullptr, &cell) && WIN_CellTag(cell) != 0;
            return s.itemClicked ? 1 : 0;
        }
        case WIN_MSG_DOUBLE: {
            if (gui || !s.itemClicked) return 0;
            // Used up before the field is activated, so each press allows at most one activation.
            s.itemClicked = false;
            int column = 0, line = 0;
            if (!WIN_CursorContentCell(w, &column, &line, nullptr)) return 0;
            const FormField* f = WIN_FindFieldAt(form, s.mask, column, line, FORM_FineGrid(w), false, false);
            return f ? WIN_ActivateField(w, f) : 0;
        }
        case 103: {
            const int index = WIN_GuiControlIndex();
            const FormField* f = WIN_FindFieldByIndex(form, s.mask, index);
            if (!f) return 0;
            // The display's field holds what the user typed: it is sent what the command left
            // there, also when that is the text it showed before the edit (a value refused, or set
            // to the nearest one the hardware takes).
            if (const FormKindInfo* k = FORM_KindInfo(f); k && k->action == FormAction::Edit) WIN_InvalidateControl(w, index);
            return WIN_ActivateField(w, f);
        }
        default:
            return 0;
    }
}
