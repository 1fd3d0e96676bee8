// Static layouts: painting the items of a layout table and the click on one of them.
#include "win/layout.h"

#include "core/cmd.h"
#include "win/form_internal.h"
#include "win/form_state.h"
#include "win/output.h"
#include "win/refresh.h"
#include "win/window.h"

namespace {

// An item's `kind` doubles as the address of its draw procedure, so the cast is valid only for a
// nonzero kind; WIN_DrawLayout tests that before it calls.
LayoutDrawProc DrawProcOf(const FormField* item) { return reinterpret_cast<LayoutDrawProc>(item->kind); }

int Click(const FormField* layout, std::uint16_t mask, bool drawItems) {
    WindowRecord* w = WIN_CurrentWindow();
    int column = 0, line = 0;
    std::uint32_t cell = 0;
    // WIN_CursorContentCell fills column, line and cell, so the tag test has to stay behind it in
    // this chain. A cell with tag 0 counts as no hit, even over an item.
    if (!layout || !WIN_CursorContentCell(w, &column, &line, &cell) || WIN_CellTag(cell) == 0) return 0;
    const FormField* item = WIN_FindFieldAt(layout, mask, column, line, FORM_FineGrid(w), true, drawItems);
    if (!item) return 0;
    if (item->helpTopic) CBF_SetHelpTopic(item->helpTopic);
    if (item->procedure) {
        // The procedure gets the address of a local; whatever it stores there is dropped on
        // return.
        std::uint8_t state = 1;
        item->procedure(item, nullptr, &state);
    }
    return 1;
}

}  // namespace

void WIN_DrawLayout(const FormField* layout, std::uint16_t mask) {
    const OutputDevice& d = WIN_Output();
    FORM_Walk(layout, d.column, d.line, [&](const FormField* item, const FormPlace& p, int) {
        if (!(item->mask & mask) || FORM_Clipped(p)) return FormStep::Skip;
        WIN_SetPosition(p.column, p.line);
        if (item->kind != 0) {
            // The position is already set, so the procedure starts painting at its item's place.
            DrawProcOf(item)(item);
        } else if (!FORM_IsNested(item) && item->text) {
            WIN_SetAttribute(item->value);
            WIN_PutString(static_cast<const char*>(item->text));
        }
        return FormStep::Go;
    });
}

void WIN_ShowLayout(const FormField* layout, std::uint16_t fullMask, std::uint16_t updateMask) {
    WindowRecord* w = WIN_CurrentWindow();
    if (!w) return;
    FORM_State(w).layout = layout;
    WIN_SelectOutputArea(3);
    WIN_SetPosition(0, 0);
    // Read once, so that clearing the area and choosing the mask follow the same answer.
    const bool full = FORM_FullRedraw(w);
    if (full) {
        WIN_ClearArea();
        WIN_UpdateScrollBar();
        WIN_UpdateVScroll();
        // WIN_DrawLayout takes its origin from the output position, so it goes back to (0, 0)
        // after the clearing and the scroll bars.
        WIN_SetPosition(0, 0);
    }
    WIN_DrawLayout(layout, full ? fullMask : updateMask);
}

// An item with mask 3 is painted both times, since 3 & 0xFFFE = 2; mask 0 matches neither.
void WIN_ShowLayoutFull(const FormField* layout) {
    WIN_SetAttribute(0);
    WIN_ShowLayout(layout, 0xFFFF, 0xFFFE);
}

const FormField* WIN_WindowLayout(WindowRecord* w) { return w ? FORM_State(w).layout : nullptr; }

int WIN_ClickLayoutItem(const FormField* layout, std::uint16_t mask) { return Click(layout, mask, false); }
int WIN_ClickLayoutItemAny(const FormField* layout) { return Click(layout, 0xFFFF, false); }
int WIN_ClickLayoutItemAllKinds(const FormField* layout) { return Click(layout, 0xFFFF, true); }
