// The find dialog of the file viewers: the pattern as hexadecimal bytes and as text, the
// direction, Case Ignore, and the buttons; each control runs the FIND command it stands for. The
// viewer it was opened from follows the searches until it closes.
#include <cstdio>
#include <string>

#include "win/form.h"
#include "win/form_dialog.h"
#include "win/viewers.h"
#include "win/viewers_internal.h"
#include "win/window.h"

namespace {

constexpr std::uint32_t kDialogId = 0x46494F45;   // "FIOE"
constexpr WinFormSize kContent{44, 7};
constexpr int kDialogKind = 46;
constexpr std::uint32_t kTextCapacity = 256;

struct FindDialog {
    WindowRecord* window = nullptr;
    WindowRecord* owner = nullptr;
    std::string file;
};
FindDialog g_dialog;

enum Role : std::int32_t { kHex = 1, kText, kUp, kDown, kCase, kNext, kFirst, kClear, kCancel };

int Copy(char* buffer, const std::string& text) {
    std::snprintf(buffer, WIN_FORM_TEXT_MAX, "%s", text.c_str());
    return static_cast<int>(text.size());
}

std::string HexText(const std::vector<std::uint8_t>& pattern) {
    std::string text;
    char byte[8];
    for (std::uint8_t b : pattern) {
        std::snprintf(byte, sizeof byte, "0x%02X ", b);
        text += byte;
    }
    return text;
}

// The pattern as text, only when every byte of it is printable.
std::string PrintableText(const std::vector<std::uint8_t>& pattern) {
    for (std::uint8_t b : pattern)
        if (b < 32 || b > 126) return "";
    return std::string(pattern.begin(), pattern.end());
}

// The command a control runs; empty for the two that act here.
std::string Command(const FindState& s, std::int32_t role, const char* typed) {
    const std::string file = WIN_QuotedFileName(g_dialog.file);
    const std::string noCase = s.noCase ? " /nc" : "";
    const std::string tail = (s.backward ? " /b" : "") + noCase;
    switch (role) {
        case kHex: return "FIND " + file + " , " + typed + " /nf" + tail;
        case kText: return "FIND " + file + " , \"" + typed + "\" /nf" + tail;
        case kUp: return "FIND , /nf /b" + noCase;
        case kDown: return "FIND , /nf" + noCase;
        // Toggles Case Ignore; the direction returns to forward.
        case kCase: return s.noCase ? "FIND , /nf" : "FIND , /nf /nc";
        case kNext: return "FIND ," + tail;
        case kFirst: return "FIND " + file + " , " + HexText(s.pattern) + tail;
        default: return "";
    }
}

int Field(const FormField* f, char* buffer, std::uint8_t* state) {
    FindState& s = WIN_FindState();
    const std::int32_t role = f->parameter;
    if (!buffer) return (role == kUp && s.backward) || (role == kDown && !s.backward) || (role == kCase && s.noCase) ? 1 : 0;
    if (*state != 1) {
        // Editable texts and buttons: the plain state would grey their GUI controls.
        *state = role == kUp || role == kDown || role == kCase ? 3 : 0;
        if (role == kHex) return Copy(buffer, HexText(s.pattern));
        if (role == kText) return Copy(buffer, PrintableText(s.pattern));
        return Copy(buffer, static_cast<const char*>(f->text));
    }
    if (role == kClear) {
        s.pattern.clear();
        s.backward = s.noCase = false;
        return 0;
    }
    if (role == kCancel) {
        if (g_dialog.window) WIN_DestroyWindow(g_dialog.window);
        return 0;
    }
    Copy(buffer, Command(s, role, buffer));
    return 1;
}

const FormField kForm[] = {
    WIN_DialogFrame(0, 0, 44, 2, "Hex"),
    WIN_DialogText(1, 1, 42, nullptr, kTextCapacity, Field, kHex),
    WIN_DialogFrame(0, 2, 44, 2, "Text"),
    WIN_DialogText(1, 3, 42, nullptr, kTextCapacity, Field, kText),
    WIN_DialogChoice(1, 4, "  Up  ", nullptr, 1, Field, kUp),
    WIN_DialogChoice(10, 4, " Down ", nullptr, 0, Field, kDown),
    WIN_DialogFlag(20, 4, "Case Ignore", nullptr, Field, kCase),
    WIN_DialogButton(1, 5, "Find Next", Field, kNext),
    WIN_DialogButton(13, 5, "Find First", Field, kFirst),
    WIN_DialogButton(1, 6, "  Clear  ", Field, kClear),
    WIN_DialogButton(13, 6, " Cancel  ", Field, kCancel),
    FormField{},
};

// The viewer that followed the searches while the dialog was open stops following them.
void Closed(WindowRecord* w) {
    if (g_dialog.window != w) return;
    if (Viewer* v = WIN_ViewerOf(g_dialog.owner); v && v->track == 2) {
        v->track = 0;
        g_dialog.owner->changeFlags |= WIN_CH_REDRAW;
    }
    g_dialog = FindDialog{};
}

}  // namespace

WindowRecord* WIN_OpenFindDialog(WindowRecord* owner, const std::string& file) {
    WindowRecord* w = WIN_OpenDialogForm(kForm, "FIND", kDialogId, kContent);
    if (!w) return nullptr;
    w->kindNumber = kDialogKind;
    w->destroyNotify = Closed;
    g_dialog = FindDialog{w, owner, file};
    // The searches run on the dialog's file from the first one on.
    WIN_FindState().file = file;
    if (Viewer* v = WIN_ViewerOf(owner); v && v->track == 0) v->track = 2;
    return w;
}

void WIN_ForgetFindDialogOwner(const WindowRecord* owner) {
    if (g_dialog.owner == owner) g_dialog.owner = nullptr;
}
