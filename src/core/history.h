// Command history (a ring of typed commands for recall and the HISTory window), the file history
// (the last five commands that opened a file) and the three recall lists of remembered arguments.
#pragma once
#include "core/cmd.h"

// ---- Command history -----------------------------------------------------------------------
inline constexpr int COM_HISTORY_MAX = 100000;
// A ring for n commands (n x 102 + 4,200 bytes); empties the command history, the recall
// position, the file history and the three recall lists.
void COM_SetHistorySize(int n);
int COM_HistorySize();
// Appends the line as the newest entry unless it equals the newest; resets the recall position.
void COM_AddCommandHistory(const char* line);
// The next older / newer entry containing the search text (letters folded); "" when none.
const char* COM_HistoryPrevious();
const char* COM_HistoryNext();
void COM_ResetHistoryCursor();
int COM_HistoryCount();
const char* COM_HistoryEntry(int index);   // 0 oldest
int COM_HistoryRecallIndex();              // the entry being recalled (0 oldest), -1 none
const char* COM_HistorySearchText();

// ---- File history --------------------------------------------------------------------------
inline constexpr int COM_FILE_HISTORY = 5;
// A command that opened a file names the help key of its family (":velquist" for DO ...); when
// that command completes as a typed one, it is entered into the file history.
void COM_SetFileLabel(const char* label);
void COM_RecordFileOfCommand(const char* line);
void COM_AddFileHistory(const char* label, const char* command, const char* directory);
// The menu texts, newest first, each zero-terminated, an empty text last. Returns the bytes used.
int COM_FileHistoryText(char* buffer, int size);
// True once after the file history changed (the File menu's recent files are sent again).
bool COM_TakeFileHistoryChange();
void COM_RunFileHistoryEntry(int n);
// Entry n (0 newest .. 4): fields, or null when empty.
struct FileHistoryEntry {
    char command[257];
    char directory[257];
    char label[32];
};
const FileHistoryEntry* COM_FileHistoryEntry(int n);

// ---- Recall lists --------------------------------------------------------------------------
enum : int { COM_RECALL_HLL = 0, COM_RECALL_ADDRESS = 1, COM_RECALL_RANGE = 2 };
inline constexpr int COM_RECALL_ENTRIES = 10;
// length -1: up to the terminator. 32 when the text was too long (not stored), else 0.
int COM_AddRecallEntry(int list, const char* text, int length);
void COM_AddHllRecall(const char* text);
void COM_AddAddressRecall(const char* text);
void COM_AddRangeRecall(const char* text);
// The n-th newest entry (wrapping) into buffer (257 bytes); nonzero and "" when it is empty.
int COM_GetRecallEntry(int list, int n, char* buffer);
int COM_GetHllRecall(int n, char* buffer);
int COM_GetAddressRecall(int n, char* buffer);
int COM_GetRangeRecall(int n, char* buffer);
// The non-empty entries newest first, separated by the byte 1 (buffer of 10 x 257 bytes).
void COM_ListRecall(int list, char* buffer);
void COM_ListHllRecall(char* buffer);
void COM_ListAddressRecall(char* buffer);
void COM_ListRangeRecall(char* buffer);

// ---- HISTory group -------------------------------------------------------------------------
const CommandEntry* COM_HistoryGroupTable();
int COM_HistoryGroup(CommandValue subTable);
// The STOre item of the HISTory group.
int COM_StoreHistory(CommandValue);

// Tests: size 10 and everything empty.
void COM_ResetHistory();
// The file and recall lists alone (COM_SetHistorySize empties them as well).
void COM_ClearFileAndRecallLists();
