// The format dialog works on a copy of the entry's format; Apply copies the switches back and
// keeps the entry's expanded lines unless a level changed, Ok applies and closes.
#include "hll/hll_vardialog.h"

#include <cstdio>
#include <cstring>

#include "hll/hll_format.h"
#include "hll/hll_varwin_internal.h"
#include "win/form.h"
#include "win/window.h"

namespace {

// Marks the dialog's window, so that HLL_FormatDialog can find an open one among all windows and
// destroy it before making another.
constexpr std::uint32_t kDialogId = 0x57415455;
constexpr int kDialogClass = 68;
constexpr const char* kLevels = "OFF,1,2,3,4,5";

// The state of the single dialog. The form edits only `work`, so Cancel has nothing to undo. A
// null `entry` means the default format is being edited; `entry` and `owner` are borrowed
// pointers.
struct Dialog {
    VarFormat work{};
    bool levelsChanged = false;
    VarEntry* entry = nullptr;
    WindowRecord* owner = nullptr;
    WindowRecord* window = nullptr;
} g_dlg;

// Starts at 1 because the group frames carry parameter 0 and have no handler.
enum Role : std::int32_t { kSwitch = 1, kLevel, kOk, kApply, kCancel };

// The entry when its window still holds it.
VarEntry* Edited() {
    // The entry may have been removed while the dialog stayed open, so its pointer is only
    // compared with the window's slots and not followed until it is found there.
    VarWindow* v = g_dlg.owner ? HLL_VarWindowOf(g_dlg.owner) : nullptr;
    if (!v) return nullptr;
    for (const auto& e : v->slots)
        if (e.get() == g_dlg.entry) return g_dlg.entry;
    return nullptr;
}

void Apply() {
    if (!g_dlg.entry) {
        // SETUP.Var's dialog: the switches become the default format (and the all format follows).
        HLL_NormaliseFormat(&g_dlg.work);
        VarFormat f = HLL_SwitchesOf(HLL_DefaultFormat());
        std::memcpy(f.sw, g_dlg.work.sw, sizeof f.sw);
        HLL_SetDefaultFormat(f);
        g_dlg.levelsChanged = false;
        return;
    }
    VarEntry* e = Edited();
    if (!e) return;
    HLL_NormaliseFormat(&g_dlg.work);
    // Only the switch bytes are copied; the arrays of expanded lines in the entry's format stay as
    // they are.
    std::memcpy(e->format.sw, g_dlg.work.sw, sizeof e->format.sw);
    // A table measures its columns again.
    if (e->format.sw[VF_FIXED] > 1) e->format.sw[VF_FIXED] = 4;
    // The expanded lines followed the old levels, so they are dropped. Clearing the flag
    // afterwards lets a second Apply keep lines the user has opened since.
    if (g_dlg.levelsChanged) HLL_FreeFormatArrays(&e->format);
    g_dlg.levelsChanged = false;
    g_dlg.owner->changeFlags |= WIN_CH_REDRAW;
}

// The state is cleared before the window is destroyed, so destroyNotify no longer recognises the
// window and does nothing.
void Close() {
    WindowRecord* w = g_dlg.window;
    g_dlg = Dialog{};
    if (w) WIN_DestroyWindow(w);
}

// One handler for all controls, called in three ways: without a buffer it tells whether a switch
// is on, with a state other than 1 it writes the control's text, and with state 1 it carries out
// the input.
int Field(const FormField* f, char* buffer, std::uint8_t* state) {
    // Buttons have value 0, so `byte` then refers to the first switch; their cases must leave it
    // alone.
    std::int8_t& byte = g_dlg.work.sw[f->value];
    if (!buffer) return f->parameter == kSwitch ? (byte ? 1 : 0) : 0;
    if (*state != 1) {
        *state = 0;   // editable: the plain state greys a GUI control
        if (f->parameter == kLevel) {
            if (byte <= 0) return std::snprintf(buffer, WIN_FORM_TEXT_MAX, "OFF");
            return std::snprintf(buffer, WIN_FORM_TEXT_MAX, "%d", byte);
        }
        return std::snprintf(buffer, WIN_FORM_TEXT_MAX, "%s", static_cast<const char*>(f->text));
    }
    switch (f->parameter) {
        // Any nonzero value counts as on: a VF_FIXED of 4 goes to 0 and at the next press to 1.
        case kSwitch: byte = byte ? 0 : 1; break;
        case kLevel:
            // The first character decides: "3" gives 3, while "OFF" or an empty text gives 0.
            // Picking the same level again still sets levelsChanged.
            byte = static_cast<std::int8_t>(buffer[0] >= '1' && buffer[0] <= '5' ? buffer[0] - '0' : 0);
            g_dlg.levelsChanged = true;
            break;
        case kApply: Apply(); break;
        case kOk:
            // Must come before Close, which wipes the working copy.
            Apply();
            Close();
            break;
        case kCancel: Close(); break;
        default: break;
    }
    return 0;
}

constexpr FormField Group(int column, int line, int height, const char* label) {
    return FormField{1, static_cast<std::int16_t>(column + 11), static_cast<std::int16_t>(line + height - 1),
                     static_cast<std::int16_t>(column), static_cast<std::int16_t>(line), 4, nullptr, 0, 0, label,
                     nullptr, nullptr, nullptr};
}
// `sw` travels in the field's value, which Field uses as the index into the switches.
constexpr FormField Check(int column, int line, int sw, const char* label, const char* help) {
    return FormField{1, -1, -1, static_cast<std::int16_t>(column + 1), static_cast<std::int16_t>(line), 12, Field, kSwitch,
                     static_cast<std::uint32_t>(sw), label, nullptr, nullptr, help};
}
// A level choice, one line high where it stands.
constexpr FormField Level(int column, int line, int sw) {
    return FormField{1, static_cast<std::int16_t>(column + 8), static_cast<std::int16_t>(line),
                     static_cast<std::int16_t>(column + 1), static_cast<std::int16_t>(line), 20, Field, kLevel,
                     static_cast<std::uint32_t>(sw), kLevels, nullptr, nullptr, nullptr};
}
constexpr FormField Button(int column, int line, Role role, const char* label) {
    return FormField{1, -1, -1, static_cast<std::int16_t>(column), static_cast<std::int16_t>(line), 14, Field, role, 0,
                     label, nullptr, nullptr, nullptr};
}

// The empty field at the end closes the table, which is passed on as a bare pointer without a
// length.
const FormField kForm[] = {
    Group(0, 0, 8, "  radix"),
    Check(0, 1, VF_DECIMAL, " Decimal ", "setup.v %d"),
    Check(0, 2, VF_HEX, "   Hex   ", "setup.v %h"),
    Check(0, 3, VF_BINARY, "  BINary ", "setup.v %bin"),
    Check(0, 4, VF_ASCII, "  Ascii  ", "setup.v %a"),
    Check(0, 5, VF_DUMP, "  DUMP   ", "setup.v %dump"),
    Check(0, 6, VF_SCALED, " SCALED  ", "setup.v %scaled"),
    Group(13, 0, 8, "  format"),
    Check(13, 1, VF_COMPACT, " Compact ", "setup.v %c"),
    Check(13, 2, VF_FIXED, "  Fixed  ", "setup.v %f"),
    Check(13, 3, VF_TREE, "  TREE   ", "setup.v %tree"),
    Level(13, 4, VF_OPEN),
    Group(26, 0, 8, " pointer"),
    Check(26, 1, VF_STRING, " String  ", "setup.v %s"),
    Check(26, 2, VF_WIDESTRING, "WideString", "setup.v %ws"),
    Check(26, 3, VF_SYMBOL, " sYmbol  ", "setup.v %y"),
    Check(26, 4, VF_PDUMP, "  PDUMP  ", "setup.v %pdump"),
    Level(26, 5, VF_RECURSIVE),
    Group(39, 0, 9, " display"),
    Check(39, 1, VF_INDEX, "  Index  ", "setup.v %i"),
    Check(39, 2, VF_TYPE, "  Type   ", "setup.v %t"),
    Check(39, 3, VF_LOCATION, "Location ", "setup.v %l"),
    Check(39, 4, VF_NAME, "  Name   ", "setup.v %n"),
    Check(39, 5, VF_INHERITED, "INherited", "setup.v %in"),
    Check(39, 6, VF_HIDDEN, " HIdden  ", "setup.v %hi"),
    Check(39, 7, VF_METHODS, " MEthods ", "setup.v %me"),
    Group(52, 0, 5, "  other"),
    Check(52, 1, VF_SPACES, " SPaces  ", "setup.v %sp"),
    Check(52, 2, VF_E, "    E    ", "setup.v %e"),
    Check(52, 3, VF_SPOTLIGHT, "SpotLight", "setup.v %sl"),
    Button(0, 10, kOk, "   Ok    "),
    Button(13, 10, kApply, "  Apply  "),
    Button(26, 10, kCancel, " Cancel  "),
    FormField{},
};

}  // namespace

