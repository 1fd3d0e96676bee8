// The command line: the input field behind the prompt of the command-line device. Its text and
// cursor live in the interpreter's state (CBF_CommandLineText, CBF_CommandLineCursor: an index into
// the text); the columns of this interface count from the prompt's first character, as the
// argument stack's columns do.
#pragma once
#include <cstdint>

#include "core/cmd.h"

struct ArgumentContext;

inline constexpr int CBF_TEXT_MAX = 4198;   // characters a typed line may hold

// Start: radix mode Hex, argument stacks reset, the default device as command-line device, the
// cursor behind the prompt, the command line as input context, the logo on the message line, a
// command history of 10 entries.
void CBF_InitCommandLine();
// The one-line logo.
const char* CBF_LogoText();
void CBF_ShowLogoLine();

// Keys: 1 when consumed. Consumed keys lead to the parse cycle (Enter executes).
int CBF_CommandLineKey(std::uint16_t key);
// The editing keys alone (no parse): 1 when the key is one of them.
int CBF_CommandLineEdit(std::uint16_t key);
bool CBF_InCommandLineMode();
bool CBF_InsertMode();
// With cursor-cell keys on, 0x3118 and 0x3112 recall as well.
void CBF_SetCursorCellKeys(bool on);

// The prompt in force: a window's edit puts its own prompt behind the device's; it is run as part
// of the line. Selecting the device again brings the device's own prompt back.
void CBF_SetPrompt(const char* prompt);
// Puts text into the command line (a leading copy of the prompt is dropped), cursor to the end.
void CBF_SetCommandLine(const char* text);
// The same with the cursor at a column of the text (negative: to the end), for a command a window
// builds for the user to complete.
void CBF_EditCommandLine(const char* text, int cursor);
// Inserts a chosen value at the argument under the cursor and parses again.
void CBF_InsertArgumentText(const char* text);
// Replaces the columns a..b (from the prompt's first character) by text (null: only cuts at a).
void CBF_InsertTextAt(int startColumn, int endColumn, const char* text);
// Carries out softkey `index` of records[0..count-1] for the argument: 2 when the line was
// executed, 1 when handled, 0 when the index is outside. An include or "  other  " makes the
// argument offer the records it leads to (null: only `records` is refilled).
int CBF_ApplySoftkey(ArgumentContext* argument, int index, const CommandEntry** records, int count);
void CBF_InsertChoiceText(const CommandEntry* record);
void CBF_PreviousArgument();
// Executes the command line unchanged (cursor behind the prompt, message line cleared).
int CBF_ExecuteCommandLine();
// A dropped file becomes a command ("A.P \"x.tap\"") replacing the line; a dropped text without
// the file switch is appended.
void CBF_CommandForDroppedFile(const char* name, int isFile);
void CBF_CursorToEnd();
void CBF_SetCursorColumn(int column);
int CBF_GetCursorColumn();
int CBF_PromptLength();
void CBF_ShowPrompt();
void CBF_RedrawInput();
// The parse cycle: check mode up to the cursor (or execute on Enter).
void CBF_ParseCommandLine();

// Tests: insert mode, outside command-line mode, no recall under way.
void CBF_ResetCommandLine();

// ---- The softkey line ------------------------------------------------------------------------
inline constexpr int CBF_SOFTKEY_MAX = 0x32;
// The softkeys of the argument under the cursor (the newest entry of the argument stack), count
// slots, the last one "previous ". Returns count.
int CBF_FillSoftkeyLine(const CommandEntry** out, int count);
// Applies softkey n of the line (CBF_ApplySoftkey's result).
int CBF_RunSoftkey(int n, int count);
// A screen cell tagged as softkey n (top byte 1, n in bits 16-23, below count and at most 0x31):
// its help key becomes the topic and the softkey is applied. 0 for other cells.
int CBF_RunSoftkeyAtCursor(std::uint32_t cell, int count);
// GUI softkey events: 0x4000 + n, 0x4101 the "more" entry, 0x4102 the last. 0 for other codes.
int CBF_SoftkeyEvent(std::uint16_t code, int count);
