// The analyzer modules' state window: one form per module, made at its first opening, whose
// fields show the module record and run the group's commands.
#include <algorithm>
#include <deque>
#include <map>
#include <string>

#include "instruments/analyzers/module.h"
#include "trace/state_window.h"
#include "win/form.h"

namespace {

// The window's fields point into this record (used, the command texts, the record itself), so it
// must stay at one address once built.
struct Form {
    AmodModule* module = nullptr;
    void (*refresh)() = nullptr;
    std::int32_t used = 0;
    // A deque, because push_back leaves earlier elements where they are; a vector would move the
    // strings on growth and leave the fields with dangling command pointers.
    std::deque<std::string> commands;   // the texts the fields run, kept in place
    std::vector<FormField> fields;
};
// Map nodes don't move when other windows are added, which keeps the field pointers into each Form
// valid.
std::map<std::uint32_t, Form> g_forms;   // by window id

int Gauge(const FormField* f, char* buffer, std::uint8_t*) {
    if (!buffer) return 0;
    const Form& form = *static_cast<const Form*>(f->variable);
    return TRACE_GaugeText(buffer, form.used, form.module->size);
}

// The states the recording reaches by itself show, but are not chosen.
int Reached(const FormField* f, char* buffer, std::uint8_t* state) {
    // With a buffer the call answers whether the module's state equals this field's value; without
    // one it sets *state to 3 unless that is 1.
    if (!buffer) return *static_cast<const std::uint8_t*>(f->variable) == f->value ? 1 : 0;
    if (*state == 1) return 0;
    *state = 3;
    return 0;
}

// Joins prefix and command, such as P. and DIS to P.DIS, and returns a pointer that lives as long
// as the form.
const char* Command(Form& form, const char* prefix, const char* rest) {
    form.commands.push_back(std::string(prefix) + rest);
    return form.commands.back().c_str();
}

void Build(Form& form, AmodModule& m, const AmodWindow& w) {
    const AmodStates& st = m.member->states;
    auto* state = reinterpret_cast<std::uint8_t*>(&m.state);
    auto& f = form.fields;
    f.push_back(TRACE_FormGroup(0, 0, 13, 7, "state"));
    int line = 1;
    auto choice = [&](std::int8_t value, const char* label, const char* command, FormFieldProc proc) {
        // A state the module lacks takes no row, since line advances only for a pushed field:
        // without DISable, OFF moves up to row 1.
        if (value == AMOD_NO_STATE) return;
        f.push_back(TRACE_FormField(1, line++, TRACE_FORM_CHOICE, label, command ? Command(form, w.prefix, command) : nullptr,
                                    state, static_cast<std::uint8_t>(value), proc));
    };
    choice(st.disabled, "DISable", "DIS", nullptr);
    choice(st.off, "OFF", "OFF", nullptr);
    choice(st.armed, "Arm", "A", nullptr);
    choice(st.triggered, "trigger", nullptr, Reached);
    choice(st.stopped, "break", nullptr, Reached);
    f.push_back(TRACE_FormGroup(14, 0, 14, 9, "commands"));
    f.push_back(TRACE_FormField(15, 1, TRACE_FORM_BUTTON, "RESet", Command(form, w.prefix, "RES")));
    f.push_back(TRACE_FormField(15, 2, TRACE_FORM_BUTTON, "Init", Command(form, w.prefix, "I")));
    f.push_back(TRACE_FormField(15, 3, TRACE_FORM_BUTTON, "TEST", Command(form, w.prefix, "TEST")));
    f.push_back(TRACE_FormField(15, 4, TRACE_FORM_BUTTON, "List", Command(form, w.prefix, "List")));
    f.push_back(TRACE_FormField(15, 5, TRACE_FORM_FLAG, "AutoArm", Command(form, w.prefix, "AA"), &m.autoArm, 1));
    if (w.autoInit) f.push_back(TRACE_FormField(15, 6, TRACE_FORM_FLAG, "AutoInit", Command(form, w.prefix, "AI"), &m.autoInit, 1));
    f.push_back(TRACE_FormField(15, w.autoInit ? 7 : 6, TRACE_FORM_FLAG, "AutoTEST", Command(form, w.prefix, "ATEST"), &m.autoTest, 1));
    f.push_back(TRACE_FormGroup(29, 0, 26, 4, "used"));
    f.push_back(TRACE_FormField(30, 1, TRACE_FORM_GAUGE, "", nullptr, &form, 0, Gauge));
    f.push_back(TRACE_FormSized(TRACE_FormField(42, 1, TRACE_FORM_PLAIN, "", nullptr, &form.used, 0, WIN_FieldDecimalText), 12));
    f.push_back(TRACE_FormField(30, 2, TRACE_FORM_PLAIN, "SIZE"));
    f.push_back(TRACE_FormSized(
        TRACE_FormField(36, 2, TRACE_FORM_EDIT, "", Command(form, w.prefix, "SIZE "), &m.size, 0, WIN_FieldDecimalText), 12));
    if (w.memberFields)
        for (const FormField& extra : w.memberFields(56)) f.push_back(extra);
    // The list is handed over as a bare pointer without a count, so this empty field must come
    // last.
    f.push_back(FormField{});
}

// Every update takes over new data; used counts the records read, or the fill level while armed.
void Refresh(std::uint32_t id) {
    Form& form = g_forms[id];
    if (form.refresh) form.refresh();
    TraceSource& s = form.module->live;
    // The query runs before the record numbers are read below. Records -10 to -1 then give 10, and
    // an empty range such as 0 to -1 gives 0.
    s.queryState(1);
    form.used = std::max(0, *s.lastRecord - *s.firstRecord + 1);
}

}  // namespace

int AMOD_OpenStateWindow(AmodModule& m, const AmodWindow& w) {
    Form& form = g_forms[w.id];
    // An empty field list marks the first opening. Later openings reuse the form, so another
    // module, prefix or refresh passed under the same id has no effect, and the module record must
    // outlive the form.
    if (form.fields.empty()) {
        form.module = &m;
        form.refresh = w.refresh;
        Build(form, m, w);
    }
    return TRACE_OpenStateForm(form.fields.data(), w.title, w.id, Refresh);
}
