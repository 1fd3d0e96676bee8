// The Register group: the register keyword tables, Register.Set with its flags, the undo ring,
// the temporary views (GOTO, the swap of current and spare sets), the reset from the reset
// vector, the target-routine call, REGISTER() and the STOre lines.
#pragma once
#include <cstdint>

struct CommandEntry;
struct FunctionEntry;
struct RegisterBlock;

// A register name read as an argument: its index, -1 for an empty word; "##EMU_WRONGREG" for a
// name outside the tables or a flag.
int EMU_ParseRegisterName(const CommandEntry* prompt);
// The index of a data or special register name (data table first), -1 when absent.
int EMU_FindRegisterIndex(const char* name);
// The keyword of a register index ("" when none).
const char* EMU_RegisterNameOf(int index);
void EMU_LockMissingRegisters();

void EMU_PushRegisterUndo();
void EMU_CopyRegistersToSpare();
void EMU_CopySpareToRegisters();
void EMU_SwapBackRegisterView();
int EMU_ResetRegisters(int context);
// The CPU's reset values in a register set (interrupts masked, nothing left to restore).
void EMU_InitRegisterBlock(RegisterBlock& block);
void EMU_SwapRegisterSets();
// The name of the task whose registers are shown ("" while the real ones are).
const char* EMU_RegisterTaskTitle();
// Whether Register.TASK shows a task's registers, and which task.
bool EMU_RegisterTaskShown(std::uint32_t* task);
// The registers a task saved, through task awareness's context list: 1, or the failure's status
// (14 when the task has no known context); the set is marked invalid on failure.
int EMU_ReadTaskRegisters(RegisterBlock& set, std::uint32_t task);
// The register set a register or frame window shows for its context: the current set (read when it
// is not valid) for 0, the spare set for the system context (-2), a task's saved registers for 1
// (the current set while Register.TASK shows that task); the background context has none (an
// invalid set, status 14). A task's set stays until the next call.
RegisterBlock& EMU_RegistersOfFrame(int context, std::uint32_t task);

// Target-routine calls: routine, return address, argument (ER0 and data area), stack offset and
// size; the initial SP is argument + offset + size - 4.
struct TargetCall {
    std::uint32_t routine;
    std::uint32_t returnAddress;
    std::uint32_t argument;
    std::uint32_t stackOffset;
    std::uint32_t stackSize;
};
std::uint32_t EMU_BeginTargetCall(const TargetCall& call);
void EMU_LoadCallRegisters();
void EMU_EndTargetCall();

int EMU_RegisterGroup(std::intptr_t value);
CommandEntry* EMU_RegisterTable();
const FunctionEntry* EMU_RegisterFunctions();
// The functions of the views layer (memory reads and the like) follow the register functions.
void EMU_SetViewsFunctions(const FunctionEntry* table);
// The terminal and FDX functions (TERM.LINE, FDX.INSTRING), chained in before the views'.
void EMU_SetChannelFunctions(FunctionEntry* table);
// The adapter counter's COUNT.VALUE and COUNT.LEVEL.
void EMU_SetCounterFunctions(FunctionEntry* table);
// The HLL layer's functions (V.*): chained in before the views' (the table's end record is set).
void EMU_SetHllFunctions(FunctionEntry* table);
// The functions an extension defines, chained in behind the task functions; null for none.
void EMU_SetExtensionFunctions(FunctionEntry* table);
int EMU_StoreRegisterGroup(std::intptr_t);
int EMU_StoreRegisterSet(std::intptr_t);

// View state: frame level (0 none, -1 a moved PC), task view.
// One line of every register into the log area while Register.LOG is on (after each stop).
void EMU_LogRegisters(int mode);
int EMU_RegisterFrameLevel();
std::uint32_t EMU_RegisterStackTop();

void EMU_ResetRegisterCommandsForTests();
