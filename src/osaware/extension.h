// Extensions: PowerPC code loaded from a file into a private image, run in the interpreter, that
// registers routines answering the debugger's questions about a target operating system. This is
// the file format, the loader, the EXTension group, the routine runner and the definitions.
#pragma once
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/cmd.h"
#include "osaware/ppcsim/ppcsim.h"

// The file: a 72-byte header, tagged lengths, the segments.
inline constexpr char EXT_START_MAGIC[] = "ZQ7M";   // with its zero byte: 5 bytes
inline constexpr char EXT_END_MAGIC[] = "ZQ7E";
inline constexpr std::size_t EXT_HEADER_SIZE = 72;
inline constexpr std::size_t EXT_VERSION_AT = 5, EXT_NAME_AT = 54, EXT_NAME_SIZE = 18;
inline constexpr std::uint32_t EXT_VERSION_MAX = 3;
inline constexpr std::uint32_t EXT_DEFAULT_DATA_ADDRESS = 0x10000;
inline constexpr std::uint32_t EXT_DEFAULT_HEAP = 0x1000;   // heap beyond the data address before version 3
inline constexpr int EXT_PARAMETERS = 20;

// Which kind of extension routine runs (the trap services look at it).
enum ExtContext : std::uint8_t {
    EXT_CTX_NONE = 0,
    EXT_CTX_INIT = 1,
    EXT_CTX_COMMAND = 2,
    EXT_CTX_SETUP = 3,
    EXT_CTX_TEXT = 4,
    EXT_CTX_REDRAW = 5,
    EXT_CTX_LIST_START = 6,
    EXT_CTX_LIST_RECORD = 7,
    EXT_CTX_LIST_ENTRY = 8,
    EXT_CTX_STATISTICS_START = 9,
    EXT_CTX_STATISTICS_RECORD = 10,
    EXT_CTX_TASK_STATE_START = 11,
    EXT_CTX_TASK_STATE_RECORD = 12,
    EXT_CTX_TASK_NUMBER = 13,
    EXT_CTX_TASK_NAME = 14,
    EXT_CTX_FUNCTION = 15,
    EXT_CTX_LIST = 16,
    EXT_CTX_TASK_STACK = 17,
    EXT_CTX_MAGIC = 18,
    EXT_CTX_WINDOW_CHECK = 19,
    EXT_CTX_WINDOW_DESTROY = 20,
    EXT_CTX_LOCAL_MENU = 21,
    EXT_CTX_MODULES = 22,
};

// The routines and records an extension registered, by definition trap (0x101 to 0x112).
inline constexpr std::uint32_t EXT_DEF_FIRST = 0x101, EXT_DEF_LAST = 0x112;
enum ExtDefinition : std::uint32_t {
    EXT_DEF_COMMAND = 0x101,
    EXT_DEF_FUNCTION = 0x102,
    EXT_DEF_ANALYZER_LIST = 0x103,
    EXT_DEF_ANALYZER_STATISTICS = 0x104,
    EXT_DEF_ANALYZER_TASK_STATE = 0x105,
    EXT_DEF_TASK_ID = 0x106,
    EXT_DEF_TASK_NAME = 0x107,
    EXT_DEF_TASK_LIST = 0x108,
    EXT_DEF_TASK_STACK = 0x109,
    EXT_DEF_TASK_STACK_EX = 0x10A,
    EXT_DEF_CONTEXT = 0x10C,
    EXT_DEF_TRANSLATION = 0x10D,
    EXT_DEF_MAGIC = 0x10E,
    EXT_DEF_SPACE_IDS = 0x110,
    EXT_DEF_MODULES = 0x112,
};
std::uint32_t EXT_Definition(std::uint32_t trap);
void EXT_SetDefinition(std::uint32_t trap, std::uint32_t value);
bool EXT_Loaded();

// The loaded image (text at 0, the data region around the data address), its parameters, its
// version and the generation, which every reset advances.
const PpcImage& EXT_Image();
std::uint32_t EXT_Parameter(std::uint32_t index);   // 0 outside the 20
std::uint32_t EXT_Version();
std::uint32_t EXT_Generation();
std::uint8_t* EXT_PersistentData();
int EXT_DebugLevel();
// 0 to 2; a higher level prints "Allowed Debug Values: 0/1/2" and keeps the level.
void EXT_SetDebugLevel(int level);

// Loads a file (search path, then the system directory) with its 20 parameters; a format error
// prints its text and raises "#task_invmagic" with nothing loaded. True when the initialisation ran.
bool EXT_Load(char* name, const std::uint32_t* args);
// Loads a file's bytes: "" when it loaded and initialised, else the message of the format error
// (nothing is loaded then; an initialisation that failed answers "-").
std::string EXT_LoadImage(const std::vector<std::uint8_t>& bytes, const std::uint32_t* args);
// Unloads: the generation moves on, every definition goes, the reserved task ids become 0 and 1.
void EXT_Reset();

// The EXTension group of the debugger's table.
CommandEntry& EXT_CommandGroup();

