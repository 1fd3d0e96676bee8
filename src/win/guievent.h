// GUI event dispatch: the GuiEvent records the front end posts for everything the user does to the
// program's windows, their lengths, and what each does.
//
// A GuiEvent is a code word followed by payload words w1, w2, ...; texts are packed two characters
// per word, low byte first.
#pragma once

#include <cstdint>
#include <string>

// Length in words, the code word included, of the event at `event` (0 for an unknown code). A
// length taken from a payload word is limited to the `available` words actually there.
int WIN_GuiEventLength(const std::uint16_t* event, int available);
// Copies `length` bytes of a text payload (at most `capacity` - 1) and terminates it.
void WIN_CopyEventText(char* buffer, int capacity, const std::uint16_t* words, int length);
// Applies a placement event as it arrives; 1 when it needs no further dispatch.
int WIN_ApplyGuiEventEarly(const std::uint16_t* event, int count);
// Dispatches the current event (its code already read; the payload is at the front of the queue).
// 1 when handled, 0 when nobody took it.
int WIN_DispatchGuiEvent(std::uint16_t code);

// Events that change a window's layout (payload at the front of the queue, `length` the event's).
void WIN_ApplySplitEvent(int length);       // 0x6205
void WIN_ApplyWindowCommand(int length);    // 0x6208
void WIN_ApplyPlacements(int length);       // 0x6210
void WIN_ApplyColumnBorder(int length);     // 0x6221

// Events that carry texts or end in other layers.
constexpr int WIN_SHARED_TEXT = 4200;
using WinMessageBoxAnswer = void (*)(int answer);
void WIN_ApplyDialogAnswer(int length);     // 0x620C
void WIN_ApplyWindowTextLine(int length);   // 0x620E
void WIN_ApplyFindDialog(int length);       // 0x6213
void WIN_ApplyDroppedText(int length);      // 0x6218
void WIN_ApplyDisplayReset();               // 0x6217
void WIN_ApplyQuitEvent();                  // 0x6215
void WIN_ApplyInkeyEvent(int key);          // 0x620F (applied as it arrives)
// The text buffer shared between the GUI and the window system (dropped texts, the search text).
char* WIN_SharedText();
struct WindowRecord;
WindowRecord* WIN_SharedTextOwner();
const std::string& WIN_SearchText();
const std::string& WIN_SecondSearchText();
// The answer procedure of the message box being shown (called once with the answer of 0x620C kind 3).
void WIN_SetMessageBoxAnswer(WinMessageBoxAnswer answer);
void WIN_ResetGuiTexts();

// Window messages of the mouse.
enum : int {
    WIN_MSG_CONTEXT = 1, WIN_MSG_PRESS = 2, WIN_MSG_RELEASE = 3, WIN_MSG_DOUBLE = 4, WIN_MSG_MOVE = 8,
    WIN_MSG_CLICKED = 100, WIN_MSG_RELEASED = 102, WIN_MSG_HEADER_PRESS = 104, WIN_MSG_HEADER_RELEASE = 105,
    WIN_MSG_HEADER_RELEASED = 101, WIN_MSG_DRAG_QUERY = 107, WIN_MSG_DRAG_TEXT = 116,
    WIN_MSG_WHEEL = 0x210,
};

// The scroll request a scroll event leaves for the window's scroll procedure.
struct WinScrollRequest {
    int dx = 0, dy = 0;
};
const WinScrollRequest& WIN_PendingScroll();

// Click versus drag: a press that may start a drag is armed for this long.
constexpr std::uint32_t WIN_DRAG_ARM_MS = 300;
struct WinArmedDrag {
    bool armed = false, started = false;
    int slot = -1, x = 0, y = 0;
    std::uint32_t time = 0;
};
const WinArmedDrag& WIN_ArmedDrag();

// The front end's window area rectangle (event 0x621A).
struct WinAreaRect {
    int x = 0, y = 0, width = 0, height = 0;
};
const WinAreaRect& WIN_WindowAreaRect();

void WIN_ResetGuiEvents();   // tests (also the texts)
