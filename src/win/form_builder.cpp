#include "win/form_builder.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "win/form_internal.h"
#include "win/window.h"

namespace {

constexpr std::intptr_t kLabel = 0, kFrame = 4, kCheck = 12, kRadio = 13, kButton = 14;
constexpr std::uint32_t kTextCapacity = 256;

FormField Make(std::uint16_t mask, int column, int line, int right, int bottom, std::intptr_t kind) {
    FormField f{};
    f.mask = mask;
    f.column = static_cast<std::int16_t>(column);
    f.line = static_cast<std::int16_t>(line);
    f.rightEdge = static_cast<std::int16_t>(right);
    f.bottomEdge = static_cast<std::int16_t>(bottom);
    f.kind = kind;
    return f;
}

// The state copy and the field mask of each open form window.
struct FormChecks {
    void (*check)();
    int (*mask)();
};
std::map<const WindowRecord*, FormChecks> g_checks;

std::uint16_t MaskOf(int mask) { return static_cast<std::uint16_t>(mask < 0 ? FORM_ALWAYS : mask); }

int Check(WindowRecord* w) {
    auto it = g_checks.find(w);
    if (it != g_checks.end() && it->second.check) it->second.check();
    // Another field mask (the system kind changed): the controls and the size follow it.
    if (it != g_checks.end() && it->second.mask && MaskOf(it->second.mask()) != WIN_FormMask(w)) {
        WIN_SetFormMask(w, MaskOf(it->second.mask()));
        WIN_SendFormControls(w, static_cast<const FormField*>(w->form), w->formParameter);
        const WinFormSize size = WIN_MeasureForm(w);
        w->contentWidth = w->requestedWidth = size.width;
        w->contentHeight = w->requestedHeight = size.height;
    }
    w->changeFlags |= WIN_CH_REDRAW;
    return 1;
}

}  // namespace

void FormBuilder::Frame(int column, int line, int right, int bottom, const char* title, std::uint16_t mask) {
    FormField f = Make(mask, column, line, right, bottom, kFrame);
    f.text = title;
    out.push_back(f);
}

void FormBuilder::Label(int column, int line, const char* text, std::uint16_t mask) {
    // A label spans its own line and text, with room for the GUI's blank on either side of it and
    // its wider letters: a label without edges is a frame to the GUI.
    constexpr int kLabelMargin = 3;
    const int width = static_cast<int>(std::strlen(FORM_ShownLabel(text)));
    FormField f = Make(mask, column, line, column + width + kLabelMargin, line, kLabel);
    f.text = text;
    out.push_back(f);
}

void FormBuilder::Radio(int column, int line, const char* label, const char* command, void* variable,
                      std::uint32_t value, std::uint16_t mask) {
    FormField f = Make(mask, column, line, -1, -1, kRadio);
    f.text = label;
    f.command = command;
    f.variable = variable;
    f.value = value;
    out.push_back(f);
}

void FormBuilder::Check(int column, int line, const char* label, const char* command, void* variable,
                      std::uint16_t mask) {
    FormField f = Make(mask, column, line, -1, -1, kCheck);
    f.text = label;
    f.command = command;
    f.variable = variable;
    f.value = 1;
    out.push_back(f);
}

void FormBuilder::Button(int column, int line, const char* label, const char* command) {
    FormField f = Make(FORM_ALWAYS, column, line, -1, -1, kButton);
    f.text = label;
    f.command = command;
    out.push_back(f);
}

void FormBuilder::Text(int column, int line, int right, const char* command, FormFieldProc procedure,
                     std::int32_t parameter, std::uint16_t mask, std::intptr_t kind, const char* choices) {
    FormField f = Make(mask, column, line, right, line, kind);
    f.text = choices;
    f.command = command;
    f.procedure = procedure;
    f.parameter = parameter;
    // A list field's capacity holds its whole list: one cut short loses the entries at its end,
    // and with them the shown choice when it is one of those.
    f.value = static_cast<std::uint32_t>(
        std::clamp<std::size_t>(std::strlen(choices) + 1, kTextCapacity, WIN_FORM_TEXT_MAX));
    out.push_back(f);
}

void FormBuilder::OffOnReset(int column, int right, const char* title, const char* offCommand, const char* onCommand,
                           const char* resetCommand, void* variable, const char* offLabel, const char* onLabel) {
    Frame(column, 0, right, 4, title);
    Radio(column + 1, 1, offLabel, offCommand, variable, 0);
    Radio(column + 1, 2, onLabel, onCommand, variable, 1);
    Button(column + 1, 3, "  RESet  ", resetCommand);
}

FormField* FormBuilder::Done() {
    out.push_back(FormField{});
    return out.data();
}

int WIN_FormFieldText(char* buffer, std::uint8_t* state, const std::string& text) {
    if (!buffer) return 0;
    if (*state == 1) return 1;
    // State 0: the value is the user's to edit. State 3 would show it plain, and the GUI would
    // disable the control.
    *state = 0;
    const std::size_t n = std::min<std::size_t>(text.size(), kTextCapacity - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = 0;
    return static_cast<int>(n);
}

namespace {

WindowRecord* OpenForm(FormField* form, const char* title, int mask, const FormChecks& checks) {
    WindowRecord* w = WIN_CreateWindow(WIN_CF_FORM | WIN_CF_REUSE, 0, 0, 0, 0, 0);
    if (!w) return nullptr;
    w->form = form;
    WIN_InstallFormProcedures(w);
    g_checks[w] = checks;
    w->checkProc = Check;
    w->destroyNotify = [](WindowRecord* r) { g_checks.erase(r); };
    w->title = title;
    w->changeFlags |= WIN_CH_TITLE;
    WIN_SetFormMask(w, MaskOf(mask));
    Check(w);
    const WinFormSize size = WIN_MeasureForm(w);
    w->contentWidth = w->requestedWidth = size.width;
    w->contentHeight = w->requestedHeight = size.height;
    WIN_ShowNewWindow();
    return w;
}

}  // namespace

WindowRecord* WIN_OpenFormWindow(FormField* form, const char* title, int mask, void (*check)()) {
    return OpenForm(form, title, mask, FormChecks{check, nullptr});
}

WindowRecord* WIN_OpenFormWindow(FormField* form, const char* title, int (*mask)(), void (*check)()) {
    return OpenForm(form, title, mask ? mask() : -1, FormChecks{check, mask});
}
