// Display lists: the byte-coded lists the window system builds in the driver request area and
// submits to the SCREEN driver, their paint stream, and one sender per display request.
//
// The bytes and their meaning are the protocol's (win/display/protocol.h); this is its writer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "win/display/protocol.h"
#include "win/output.h"

struct WindowRecord;

constexpr std::size_t WIN_BLOCK_SIZE = 16384;
constexpr std::size_t WIN_LIST_HEADROOM = 1200;
constexpr int WIN_NO_LINE = 0xFFF6;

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
// Text cells one after another: each one's attribute when it differs from the stream's, then its
// character.
void WIN_EmitTextCells(const ScreenCell* cells, int count);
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
// True when a list kept as it went out (slot byte first) starts with the head this display's
// lists carry: a replayed list must not reach another driver or another request of the Host
// driver.
bool WIN_IsDisplayListHead(const std::uint8_t* body, std::size_t n);
// Sends a list kept as it went out before (slot byte first), as the screen log replays it.
void WIN_SendRawList(const std::uint8_t* body, std::size_t n);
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
// The completion of the file dialog last requested, handed over once to its answer.
WinFileDialogDone WIN_TakeFileDialogCompletion();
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
// A tooltip (opcode 68) into the list being built: the screen update carries it with the cells,
// which a list of its own would throw away.
void WIN_WriteTooltip(WindowRecord* window, int kind, int left, int top, int right, int bottom, const char* text);

// Pending items the next GUI screen update sends.
struct WinPendingDisplay {
    bool hint = false;
    int hintSlot = 255;
    char hintText[256] = {};
    bool flash = false;
    int lastInputMode = -1;
};
WinPendingDisplay& WIN_PendingDisplay();
