#include "debug/task_hooks.h"

#include <cstdio>

#include "core/args.h"
#include "core/exprvalue.h"
#include "expr/expr.h"

namespace {

// Without task awareness a task is given by its number.
std::uint32_t NumberTask() {
    CBF_ReadNumberArg(CBF_ValuePrompt);
    return static_cast<std::uint32_t>(PAR_Result().value.u);
}
void NumberTaskName(std::uint32_t task, char* buffer, int size) {
    std::snprintf(buffer, static_cast<std::size_t>(size), "0x%X", task);
}
std::uint32_t NoCurrentTask() { return 0; }
const TaskRegister* NoTaskContext(std::uint32_t) { return nullptr; }
int NoCurrentTaskVariable() { return 0; }
int NoTaskNames(char* buffer, int size) {
    if (size > 0) buffer[0] = 0;
    return 0;
}

constexpr EmuTaskHooks kAbsent{
    .parseTask = NumberTask,
    .taskName = NumberTaskName,
    .currentTask = NoCurrentTask,
    .readTaskContext = NoTaskContext,
    .knowsCurrentTask = NoCurrentTaskVariable,
    .listTaskNames = NoTaskNames,
};
EmuTaskHooks g_hooks = kAbsent;

}  // namespace

EmuTaskHooks& EMU_TaskHooks() { return g_hooks; }
void EMU_ResetTaskHooks() { g_hooks = kAbsent; }
