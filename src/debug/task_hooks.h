// What the debugger's commands ask of task awareness above it: a task argument, a task's name,
// its saved registers, the current-task word, the task names for a choice list, and its reset and
// STOre lines. Until task awareness fills this record a task is given by its number, has no saved
// context and there is no current-task word.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/exprvalue.h"
#include "debug/address.h"

// One register of a task's saved context: kind 0 the value itself, 1, 2 or 4 a byte, word or long
// at the value as a data address; a negative kind is skipped.
struct TaskRegister {
    const char* name;   // null ends the list
    int kind;
    std::uint32_t value;
};

struct EmuTaskHooks {
    std::uint32_t (*parseTask)();
    void (*taskName)(std::uint32_t task, char* buffer, int size);
    std::uint32_t (*currentTask)();
    // The saved registers of a task (null when the task has no known context).
    const TaskRegister* (*readTaskContext)(std::uint32_t task);
    // The current-task word: its size (1, 2 or 4) with its address, 0 when there is none.
    int (*getMagic)(AddressValue* address);
    // The names of all tasks, each text name in double quotes, separated by the byte 1.
    void (*listTaskNames)(char* buffer, int size);
    void (*reset)();
    void (*storeSettings)();
    // Hands each space id the extension defines, with its value, to add (none without one).
    void (*scanSpaceIds)(void (*add)(std::uint32_t id, std::uint32_t value));
    // A request of another instance to the extension debug stub; the answer goes to the sender.
    void (*debugStub)(const std::uint8_t* request, int length, const std::uint8_t* sender);
    // The task configuration's relocation programs on the relocation list (sYmbol.RELOCate.Auto):
    // the query, which names the relocation program, and that program, which fills the list;
    // each 0 when there is none.
    int (*runRelocQuery)(std::uint8_t* list, std::size_t size);
    int (*runRelocProgram)(std::uint8_t* list, std::size_t size);
};

EmuTaskHooks& EMU_TaskHooks();
void EMU_ResetTaskHooks();

// The word TASK.BACK() returns (1 from start-up; task awareness sets it again at its reset).
void EMU_SetTaskBackground(std::int32_t value);
std::int32_t EMU_TaskBackground();

// The four configurable task functions of the debugger's function table (TASK.F1 to TASK.F4):
// task awareness renames them and gives them their types and handler. Until it does each raises
// "#task_fndef".
FunctionEntry* EMU_TaskFunctions();
inline constexpr int EMU_TASK_FUNCTIONS = 4;
// Their names back to TASK.F1 .. TASK.F4, without arguments, numeric, the handler kept.
void EMU_RestoreTaskFunctions();