void HLL_FormatDialog(VarEntry* entry, WindowRecord* owner) {
    // Counts down so that a window leaving the list does not shift the ones still to be looked at.
    for (int i = WIN_WindowCount() - 1; i >= 0; --i)
        if (WindowRecord* o = WIN_WindowAt(i); o && o->windowId == kDialogId) WIN_DestroyWindow(o);
    g_dlg = Dialog{};
    WindowRecord* w = WIN_CreateWindow(WIN_CF_FORM, 0, 0, 0, 0, 0);
    if (!w) return;
    g_dlg.work = HLL_SwitchesOf(entry ? entry->format : HLL_DefaultFormat());
    g_dlg.entry = entry;
    g_dlg.owner = owner;
    g_dlg.window = w;
    w->windowId = kDialogId;
    w->kindNumber = kDialogClass;
    // The table is constant and shared by every opening of the dialog, so nothing may write
    // through this pointer.
    w->form = const_cast<FormField*>(kForm);
    WIN_InstallFormProcedures(w);
    const WinFormSize size = WIN_MeasureFormArray(kForm, false);
    w->contentWidth = size.width;
    w->contentHeight = size.height;
    w->title = "Change Variable Format";
    w->changeFlags |= WIN_CH_TITLE;
    // Covers a window closed by other means than the buttons: the borrowed pointers are dropped
    // with it. The comparison keeps the state of a different dialog window untouched.
    w->destroyNotify = [](WindowRecord* gone) {
        if (gone == g_dlg.window) g_dlg = Dialog{};
    };
    WIN_ShowNewWindow();
}

// Has to run while the owner still exists, or Apply would look up a window that is gone. A dialog
// opened for the default format with no owner is not affected.
void HLL_ForgetFormatDialogOwner(const WindowRecord* owner) {
    if (g_dlg.owner == owner) Close();
}
