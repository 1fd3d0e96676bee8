// Display lists: the byte-coded lists the window system builds in the driver request area and
// submits to the SCREEN driver, their paint stream, and one sender per display request.
//
// A list is {u16 length, head, opcodes}; the length counts the bytes behind it. GUI lists have the
// head {0, 35} (Host driver slot, request code '#'); character-mode lists {4} or, polled,
// {0, 33, mode, mode}. Every list ends with 13 (update complete) or 14 (continued in the next list).
#pragma once

#include <cstddef>
#include <cstdint>

#include "win/output.h"

struct WindowRecord;

constexpr std::size_t WIN_BLOCK_SIZE = 16384;
constexpr std::size_t WIN_LIST_HEADROOM = 1200;
constexpr int WIN_NO_LINE = 0xFFF6;

// Opcodes.
enum : std::uint8_t {
    DL_CHAR_ESCAPE = 0, DL_ATTRIBUTE = 1, DL_POSITION = 2, DL_REPEAT = 3, DL_END_PAINT = 4,
    DL_ATTRIBUTE16 = 247,
    DL_PAINT = 5, DL_INPUT_MODE = 8, DL_END = 13, DL_CONTINUED = 14, DL_FIRST = 15, DL_FRAME_SIZE = 17,
    DL_HINT = 19, DL_FILE_DIALOG = 22, DL_CREATE_CHILD = 30, DL_CONTENTS = 31, DL_SCROLL_BAR = 33,
    DL_FIXED_PARTS = 34, DL_CLOSE_CHILD = 35, DL_COMMAND_LINE = 36, DL_MESSAGE_LINE = 37, DL_HANDSHAKE = 38,
    DL_LOCAL_MENU = 39, DL_EDITOR = 40, DL_EDIT_FIELD = 41, DL_FOCUS = 42, DL_QUERY_PLACEMENTS = 43,
    DL_TITLE_STATE = 44, DL_CLIPBOARD_COPY = 46, DL_WINDOW_STATE = 47, DL_PAGE_LIST = 48, DL_DRAG_TEXT = 51,
    DL_PASTE = 54, DL_WIN_HELP = 55, DL_CAPTION = 56, DL_CURSOR = 57, DL_OWNER = 58, DL_CLIPBOARD_DATA = 59,
    DL_FLASH = 60, DL_PROGRESS = 61, DL_COLUMN_STOPS = 62, DL_PDF_HELP = 63, DL_TAB_SIZE = 64,
    DL_TOOLTIP = 68, DL_CHARSET = 69,
};

// ---- Writer --------------------------------------------------------------------------------
void WIN_ResetDisplayWriter();              // tests and start-up: nothing in flight, no list open
void WIN_BeginDisplayList();                // the head of the display's mode; stream state reset
std::uint8_t* WIN_ListStart();              // first head byte (the length word is 2 bytes before)
std::size_t WIN_ListLength();               // bytes written behind the length word
bool WIN_ListEmpty();                       // nothing behind the head
bool WIN_ListNearlyFull(std::size_t headroom = WIN_LIST_HEADROOM);
void WIN_ListPut8(int value);
void WIN_ListPut16(int value);
void WIN_ListPut32(std::uint32_t value);
void WIN_ListPutText(const char* text, std::size_t maxLength = 4095);   // with its zero
void WIN_ListPutBytes(const void* bytes, std::size_t n);
void WIN_ListUnwrite(std::size_t n);        // takes back the last n bytes

// Paint stream.
void WIN_ResetUpdateState();
void WIN_EmitUpdateValue(int value);
void WIN_FlushRunLength();
void WIN_EmitAttributeChange(std::uint16_t attribute);
void WIN_EmitPosition(int column, int line);
void WIN_SetExtendedAttributes(bool on);
int WIN_StreamAttribute();                  // -1 none
int WIN_StreamLastLine();
int WIN_StreamLastColumn();                 // column of the last cell emitted
void WIN_NoteEmittedCell(int column, int line);
void WIN_SetContinuationSlot(int slot);

