// GUI event dispatch: the GuiEvent records the front end posts for everything the user does to the
// program's windows, their lengths, and what each does.
//
// A GuiEvent is a code word followed by payload words w1, w2, ...; texts are packed two characters
// per word, low byte first.
#pragma once

#include <cstdint>
#include <string>

#include "core/cmd.h"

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
struct WindowRecord;
using LocalMenuEntry = CommandEntry;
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
    std::string text;   // what the window offered to drag when it armed
};
const WinArmedDrag& WIN_ArmedDrag();

// The front end's window area rectangle (event 0x621A).
struct WinAreaRect {
    int x = 0, y = 0, width = 0, height = 0;
};
const WinAreaRect& WIN_WindowAreaRect();

// ---- Local buttons, window input lines, editors ------------------------------------------------
// The input field a window has of its own (the window record's input record): its operations, the
// argument context and softkeys its line is read with, and the softkey count the GUI reported.
struct ArgumentStack;
struct WinInputRecord {
    int (*enter)(WindowRecord* window) = nullptr;           // kind 0: the line is in the command-line buffer
    int (*editorCommand)(WindowRecord* window) = nullptr;   // kind 1
    ArgumentStack* arguments = nullptr;                     // null: the command line's
    const LocalMenuEntry* softkeys = nullptr;               // kinds 256 and above
    int softkeyCount = 0;
    bool softkeysPending = false;                           // to be sent to the display
};
WinInputRecord* WIN_WindowInput(WindowRecord* window);   // null when the window has none
// The entries of an input's softkey table (at most 0x32) into out; their count.
int WIN_InputSoftkeys(const WinInputRecord* input, const CommandEntry** out);

void WIN_ApplyLocalButton(int length);        // 0x620A
void WIN_ApplyWindowInputLine(int length);    // 0x6211
// As the events arrive: 0x620A notes a press of the pending button (0: still to be dispatched);
// 0x6212 stores a window's size and its input's softkey count (1: applied).
int WIN_NoteLocalButtonEarly(const std::uint16_t* event, int count);
int WIN_ApplyInputResizeEarly(const std::uint16_t* event, int count);
void WIN_ResetGuiInput();
// The control index of the form control the current GUI event names (message 103 reads it).
int WIN_GuiControlIndex();
// The window the last window input line belongs to (null when the command line owns the input).
WindowRecord* WIN_InputOwner();
void WIN_ClearInputOwner();   // before every event
// The button of a window whose press must be noticed while a command runs (the local menu's STOP
// entry: its index + 0x8000); an early 0x620A naming it sets the acknowledged flag. Set whenever
// the window's buttons are sent (0 when there is none), so a slot's next window starts afresh.
void WIN_SetPendingButton(WindowRecord* window, int button);
bool WIN_ButtonAcknowledged();
void WIN_ClearButtonAcknowledged();
// Button-menu entry `index`, separators (kind 16) not counted; 255 the separator marked as default
// (nonzero variable word). Null when there is none.
const LocalMenuEntry* WIN_ButtonMenuEntry(const LocalMenuEntry* menu, int index);

// Texts the GUI changed in an editor window (0x620D): handed to the editor through this hook, which
// does nothing until the editor installs one.
using WinEditorTextHook = void (*)(WindowRecord* window, std::uint32_t position, const char* text, int length);
void WIN_SetEditorTextHook(WinEditorTextHook hook);
void WIN_ApplyEditorText(const std::uint16_t* event, int count);
// Deselecting every window (0x621B, Enter on the command line) belongs to the selection layer; it
// installs its operation here. Nothing happens until then.
using WinDeselectAllHook = void (*)();
void WIN_SetDeselectAllHook(WinDeselectAllHook hook);
void WIN_DeselectAllViaHook();

// ---- Help requests -----------------------------------------------------------------------------
void WIN_ApplyContextHelp();                // 0x6214
void WIN_ApplyHelpId(int id);               // 0x621C
void WIN_ApplyButtonHelp(int slot, int id); // 0x621D
// The help key of a part of the main window (0x621C ids), null for an unknown code.
const char* WIN_ScreenAreaHelpKey(int code);
// The key a context help request resolves to: the message line's key while it shows a message or
// an error, else the current help topic, else "_noinfo".
std::string WIN_ContextHelpKey();
// The help key of a menu-like entry: its own, else that of the command its keyword text names.
std::string WIN_EntryHelpKey(const LocalMenuEntry* entry);

void WIN_ResetGuiEvents();   // tests (also the texts and the input state)
