// What the debugger's commands ask of task awareness above it: a task argument, a task's name and
// its saved registers. Until task awareness fills this record a task is given by its number, has
// no saved context, and no task is known by name.
#pragma once
#include <cstdint>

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
    // Whether the current-task variable is known (only then can a breakpoint name its task).
    int (*knowsCurrentTask)();
    // The names of all tasks, comma-separated, into the buffer: the length written.
    int (*listTaskNames)(char* buffer, int size);
};

EmuTaskHooks& EMU_TaskHooks();
void EMU_ResetTaskHooks();
