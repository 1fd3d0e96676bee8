// The message line: the one-line area below the command line that shows errors, warnings,
// results and prompts, and the print operations that also write into message area 0.
#pragma once

#include <cstdint>
#include <string>

#include "win/output.h"

struct CommandEntry;

// State flags: which kind of text is shown.
enum : std::uint32_t {
    WIN_ML_MENU = 1,
    WIN_ML_TRANSIENT = 2,
    WIN_ML_PROMPT = 8,
    WIN_ML_ERROR = 16,
    WIN_ML_RESULT = 32,
    WIN_ML_WARNING = 64,
    WIN_ML_LOGO = 128,
};
constexpr int WIN_ML_CELLS = 255;
constexpr std::uint32_t WIN_ML_EXPIRY_MS = 1000;

using WIN_MessageRedraw = void (*)();
using WIN_TextSink = void (*)(const char* text);

void WIN_StandardMessageRedraw();   // draws the message cells (the screen update's share)
// The message line drawn by its redraw procedure into one screen line of cells (blanks of the
// message attribute first); an error or warning starts its time. Returns the columns written.
int WIN_DrawMessageLineInto(ScreenCell* cells, int columns);
// The pending message text's cells through the output device, at most as many as the clip is wide;
// the attribute of its first cell becomes the current attribute.
void WIN_RedrawMessageLine();

// 1 when taken, 0 when refused: a prompt or a result text is refused while an error or a
// transient text is shown.
int WIN_SetMessageLineState(WIN_MessageRedraw redraw, std::uint32_t flags, const char* text);
// Clears the line when its state has any bit of mask; returns the previous state (0 when cleared).
std::uint32_t WIN_ClearMessageLine(std::uint32_t mask);
void WIN_ClearMessageLine();            // everything, and the interpreter's record of it

// Errors and messages: beep, state 16, the key's text from the help database, area 0.
void WIN_ShowMessageKey(const char* key);
void WIN_ShowMessage(const char* key);
void WIN_ShowFatalError(const char* text);
[[noreturn]] void WIN_RaiseNotImplemented();
[[noreturn]] void WIN_RaiseMemoryOverflow();
// The text a key shows: "!!" keys literal, else the help database's text, else the key followed by
// " (not in help database)"; without a manual (or with an unreadable one) the manual's error text,
// "online manual not ready".
std::string WIN_MessageKeyText(const char* key);

int WIN_PrintText(const char* text, const char* helpKey, std::uint32_t flags, bool toArea, int attribute);
int WIN_PrintInfo(const char* text);
int WIN_PrintWarning(const char* text);
int WIN_PrintAlert(const char* text);
int WIN_PrintStatus(const char* text);
// The text and the names (alias, else keyword) of the labelled, enabled options of a table whose
// flag byte is set, separated by blanks; "nothing" when none is.
int WIN_PrintOptionsList(const char* text, const CommandEntry* table);
// The text and the name of the first setting (kinds 1, 2, 16, 17) whose value's low byte is
// `value`, sub-tables (kind 7) searched where they stand; 0 when none matches (the text alone).
// The buffer holds 280 characters.
int WIN_FormatSettingKeyword(char* buffer, const char* text, const CommandEntry* table, int value);
int WIN_PrintSettingKeyword(const char* text, const CommandEntry* table, int value);

// Expiry: an error or warning drawn more than 1,000 ms ago is cleared (called before GUI events).
void WIN_CheckMessageExpiry();
// The screen update drew the line: an error or warning starts its time now.
void WIN_NoteMessageLineDrawn();

std::uint32_t WIN_MessageLineFlags();
const std::string& WIN_MessageHelpKey();
int WIN_MessageCellCount();
ScreenCell WIN_MessageCell(int index);
bool WIN_ErrorShown();
// Whether a warning was shown since the last call (which forgets it).
bool WIN_TakeWarningShown();
void WIN_SetErrorShown(bool on);
std::uint32_t WIN_MessageShownAt();
WIN_MessageRedraw WIN_MessageLineRedraw();

// ---- The interpreter's view -----------------------------------------------------------------
// Shows a MessageKey for the command interpreter, which beeps itself: kind 2 an error, 16 an error
// during a text run. The line takes the error state; WIN_MessageState reports the kind.
void WIN_ShowMessageKey(int kind, const char* key);
// Shows a literal text (results, fatal texts, "remote PING received"), whatever was shown before.
void WIN_ShowMessageText(const char* text);
const std::string& WIN_MessageLineText();
int WIN_MessageState();                 // kind of the last text shown: 2 or 16 errors, 1 texts, 0 none
int WIN_MessageCount();                 // messages shown since the reset
void WIN_SetMessageSink(WIN_TextSink sink);
// A sink takes every message as it comes (the headless echo): nothing stays shown on such a line.
bool WIN_MessageLineStreamed();
// The parameter that a message text shows (set before raising, e.g. the key code).
void WIN_SetMessageParameter(const char* text);
const std::string& WIN_MessageParameter();

void WIN_Beep();                        // sound request 261, counted
int WIN_BeepCount();

void WIN_ResetMessageLine();            // tests
