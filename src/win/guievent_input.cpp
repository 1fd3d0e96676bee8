// GUI events that feed a window's own controls: local buttons (0x620A), the window's input line
// (0x6211), its resize with the input's softkeys (0x6212), editor texts changed by the GUI (0x620D).
#include <algorithm>
#include <string>

#include "core/argstack.h"
#include "core/cmd.h"
#include "core/cmdline.h"
#include "win/guievent.h"
#include "win/input_queue.h"
#include "win/menu.h"
#include "win/form.h"
#include "win/window.h"
#include "win/winmgr.h"

namespace {

struct InputState {
    int controlIndex = -1;
    WindowRecord* owner = nullptr;
    int pendingButton[WIN_MAX_WINDOWS] = {};   // by slot; 0 none
    bool acknowledged = false;
    WinDeselectAllHook deselectHook = nullptr;
};
InputState g_in;

constexpr int kWindowLineMax = 4198;
constexpr int kDefaultButton = 255;

std::uint16_t W(int i) { return WIN_PeekQueue(i - 1); }

int Send(WindowRecord* w, int message) { return w && w->windowProc ? w->windowProc(w, message) : 0; }

bool IsForm(const WindowRecord* w) { return (w->creationFlags & WIN_CF_FORM) != 0; }

// Copies `bytes` text bytes from payload word `first` on, no more than the event carries.
std::string PayloadText(int first, int bytes, int length, int limit) {
    const int carried = std::max(0, 2 * (length - first));
    const int n = std::min({bytes, carried, limit});
    std::string text;
    text.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const std::uint16_t word = W(first + i / 2);
        const char c = static_cast<char>((i & 1) ? word >> 8 : word & 0xFF);
        if (!c) break;
        text.push_back(c);
    }
    return text;
}

// Form windows take GUI control events as message 103 with the control index.
void ToForm(WindowRecord* w, int index) {
    g_in.controlIndex = index;
    WIN_SetCurrentWindow(w);
    // A header form's fields act for the window whose procedure leaves them alone.
    if (!Send(w, 103) && (w->creationFlags & WIN_CF_HEADER_FORM)) WIN_HandleFormMessage(w, 103);
}

// A window's input line runs in the window's input context; the command line gets its own back.
class WindowInputScope {
public:
    WindowInputScope(WindowRecord* w, WinInputRecord* input, const std::string& text, int cursor)
        : savedText_(CBF_CommandLineText()), savedCursor_(CBF_CommandLineCursor()),
          savedKind_(CBF_InputContextKind()), savedStack_(CBF_ArgumentStack()) {
        g_in.owner = w;
        WIN_SetCurrentWindow(w);
        CBF_SetInputContextKind(CBF_INPUT_WINDOW);
        if (input && input->arguments) CBF_SetArgumentStack(input->arguments);
        CBF_SetCommandLine(text.c_str(), std::min<int>(cursor, static_cast<int>(text.size())));
    }
    ~WindowInputScope() {
        CBF_SetArgumentStack(savedStack_);
        CBF_SetInputContextKind(savedKind_);
        CBF_SetCommandLine(savedText_.c_str(), savedCursor_);
    }
    WindowInputScope(const WindowInputScope&) = delete;
    WindowInputScope& operator=(const WindowInputScope&) = delete;

private:
    std::string savedText_;
    int savedCursor_;
    int savedKind_;
    ArgumentStack* savedStack_;
};

// Softkey n of a window input's table: sub-tables (kinds 7, 8, 10) are entered, others applied.
// The input's softkeys are its own list, not its argument's.
int ApplyInputSoftkey(const WinInputRecord* input, int n) {
    const CommandEntry* keys[CBF_SOFTKEY_MAX] = {};
    const int count = WIN_InputSoftkeys(input, keys);
    return count ? CBF_ApplySoftkey(nullptr, n, keys, count) : 0;
}

}  // namespace

int WIN_InputSoftkeys(const WinInputRecord* input, const CommandEntry** out) {
    int count = 0;
    if (input && input->softkeys)
        for (const LocalMenuEntry* e = input->softkeys; e->flags && count < CBF_SOFTKEY_MAX; ++e) out[count++] = e;
    return count;
}

WinInputRecord* WIN_WindowInput(WindowRecord* w) { return w ? static_cast<WinInputRecord*>(w->inputRecord) : nullptr; }

int WIN_GuiControlIndex() { return g_in.controlIndex; }
WindowRecord* WIN_InputOwner() { return g_in.owner; }
void WIN_ClearInputOwner() { g_in.owner = nullptr; }

void WIN_SetPendingButton(WindowRecord* w, int button) {
    if (w && w->slotId >= 0 && w->slotId < WIN_MAX_WINDOWS) g_in.pendingButton[w->slotId] = button;
}
bool WIN_ButtonAcknowledged() { return g_in.acknowledged; }
void WIN_ClearButtonAcknowledged() { g_in.acknowledged = false; }

