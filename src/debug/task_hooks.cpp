#include "debug/task_hooks.h"

#include <cstdio>
#include <cstring>

#include "core/args.h"
#include "core/cmd.h"
#include "core/error.h"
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
int NoMagic(AddressValue*) { return 0; }
void NoTaskNames(char* buffer, int size) {
    if (size > 0) buffer[0] = 0;
}
void Nothing() {}
void NoSpaceIds(void (*)(std::uint32_t, std::uint32_t)) {}
void NoDebugStub(const std::uint8_t*, int, const std::uint8_t*) {}
int NoRelocation(std::uint8_t*, std::size_t) { return 0; }

constexpr EmuTaskHooks kAbsent{
    .parseTask = NumberTask,
    .taskName = NumberTaskName,
    .currentTask = NoCurrentTask,
    .readTaskContext = NoTaskContext,
    .getMagic = NoMagic,
    .listTaskNames = NoTaskNames,
    .reset = Nothing,
    .storeSettings = Nothing,
    .scanSpaceIds = NoSpaceIds,
    .debugStub = NoDebugStub,
    .runRelocQuery = NoRelocation,
    .runRelocProgram = NoRelocation,
};
EmuTaskHooks g_hooks = kAbsent;

std::int32_t g_background = 1;

void UndefinedTaskFunction(void*, void* const*) { CBF_RaiseError("#task_fndef"); }

constexpr const char* kTaskFunctionNames[EMU_TASK_FUNCTIONS] = {"TASK.F1", "TASK.F2", "TASK.F3", "TASK.F4"};
FunctionEntry g_taskFunctions[EMU_TASK_FUNCTIONS + 1] = {
    {0, "TASK.F1", UndefinedTaskFunction, nullptr, PAR_INTEGER, 0, 0, {}},
    {0, "TASK.F2", UndefinedTaskFunction, nullptr, PAR_INTEGER, 0, 0, {}},
    {0, "TASK.F3", UndefinedTaskFunction, nullptr, PAR_INTEGER, 0, 0, {}},
    {0, "TASK.F4", UndefinedTaskFunction, nullptr, PAR_INTEGER, 0, 0, {}},
    {0, "", nullptr, nullptr, 0, 0, 0, {}},
};

}  // namespace

EmuTaskHooks& EMU_TaskHooks() { return g_hooks; }
void EMU_ResetTaskHooks() {
    g_hooks = kAbsent;
    g_background = 1;
}

void EMU_SetTaskBackground(std::int32_t value) { g_background = value; }
std::int32_t EMU_TaskBackground() { return g_background; }

FunctionEntry* EMU_TaskFunctions() { return g_taskFunctions; }
void EMU_RestoreTaskFunctions() {
    for (int i = 0; i < EMU_TASK_FUNCTIONS; ++i) {
        FunctionEntry& f = g_taskFunctions[i];
        std::snprintf(f.name, sizeof f.name, "%s", kTaskFunctionNames[i]);
        f.result_type = PAR_INTEGER;
        f.argcount = 0;
        f.rawmask = 0;
        std::memset(f.argtypes, 0, sizeof f.argtypes);
    }
}
