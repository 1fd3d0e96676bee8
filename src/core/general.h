// The general device ("::"): its descriptor and command table, the program end (QUIT, ABORT), the
// radix mode, the zero point, the search path, the host date and time routines.
#pragma once
#include <cstdint>

struct CommandEntry;
struct FileObject;
struct ModuleDescriptor;

ModuleDescriptor* GEN_GeneralDescriptor();
// The top table of the general device, which the composition root assembles from every layer's
// general commands (the devices table include first, then the os table) and installs.
const CommandEntry* CBF_GeneralCommandTable();
void CBF_SetGeneralCommandTable(const CommandEntry* table);
void GEN_SetGeneralFunctionTable(const void* table);   // the general expression functions
// The core's own general commands: PATH, ABORT and QUIT.
const CommandEntry* COM_OsCommandTable();

// ---- Program end ---------------------------------------------------------------------------
// The QUIT sequence: an armed AutoSTOre is written; a quit script that has not run yet is run
// instead of ending (it is expected to end with QUIT); otherwise every device's event hook with 0
// and HOST_ExitWithHooks. Returns only when the quit script was started.
void HOST_QuitProgram(int code);
// Every exit hook, then the front end's quit path (drivers shut down, exit code 0).
[[noreturn]] void HOST_ExitWithHooks(int code);
// ABORT: every device's event hook with -1, then the front end's quit path; no AutoSTOre, no quit
// script, no exit hooks.
[[noreturn]] void HOST_AbortProgram(int code);
// The quit script named by SETUP (empty: none) and whether it has run.
void COM_SetQuitScript(const char* name);
const char* COM_QuitScript();
bool COM_QuitScriptHasRun();
// The script SETUP remembers for a restart (empty: none).
void COM_SetRestartScript(const char* name);
const char* COM_RestartScript();
// SETUP.HOLDDIR: a host command leaves the current directory as it was.
void COM_SetHoldDirectory(bool on);
bool COM_HoldDirectory();
// SETUP.WARNSTOP: a warning shown while a script runs stops the script.
void COM_SetWarnStop(bool on);
bool COM_WarnStop();

// ---- Result text ---------------------------------------------------------------------------
// The text a command shows as its result: the message line, and AREA 0 when typed.
void COM_PrintResult(const char* text);

// ---- Zero point ----------------------------------------------------------------------------
std::int64_t COM_ZeroPoint();
void COM_AddToZeroPoint(std::int64_t delta);   // calls the changed hook
void COM_SetZeroChangedHook(void (*hook)());

// ---- Search path ---------------------------------------------------------------------------
inline constexpr int COM_SEARCH_PATH_MAX = 10;
inline constexpr int COM_SEARCH_PATH_AREA = 4200;
// Expands the directory relative to the current one (a bad name is skipped) and appends it;
// "#com_tmspath" when 10 are held or the texts would pass 4,199 characters.
void COM_AddSearchPath(const char* directory);
void COM_ClearSearchPath();
int COM_SearchPathCount();
const char* COM_SearchPathEntry(int index);
void COM_ShowSearchPath();
// Opens name; when that fails, tries every search directory with the name's file part and on
// success copies the found path into name (FILE_PATH_MAX bytes). The file of the first success,
// else the last failure (null).
FileObject* COM_OpenOnSearchPath(char* name, std::uint32_t flags);

// ---- Date and time -------------------------------------------------------------------------
struct DateTimeRecord {
    std::uint16_t second, minute, hour, day, month, year;  // month 0-11, year four digits
    std::uint32_t seconds;                                  // time in seconds
};
void COM_ReadDateTime(DateTimeRecord* out);
std::int64_t COM_ReadTimeStamp();
std::int64_t COM_ReadTimeOfDay();
// "hh:mm:ss" into buffer (at least 9 bytes).
void COM_FormatTime(char* buffer, int hour, int minute, int second);
void COM_FormatTimeText(char* buffer, const DateTimeRecord& t);
// "d. Mon yyyy" into buffer (at least 16 bytes).
void COM_FormatDate(char* buffer, int day, int month, int year);
void COM_FormatDateText(char* buffer, const DateTimeRecord& t);
void COM_GetDate(int* year, int* month, int* day);

// Tests: zero point 0, no hook, empty search path, no quit script.
void GEN_ResetGeneral();
