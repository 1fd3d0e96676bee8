#include "win/form_dialog.h"

#include <cstdio>
#include <cstring>

#include "win/form_state.h"
#include "win/window.h"
#include "win/winmgr.h"

namespace {

constexpr std::intptr_t kFrame = 4, kFlag = 12, kChoice = 13, kButton = 14, kText = 16;
std::int16_t I16(int v) { return static_cast<std::int16_t>(v); }

}  // namespace

FormField WIN_DialogText(int column, int line, int width, char* text, std::uint32_t capacity, FormFieldProc procedure,
                         std::int32_t role) {
    return FormField{2, I16(column + width - 1), I16(line), I16(column), I16(line), kText, procedure, role, capacity, "",
                     nullptr, text, nullptr};
}

FormField WIN_DialogFlag(int column, int line, const char* label, std::uint8_t* byte, FormFieldProc procedure,
                         std::int32_t role) {
    return FormField{2, -1, -1, I16(column), I16(line), kFlag, procedure, role, 1, label, nullptr, byte, nullptr};
}

FormField WIN_DialogChoice(int column, int line, const char* label, std::uint8_t* byte, std::uint32_t value,
                           FormFieldProc procedure, std::int32_t role) {
    return FormField{2, -1, -1, I16(column), I16(line), kChoice, procedure, role, value, label, nullptr, byte, nullptr};
}

FormField WIN_DialogButton(int column, int line, const char* label, FormFieldProc procedure, std::int32_t role) {
    return FormField{2, -1, -1, I16(column), I16(line), kButton, procedure, role, 0, label, nullptr, nullptr, nullptr};
}

FormField WIN_DialogFrame(int column, int line, int width, int height, const char* label) {
    return FormField{2, I16(column + width - 1), I16(line + height - 1), I16(column), I16(line), kFrame, nullptr, 0, 0,
                     label, nullptr, nullptr, nullptr};
}

bool WIN_DialogStandardField(const FormField* f, char* buffer, std::uint8_t* state, int* result) {
    auto* byte = static_cast<std::uint8_t*>(f->variable);
    *result = 0;
    if (!buffer) {
        if (f->kind == kFlag) *result = *byte ? 1 : 0;
        if (f->kind == kChoice) *result = *byte == f->value ? 1 : 0;
        return true;
    }
    if (*state != 1) {
        // Texts and buttons are editable: the plain state would grey their GUI controls.
        *state = f->kind == kFlag || f->kind == kChoice ? 3 : 0;
        const char* shown = f->kind == kText ? static_cast<const char*>(f->variable) : static_cast<const char*>(f->text);
        std::snprintf(buffer, WIN_FORM_TEXT_MAX, "%s", shown ? shown : "");
        *result = static_cast<int>(std::strlen(buffer));
        return true;
    }
    switch (f->kind) {
        case kText: std::snprintf(static_cast<char*>(f->variable), f->value, "%s", buffer); return true;
        case kFlag: *byte = *byte ? 0 : 1; return true;
        case kChoice: *byte = static_cast<std::uint8_t>(f->value); return true;
        default: return false;
    }
}

WindowRecord* WIN_OpenDialogForm(const FormField* form, const char* title, std::uint32_t id, WinFormSize content,
                                 bool icons) {
    for (int i = WIN_WindowCount() - 1; i >= 0; --i)
        if (WindowRecord* o = WIN_WindowAt(i); o && o->windowId == id) WIN_DestroyWindow(o);
    WindowRecord* w = WIN_CreateWindow(WIN_CF_FORM, 0, 0, 0, 0, 0);
    if (!w) return nullptr;
    w->windowId = id;
    w->form = const_cast<FormField*>(form);
    WIN_InstallFormProcedures(w);
    FORM_State(w).icons = icons;
    const WinFormSize size = content.width > 0 ? content : WIN_MeasureFormArray(form, false);
    w->contentWidth = size.width;
    w->contentHeight = size.height;
    w->title = title;
    w->changeFlags |= WIN_CH_TITLE;
    WIN_ShowNewWindow();
    return w;
}
