// Window interaction modes and scrolling.
#include "win/winmgr.h"

#include <algorithm>

#include "core/cmd.h"
#include "core/error.h"
#include "win/display/startup.h"
#include "win/msgline.h"
#include "win/window.h"

namespace {

struct ModeState {
    int mode = WIN_MODE_NONE;
    int inputFlags = 0;
    WindowModeFrame stack[WIN_MODE_STACK];
    int depth = 0;
    int dx = 0, dy = 0;
};
ModeState g_mode;

int Send(WindowRecord* w, int message) { return w && w->windowProc ? w->windowProc(w, message) : 0; }

// The window a frame names, when it still exists.
WindowRecord* Alive(WindowRecord* w, int slot) { return w && WIN_WindowBySlot(slot) == w ? w : nullptr; }

int FlagsOf(int mode, WindowRecord* w) {
    switch (mode) {
        case WIN_MODE_MOVE: return 10;
        case WIN_MODE_CHANGE: return 8;
        case WIN_MODE_TEXT: return w ? w->inputFlags : 4;
        case WIN_MODE_SCALE:
        case WIN_MODE_FRAME: return 4;
        case WIN_MODE_COMMAND_EDIT: return 0x6440;
        case WIN_MODE_MARKING: return 22;
        default: return 0;
    }
}

}  // namespace

int WIN_WindowMode() { return g_mode.mode; }
int WIN_ModeDepth() { return g_mode.depth; }
WindowModeFrame* WIN_ModeFrame(int index) {
    return index >= 0 && index < g_mode.depth ? &g_mode.stack[index] : nullptr;
}
int WIN_InputFlags() { return g_mode.inputFlags; }
bool WIN_IsWindowMode(int mode) { return mode >= 1 && mode <= 15 && (mode & 0xF) != 0; }

void WIN_EnterWindowMode(int promptPosition, int mode) {
    if (g_mode.depth >= WIN_MODE_STACK) WIN_RaiseError("#win_stackov");
    WIN_ClearMessageLine(WIN_ML_PROMPT);
    WindowModeFrame& f = g_mode.stack[g_mode.depth++];
    f = WindowModeFrame{};
    f.mode = g_mode.mode;
    f.cursorColumn = WIN_Screen().cursorColumn;
    f.cursorLine = WIN_Screen().cursorLine;
    f.inputFlags = g_mode.inputFlags;
    f.active = WIN_ActiveWindow();
    f.activeSlot = f.active ? f.active->slotId : -1;
    f.screenColumns = WIN_Screen().columns;
    f.screenLines = WIN_Screen().lines;
    const char* line = CBF_CommandLineText();
    f.commandLine = line ? std::string(line).substr(0, 258) : std::string();
    WIN_StartWindowMode(promptPosition, mode);
}

void WIN_StartWindowMode(int, int mode) {
    if (g_mode.depth > 0) g_mode.stack[g_mode.depth - 1].onLeave = nullptr;
    g_mode.mode = mode;
    WindowRecord* w = WIN_CurrentWindow();
    if (WIN_IsWindowMode(mode)) {
        WIN_SetActiveWindow(w);
        CBF_SetCommandLine("", 0);
        if (w) {
            if (mode != WIN_MODE_FRAME) WIN_BringToFront(w);
            w->changeFlags |= WIN_CH_STATE1;
            if (mode == WIN_MODE_TEXT || mode == WIN_MODE_SCALE) w->activity = 2;
        }
    } else {
        WIN_SetCurrentWindow(nullptr);
        WIN_SetActiveWindow(nullptr);
    }
    g_mode.inputFlags = FlagsOf(mode, w);
}

int WIN_LeaveWindowMode(bool otherWindowClicked) {
    if (g_mode.depth == 0) return 0;
    WindowModeFrame& f = g_mode.stack[g_mode.depth - 1];
    int result = 1;
    if (WIN_IsWindowMode(g_mode.mode)) {
        WindowRecord* w = WIN_ActiveWindow();
        if (w) {
            if (!Send(w, 7)) w->mouseState = 0;
            if (w->activity == 2 && w->leaveEdit && !w->leaveEdit(w)) return 0;
            WIN_SetRedrawFlags(WIN_RF_FRAMES);
            if (w->kind == 3 && !otherWindowClicked) {
                WIN_DestroyWindow(w);
                result = 2;
            } else {
                w->activity = 0;
            }
        }
    }
    const WinModeLeaveProc onLeave = f.onLeave;
    WinScreenState& s = WIN_Screen();
    s.cursorColumn = f.cursorColumn;
    s.cursorLine = f.cursorLine;
    g_mode.inputFlags = f.inputFlags;
    g_mode.mode = f.mode;
    WIN_SetActiveWindow(Alive(f.active, f.activeSlot));
    if (!f.commandLine.empty() || g_mode.mode == WIN_MODE_NONE) CBF_SetCommandLine(f.commandLine.c_str(), 0);
    --g_mode.depth;
    if (onLeave) onLeave();
    return result;
}

