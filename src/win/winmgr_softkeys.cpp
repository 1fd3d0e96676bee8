// The softkeys of the window modes: the window-mode keys, the marking keys and the WinFIND keys.
#include <cstring>

#include "win/display/screen_state.h"
#include "win/window.h"
#include "win/charmouse.h"
#include "win/print_hooks.h"
#include "win/winmgr.h"
#include "win/winmgr_internal.h"

namespace {

// Runs the softkeys shown in the window modes, while marking and for WinFIND. A key press calls
// its table entry's handler, which first makes the active window the current one, since the window
// functions it then calls work on the current window. Two switches kept here outlive a single mode
// and are read from outside through small query functions. The window-mode table is one shared
// array whose labels are rewritten in place, so a handler that changes what a label shows has to
// refresh it.
struct SoftkeyState {
    bool neighboursFollow = true;
    bool panByMouse = false;
};
SoftkeyState g_keys;

// Null when no window is active; the current window is then left as it was.
WindowRecord* Target() {
    WindowRecord* w = WIN_ActiveWindow();
    if (w) WIN_SetCurrentWindow(w);
    return w;
}

int Back(CommandValue) {
    // The window is dealt with before the mode is left, because leaving can restore another active
    // window or destroy a temporary one.
    if (WindowRecord* w = Target()) WIN_SendToBack(w);
    WIN_LeaveWindowMode();
    return 1;
}

int Modus(CommandValue) {
    const int mode = WIN_WindowMode();
    if (mode != WIN_MODE_MOVE && mode != WIN_MODE_CHANGE) return 1;
    if (!Target()) return 1;
    // Restarts the mode on the frame already pushed instead of entering a nested one, so a single
    // leave still ends it.
    WIN_StartWindowMode(0, mode == WIN_MODE_MOVE ? WIN_MODE_CHANGE : WIN_MODE_MOVE);
    return 1;
}

int Auto(CommandValue) {
    g_keys.neighboursFollow = !g_keys.neighboursFollow;
    if (g_keys.neighboursFollow) WIN_FindNeighbours();
    else WIN_ClearNeighbours();
    // Called for its side effect on the shared table; the returned pointer is not needed. Without
    // an active window the switch has still flipped, but the label waits for the next refresh.
    if (WindowRecord* w = Target()) WIN_WindowModeSoftkeys(w, WIN_WindowMode());
    return 1;
}

int Fix(CommandValue) {
    WindowRecord* w = Target();
    if (!w) return 1;
    // Any non-zero state is cleared, so a temporary freeze (2) goes to 0 and not to 1.
    w->freeze = static_cast<std::uint8_t>(w->freeze ? 0 : 1);
    w->changeFlags |= WIN_CH_STATE1 | WIN_CH_REDRAW;
    WIN_WindowModeSoftkeys(w, WIN_WindowMode());
    return 1;
}

int Remove(CommandValue) {
    if (Target()) WIN_CloseCurrentWindow();
    return 1;
}

int Head(CommandValue) {
    WindowRecord* w = Target();
    if (!w) return 1;
    WindowGeometry& g = w->geometry;
    // One remaining fixed part is enough to hide both; only when both are 0 do they come back at
    // their maximum.
    if (g.fixedColumns || g.headerLines) {
        g.fixedColumns = 0;
        g.headerLines = 0;
    } else {
        g.fixedColumns = w->maxFixedColumns;
        // The GUI shows one header line fewer: a maximum of 3 gives 2, and 1 gives 0.
        g.headerLines = static_cast<std::int16_t>(WIN_DisplayGui() && w->maxHeaderLines > 0 ? w->maxHeaderLines - 1
                                                                                               : w->maxHeaderLines);
    }
    w->changeFlags |= WIN_CH_FIXED_PARTS | WIN_CH_REDRAW;
    return 1;
}

int Nothing(CommandValue) { return 1; }

int Print(CommandValue) {
    if (Target()) PRT_PrintWindow();
    return 1;
}

int LeaveMode(CommandValue) {
    WIN_LeaveWindowMode();
    return 1;
}

int EditFind(CommandValue) {
    if (!Target()) return 1;
    // Index 7 lies between the two quotes, so the search text can be typed at once.
    WIN_EditCommandText("", "WFIND \"\"", 7);
    return 1;
}

int FindBack(CommandValue) {
    if (Target()) WIN_RunWindowCommand("WFIND /B");
    return 1;
}

int FindNext(CommandValue) {
    if (Target()) WIN_RunWindowCommand("WFIND");
    return 1;
}

int MakeOrdinary(CommandValue) {
    if (WindowRecord* w = Target()) w->kind = 1;
    return 1;
}

int Store(CommandValue) {
    if (WindowRecord* w = Target()) WIN_SaveWindowView(w, w->storeCopy);
    return 1;
}

int Recall(CommandValue) {
    if (WindowRecord* w = Target()) WIN_RestoreWindowView(w, w->storeCopy);
    return 1;
}

int EditPan(CommandValue) {
    if (!Target()) return 1;
    // A negative column puts the cursor behind the text, ready for the arguments.
    WIN_EditCommandText("", "WPAN ", -1);
    return 1;
}

int Pan(CommandValue) {
    g_keys.panByMouse = !g_keys.panByMouse;
    return 1;
}

constexpr std::uint32_t kKey = CMD_SOFTKEY;

// Written in place: three labels follow the window and the mode.
CommandEntry g_windowMode[] = {
    {kKey, "", "", " [BACK]  ", 0, Back, nullptr},
    {kKey, "", "", " [MODUS] ", 0, Modus, nullptr},
    {kKey, "", "", " [AUTO]  ", 0, Auto, nullptr},
    {kKey, "", "", "  [FIX]  ", 0, Fix, nullptr},
    {kKey, "", "", "[REMOVE] ", 0, Remove, nullptr},
    {kKey, "", "", " [HEAD]  ", 0, Head, nullptr},
    {kKey, "", "", " [SCALE] ", 0, Nothing, nullptr},
    {kKey, "", "", " [PRINT] ", 0, Print, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
// Positions in the table above; they must move with its rows.
constexpr int kModus = 1, kAuto = 2, kFix = 3;

// Marking itself is the frame and tracking layer's; [enlarge] and [resize] act there.
int MarkOk(CommandValue) { return WIN_MarkOk(); }
int MarkCancel(CommandValue) {
    WIN_EndMarking();
    return LeaveMode(0);
}
int MarkEnlarge(CommandValue) {
    WIN_MarkToggleEnlarge();
    return 1;
}
int MarkResize(CommandValue) {
    WIN_MarkToggleResize();
    return 1;
}

const CommandEntry kMarking[] = {
    {kKey, "", "", "  [ok]   ", 0, MarkOk, nullptr},
    {kKey, "", "", "[cancel] ", 0, MarkCancel, nullptr},
    {kKey, "", "", "[enlarge]", 0, MarkEnlarge, nullptr},
    {kKey, "", "", "[resize] ", 0, MarkResize, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

const CommandEntry kWinFind[] = {
    {kKey, "", "", " WinFIND ", 0, EditFind, nullptr},
    {kKey, "", "", "[wfind/b]", 0, FindBack, nullptr},
    {kKey, "", "", " [wfind] ", 0, FindNext, nullptr},
    {kKey, "", "", " [win.]  ", 0, MakeOrdinary, nullptr},
    {kKey, "", "", " [store] ", 0, Store, nullptr},
    {kKey, "", "", "[recall] ", 0, Recall, nullptr},
    {kKey, "", "", " WinPAN  ", 0, EditPan, nullptr},
    {kKey, "", "", "  [pan]  ", 0, Pan, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

}  // namespace

// Accepts a null window, which gets the [FREEZE] label. The result is the same array on every
// call, so an earlier caller's table changes too.
const CommandEntry* WIN_WindowModeSoftkeys(WindowRecord* w, int mode) {
    // Each label names what pressing the key changes to.
    g_windowMode[kModus].label = mode == WIN_MODE_CHANGE ? " [MOVE]  " : "[CHANGE] ";
    // Flags are set both ways, since a disabled key would otherwise stay disabled after frame
    // mode.
    g_windowMode[kModus].flags = mode == WIN_MODE_FRAME ? (kKey | CMD_DISABLED) : kKey;
    g_windowMode[kAuto].label = g_keys.neighboursFollow ? "[MANUAL] " : " [AUTO]  ";
    g_windowMode[kFix].label = w && w->freeze ? "[UPDATED]" : "[FREEZE] ";
    return g_windowMode;
}

const CommandEntry* WIN_MarkingSoftkeys() { return kMarking; }
const CommandEntry* WIN_WinFindSoftkeys() { return kWinFind; }

// The window must not be null. Mode 1, freeze 1, name "A" and following neighbours give "move
// window freeze A automatic".
std::string WIN_ModeInfoText(const WindowRecord* w, int mode) {
    std::string t = mode == WIN_MODE_MOVE ? "move window" : "change window";
    // Tested first, so a freeze of 3 reads as temporary.
    if (w->freeze & 2)
        t += " temporary freeze";
    else if (w->freeze & 1)
        t += " freeze";
    t += " " + w->name;
    t += g_keys.neighboursFollow ? " automatic" : " manual";
    return t;
}

bool WIN_NeighboursFollow() { return g_keys.neighboursFollow; }
bool WIN_PanByMouse() { return g_keys.panByMouse; }
void WIN_ResetModeSoftkeys() {
    g_keys = SoftkeyState{};
    // The labels live outside the state just reset, so they are rewritten from the defaults.
    WIN_WindowModeSoftkeys(nullptr, WIN_MODE_MOVE);
}
