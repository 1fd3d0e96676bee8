// The input event queue: a flat array of 16-bit words that display replies and GUI posts fill and
// the main loop reads one event at a time.
//
// Word 0 holds the previous event code, word 1 the current one (0x6101 when there is none), words
// 2 .. n-1 the pending events in order, word n a terminating 0 (n is the fill count). An event is
// a code word followed by its payload words.
#pragma once

#include <cstdint>

inline constexpr int WIN_QUEUE_WORDS = 8447;
// The text a command-line event carries at most: the size of the command line's buffer.
inline constexpr int WIN_COMMAND_LINE_CHARS = 4200;

enum : std::uint16_t {
    WIN_EV_OVERFLOW = 0x2000,
    WIN_EV_ENTER = 0x2200,
    WIN_EV_BREAK = 0x5000,
    WIN_EV_NONE = 0x6101,
    WIN_EV_HANDLED = 0x6102,
    WIN_EV_COMMAND_LINE = 0x6202,
    WIN_EV_DISPLAY_RESET = 0x6217,
};

// ---- Filling -------------------------------------------------------------------------------
// Appends `count` words (one record). A first word 0x5000 sets the break flag. When the fill count
// plus the record reaches the queue size the single word 0x2000 stands in for the record. Returns
// false on overflow. No early handling: the words are queued as they are.
bool WIN_PostEvent(const std::uint16_t* words, int count);
bool WIN_PostKey(std::uint16_t code);
// Posts the command-line GuiEvent 0x6202 {length, cursor column, kind, text} (kind 1: Enter).
bool WIN_PostCommandLine(const char* text, int kind = 1);
// A display reply {u16 length in bytes, event words}: appended as a record; an event the window
// manager applies at once (WIN_ApplyGuiEventEarly) is replaced by 0x6102. Also counts the request
// as answered.
void WIN_QueueDisplayReply(const std::uint8_t* reply);
// A GUI event record {u16 length in bytes, words} posted by the front end: appended as above and,
// unless events are held, read and dispatched at once.
void WIN_QueueGuiEvent(const std::uint8_t* record);
void WIN_ReleaseGuiEvents();
bool WIN_DisplayAnswered();

// ---- Reading -------------------------------------------------------------------------------
// Takes the next event (0x6101 when none is pending) into the current event, merging pointer moves
// and cursor keys and normalising button codes. Returns the new current code.
std::uint16_t WIN_GetInputEvent();
// Told of every event taken (but "none", 0x6101), with its words still in the queue (the input
// trace of the diagnostic commands); null: nobody.
using WinInputEventObserver = void (*)(std::uint16_t code);
void WIN_SetInputEventObserver(WinInputEventObserver observer);
std::uint16_t WIN_CurrentEvent();
std::uint16_t WIN_PreviousEvent();
void WIN_SetCurrentEvent(std::uint16_t code);
bool WIN_QueueEmpty();                   // no pending words
int WIN_QueueLength();                   // pending words
std::uint16_t WIN_PeekQueue(int index);  // pending word at index, 0 beyond the end
// Event words are {code, payload}; remote and InterCom events (0x7000-0x7FFF) carry low-byte
// payload bytes: byte 0 the request's value (or InterCom kind), byte 1 the request tag, then the
// text; kinds 0x7E and 0x7F put an 8- or 6-byte addressing header (byte 0: target instance)
// between the tag and the InterCom kind.
int HOST_EventLength(int queueIndex);               // words of the queued event at that index

// Removes n words from the front of the pending events; at most n pending empties the queue.
void WIN_ConsumeGuiEvent(int n);
// Takes up to n pending words into out; returns how many there were.
int WIN_TakeEventWords(std::uint16_t* out, int n);
// Removes n words, then reads the next event only when its code lies in low..high (1: read).
int WIN_ReadEventIfInRange(int n, std::uint16_t low, std::uint16_t high);
// Moves the pending event at index (and everything behind it) in front of the others.
void WIN_MoveToFront(int index);
void WIN_PushEvent(std::uint16_t code);   // one code word in front of the pending events
void WIN_PushEnterKey();
void WIN_ClearQueue();                    // drops the pending words, keeps previous and current
void WIN_ResetEventQueue();               // words 0 and 1 = 0x6101, nothing pending

// ---- Queue services ------------------------------------------------------------------------
void WIN_DrainInputEvents();
int WIN_CountQueuedEvents(std::uint16_t code);
void WIN_BufferTypeAhead();
void WIN_TrimEventQueue();
void WIN_DropQueuedCommands();
std::uint16_t WIN_SkipRepeatEvents();

// ---- What the reader leaves behind ---------------------------------------------------------
bool WIN_BreakFlag();
void WIN_SetBreakFlag(bool on);
int WIN_CursorMoveColumns();
int WIN_CursorMoveLines();
int WIN_PointerSpeedX();
int WIN_PointerSpeedY();
bool WIN_NothingTyped();
void WIN_SetNothingTyped(bool on);
// Settings that steer the reader: the alternate setting of the first and second button (0x2017 /
// 0x2027 read as a second press), the interaction mode asking for every pointer move, and the
// pointer being captured (relative pointer).
void WIN_SetButtonAlternate(int button, bool on);
void WIN_SetEveryPointerMove(bool on);
void WIN_SetPointerCaptured(bool on);
int WIN_CapturedPointerX();
int WIN_CapturedPointerY();
