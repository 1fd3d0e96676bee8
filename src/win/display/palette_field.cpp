/*
 * Keeps a palette and an input-field text per window in one map keyed by the window's address, and
 * writes them as opcodes into the update list. A setter stores its value and raises a change flag
 * on the window; sending is a separate step. WIN_SendPalette sends what the map holds, while
 * WIN_SendInputFieldText sends the text its caller passes without looking at the map. An entry
 * lasts until the window is forgotten or everything is reset.
 */
#include "win/display/palette_field.h"

#include <map>
#include <string>
#include <vector>

#include "win/display/dlist.h"
#include "win/display/screen_state.h"

namespace {

struct Extras {
    std::vector<WinPaletteEntry> palette;   // empty: none
    bool hasField = false;
    std::string fieldText;
    bool fieldData = false;
};

struct ExtrasState {
    std::map<const WindowRecord*, Extras> windows;
};
ExtrasState g_ex;

constexpr std::size_t kPaletteBytes = 2 + 3 * WIN_PALETTE_ENTRIES;

// Between windows no paint list is open: a full list goes on in the next one.
void MakeRoom(std::size_t needed) {
    if (WIN_ListNearlyFull(WIN_LIST_HEADROOM + needed)) WIN_SendUpdate(2);
}

}  // namespace

void WIN_SetWindowPalette(WindowRecord* w, const WinPaletteEntry* entries, int count) {
    Extras& e = g_ex.windows[w];
    // Refilling drops an earlier palette first. Null entries or a count of 0 still leave 256 black
    // entries, so the window then counts as having a palette.
    e.palette.assign(WIN_PALETTE_ENTRIES, WinPaletteEntry{});
    for (int i = 0; entries && i < count && i < WIN_PALETTE_ENTRIES; ++i) e.palette[static_cast<std::size_t>(i)] = entries[i];
    w->changeFlags |= WIN_CH_PALETTE;
}

bool WIN_WindowHasPalette(const WindowRecord* w) {
    const auto it = g_ex.windows.find(w);
    return it != g_ex.windows.end() && !it->second.palette.empty();
}

void WIN_SendPalette(WindowRecord* w) {
    const auto it = g_ex.windows.find(w);
    if (it == g_ex.windows.end() || it->second.palette.empty()) return;
    MakeRoom(kPaletteBytes);
    WIN_ListPut8(DL_PALETTE);
    WIN_ListPut8(w->slotId);
    for (const WinPaletteEntry& p : it->second.palette)
        for (std::uint32_t word : p.word) WIN_ListPut8(static_cast<int>(word & 0xFF));
}

void WIN_SetInputFieldText(WindowRecord* w, const char* text, bool data) {
    Extras& e = g_ex.windows[w];
    e.hasField = text != nullptr;
    e.fieldText = text ? text : "";
    e.fieldData = data;
    w->changeFlags |= WIN_CH_INPUT_FIELD;
}

const char* WIN_InputFieldText(const WindowRecord* w, bool* data) {
    const auto it = g_ex.windows.find(w);
    if (it == g_ex.windows.end() || !it->second.hasField) return nullptr;
    if (data) *data = it->second.fieldData;
    // Points into the kept string, so it holds until the text is set again or the window is
    // forgotten.
    return it->second.fieldText.c_str();
}

void WIN_SendInputFieldText(WindowRecord* w, const char* text, bool data) {
    if (WIN_DisplayVersion() < 57) return;
    std::string t = text ? text : "";
    if (t.size() > 4095) t.resize(4095);
    // The layout puts seven bytes around the text: opcode, slot, kind, two pads, the text's zero
    // and the end byte.
    MakeRoom(t.size() + 8);
    WIN_ListPut8(DL_LOCAL_MENU);
    WIN_ListPut8(w->slotId);
    WIN_ListPut8(data ? DL_MENU_FIELD_DATA : DL_MENU_FIELD);
    for (std::size_t i = 0; i < DL_MENU_ENTRY_PAD; ++i) WIN_ListPut8(0);   // the empty label pair
    WIN_ListPutText(t.c_str());
    WIN_ListPut8(DL_ENTRIES_END);
}

void WIN_ForgetWindowExtras(const WindowRecord* w) { g_ex.windows.erase(w); }
void WIN_ResetWindowExtras() { g_ex = ExtrasState{}; }