// A call of an extension routine on its own register record and copy of the data region.
struct ExtCall {
    PpcRegisterRecord record;
    std::vector<std::uint8_t> data;
    std::uint32_t result = 0;
    // True when the run ended normally with an answer other than 0 and -1.
    bool Answered() const { return record.runResult == 0 && result != 0 && result != 0xFFFFFFFFu; }
    // A big-endian word of the routine's memory (0 outside it).
    std::uint32_t Word(std::uint32_t address);
};
// Runs a routine in the calling context on a fresh copy of the persistent data (or on the given
// buffer of the data region's size).
// A call over a fresh copy of the persistent data, not run: its words read the image.
void EXT_PrepareCall(ExtCall& call);
void EXT_Run(ExtCall& call, std::uint32_t routine, int context, const char* format, ...);
void EXT_RunOn(ExtCall& call, std::uint8_t* data, std::uint32_t routine, int context, const char* format, ...);
int EXT_Context();

// A request of another instance to the debug stub (its first bytes 0x10 and 3); the answer goes
// back to the sender over the InterCom link. Senders off this host are not answered.
void EXT_PpcDebugStub(const std::uint8_t* request, int length, const std::uint8_t* sender);

// Extension commands: a definition (trap 0x101) appends one to the EXTension group; the handler
// runs its routine and the set-up routine it answers, then the display that one describes.
void EXT_DefineCommand(PpcRegisterRecord* record);
int EXT_CommandHandler(CommandValue routine);
// The EXTension group's included table becomes this one (enabled); the reset restores none.
void EXT_EnableCommands(const CommandEntry* table);
void EXT_ResetCommands();
// Extension windows: a display of type 1 or 3 opens one on a copy of the command's call; its
// redraw routine prints the body. The window services of a redraw (line ends, room, column tabs):
// true when the trap is one of them and a window is being drawn. A window of an older load is
// marked failed and stays empty.
struct WindowRecord;
void EXT_OpenWindow(ExtCall& call, std::uint32_t type, std::uint32_t layout, std::uint32_t text, std::uint32_t redraw);
bool EXT_WindowOutput(PpcRegisterRecord& c, std::uint32_t trap);
bool EXT_WindowFailed(WindowRecord* w);
// A marked item's closing cell after the output that follows it (trap 0x400).
void EXT_CloseMarker();
// The window's check, destroy and local-menu routines (traps 0x711 to 0x713): chosen by the set-up
// routine of a command (the check and destroy routines also by a redraw), the state reset before
// each set-up.
void EXT_WindowRoutine(PpcRegisterRecord& c, std::uint32_t trap);
void EXT_BeginWindowSetup();
// The tag the output of a redraw carries: its last item's, 0 before the first or outside a redraw.
std::uint32_t EXT_ItemTag();
void EXT_ResetWindowsForTests();

// Extension functions: a definition (trap 0x102) adds one to the expression language, answering
// how many there are; the reset removes them.
std::uint32_t EXT_DefineFunction(PpcRegisterRecord* record);
void EXT_ResetFunctions();
// The output services (0x400 to 0x453) while a display routine prints: true when the trap is one
// of them (done, or nothing outside a display).
bool EXT_Output(PpcRegisterRecord& c, std::uint32_t trap);
// The display format of 0x400: %c, %d, %x, %s, %S with a width of one or two digits, %16x from a
// register pair starting at an odd register; arguments from register `next` on.
std::string EXT_FormatOutput(PpcRegisterRecord& c, const char* format, unsigned next);
// The argument services of an extension command (traps 0x511 to 0x514): a number, a string, a value
// or a string, a keyword of a table; nothing outside a command.
void EXT_ReadArgument(PpcRegisterRecord& c, std::uint32_t trap);
// The class word of target accesses back to the one TASK.ACCESS set.
void EXT_RestoreAccessClass();

// The trace-record services (0x801 and 0x802) and the task-state tracking (0xB03) of the
// analyzer's per-record routines; nothing outside them.
void EXT_TraceService(PpcRegisterRecord& c, std::uint32_t trap);
void EXT_TrackTaskState(PpcRegisterRecord& c);
// The command format of 0x40F, 0xA01 and 0xA11: %d, %x, %s, %2x, %4x, %8x and %16x (a pair from
// an odd register), the arguments from register `next` on.
std::string EXT_FormatCommand(PpcRegisterRecord& c, const char* format, unsigned next);
// Target accesses of the services by the extension's access class: 1 when done. In a window
// redraw each sets (failed) or clears (done) the window's error mark.
int EXT_ReadTarget(std::uint32_t address, std::uint8_t* bytes, std::uint32_t count);
int EXT_WriteTarget(std::uint32_t address, const std::uint8_t* bytes, std::uint32_t count);
void EXT_MarkWindowAccess(bool done);
// A name argument of a service: null when it leaves its region or is longer than 200 characters.
const char* EXT_NameArgument(PpcRegisterRecord& c, std::uint32_t address);
// The symbol services (traps 0x201 to 0x208).
void EXT_SymbolService(PpcRegisterRecord& c, std::uint32_t trap);
// The trap service of every run.
void EXT_Trap(PpcRegisterRecord* record);

void EXT_ResetForTests();
