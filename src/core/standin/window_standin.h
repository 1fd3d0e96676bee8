// Stand-in for the least of the window system that the core needs until it exists: the input event
// queue (16-bit words), the message line, message area 0, the beep, and no-op refresh and screen
// update steps that only record that they were called (see standin_log.h).
#pragma once
#include <cstdint>
#include <string>

// ---- Input queue ------------------------------------------------------------------------
inline constexpr int WIN_QUEUE_WORDS = 8447;
// Appends words; when they do not fit the queue is emptied and holds the overflow event 0x2000.
// Returns false on overflow.
bool WIN_PostEvent(const std::uint16_t* words, int count);
bool WIN_PostKey(std::uint16_t code);
// Posts the command-line GuiEvent 0x6202 {length, cursor column, kind, text} (kind 1: Enter).
bool WIN_PostCommandLine(const char* text, int kind = 1);
bool WIN_QueueEmpty();
int WIN_QueueLength();                   // words queued
std::uint16_t WIN_PeekQueue(int index);  // word at index, 0 beyond the end
// Takes the next event's code word into the current event (0 when the queue is empty).
std::uint16_t WIN_GetInputEvent();
std::uint16_t WIN_CurrentEvent();
void WIN_SetCurrentEvent(std::uint16_t code);
// Takes n payload words of the current event from the queue (fewer when the queue runs dry).
int WIN_TakeEventWords(std::uint16_t* out, int n);
// Moves the event that starts at word index `index` (and everything behind it) to the front.
void WIN_MoveToFront(int index);
void WIN_ClearQueue();

// ---- Message line and AREA 0 --------------------------------------------------------------
using WIN_TextSink = void (*)(const char* text);
// Shows a MessageKey in a message state (2 error, 16 error during string execution, ...). The text
// shown is the key followed by " (not in help database)"; "!!" keys show their literal text.
void WIN_ShowMessageKey(int state, const char* key);
// Shows a literal text (fatal texts, "remote PING received").
void WIN_ShowMessageText(const char* text);
void WIN_ClearMessageLine();
const std::string& WIN_MessageLineText();
int WIN_MessageState();
int WIN_MessageCount();                 // messages shown since the reset
void WIN_SetMessageSink(WIN_TextSink sink);
// The parameter that a message text shows (set before raising, e.g. the key code).
void WIN_SetMessageParameter(const char* text);
const std::string& WIN_MessageParameter();

void AREA_Print(const char* text);      // a line into message area 0
const std::string& AREA_Text();
void AREA_SetSink(WIN_TextSink sink);

// Sound request 261.
void WIN_Beep();
int WIN_BeepCount();

// ---- Window system steps the core calls -----------------------------------------------------
bool WIN_GuiMode();
void WIN_SetGuiMode(bool on);
std::uint32_t WIN_StateWord();
void WIN_SetStateWord(std::uint32_t word);
void WIN_InitWindowSystem();
void WIN_FlushDisplay();
void WIN_SendDisplayHandshake();
void WIN_WaitForDisplay();
void WIN_DisplayPoll();
void WIN_ForceRedraw();
void WIN_SetBusy();
void WIN_RefreshWindows(int all);
void WIN_TrackMarking();
void WIN_UpdateScreen();
std::uint32_t WIN_LastDisplayListTime();  // tick of the last display list sent
void WIN_CommitRefreshBits();
void WIN_MarkRefreshAborted();
void WIN_ClearScreen();
void WIN_ReleaseGuiEvents();
void WIN_ComputeMarkHighlight();
void WIN_ClearPendingEventHandler();
void WIN_RedrawPrompt();
// The GUI event dispatch: 0x6202 stores the text as the command line and executes it with
// CBF_ExecuteWithPrompt (Enter) or parses it (kind 0). Returns 1 when the event was consumed.
int WIN_DispatchGuiEvent(std::uint16_t code);

// Tests: empty queue and message line, counters 0, character mode, no sinks kept.
void WIN_ResetStandin();
