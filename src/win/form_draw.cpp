// Character-mode drawing of forms: each field as text with brackets, attributes and field marks.
#include <algorithm>
#include <cstring>
#include <string>

#include "win/display/screen_state.h"
#include "win/display/startup.h"
#include "win/form_internal.h"
#include "win/form_state.h"
#include "win/output.h"
#include "win/refresh.h"
#include "win/window.h"

namespace {

constexpr std::uint32_t kTag = 2u << 24;
constexpr std::uint32_t Attr(std::uint32_t a) { return a << 8; }

void PutWith(int ch, std::uint32_t attribute) {
    const std::uint32_t saved = WIN_Output().attribute;
    WIN_SetAttribute(attribute);
    WIN_PutChar(ch);
    WIN_SetAttribute(saved);
}

// Text cut or padded to `width` columns (no padding when the width is not known).
void PrintFitted(const std::string& text, int width) {
    if (width < 0) {
        WIN_PutString(text.c_str());
        return;
    }
    WIN_PrintPadded(text.c_str(), width);
}

void Face(const FormPlace& p, const char* label, bool selected, bool greyed, bool variant1) {
    const WinScreenState& glyph = WIN_Screen();
    const int width = p.right >= 0 ? p.right - p.column - 1 : static_cast<int>(std::strlen(label));
    if (selected) {
        WIN_SetAttribute(kTag | Attr(0x6c));
        PutWith(0x1f, kTag | Attr(0x60));
        PrintFitted(label, width);
        if (variant1) PutWith(glyph.pressedRight, kTag | Attr(0x60));
        else PutWith(glyph.pressedRight2, kTag | Attr(0x6e));
        return;
    }
    const std::uint32_t tag = greyed ? 0 : kTag;
    WIN_SetAttribute(greyed ? Attr(0x6a) : kTag | Attr(0x68));
    PutWith(glyph.softkeyLeft, tag | Attr(0x60));
    PrintFitted(label, width);
    if (variant1) PutWith(glyph.softkeyRight, tag | Attr(0x60));
    else PutWith(glyph.buttonRight2, tag | Attr(0x6e));
}

void ClosingCell(bool variant1) {
    if (variant1) PutWith(' ', Attr(0x60));
    else PutWith(WIN_Screen().formMark, Attr(0x6e));
}

void Value(const FormPlace& p, const std::string& text, std::uint32_t attribute, bool variant1) {
    WIN_SetAttribute(attribute);
    PrintFitted(text, p.right >= 0 ? p.right - p.column : -1);
    ClosingCell(variant1);
}

std::uint32_t ValueAttribute(std::uint8_t state) {
    return state == 2 ? Attr(0x7e) : state == 3 ? Attr(0x60) : kTag;
}

void Paired(const FormPlace& p, const FormField* f, bool editable, bool variant1) {
    std::uint8_t state = 0;
    std::string text = FORM_ProcText(f, &state);
    const int width = p.right >= 0 ? p.right - p.column : 2 * static_cast<int>(text.size());
    if (static_cast<int>(text.size()) > width / 2) text.resize(static_cast<std::size_t>(width / 2));
    std::uint32_t attribute = Attr(0x64);
    if (editable) attribute = state == 2 || state == 3 ? Attr(0x66) : kTag | Attr(0x64);
    WIN_SetAttribute(attribute);
    WIN_PrintTextWithCharAttributes(text.c_str());
    WIN_TabToColumn(p.column + width);
    ClosingCell(variant1);
}

void Group(const FormPlace& p, const char* title) {
    WIN_SetAttribute(Attr(0x6e));
    const int inner = p.right >= 0 ? p.right - p.column - 1 : static_cast<int>(std::strlen(title));
    WIN_PutChar(1);
    PrintFitted(title, inner);
    WIN_PutChar(3);
    if (p.bottom <= p.line) return;
    for (int l = p.line + 1; l < p.bottom; ++l) {
        WIN_SetPosition(p.column, l);
        WIN_PutChar(24);
    }
    WIN_SetPosition(p.column, p.bottom);
    WIN_PutChar(16);
    for (int i = 0; i < inner; ++i) WIN_PutChar(17);
    WIN_PutChar(18);
}

// Cells s .. e - 1 of the ten gauge cells are filled for the range a .. b (0-200).
void GaugeSpan(int a, int b, int* first, int* end) {
    int s = a * 9 / 200;
    if (s == 0 && a > 0) s = 1;
    if (a >= 200) s = 9;
    int e = (b * 9 + 199) / 200;
    if (e == 0 && b > 0) e = 1;
    if (b >= 200) e = 10;
    if (e <= s && b > a) {
        if (s + 1 > 10) s -= 1;
        e = s + 1;
    }
    *first = s;
    *end = e;
}

void Gauge(const FormField* f) {
    char buffer[WIN_FORM_TEXT_MAX + 1] = {};
    std::uint8_t state = 0;
    if (f->procedure) f->procedure(f, buffer, &state);
    int s = 0, e = 0;
    GaugeSpan(static_cast<std::uint8_t>(buffer[0]), static_cast<std::uint8_t>(buffer[1]), &s, &e);
    char cells[11] = "          ";
    for (int i = std::max(0, s); i < std::min(10, e); ++i) cells[i] = 5;
    WIN_SetAttribute(Attr(0x60));
    WIN_PutChars(cells, 10);
    PutWith(WIN_Screen().formMark, Attr(0x6e));
}

void DrawField(const FormField* f, const FormPlace& p) {
    const FormKindInfo* k = FORM_KindInfo(f);
    if (!k) return;
    WIN_SetPosition(p.column, p.line);
    const char* label = FORM_ShownLabel(WIN_FieldLabel(f));
    std::uint8_t state = 0;
    switch (k->face) {
        case FormFace::Label:
            WIN_SetAttribute(Attr(0x6e));
            WIN_PutString(label);
            break;
        case FormFace::Check:
            Face(p, label, WIN_FieldTicked(f), WIN_FieldDisabled(f), k->variant1);
            break;
        case FormFace::Choice: {
            const int choice = WIN_FieldChoiceState(f);
            Face(p, label, choice == 1, choice >= 2 || WIN_FieldDisabled(f), k->variant1);
            break;
        }
        case FormFace::Button:
            Face(p, label, false, WIN_FieldDisabled(f), k->variant1);
            break;
        case FormFace::Group:
            Group(p, label);
            break;
        case FormFace::Value5: {
            const std::string text = FORM_ProcText(f, &state);
            const bool emphasised = (!text.empty() && static_cast<unsigned char>(text[0]) >= 64) || state != 0;
            Value(p, text, emphasised ? Attr(0x7e) : kTag, k->variant1);
            break;
        }
        case FormFace::Value: {
            const std::string text = FORM_ProcText(f, &state);
            Value(p, text, ValueAttribute(state), k->variant1);
            break;
        }
        case FormFace::Plain: {
            const std::string text = f->procedure ? FORM_ProcText(f, &state) : std::string(WIN_FieldLabel(f));
            Value(p, text, Attr(0x60), k->variant1);
            break;
        }
        case FormFace::Blank10:
            WIN_SetAttribute(Attr(0x60));
            WIN_PutChars("          ", 10);
            ClosingCell(false);
            break;
        case FormFace::Gauge:
            Gauge(f);
            break;
        case FormFace::PairedEdit:
            Paired(p, f, true, k->variant1);
            break;
        case FormFace::PairedFixed:
            Paired(p, f, false, k->variant1);
            break;
        case FormFace::Nothing:
            break;
    }
}

FormPlace ToCells(const FormPlace& p, bool fine) {
    if (!fine) return p;
    return {p.column / 2, p.line / 4, p.right < 0 ? -1 : p.right / 2, p.bottom < 0 ? -1 : p.bottom / 4};
}

}  // namespace