// Life cycle.
void WIN_SendUpdate(int kind);              // 0 continue, 1 final, 2 continue a control stream
void WIN_SendBuiltList();
void WIN_SendEmptyDisplayList();
void WIN_HoldGuiEvents();
bool WIN_GuiEventsHeld();
// Restores the hold flag a sender found (the release that also dispatches belongs to the event
// queue's WIN_ReleaseGuiEvents).
void WIN_SetGuiEventHold(bool on);
int WIN_RequestsInFlight();
void WIN_WaitRequestsDone();
std::uint32_t WIN_LastSubmitTick();
int WIN_GuiReplyHandler(std::uint8_t* reply);
int WIN_CountingReplyHandler(std::uint8_t* reply);

// Character-mode replies gather damage and size requests for the next refresh.
struct WinDisplayDamage {
    int right = -1, bottom = -1, left = 100000, top = 100000;
    bool wholeScreen = false;
    int newColumns = 0, newLines = 0;
};
const WinDisplayDamage& WIN_DisplayDamage();
void WIN_ResetDisplayDamage();

// ---- Request senders (GUI mode unless stated) -----------------------------------------------
int WIN_SendCreateChildWindow(WindowRecord* window, int placementFlags, bool noFlush);
void WIN_SendWindowClosed(WindowRecord* window);
void WIN_SendWindowState(WindowRecord* window, int state, int columns = 0, int lines = 0);
void WIN_RestoreAndRaiseWindow(WindowRecord* window);
void WIN_SendRaiseWindow(WindowRecord* window);
void WIN_SendWindowResize(WindowRecord* window, int columns, int lines);
void WIN_SendCommandLine(int flags, const char* prompt, const char* text, int caretColumn);
void WIN_SetFrameCaption(const char* text);
void WIN_SetCursorShape();
void WIN_RequestWinHelp(int command, const char* helpFile, const char* keyword);
void WIN_RequestPdfHelp(const char* topic);
using WinFileDialogDone = void (*)(const char* fileName);
void WIN_RequestFileDialog(const char* text1, const char* text2, const char* text3, const char* fileName,
                           int kindFlags, WinFileDialogDone completion);
WinFileDialogDone WIN_FileDialogCompletion();
void WIN_RequestDisplaySync();
void WIN_SendPageList(const char* const* names, int count, int current);
void WIN_QueryWindowPlacements();
void WIN_SendEditorText(WindowRecord* window, const char* text, std::size_t length, std::uint32_t lines,
                        bool replace);
void WIN_SendEditorMode(WindowRecord* window, const char* text, bool secondMode);
void WIN_SendEditorPosition(WindowRecord* window, int line, int column, bool select);
void WIN_RequestEditorText(WindowRecord* window);
void WIN_ShowEditField(WindowRecord* window, int column, int line, int width);
void WIN_HideEditField(WindowRecord* window);
void WIN_SendCharsetSetting(int flag);
void WIN_FlashAndFocus();
void WIN_SendPasteRequest(int kind);
void WIN_PasteRequest0();
void WIN_RequestClipboardPaste();
void WIN_SendClipboardCopy(const char* text);
void WIN_SendClipboardText(int kind, const std::uint8_t* bytes, std::size_t length);
void WIN_SendDragText(int kind, const char* text);
void WIN_SetHintText(WindowRecord* window, const char* text);
void WIN_SendSetValue(std::uint32_t value);
void WIN_SendTabSize(int size);
void WIN_RequestFlashWindow();
void WIN_SetBusyMode();
void WIN_SetInputModeWord(std::uint32_t word);
std::uint32_t WIN_InputModeWord();
void WIN_SendInputMode();
// Character mode: a message for the host side of the display (opcode 19), when the display takes
// them (capability byte 86 bit 6).
void WIN_SendHostMessage(int code, const char* text);
void WIN_SendScreenSize(int columns, int lines);
void WIN_SendFrameGeometry(int x, int y, int columns, int lines, int state);
void WIN_SendTooltip(WindowRecord* window, int kind, int left, int top, int right, int bottom, const char* text);

// Pending items the next GUI screen update sends.
struct WinPendingDisplay {
    bool hint = false;
    int hintSlot = 255;
    char hintText[256] = {};
    bool flash = false;
    int lastInputMode = -1;
};
WinPendingDisplay& WIN_PendingDisplay();
