// Argument readers: what command handlers call to read their arguments from the line at the
// cursor. Every reader first pushes an argument context (a keyword table or a prompt record) so
// that check mode can show prompt, softkeys and help, and an error can point at the argument.
// Values go through the expression parser and are left in its result record (PAR_Result()).
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/argstack.h"

// ArgumentFlags: the low bits are the accepted result-type bits of the parser; the others:
constexpr std::uint32_t CBF_ARG_OPTIONS = 0x1000;     // a '/' at the argument's start ends it (options follow)
constexpr std::uint32_t CBF_ARG_SIMPLE = 0x2000;      // a range must be one range
constexpr std::uint32_t CBF_ARG_EMPTY = 0x8000;       // the argument may be left out
constexpr std::uint32_t CBF_ARG_FORMAT = 0x10000;     // a '%' at the argument's start ends it (a format follows)
constexpr std::uint32_t CBF_ARG_KEEPEND = 0x20000;    // the cursor stays on the token that ended the expression
constexpr std::uint32_t CBF_ARG_WRAPPED = 0x40000;    // with SIMPLE: [0..a] plus [b..top] is the range b to a
constexpr std::uint32_t CBF_ARG_OWNCONTEXT = 0x80000; // the caller pushed the context and sets the record
constexpr std::uint32_t CBF_ARG_SIGNEDSTART = 0x100000; // a leading sign is the first bound's ("-30.--1.")

// The prompt records (kind 11) of the value readers.
extern const CommandEntry CBF_ValuePrompt[];    // " <value> "
extern const CommandEntry CBF_StringPrompt[];   // "<string> "
extern const CommandEntry CBF_FreqPrompt[];     // " <freq>  "
extern const CommandEntry CBF_FilePrompt[];     // " <file>  "
extern const CommandEntry CBF_DirPrompt[];      // "  <dir>  "

// ---- Values (each returns the result-type bit, 0x8000 for Empty) --------------------------
std::uint32_t CBF_ReadArgument(std::uint32_t flags);
std::uint32_t CBF_ReadNumberPrompt(const CommandEntry* prompt, char* buffer);
std::uint32_t CBF_ReadOptionalNumber(const CommandEntry* prompt, char* buffer);
std::uint32_t CBF_ReadOptionalValue(std::uint32_t types, const CommandEntry* prompt);
std::uint32_t CBF_ReadNumberArg(const CommandEntry* prompt);
std::uint32_t CBF_ReadValue();
std::uint32_t CBF_ReadLastNumberArg();
std::uint32_t CBF_ReadValueInto(std::uint64_t* destination);
std::uint32_t CBF_ReadStringArg();

// Data lists: values into a 256-byte buffer. Flags: 1 '/' options are offered, 2 the cursor
// stays on the ending token and blanks are skipped after each value, 4 big-endian.
// Returns the byte count.
int CBF_ReadDataValues(std::uint32_t flags);
const std::uint8_t* CBF_DataBuffer();
int CBF_DataCommonWidth();  // width shared by all units, 0 when they differ

// Frequencies: 0 absent, 1 frequency literal, 2 integer, 3 float; the value in Hz.
int CBF_ReadFrequencyArg(std::uint64_t* destination);
int CBF_ReadFrequencyInRange(std::uint64_t* destination, std::uint64_t lower, std::uint64_t upper);

// ---- Keywords, options and words ---------------------------------------------------------
void CBF_ReadOptions(const CommandEntry* table);
void CBF_ReadSlashOptions(const CommandEntry* table);
int CBF_ReadOption(const CommandEntry* table);
// 1 with the record kept (CBF_LastKeyword / CBF_LastKeywordIndex), 0 with the cursor unchanged.
int CBF_TryKeyword(const CommandEntry* table);
const CommandEntry* CBF_LastKeyword();
int CBF_LastKeywordIndex();
int CBF_TryKeywordAndRun(const CommandEntry* table);
const CommandEntry* CBF_ReadKeywordArg(const CommandEntry* table);
int CBF_ReadTableKeyword(const CommandEntry* table);
int CBF_ReadOnOff(std::uint8_t* flag);
int CBF_ReadLastOnOff(std::uint8_t* flag);
int CBF_TryOnOff(std::uint8_t* flag);
// A blank-terminated word of at most the low 15 bits of lengthAndSwitches; unless bit 15 is set
// a lone ',' gives an empty word. Returns the first character (0 when empty).
int CBF_ReadWordArg(int lengthAndSwitches, const CommandEntry* prompt, char* buffer);
int CBF_ReadNameOrComma(int length, char* buffer);
int CBF_ReadNameArg(int length, char* buffer);        // blanks allowed inside double quotes
int CBF_ReadPromptedWord(int length, char* buffer);   // blanks allowed inside back quotes
int CBF_PushPromptArg(const CommandEntry* prompt, char* buffer);
// Copies a word up to a tab, blank or the end; "##cbf_toolongspec" when it does not fit.
int CBF_ScanArgumentWord(char* buffer, int size, char quote);

// ---- Files -------------------------------------------------------------------------------
// File flags: low byte the FileKind; bits 0x300 what an absent name gives.
constexpr std::uint32_t CBF_FILE_REQUIRED = 0x000;
constexpr std::uint32_t CBF_FILE_DEFAULTNAME = 0x100;  // "zq7" with the default extension
constexpr std::uint32_t CBF_FILE_OPTIONAL = 0x200;     // an empty name and result 0
constexpr std::uint32_t CBF_FILE_LASTNAME = 0x300;     // the last file name
// A name with wildcards is read as it stands, without the file dialog (the caller gives wildcard
// names a meaning of its own).
constexpr std::uint32_t CBF_FILE_AS_TYPED = 0x2000;
int CBF_ReadFileArg(char* destination, std::uint32_t flags);
// The name an absent file name gives with CBF_FILE_LASTNAME (an editor offers its last file).
void CBF_SetLastFileName(const char* name);
// While on (CD.<command>, execute mode), the next file name read first changes to its directory
// and leaves the name alone to the command; the flag goes off with it.
void CBF_SetChangeToFileDirectory(bool on);
int CBF_ReadDirectoryArg(char* destination);
void CBF_GetDefaultExtension(int kind, char* out);
// A kind's default extension from now on (at most CBF_EXTENSION_LENGTH characters; empty: none).
void CBF_SetDefaultExtension(int kind, const char* extension);
constexpr int CBF_EXTENSION_LENGTH = 9;
constexpr int CBF_KIND_BACKUP = 9;   // the extension of backup files

// Numbers in plain text: the radix used is stored in *radix_used; *cursor moves behind.
std::uint64_t CBF_ParseNumberText(const char** cursor, int radix, int* radix_used);

int CBF_EndOfArguments();

// ---- Softkeys ----------------------------------------------------------------------------
// Fills n slots from the description of entry; slot n-1 is always "previous ".
void CBF_FillSoftkeys(const ArgumentContext* entry, const CommandEntry** softkeys, int n,
                      bool first_above_base);
void CBF_ClearSoftkeyTexts(const CommandEntry** softkeys, int n);
extern const CommandEntry CBF_EmptySoftkey;
extern const CommandEntry CBF_OtherSoftkey;
extern const CommandEntry CBF_PreviousSoftkey;
extern const CommandEntry CBF_PreviousSoftkeyLocked;

// Tests: last file name and remembered texts cleared.
void CBF_ResetArgumentReaders();
