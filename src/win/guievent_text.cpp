// GUI events that carry texts or end in other layers: dialog answers, window input lines, the find
// dialog, dropped texts, key codes for a waiting script, quit and display reset.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/cmd.h"
#include "core/error.h"
#include "core/general.h"
#include "win/window_system.h"
#include "script/vlq.h"
#include "win/display/dlist.h"
#include "win/guievent.h"
#include "win/input_queue.h"
#include "win/print_hooks.h"
#include "win/setup.h"
#include "win/window.h"

namespace {

struct TextState {
    char shared[WIN_SHARED_TEXT + 1] = {};
    std::string search, second;
    WinMessageBoxAnswer answer = nullptr;
    WindowRecord* owner = nullptr;
};
TextState g_text;

std::uint16_t W(int i) { return WIN_PeekQueue(i - 1); }

int Send(WindowRecord* w, int message) { return w && w->windowProc ? w->windowProc(w, message) : 0; }

// Copies `bytes` bytes of the text that starts at payload word `first`, limited to what the event
// carries and to `capacity` - 1 characters.
void EventText(char* out, int capacity, int first, int bytes, int length) {
    const int words = length - first;
    if (bytes > 2 * words) bytes = words > 0 ? 2 * words : 0;
    static std::uint16_t buffer[WIN_SHARED_TEXT / 2 + 2];
    const int n = std::min<int>((bytes + 1) / 2, WIN_SHARED_TEXT / 2 + 1);
    for (int i = 0; i < n; ++i) buffer[i] = W(first + i);
    WIN_CopyEventText(out, capacity, buffer, std::min(bytes, 2 * n));
}

}  // namespace

char* WIN_SharedText() { return g_text.shared; }
const std::string& WIN_SearchText() { return g_text.search; }
const std::string& WIN_SecondSearchText() { return g_text.second; }
WindowRecord* WIN_SharedTextOwner() { return g_text.owner; }
void WIN_SetMessageBoxAnswer(WinMessageBoxAnswer answer) { g_text.answer = answer; }

void WIN_ApplyDialogAnswer(int length) {
    const int bytes = W(1) & 0xFF, kind = W(1) >> 8;
    const int answer = W(3);
    static char text[256];
    EventText(text, sizeof text, 3, bytes, length);
    WIN_ConsumeGuiEvent(length - 1);
    switch (kind) {
        case 1: case 2: case 8: case 17: case 18: case 24:
            if (const WinFileDialogDone done = WIN_TakeFileDialogCompletion())
                done(text);
            else
                CBF_ExecuteWithPrompt(text);
            break;
        case 3:
            if (WinMessageBoxAnswer proc = g_text.answer) {
                g_text.answer = nullptr;
                proc(answer);
            }
            break;
        case 5:
            // The OK flag, then the chosen printer's eight page bytes.
            if (bytes >= 1)
                WIN_PrintServices().printerDialogAnswer(bytes >= 9 && text[0],
                                                        reinterpret_cast<const std::uint8_t*>(text + 1));
            break;
        case DL_DIALOG_COLOUR:
            // The usage index, then red, green and blue as 32-bit numbers.
            if (bytes >= 13) SETUP_ApplyColourAnswer(reinterpret_cast<const std::uint8_t*>(text));
            break;
        default:
            break;
    }
}

void WIN_ApplyWindowTextLine(int length) {
    WindowRecord* w = WIN_WindowBySlot(W(1));
    static char text[WIN_SHARED_TEXT + 1];
    EventText(text, sizeof text, 3, W(2), length);
    WIN_ConsumeGuiEvent(length - 1);
    if (!w) return;
    CBF_SetCommandLine(text, static_cast<int>(std::strlen(text)));
    WIN_SetCurrentWindow(w);
    Send(w, 115);
}

void WIN_ApplyFindDialog(int length) {
    WindowRecord* w = WIN_WindowBySlot(W(1));
    const int operation = W(2) & 0xFF;
    const int firstLength = W(3) & 0xFF, secondLength = W(3) >> 8;
    // Both texts, packed one behind the other; each is kept to 99 characters.
    static char both[512];
    EventText(both, sizeof both, 4, firstLength + secondLength, length);
    const std::size_t n = std::strlen(both);
    const std::string all(both, n);
    const std::string first = all.substr(0, std::min<std::size_t>(firstLength, 99));
    const std::string second =
        n > static_cast<std::size_t>(firstLength) ? all.substr(static_cast<std::size_t>(firstLength), std::min(secondLength, 99)) : "";
    WIN_ConsumeGuiEvent(length - 1);
    g_text.search = first;
    g_text.second = second;
    if (operation == 7) {
        std::snprintf(g_text.shared, sizeof g_text.shared, "%s", first.c_str());
        return;
    }
    if (!w) return;
    WIN_SetCurrentWindow(w);
    switch (operation) {
        // As the [store] and [recall] softkeys do; 8 returns to the view the window was shown with.
        case 4: WIN_SaveWindowView(w, w->storeCopy); return;
        case 5: WIN_RestoreWindowView(w, w->storeCopy); return;
        case 8: WIN_RestoreWindowView(w, w->shownCopy); return;
        default:
            if (w->freeze) WIN_RaiseError("#win_nopan");
            return;   // the search itself is WinFIND's
    }
}

void WIN_ApplyDroppedText(int length) {
    WindowRecord* w = WIN_WindowBySlot(W(1));
    EventText(g_text.shared, sizeof g_text.shared, 5, W(4), length);
    WIN_ConsumeGuiEvent(length - 1);
    if (!w) return;
    WIN_SetCurrentWindow(w);
    WIN_SetActiveWindow(w);
    g_text.owner = w;
    Send(w, 106);
}

void WIN_ApplyDisplayReset() {
    WIN_WaitForDisplay();
    WIN_SendDisplayHandshake();
    WIN_WaitForDisplay();
    WIN_ForceRedraw();
}

void WIN_ApplyQuitEvent() { HOST_QuitProgram(0); }

void WIN_ApplyInkeyEvent(int key) { VLQ_SetInkeyKey(key); }

void WIN_ResetGuiTexts() { g_text = TextState{}; }
