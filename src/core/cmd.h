// The command interpreter: command tables, the word reader, matching and dispatching, and the entry
// points that run a line (check mode while typing, execute mode on Enter, nested runs of texts).
#pragma once
#include <cstdint>

struct CommandEntry;
struct ModuleDescriptor;

// The value word of a record: a number, a sub-table (groups, includes), the address of a flag byte.
using CommandValue = std::intptr_t;
using CommandHandler = int (*)(CommandValue value);

// One record of a command, sub-command, option, keyword or softkey table. Tables are static arrays
// ended by a record whose flag word is 0.
struct CommandEntry {
    std::uint32_t flags;     // kind in bits 0-4, CMD_DISABLED, CMD_LOCKED, CMD_LOCKGROUP1/2, CMD_HIDDEN
    const char* keyword;     // upper-case short form, compared exactly; may be null or empty
    const char* alias;       // upper-case long form; for kind 11 a writable text buffer
                             // of CBF_REMEMBER_TEXT bytes (or null)
    const char* label;       // 9-character softkey and help text
    CommandValue value;      // passed to the handler
    CommandHandler handler;  // may be null
    const char* help;        // help topic, may be null
};

inline constexpr std::uint32_t CMD_KIND_MASK = 0x1F;
inline constexpr std::uint32_t CMD_DISABLED = 0x40;
inline constexpr std::uint32_t CMD_LOCKED = 0x80;
inline constexpr std::uint32_t CMD_LOCKGROUP1 = 0x100;
inline constexpr std::uint32_t CMD_LOCKGROUP2 = 0x200;
// A keyword this configuration does not have: never matched (a typed one is an unknown command,
// not a locked one) and never offered.
inline constexpr std::uint32_t CMD_HIDDEN = 0x400;

enum CommandKind : std::uint32_t {
    CMD_COMMAND = 1,
    CMD_SUBCOMMAND = 2,
    CMD_DEVICE = 3,
    CMD_PREFIX = 5,
    CMD_KEYWORD = 6,
    CMD_INCLUDE = 7,
    CMD_REMEMBER = 11,
    CMD_SOFTKEY = 12,
    CMD_GROUP = 14,
    CMD_HEADER = 15,
    CMD_CHOICE = 16,
    CMD_CHOICE2 = 17,
};

inline constexpr int CBF_LINE_SIZE = 4200;    // execution buffer and command-line text
inline constexpr int CBF_WORD_MAX = 19;       // longest command word
inline constexpr int CBF_REMEMBER_TEXT = 260; // text buffer of a remembered-argument record

// Word-end classes of the last word read.
enum : int { CBF_END_DOT = 1, CBF_END_COLON = 3, CBF_END_BLANK = 9 };

// Table value helpers: a sub-table or a flag byte kept in the value word.
inline CommandValue CBF_TableValue(const CommandEntry* table) {
    return reinterpret_cast<CommandValue>(table);
}
inline const CommandEntry* CBF_ValueTable(CommandValue value) {
    return reinterpret_cast<const CommandEntry*>(value);
}
inline std::uint32_t CBF_Kind(const CommandEntry* e) { return e->flags & CMD_KIND_MASK; }

// ---- Running lines -------------------------------------------------------------------------
// Executes a text as a command of the current device (nested runs allowed). 1 completed, 0 when an
// error unwound it or the line was too long. The caller's parse state, failed flag, argument stack
// and current device are restored afterwards.
int CBF_ExecuteCommand(const char* text);
// Runs fn with the argument readers reading `text` (execute mode, string execution), as a nested
// run: its own argument stack and recovery point, the caller's parse state and failed flag back
// afterwards. 1 when fn returned, 0 when an error unwound it (the key: CBF_LastRaisedKey). The
// definition-language compilers read their statements this way.
int CBF_RunOverText(const char* text, void (*fn)(void*), void* arg);
// Executes a text as if typed on the command line of the command-line device (history, error column).
int CBF_ExecuteWithPrompt(const char* text);
// Executes a script line in execute mode 2 with string execution on.
int CBF_CheckCommandLine(const char* text);
// Parses (execute mode 0) or executes the command line (prompt buffer plus command-line text).
int CBF_ProcessInputLine();
// Runs the execution buffer with repeats; 1 when the command did not fail.
int CBF_RunLine();
// End-of-command processing (only while execute mode is on); result 0 failure, 1 done, 2 selected.
void CBF_EndCommand(int result);

