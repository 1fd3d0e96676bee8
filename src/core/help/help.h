// The online manual: a database file of message texts and help topics, looked up by MessageKey.
//
// MessageKey forms: "##word" an argument error (kind 2, the message line marks the failing
// argument), "#word" a message (kind 1), "_word" a help topic (kind 3), "!!text" a literal text
// (never looked up), anything else a plain key (kind 0, the help keys of commands). A key is at most
// 25 characters; the first 17 characters behind the prefix take part in the lookup, compared in
// upper case; every character must lie between '!' and '_' after upper-casing.
//
// Database layout (little-endian; positions are 24-bit):
//   0    four 16-byte header records, bytes 13-15 of each a position: topic base, end of the topic
//        text, keyword index, word-set table
//   64   16-byte key index records until one whose first byte is 0: packed key (13 bytes),
//        position of the topic's first line (3 bytes)
//   topic base: lines ended by LF; message texts are single lines in which 12 n ... 3 inserts
//        inserted string n in place of the placeholder, 1 and 3 are skipped and 0 ends the text
//   keyword index: {keyword (14 bytes, 0- or '*'-terminated), u16 word number} until a 0 record
//   word-set table: {up to six u16 word numbers, 0-terminated, u8 0, 3-byte topic position}
#pragma once
#include <cstdint>
#include <string>

inline constexpr int HELP_KEY_MAX = 25;
inline constexpr int HELP_KEY_CHARS = 17;
inline constexpr int HELP_PACKED_KEY = 13;
inline constexpr int HELP_RECORD = 16;
inline constexpr int HELP_HEADER = 64;
inline constexpr int HELP_TOPIC_LINE_MAX = 4096;
inline constexpr int HELP_INSERTED_STRINGS = 64;
inline constexpr int HELP_INSERTED_LENGTH = 255;
inline constexpr int HELP_FILE_NAME_STRING = 48;  // the file name of the last file error
// The message parameter of the error being raised (a script line number, an expected type name,
// a function name ...): "{2}" in a message text.
inline constexpr int HELP_PARAMETER_STRING = 2;
inline constexpr std::uint32_t HELP_SHORT_MANUAL = 500000;

// Message-line attributes and the marker under a failing argument.
inline constexpr std::uint32_t HELP_ATTR_TEXT = 0x85;
inline constexpr std::uint32_t HELP_ATTR_INSERTED = 0x87;
inline constexpr std::uint8_t HELP_MARKER = 0x1E;

// ---- Keys (pure) ---------------------------------------------------------------------------
// 2 "##", 1 "#", 3 "_", 0 plain; -1 for a literal "!!" text.
int HELP_KeyKind(const char* key);
// Packs a key for the index; false when the key can never be found (too long, bad character).
bool HELP_PackKey(const char* key, std::uint8_t out[HELP_PACKED_KEY]);
// The key of a packed index record: prefix of its kind, then its characters up to the first 0.
std::string HELP_UnpackKey(const std::uint8_t packed[HELP_PACKED_KEY]);

// ---- The manual ----------------------------------------------------------------------------
// Start-up: "man.zq7" in the system directory, else "simman.zq7"; a gzip-packed manual is first
// unpacked in place. Messages go to the message line; nothing raises. Without a system directory
// the manual is the one of the program's data folder (HELP_SetProgramPath).
void HELP_OpenOnlineManual();
// The program's own file (its module path, from the front end). Its data folder is the folder the
// program is in when the manual is there (a build tree), else <folder>/../share/zq7 (installed).
void HELP_SetProgramPath(const char* modulePath);
// Opens the database at a full path (the start-up's second half, also used by tests): 1, or 0.
int HELP_OpenManualFile(const char* path);
void HELP_CloseManual();
bool HELP_ManualIsOpen();
bool HELP_IsShortManual();             // topic text below 500,000 bytes
std::uint32_t HELP_HeaderPosition(int record);  // 0..3

// The current key: the buffer every lookup reads.
void HELP_SetCurrentKey(const char* key);
const char* HELP_CurrentKey();
// 1 found (topic position stored), 0 not found or not a valid key, -1 manual unreadable.
int HELP_LookupKey();
// HELP_LookupKey; on -1 shows the file-error text, on 0 the key and " (not in help database)",
// both as fatal messages.
int HELP_FindKey();
std::uint32_t HELP_TopicPosition();
void HELP_SetTopicPosition(std::uint32_t position);

// Positioning: -1 with the error text "online manual not ready" when the manual is not open.
int HELP_SeekManual(std::uint32_t position);
int HELP_SeekManualLines(int lines);
// The text of the last manual error ("online manual not ready", or the file error's).
const char* HELP_ErrorText();

// Reverse lookup: the key of the topic that holds the line `lines` lines after `position`, and
// the line's offset from the topic's indexed line (-1 for its heading). 1, or -1.
int HELP_KeyOfPosition(std::uint32_t position, int lines, std::string* key, int* offset);
// Word number of a keyword, or -1.
int HELP_FindKeyword(const char* word);
// Searches the word-set table from offset for a record holding exactly n numbers of the
// zero-terminated ascending list; the offset behind it (topic position stored), 0 at the table's
// end, -1 on a read failure.
std::int32_t HELP_FindWordSet(const std::uint16_t* words, std::uint32_t offset, int n);
// Moves the topic position back to the start of the line before it (not before the topic base).
void HELP_StepBackOneLine();
// The line of the topic text at `position` (without its LF) and the position behind it; -1 at the
// end of the topic text or on a read failure (the error text is set).
std::int64_t HELP_ReadLine(std::uint32_t position, std::string* line);

// The help file of the external viewer, looked for in the system directory once the manual is
// open: with a nonzero viewer option (the display's capability answer) "simman.hlp" for the
// short manual, else "man.hlp" in GUI mode 2, else "manhh.hlp". External help is on when it
// exists, in GUI mode 2 or when HHPATH or HHHOME is set.
void HELP_FindExternalHelp(int viewerOption, int guiMode);
const char* HELP_ExternalHelpPath();  // "" when none was found
bool HELP_ExternalHelpOn();
// The display's part of the start-up: viewer option and GUI mode for HELP_OpenOnlineManual.
void HELP_SetDisplayOptions(int viewerOption, int guiMode);

// ---- Message texts -------------------------------------------------------------------------
// Shows the text of key on the message line: 1 shown, 0 not found, -1 database error.
int HELP_GetMessageText(const char* key);
// Reads the first line of the topic found and renders it on the message line: 1, or -1.
int HELP_ReadTopicText();
// Renders a message text for a key of `kind`, marking `errorColumn` for kind 2.
void HELP_ShowMessageLine(const std::uint8_t* text, int length, int kind, int errorColumn);
// The plain text a key shows (what HELP_GetMessageText puts on the message line, without the
// marker and the padding): a front end without a message line of its own shows this. Result as HELP_GetMessageText.
int HELP_LookupMessage(const char* key, std::string* text);

void HELP_SetInsertedString(int n, const char* text);
const char* HELP_InsertedString(int n);

// The message line's cells: character in bits 0-7, attribute above.
void HELP_SetMessageLineWidth(int width);  // the screen width, 80 at start
int HELP_MessageLineWidth();
int HELP_MessageLineLength();              // cells of the last text rendered
std::uint32_t HELP_MessageLineCell(int column);
std::string HELP_MessageLineText();        // the characters of the whole line
const std::string& HELP_LastFatalText();   // "" when none since the reset

// Tests: close the manual, forget keys, strings, the message line and the search positions.
void HELP_Reset();