// Called as the event arrives: a press of the pending button must be seen by the command running.
int WIN_NoteLocalButtonEarly(const std::uint16_t* e, int count) {
    if (count < 3) return 0;
    const WindowRecord* w = WIN_WindowBySlot(e[1]);
    if (w && g_in.pendingButton[w->slotId] && g_in.pendingButton[w->slotId] == e[2]) g_in.acknowledged = true;
    return 0;   // the button itself is dispatched in turn
}

const LocalMenuEntry* WIN_ButtonMenuEntry(const LocalMenuEntry* menu, int index) {
    if (!menu || index < 0) return nullptr;
    int n = 0;
    for (const LocalMenuEntry* e = menu; e->flags; ++e) {
        const bool separator = CBF_Kind(e) == CMD_CHOICE;
        if (index == kDefaultButton) {
            if (separator && e->value) return e;
            continue;
        }
        if (separator) continue;
        if (n++ == index) return e;
    }
    return nullptr;
}

void WIN_ApplyLocalButton(int length) {
    WindowRecord* w = WIN_WindowBySlot(W(1));
    const int button = W(2);
    WIN_ConsumeGuiEvent(length - 1);
    if (!w) return;
    if (IsForm(w) && !(button & 0x8000)) {
        ToForm(w, button);
        return;
    }
    // A window without a button menu of its own takes the buttons of the menu language.
    if (!w->buttonMenu) {
        MENU_RunWindowButton(w, button & 0x7FFF);
        return;
    }
    const LocalMenuEntry* e = WIN_ButtonMenuEntry(w->buttonMenu, button & 0x7FFF);
    if (!e) return;
    WIN_SetCurrentWindow(w);
    if (e->handler) {
        e->handler(e->value);
    } else if (e->keyword && *e->keyword) {
        WIN_RunWindowCommand(e->keyword);
    }
}

void WIN_ApplyWindowInputLine(int length) {
    WindowRecord* w = WIN_WindowBySlot(W(1));
    const int bytes = W(2), cursor = W(3) & 0xFF, kind = W(4);
    const std::string text = PayloadText(5, bytes, length, kWindowLineMax);
    WIN_ConsumeGuiEvent(length - 1);
    if (!w) return;
    WinInputRecord* input = WIN_WindowInput(w);
    WindowInputScope scope(w, input, text, cursor);
    if (IsForm(w) && !(kind & 0x8000)) {
        ToForm(w, kind);
        return;
    }
    const int k = kind & 0x7FFF;
    if (k >= 256) {
        ApplyInputSoftkey(input, k - 256);
    } else if (k == 0) {
        if (input && input->enter) input->enter(w);
    } else if (k == 1) {
        if (input && input->editorCommand) input->editorCommand(w);
    }
}

int WIN_ApplyInputResizeEarly(const std::uint16_t* e, int count) {
    if (count < 5) return 0;
    WindowRecord* w = WIN_WindowBySlot(e[1]);
    WinInputRecord* input = WIN_WindowInput(w);
    if (!input) return 1;
    w->geometry.width = static_cast<std::int16_t>(e[2]);
    w->geometry.height = static_cast<std::int16_t>(e[3]);
    input->softkeyCount = e[4];
    WIN_SetRedrawFlags(WIN_RF_FRAMES);
    input->softkeysPending = true;
    return 1;
}

// A registration, not input state: the resets of the GUI input leave it.
static WinEditorTextHook g_editorHook = nullptr;

void WIN_SetEditorTextHook(WinEditorTextHook hook) { g_editorHook = hook; }

void WIN_ApplyEditorText(const std::uint16_t* e, int count) {
    if (count < 5) return;
    WindowRecord* w = WIN_WindowBySlot(e[1]);
    if (!w) return;
    const std::uint32_t position = static_cast<std::uint32_t>(e[2]) | static_cast<std::uint32_t>(e[3]) << 16;
    const int carried = 2 * (count - 5);
    const int n = std::min<int>(e[4], carried);
    std::string text(static_cast<std::size_t>(n), '\0');
    for (int i = 0; i < n; ++i) text[static_cast<std::size_t>(i)] = static_cast<char>((i & 1) ? e[5 + i / 2] >> 8 : e[5 + i / 2] & 0xFF);
    WIN_SetCurrentWindow(w);
    WIN_SetActiveWindow(w);
    if (g_editorHook) g_editorHook(w, position, text.c_str(), n);
}

void WIN_SetDeselectAllHook(WinDeselectAllHook hook) { g_in.deselectHook = hook; }
void WIN_DeselectAllViaHook() {
    if (g_in.deselectHook) g_in.deselectHook();
}

void WIN_ResetGuiInput() { g_in = InputState{}; }