void WIN_CancelWindowMode() {
    if (WIN_LeaveWindowMode()) WIN_SoundRequest(769);
}

void WIN_SetModeLeaveProc(WinModeLeaveProc proc) {
    if (g_mode.depth > 0) g_mode.stack[g_mode.depth - 1].onLeave = proc;
}

void WIN_CloseCurrentWindow() {
    if (WIN_IsWindowMode(g_mode.mode)) {
        const int r = WIN_LeaveWindowMode();
        if (r != 1) return;   // refused, or leaving destroyed the temporary window already
    }
    if (WindowRecord* w = WIN_CurrentWindow()) WIN_DestroyWindow(w);
    WIN_SetCurrentWindow(nullptr);
    WIN_SetActiveWindow(nullptr);
}

void WIN_ClampModeFrame(WindowModeFrame* f, int columns, int lines) {
    if (!f) return;
    f->cursorColumn = std::clamp(f->cursorColumn, 0, columns - 1);
    f->cursorLine = std::clamp(f->cursorLine, 0, lines - 1);
}

void WIN_SetPendingScroll(int dx, int dy) {
    g_mode.dx = dx;
    g_mode.dy = dy;
}

int WIN_ClampHScroll(WindowRecord* w, int dx) {
    const int visible = w->geometry.width - w->geometry.fixedColumns;
    const long long maxPos = std::max<long long>(0, static_cast<long long>(w->contentWidth) - visible);
    const long long pos = std::clamp<long long>(static_cast<long long>(w->scrollColumn) + dx, 0, maxPos);
    const int d = static_cast<int>(pos - w->scrollColumn);
    if (d) w->changeFlags |= WIN_CH_COLUMN_LAYOUT;
    return d;
}

int WIN_ClampVScroll(WindowRecord* w, int dy) {
    const int visible = w->geometry.height - w->geometry.headerLines;
    const long long maxPos = std::max<long long>(0, static_cast<long long>(w->contentHeight) - visible);
    const long long pos = std::clamp<long long>(static_cast<long long>(w->scrollLine) + dy, 0, maxPos);
    return static_cast<int>(pos - w->scrollLine);
}

int WIN_ScrollWindowBy(WindowRecord* w) {
    const int dx = WIN_ClampHScroll(w, g_mode.dx);
    const int dy = WIN_ClampVScroll(w, g_mode.dy);
    w->scrollColumn += dx;
    w->scrollLine += dy;
    g_mode.dx = g_mode.dy = 0;
    if (dx || dy) w->changeFlags |= WIN_CH_REDRAW;
    return dy ? 2 : 1;
}

int WIN_ScrollKeys(std::uint16_t code, bool frames) {
    WindowRecord* w = WIN_CurrentWindow();
    if (!w) return 0;
    const int pageX = std::max(1, w->geometry.width - w->geometry.fixedColumns - 2);
    const int pageY = std::max(1, w->geometry.height - w->geometry.headerLines - 2);
    int dx = 0, dy = 0;
    switch (code) {
        case 0x3031: dx = pageX; break;
        case 0x3032: dy = pageY; break;
        case 0x3034: dx = -pageX; break;
        case 0x3038: dy = -pageY; break;
        case 0x3041: dx = WIN_SCROLL_END; break;
        case 0x3042: dy = WIN_SCROLL_END; break;
        case 0x3044: dx = -WIN_SCROLL_END; break;
        case 0x3048: dy = -WIN_SCROLL_END; break;
        case 0x3111: if (!frames) return 0; dx = 1; break;
        case 0x3112: if (!frames) return 0; dy = 1; break;
        case 0x3114: if (!frames) return 0; dx = -1; break;
        case 0x3118: if (!frames) return 0; dy = -1; break;
        default: return 0;
    }
    if (w->freeze) {
        // Repeated attempts do not repeat the message.
        if (!(WIN_MessageLineFlags() & WIN_ML_ERROR) || WIN_MessageHelpKey() != "#win_nopan")
            WIN_ShowMessageKey("#win_nopan");
        return 1;
    }
    WIN_SetPendingScroll(dx, dy);
    if (w->scrollProc) w->scrollProc(w, 1);
    w->changeFlags |= WIN_CH_REDRAW;
    return 1;
}

void WIN_ResetWindowModes() { g_mode = ModeState{}; }
