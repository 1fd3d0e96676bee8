// The header forms of the TYPE and DUMP windows: the first line or offset (typed: the window moves
// there), "of" and the line count or file size, the start and end buttons, Find... and the Track
// check box, and DUMP's Hex and Ascii columns. The fields act on the current window, which the
// window system makes the viewer whose form is used.
#include <algorithm>
#include <cstdio>
#include <string>

#include "core/args.h"
#include "expr/expr.h"
#include "win/form.h"
#include "win/viewers.h"
#include "win/viewers_internal.h"
#include "win/window.h"

namespace {

enum Role : std::int32_t { kFirst = 1, kCount, kStart, kEnd, kFind, kTrack, kHex, kAscii };

int Copy(char* buffer, const std::string& text) {
    std::snprintf(buffer, WIN_FORM_TEXT_MAX, "%s", text.c_str());
    return static_cast<int>(text.size());
}

std::string Decimal(std::int64_t n) { return std::to_string(n) + "."; }

int BodyLines(const WindowRecord* w) { return std::max(1, w->geometry.height - w->geometry.headerLines); }

// A typed number as the command line reads one (a point: decimal, "0x": hexadecimal, else the
// radix mode's); false when the text starts with none.
bool TypedNumber(const char* text, std::int64_t* n) {
    const char* p = text;
    while (*p == ' ') ++p;
    const char* start = p;
    const std::uint64_t v = CBF_ParseNumberText(&p, PAR_RadixMode() == 10 ? 10 : 0, nullptr);
    if (p == start) return false;
    *n = static_cast<std::int64_t>(std::min<std::uint64_t>(v, 0x7FFFFFFF));
    return true;
}

// What a check box shows (null buffer) and its toggle.
bool Ticked(const Viewer& v, std::int32_t role) {
    switch (role) {
        case kTrack: return v.track != 0;
        case kHex: return v.hex;
        case kAscii: return v.ascii;
        default: return false;
    }
}

void Toggle(WindowRecord* w, Viewer& v, std::int32_t role) {
    switch (role) {
        case kTrack: v.track = v.track ? 0 : 3; break;
        // One of the two columns is always shown.
        case kHex:
            v.hex = !v.hex;
            v.ascii = v.ascii || !v.hex;
            WIN_ViewerLayout(w, v);
            break;
        case kAscii:
            v.ascii = !v.ascii;
            v.hex = v.hex || !v.ascii;
            WIN_ViewerLayout(w, v);
            break;
        default: break;
    }
}

std::string Shown(const WindowRecord* w, const Viewer& v, const FormField* f, std::uint8_t* state) {
    switch (f->parameter) {
        case kFirst: return Decimal(v.dump ? static_cast<std::int64_t>(w->scrollLine) * v.bytesPerLine : w->scrollLine + 1);
        case kCount:
            // Greyed while the lines are still being counted.
            if (!v.dump && v.countPosition >= 0) *state = 3;
            return "of " + Decimal(v.dump ? std::max<std::int64_t>(v.size, 0) : v.lines);
        default: return static_cast<const char*>(f->text);
    }
}

void MoveToEnd(WindowRecord* w, Viewer& v) {
    if (!WIN_ViewerOpen(v)) return;
    if (v.dump) {
        const std::int64_t last = std::max<std::int64_t>(0, v.size - 1) / std::max(1, v.bytesPerLine);
        w->scrollLine = static_cast<std::int32_t>(std::max<std::int64_t>(0, last - BodyLines(w) + 1));
    } else {
        WIN_ViewerCountAllLines(v);
        w->scrollLine = std::max(0, v.lines - BodyLines(w));
    }
    WIN_ViewerClose(v);
}

void MoveTo(WindowRecord* w, Viewer& v, std::int64_t n) {
    if (!v.dump) {
        w->scrollLine = static_cast<std::int32_t>(std::max<std::int64_t>(0, n - 1));
        return;
    }
    w->scrollLine = static_cast<std::int32_t>(n / std::max(1, v.bytesPerLine));
    v.marked = v.cursorOffset = n;
}

int Field(const FormField* f, char* buffer, std::uint8_t* state) {
    WindowRecord* w = WIN_CurrentWindow();
    Viewer* vp = WIN_ViewerOf(w);
    if (!vp) {
        if (buffer) buffer[0] = 0;
        return 0;
    }
    Viewer& v = *vp;
    if (!buffer) return Ticked(v, f->parameter) ? 1 : 0;
    if (*state != 1) {
        // Editable: the plain state would grey a GUI control; check boxes show their label plain.
        *state = f->parameter >= kTrack ? 3 : 0;
        return Copy(buffer, Shown(w, v, f, state));
    }
    switch (f->parameter) {
        case kFirst:
            if (std::int64_t n = 0; TypedNumber(buffer, &n)) MoveTo(w, v, n);
            break;
        case kStart: w->scrollLine = 0; break;
        case kEnd: MoveToEnd(w, v); break;
        case kFind: WIN_OpenFindDialog(w, v.name); break;
        default: Toggle(w, v, f->parameter); break;
    }
    w->changeFlags |= WIN_CH_REDRAW;
    return 0;
}

constexpr FormField Item(int column, int right, std::intptr_t kind, Role role, std::uint32_t value, const char* text) {
    return WIN_HeaderField(column, right, kind, Field, role, value, text);
}

const FormField kTypeForm[] = {
    Item(0, 9, 16, kFirst, 16, ""),
    Item(11, 24, 11, kCount, 24, ""),
    Item(26, -1, 14, kStart, 0, "[:FULLUP3D]"),
    Item(30, -1, 14, kEnd, 0, "[:FULLDOWN3D]"),
    Item(34, -1, 14, kFind, 0, "[:FIND]Find..."),
    Item(44, -1, 12, kTrack, 0, "Track"),
    FormField{},
};

const FormField kDumpForm[] = {
    Item(0, 11, 16, kFirst, 24, ""),
    Item(13, 28, 11, kCount, 24, ""),
    Item(30, -1, 14, kStart, 0, "[:FULLUP3D]"),
    Item(34, -1, 14, kEnd, 0, "[:FULLDOWN3D]"),
    Item(38, -1, 14, kFind, 0, "[:FIND]Find..."),
    Item(48, -1, 12, kTrack, 0, "Track"),
    Item(55, -1, 12, kHex, 0, "Hex"),
    Item(60, -1, 12, kAscii, 0, "Ascii"),
    FormField{},
};

}  // namespace

const FormField* WIN_TypeHeaderForm() { return kTypeForm; }
const FormField* WIN_DumpHeaderForm() { return kDumpForm; }
