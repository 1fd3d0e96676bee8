// The dump window's DIALOG header form: the address field, Find and Modify, the cell size, the E:
// class, Track, and the Hex and Ascii columns. Its fields act on the current window, which the
// window system makes the dump whose form is used.
#include <cstdio>
#include <cstring>

#include "views/data_dialogs.h"
#include "views/dump.h"
#include "views/dump_internal.h"
#include "win/form.h"
#include "win/window.h"

namespace {

constexpr std::uint32_t kEClass = 0x80000000u;
const char* const kSizeNames[] = {"Byte", "Word", "Long", "Quad", "TByte", "TWord"};

enum Role : std::int32_t { kAddress = 1, kFind, kModify, kSize, kAccessE, kTrack, kHex, kAscii };

int Copy(char* buffer, const char* text) {
    std::snprintf(buffer, WIN_FORM_TEXT_MAX, "%s", text);
    return static_cast<int>(std::strlen(buffer));
}

// A layout change takes the width the window now has for its body.
void Relayout(WindowRecord* w) {
    DATA_DumpLayout(w, w->geometry.width - w->geometry.fixedColumns);
    w->changeFlags |= WIN_CH_REDRAW;
}

// What a check box shows (null buffer), its label, or (state 1) its toggle.
int Check(WindowRecord* w, DumpWindow& d, const FormField* f, char* buffer, std::uint8_t* state) {
    bool on = false;
    switch (f->parameter) {
        case kAccessE: on = (d.start.access & kEClass) != 0; break;
        case kTrack: on = d.track != 0; break;
        case kHex: on = d.widthKind != 0; break;
        case kAscii: on = d.ascii != 0; break;
        default: break;
    }
    if (!buffer) return on ? 1 : 0;
    if (*state != 1) {
        *state = 3;
        return Copy(buffer, static_cast<const char*>(f->text));
    }
    switch (f->parameter) {
        case kAccessE:
            d.start.access ^= kEClass;
            d.cursor.access = (d.cursor.access & ~kEClass) | (d.start.access & kEClass);
            w->changeFlags |= WIN_CH_REDRAW;
            break;
        case kTrack: d.track = on ? 0 : 3; break;
        case kHex:
            // Without hex cells the characters stay: one of the two columns is always shown.
            if (on) {
                d.widthKind = 0;
                d.ascii = 1;
            } else {
                d.widthKind = d.savedHexKind;
            }
            Relayout(w);
            break;
        case kAscii:
            d.ascii = on ? 0 : 1;
            if (on) d.widthKind = d.savedHexKind;
            Relayout(w);
            break;
        default: break;
    }
    return 0;
}

int Field(const FormField* f, char* buffer, std::uint8_t* state) {
    WindowRecord* w = WIN_CurrentWindow();
    DumpWindow* dp = DATA_DumpOf(w);
    if (!dp) {
        if (buffer) buffer[0] = 0;
        return 0;
    }
    DumpWindow& d = *dp;
    if (f->parameter >= kAccessE) return Check(w, d, f, buffer, state);
    if (!buffer) return 0;
    if (*state != 1) {
        *state = 0;   // editable: the plain state greys a GUI control
        if (f->parameter == kAddress) {
            char text[40];
            EMU_FormatAddress(text, AddressValue{d.base, d.start.access});
            return Copy(buffer, text);
        }
        if (f->parameter == kSize) return Copy(buffer, kSizeNames[(d.savedHexKind >= 1 && d.savedHexKind <= 6 ? d.savedHexKind : 1) - 1]);
        return Copy(buffer, static_cast<const char*>(f->text));
    }
    switch (f->parameter) {
        case kAddress: {
            // The window moves to the typed address; the text the command gave stays for later
            // re-evaluations.
            AddressValue a{};
            if (!DATA_DumpParseAddress(buffer, &a)) break;
            d.start = AddressValue{a.offset, (a.access & ~kEClass) | (d.start.access & kEClass)};
            d.base = a.offset;
            d.brackets = false;
            Relayout(w);
            break;
        }
        case kFind: DATA_OpenFindDialog(nullptr, nullptr); break;
        case kModify: DATA_OpenModifyDialog(d.hll, d.bytesPerCell); break;
        case kSize:
            for (int i = 0; i < 6; ++i) {
                if (std::strcmp(buffer, kSizeNames[i]) != 0) continue;
                d.widthKind = d.savedHexKind = i + 1;
                Relayout(w);
            }
            break;
        default: break;
    }
    return 0;
}

constexpr FormField Item(int column, int right, std::intptr_t kind, Role role, std::uint32_t value, const char* text) {
    return FormField{1, static_cast<std::int16_t>(right), static_cast<std::int16_t>(right < 0 ? -1 : 0),
                     static_cast<std::int16_t>(column), 0, kind, Field, role, value, text, nullptr, nullptr, nullptr};
}

const FormField kHeaderForm[] = {
    Item(0, 19, 16, kAddress, 255, ""),
    Item(21, -1, 14, kFind, 0, "[:FIND]Find..."),
    Item(31, -1, 14, kModify, 0, "Modify..."),
    Item(41, 48, 20, kSize, 64, "Byte,Word,Long,Quad,TByte,TWord"),
    Item(50, -1, 12, kAccessE, 0, "E"),
    Item(53, -1, 12, kTrack, 0, "Track"),
    Item(60, -1, 12, kHex, 0, "Hex"),
    Item(65, -1, 12, kAscii, 0, "Ascii"),
    FormField{},
};

}  // namespace

const FormField* DATA_DumpHeaderForm() { return kHeaderForm; }
