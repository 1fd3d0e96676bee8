// The debugger device: its descriptor ("B::"), hooks, state line, functions and reset sequence,
// and the run notifications the go and step engine sends.
#pragma once
#include <cstdint>
#include <string>

#include "core/exprvalue.h"

struct ModuleDescriptor;
struct CommandEntry;

ModuleDescriptor* EMU_DebuggerDescriptor();

void EMU_ModuleInit();
void EMU_PollWhileRunning(int flag);
void EMU_CleanupPoll();
void EMU_ModuleExit();
int EMU_ModuleInfo(int code);
void EMU_ResetSequence(int mode);
void EMU_AttachHost(int force);

void EMU_PreGoHooks();
void EMU_BeginRun();
void EMU_BroadcastStop(int a);
void EMU_CountQueuedStepKeys();
void EMU_ReadRegistersNow();
// Counts the changes of the target (each run, VM step and load): windows that age their
// highlights compare it with the count they saw.
void EMU_MarkTargetChanged();
std::uint32_t EMU_TargetChangeCount();

// EMU_STATE_LINE fills the state line (43 characters, one highlight byte per field) and returns
// its length; EMU_PC_LINE prints the program-counter line shown under it through the current
// output routines (nothing when no address is known) and returns 0.
enum : int { EMU_PC_LINE = 0, EMU_STATE_LINE = 1 };
int EMU_FormatStateLine(int mode, char* text, std::uint8_t* highlights);

// The script event of a stop: "PBREAKAT 0x..." when a script handles the PC, else "PBREAK".
std::string EMU_StopEventName();

// The Data group holds the debugger's own commands and, behind them, the part each higher unit
// adds, in this order whichever registers first. A part is a sub-table (its form header skipped).
enum EmuDataPart { EMU_DATA_MEMORY, EMU_DATA_LIST, EMU_DATA_LOADERS, EMU_DATA_TRACE };
void EMU_AddDataCommands(EmuDataPart part, const CommandEntry* table);
// The handler of the group's default entry (the memory dump).
void EMU_SetDataDumpHandler(int (*dump)(std::intptr_t));
// The symbol database's sYmbol group (a table of its group record), and its STOre SPATH routine.
void EMU_SetSymbolCommands(CommandEntry* table);
void EMU_SetSourcePathStore(int (*store)(std::intptr_t));
// Task awareness's command groups of the debugger (a table of its group records).
void EMU_SetTaskCommands(CommandEntry* table);
// The views layer's command groups of the debugger (a table of includes).
void EMU_SetViewsCommands(CommandEntry* table);

// The symbol database's readers of symbol paths and section names (the device's _SYMBOL and
// _SEGMENT functions, first and third record of its table); without them symbols are "not
// available".
void EMU_SetSymbolFunctions(ParFunctionHandler symbol, ParFunctionHandler segment);
// The symbol group of the debugger's expression functions (its end record is linked on here).
void EMU_SetSymbolFunctionTable(FunctionEntry* table);

void EMU_ResetDeviceForTests();
