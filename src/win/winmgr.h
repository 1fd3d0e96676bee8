// The window manager's interaction modes and their stack, and scrolling by the pending deltas.
#pragma once

#include <cstdint>
#include <string>

#include "core/argstack.h"
#include "core/cmd.h"
#include "win/output.h"

struct ModuleDescriptor;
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
using WinInfoPrinter = void (*)(WindowRecord*);

// The area the pointer may move in: left, top, right, bottom (screen cells).
struct WinMouseLimits {
    std::int16_t left = 0, top = 0, right = 0, bottom = 0;
};

// The state a mode returns to when it is left.
struct WindowModeFrame {
    int mode = 0;
    int cursorColumn = 0, cursorLine = 0;
    int inputFlags = 0;
    WindowRecord* active = nullptr;
    int activeSlot = -1;
    WinInfoPrinter infoPrinter = nullptr;
    WindowRecord* infoWindow = nullptr;
    int infoSlot = -1;
    bool zoomed = false;
    bool scriptRunning = false;
    WinModeLeaveProc onLeave = nullptr;
    ModuleDescriptor* device = nullptr;
    ModuleDescriptor* commandLineDevice = nullptr;
    ArgumentStack* arguments = nullptr;
    const CommandEntry* softkeys = nullptr;
    WinMouseLimits mouseLimits;
    const char* helpTopic = nullptr;
    std::string prompt;        // at most 256 characters kept
    int screenColumns = 0, screenLines = 0;
    std::string commandLine;   // at most 258 characters kept
    int commandCursor = 0;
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
// The pending deltas, for a window that scrolls its contents itself; they are consumed.
void WIN_TakePendingScroll(int* dx, int* dy);
int WIN_ClampHScroll(WindowRecord* window, int dx);
int WIN_ClampVScroll(WindowRecord* window, int dy);
int WIN_ScrollWindowBy(WindowRecord* window);   // 2 when it scrolled vertically, else 1
// Scroll keys 0x3031-0x3048 (and 0x3111-0x3118 with frames) for the current window: 1 consumed.
int WIN_ScrollKeys(std::uint16_t code, bool frames);

// What a mode shows while it is active: its softkey table (null: the command's), the information
// line printer and its window, the mouse limits.
const CommandEntry* WIN_ModeSoftkeys();
WinInfoPrinter WIN_InfoLinePrinter();
WindowRecord* WIN_InfoLineWindow();
// The window whose information printer the information line shows; null: the default line.
void WIN_SetInfoLineWindow(WindowRecord* w);
const WinMouseLimits& WIN_MouseLimits();
// The text the information line shows for modes 1 and 2 ("move window ...").
const std::string& WIN_InfoLineText();

void WIN_ResetWindowModes();   // tests

// ---- Window messages not named by the GUI events -------------------------------------------
enum : int {
    WIN_MSG_SECOND_PRESS = 5, WIN_MSG_FOCUS_IN = 6, WIN_MSG_FOCUS_OUT = 7,
    WIN_MSG_TEXT_LINE = 115, WIN_MSG_SECOND_QUERY = 117,
    WIN_MSG_CHAR = 256,   // 256 + the character typed
    // 0x200 + a cursor key's direction, offered to the window before it scrolls: 1 right, 2 down,
    // 4 left, 8 up (+0x10 a page, +0x20 to the end).
    WIN_MSG_SCROLL_KEY = 0x200,
    WIN_MSG_KEY_RIGHT = WIN_MSG_SCROLL_KEY + 1, WIN_MSG_KEY_DOWN = WIN_MSG_SCROLL_KEY + 2,
    WIN_MSG_KEY_LEFT = WIN_MSG_SCROLL_KEY + 4, WIN_MSG_KEY_UP = WIN_MSG_SCROLL_KEY + 8,
};

// ---- Command edit and window commands --------------------------------------------------------
// Edits a text in the command line for the current window (mode 16): the prompt is the window's
// device prompt (the given prompt is kept beside it), the text gets a trailing blank, the cursor
// goes to `cursorColumn` (an index into the text; negative: behind it). 0 when the text is too long
// ("#cbf_linetoolong") and nothing changed.
int WIN_EditCommandText(const char* prompt, const char* text, int cursorColumn);
int WIN_PromptCommandText(const char* prompt, const char* text, int cursorColumn);
// The prompt given to the edit in force ("" outside one).
const std::string& WIN_CommandEditPrompt();
using WinEditFinished = void (*)(WindowRecord* created, WindowRecord* old);
// Edits the current window's command (its title behind the prompt); entering the line re-creates
// the window in its place. 0 when no window is current or the text is too long.
int WIN_StartCommandEdit(int cursorColumn, WinEditFinished editFinished);
// Enter in command edit: the line runs in creation mode 2 and, when it succeeded, the mode ends.
int WIN_EnterCommandEdit();
// The window being re-created by the pending command edit (null when none).
WindowRecord* WIN_RecreatedWindow();
// Ends a pending re-creation without a replacement (a temporary window is about to be created, or
// the edit was left without a new window): the old window is drawn again.
void WIN_EndCommandEdit();
// The first window shown while a re-creation is pending takes the old window's place; true when
// `shown` did (the old window is gone then). Called when a window has been shown.
bool WIN_TakeOverRecreatedWindow(WindowRecord* shown);
// Runs the current window's device prompt followed by text; the window is redrawn afterwards.
int WIN_RunWindowCommand(const char* text);
void WIN_SetTitleBrackets();
void WIN_ClearTitleBrackets();
bool WIN_TitleBracketsShown(const WindowRecord* window);
// Character mode: the current window takes the keys in mode 3, cursor on its first body cell.
void WIN_EnterWindowTextMode(int promptPosition);
void WIN_ResetCommandEdit();   // tests

// ---- The cursor in a window and key dispatch --------------------------------------------------
// Where the cursor is in the current window: relative to the body (the first scrolling cell) and
// in the contents, whether it is in the body or on the frame or fixed parts, the cell under it and
// that cell's tag (its top byte).
struct WinCursorPosition {
    int column = 0, line = 0;
    int contentColumn = 0, contentLine = 0;
    bool inBody = false;
    bool onFixed = false;   // the fixed columns, the header lines or the frame
    ScreenCell cell = 0;
    int tag = 0;
    int bufferColumn = -1, bufferLine = -1;   // the cell of the window's buffer (-1: none)
};
// 1 and the position in WIN_CursorPosition(); 0 when the cursor is outside the current window
// (character mode) or the window is hidden.
int WIN_LocateCursorInWindow();
const WinCursorPosition& WIN_CursorPosition();
// The window under a screen cell, front first (hidden and off-page windows excluded), or null.
WindowRecord* WIN_WindowAtCell(int column, int line);

// An input event for the current window: 1 when consumed.
int WIN_DispatchKey(std::uint16_t code);
int WIN_RouteEventToWindowAtCursor(std::uint16_t code);
// Page keys outside the window modes: Tab shows the page selector, then steps to the next page.
int WIN_HandlePageKeys(std::uint16_t code);
// Character mode: the window under the cursor, the command line, the device's state-line keys,
// the page keys. 1 when one of them consumed the event.
int WIN_DispatchCharEvent(std::uint16_t code);
// Shows a softkey table for the window mode at the top of the stack (an editor's language).
void WIN_ShowModeSoftkeys(const CommandEntry* table);