bool FORM_Clipped(const FormPlace& p) {
    const OutputDevice& d = WIN_Output();
    return p.line > d.clipBottom || (p.bottom >= 0 && p.bottom < d.clipTop) || p.column > d.clipRight ||
           (p.right >= 0 && p.right < d.clipLeft);
}

bool FORM_FullRedraw(const WindowRecord* w) { return w && (w->changeFlags & (WIN_CH_REDRAW | WIN_CH_NEW)); }

void WIN_DrawFormFields(const FormField* array, std::uint16_t mask) {
    const bool fine = FORM_FineGrid(WIN_CurrentWindow());
    const OutputDevice& d = WIN_Output();
    const int column = fine ? d.column * 2 : d.column, line = fine ? d.line * 4 : d.line;
    const std::uint32_t saved = d.attribute;
    FORM_Walk(array, column, line, [&](const FormField* f, const FormPlace& place, int) {
        const FormPlace p = ToCells(place, fine);
        if (!(f->mask & mask) || FORM_Clipped(p)) return FormStep::Skip;
        if (!FORM_IsNested(f)) DrawField(f, p);
        return FormStep::Go;
    });
    WIN_SetAttribute(saved);
}

int WIN_DrawForm(WindowRecord* w) {
    const FormField* form = FORM_WindowForm(w);
    if (!form) return 0;
    FormWindowState& s = FORM_State(w);
    if (WIN_DisplayGui()) {
        if (s.capacity) WIN_BuildControlStates(form, s.mask);
        return 0;
    }
    if (w->creationFlags & WIN_CF_HEADER_FORM) return 0;
    WIN_DrawFormText(FORM_FullRedraw(w));
    return 0;
}

void WIN_DrawFormText(bool clear) {
    WindowRecord* w = WIN_CurrentWindow();
    const FormField* form = FORM_WindowForm(w);
    if (!form) return;
    WIN_SetAttribute(Attr(0x60));
    WIN_SelectOutputArea(3);
    WIN_SetPosition(0, 0);
    if (clear) {
        WIN_ClearArea();
        WIN_UpdateScrollBar();
        WIN_UpdateVScroll();
        WIN_SetPosition(0, 0);
    }
    WIN_DrawFormFields(form, FORM_State(w).mask);
}

void WIN_RedrawCurrentForm() {
    WindowRecord* w = WIN_CurrentWindow();
    const FormField* form = FORM_WindowForm(w);
    if (!form) return;
    WIN_SetAttribute(Attr(0x60));
    WIN_SelectOutputArea(3);
    WIN_SetPosition(0, 0);
    WIN_ClearArea();
    WIN_DrawFormFields(form, 0xFFFF);
}
