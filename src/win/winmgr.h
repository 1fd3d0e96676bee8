// The window manager's interaction modes and their stack, and scrolling by the pending deltas.
#pragma once

#include <cstdint>
#include <string>

struct WindowRecord;

enum : int {
    WIN_MODE_NONE = 0,
    WIN_MODE_MOVE = 1,
    WIN_MODE_CHANGE = 2,
    WIN_MODE_TEXT = 3,
    WIN_MODE_SCALE = 4,
    WIN_MODE_FRAME = 5,
    WIN_MODE_COMMAND_EDIT = 16,
    WIN_MODE_MARKING = 32,
};
constexpr int WIN_MODE_STACK = 9;
constexpr std::int32_t WIN_SCROLL_END = 0x10001000;

using WinModeLeaveProc = void (*)();

// The state a mode returns to when it is left.
struct WindowModeFrame {
    int mode = 0;
    int cursorColumn = 0, cursorLine = 0;
    int inputFlags = 0;
    WindowRecord* active = nullptr;
    int activeSlot = -1;
    WinModeLeaveProc onLeave = nullptr;
    int screenColumns = 0, screenLines = 0;
    std::string commandLine;   // at most 258 characters kept
};

int WIN_WindowMode();
int WIN_ModeDepth();
WindowModeFrame* WIN_ModeFrame(int index);   // 0 the oldest, null beyond the top
int WIN_InputFlags();
bool WIN_IsWindowMode(int mode);             // modes 1-5
// Pushes a frame with the current state and starts the mode; a tenth nested mode raises
// "#win_stackov".
void WIN_EnterWindowMode(int promptPosition, int mode);
void WIN_StartWindowMode(int promptPosition, int mode);
// 0 refused, 1 left, 2 left and the temporary window destroyed. `otherWindowClicked`: the mode
// ends because another window was clicked, which a temporary window survives.
int WIN_LeaveWindowMode(bool otherWindowClicked = false);
void WIN_CancelWindowMode();
void WIN_SetModeLeaveProc(WinModeLeaveProc proc);
void WIN_CloseCurrentWindow();
// Keeps the positions stored in a mode frame inside a new screen size.
void WIN_ClampModeFrame(WindowModeFrame* frame, int columns, int lines);

// Scrolling the current window by the pending deltas (markers: to the end / start).
void WIN_SetPendingScroll(int dx, int dy);
int WIN_ClampHScroll(WindowRecord* window, int dx);
int WIN_ClampVScroll(WindowRecord* window, int dy);
int WIN_ScrollWindowBy(WindowRecord* window);   // 2 when it scrolled vertically, else 1
// Scroll keys 0x3031-0x3048 (and 0x3111-0x3118 with frames) for the current window: 1 consumed.
int WIN_ScrollKeys(std::uint16_t code, bool frames);

void WIN_ResetWindowModes();   // tests