// ---- Words and tables ----------------------------------------------------------------------
void CBF_ReadCommandWord();
const CommandEntry* CBF_MatchCommand(const CommandEntry* table);
int CBF_DispatchCommand(const CommandEntry* table);
int CBF_ReadKeywordAndRun(const CommandEntry* table);
int CBF_RunKeywordInTable(const CommandEntry* table);
int CBF_RunSubKeyword(const CommandEntry* table);
int CBF_RunSubKeywordIn(const CommandEntry* table);
int CBF_DispatchGroup(CommandValue subTable);
int CBF_RunMatchedEntry(CommandValue subTable);
int CBF_TryKeywordRun(const CommandEntry* table);
int CBF_ReadOptionalKeyword(const CommandEntry* table);
const CommandEntry* CBF_FindCommandEntry(const CommandEntry* table, const char* name);
int CBF_RunModuleCommand(ModuleDescriptor* device);
void CBF_SelectModule();
void CBF_UseModuleFunctions();
const void* CBF_ModuleFunctions();   // the function table searched first (the current device's)
void CBF_AssignMacro(const char* equals);

// ---- Table maintenance ---------------------------------------------------------------------
// Tables are edited in place, so these take writable tables.
void CBF_LockAllCommands(CommandEntry* table);
void CBF_UnlockAllCommands(CommandEntry* table);
void CBF_SetAllCommandsLocked(CommandEntry* table, int on);
void CBF_DisableAllCommands(CommandEntry* table);
void CBF_EnableAllCommands(CommandEntry* table);
CommandEntry* CBF_EnableAllCommandsEnd(CommandEntry* table);
void CBF_LockCommand(CommandEntry* table, const char* name, int on);
void CBF_DisableCommand(CommandEntry* table, const char* name, int on);
void CBF_LockMarkedCommands(CommandEntry* table, int on);
void CBF_LockMarkedCommands2(CommandEntry* table, int on);

// ---- Cursor tests --------------------------------------------------------------------------
bool CBF_AtWordEnd();
bool CBF_AtArgumentEnd();
bool CBF_AtBlank();
int CBF_SkipBlanks();
// The cursor when text remains; at the end the execute mode when executing, else a quiet stop.
const char* CBF_RequireMoreInput();

// ---- Parse state (read by the argument readers and the error routines) --------------------
const char* CBF_Cursor();
void CBF_SetCursor(const char* p);
const char* CBF_LineStart();
// The executed line as the log keeps it and as a user would type it again: a line that names its
// own device ("B::...") without the prompt put before it.
const char* CBF_LoggedLine();
int CBF_CursorColumn();              // cursor - line start
int CBF_ExecuteMode();               // 0 check, 1 execute, 2 script line
void CBF_SetExecuteMode(int mode);
int CBF_StringExecution();           // 0 typed, 1 text run, 2 silent run
void CBF_SetStringExecution(int mode);
const char* CBF_WordBuffer();
int CBF_WordEnd();
const char* CBF_WordStart();
bool CBF_LockedMatchSeen();
int CBF_CommandStart();              // column of the line's first command word, -1 none
const char* CBF_CommandPrompt();     // prompt in force when it was read
void CBF_NoteCommandStart(const CommandEntry* record);
int CBF_RepeatCount();
void CBF_SetRepeatCount(int n);
char* CBF_ExecutionBuffer();
int CBF_PromptEnd();                 // column behind the prompt in the execution buffer

// Help topics (set by argument records of kinds 1-3 and 14).
const char* CBF_HelpTopic();
const char* CBF_PendingHelpTopic();
void CBF_SetHelpTopic(const char* topic);
void CBF_ClearHelpTopics();

// The command line as the core keeps it for the front end's editor: prompt buffer, text and cursor.
const char* CBF_PromptBuffer();
char* CBF_CommandLineText();
int CBF_CommandLineCursor();
void CBF_SetCommandLine(const char* text, int cursor);

// Input context in force: the command line, a window's edit line, or none (a text run).
enum : int { CBF_INPUT_NONE = 0, CBF_INPUT_COMMANDLINE = 1, CBF_INPUT_WINDOW = 2 };
int CBF_InputContextKind();
void CBF_SetInputContextKind(int kind);

// A repeat stops after a line that showed a message when this setting is on.
void CBF_SetStopRepeatOnMessage(bool on);
// Suppresses the command log for the current command (LOG commands end their own command).
void CBF_SuppressLogging(bool on);

// Tests: back to the start state (general device prompt, empty buffers, check mode).
void CBF_ResetInterpreter();
