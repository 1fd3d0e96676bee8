// The debugger device: its descriptor ("B::"), hooks, state line, functions and reset sequence,
// and the run notifications the go and step engine sends.
#pragma once
#include <cstdint>
#include <string>

struct ModuleDescriptor;
struct CommandEntry;

ModuleDescriptor* EMU_DebuggerDescriptor();
// The symbol and segment readers of the debugger's expression functions (first and third record of
// its table): the symbol database's once it is wired, the general table's "no symbols" before.
void EMU_SetSymbolFunctions(void (*symbol)(void* result, void* const* args),
                            void (*segment)(void* result, void* const* args));

void EMU_ModuleInit();
void EMU_PollWhileRunning(int flag);
void EMU_CleanupPoll();
void EMU_ModuleExit();
int EMU_ModuleInfo(int code);
void EMU_ResetSequence(int mode);
void EMU_AttachHost(int force);

void EMU_PreGoHooks();
void EMU_BeginRun(std::uint32_t flags, int kind);
void EMU_BroadcastStop(int a);
void EMU_CountQueuedStepKeys();
void EMU_ReadRegistersNow();
// Counts the changes of the target (each run, VM step and load): windows that age their
// highlights compare it with the count they saw.
void EMU_MarkTargetChanged();
std::uint32_t EMU_TargetChangeCount();

// The state line: 43 characters and a highlight byte per field.
int EMU_FormatStateLine(char* text, std::uint8_t* highlights);

// The script event of a stop: "PBREAKAT 0x..." when a script handles the PC, else "PBREAK".
std::string EMU_StopEventName();

// The commands of the Data group (a sub-table with its form header), given by the layer that owns them.
void EMU_SetDataCommands(const CommandEntry* table);
// The memory views' commands of the Data group and the handler of its default entry (the dump).
void EMU_SetViewsDataCommands(const CommandEntry* table, int (*dump)(std::intptr_t));

// The symbol database's readers of symbol paths and section names (the device's _SYMBOL and
// _SEGMENT functions); without them symbols are "not available".
using ParFunctionHandler = void (*)(void* result, void* const* args);
void EMU_SetSymbolFunctions(ParFunctionHandler symbol, ParFunctionHandler segment);

// Fills the link's hook record with the debugger's operations.
void EMU_InstallLinkHooks();

void EMU_ResetDeviceForTests();
