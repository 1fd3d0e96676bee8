// Default procedures of the information line and of marking mode's message line, the state-line
// tab, and the per-window mark index.
#include <cstring>

#include "core/module.h"
#include "win/display/screen_state.h"
#include "win/display/startup.h"
#include "win/output.h"
#include "win/refresh.h"
#include "win/window.h"
#include "win/winmgr.h"

namespace {

// Indexed by slot id; a slot's next window starts with -1 (WIN_AllocWindowRecord resets it).
std::int16_t g_markIndex[WIN_MAX_WINDOWS];
bool g_marksInitialised = false;

void InitMarks() {
    if (g_marksInitialised) return;
    for (std::int16_t& m : g_markIndex) m = -1;
    g_marksInitialised = true;
}

bool Listed(const WindowRecord* w) {
    for (int i = 0; i < WIN_WindowCount(); ++i) {
        if (WIN_WindowAt(i) == w) return true;
    }
    return false;
}

// Character mode while marking: the first shown window of the list with the cursor over it, left
// current; null (and the previous current window restored) when there is none.
WindowRecord* WindowUnderMarkingCursor(WindowRecord* before) {
    if (WIN_DisplayGui() || WIN_WindowMode() != WIN_MODE_MARKING) return nullptr;
    for (int i = 0; i < WIN_WindowCount(); ++i) {
        WindowRecord* w = WIN_WindowAt(i);
        if (w->visibility) continue;
        WIN_SetCurrentWindow(w);
        if (WIN_LocateCursorInWindow()) return w;
    }
    WIN_SetCurrentWindow(before);
    return nullptr;
}

// The printer may have destroyed windows: only a window still listed becomes current again.
void RestoreCurrent(WindowRecord* before) { WIN_SetCurrentWindow(Listed(before) ? before : nullptr); }

}  // namespace

int WIN_PrintInformationLine() {
    WindowRecord* before = WIN_CurrentWindow();
    if (WindowRecord* w = WindowUnderMarkingCursor(before)) {
        if (w->infoPrinter) {
            w->infoPrinter(w);
            RestoreCurrent(before);
            return 1;
        }
        RestoreCurrent(before);
    }
    const ModuleDescriptor* device = HOST_CurrentDevice();
    if (!device || !device->formatStateLine) return 0;
    char text[4096] = {};
    device->formatStateLine(text, static_cast<int>(sizeof text));
    text[sizeof text - 1] = 0;
    WIN_PutChars(text, static_cast<int>(std::strlen(text)));
    return 0;
}

void WIN_PrintMarkedValue() {
    WindowRecord* before = WIN_CurrentWindow();
    WindowRecord* w = WindowUnderMarkingCursor(before);
    if (!w) return;
    if (w->valuePrinter) w->valuePrinter(w);
    RestoreCurrent(before);
}

void WIN_TabForState(int width) {
    const int column = WIN_DisplayGui() ? WIN_Output().column + 2 : WIN_Screen().columns - width;
    WIN_TabToColumn(column);
}

void WIN_TabForStateAlt(int width) { WIN_TabForState(width); }

void WIN_ResetWindowMark(WindowRecord* window) {
    InitMarks();
    if (window && window->slotId >= 0 && window->slotId < WIN_MAX_WINDOWS) g_markIndex[window->slotId] = -1;
}

void WIN_SetWindowMark(WindowRecord* window, int index) {
    InitMarks();
    if (window && window->slotId >= 0 && window->slotId < WIN_MAX_WINDOWS)
        g_markIndex[window->slotId] = static_cast<std::int16_t>(index);
}

int WIN_WindowMark(const WindowRecord* window) {
    InitMarks();
    if (!window || window->slotId < 0 || window->slotId >= WIN_MAX_WINDOWS) return -1;
    return g_markIndex[window->slotId];
}
