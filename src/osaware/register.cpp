#include "osaware/register.h"

#include <cstdio>

#include "core/reset.h"
#include "debug/device.h"
#include "debug/task_hooks.h"
#include "osaware/config.h"
#include "osaware/group.h"
#include "osaware/machine.h"
#include "osaware/stack.h"
#include "osaware/ext_services.h"
#include "osaware/extension.h"
#include "osaware/task.h"
#include "osaware/windows.h"
#include "trace/analysis/task_states.h"

namespace {

void TaskName(std::uint32_t task, char* buffer, int size) {
    std::snprintf(buffer, static_cast<std::size_t>(size), "%s", TASK_TaskName(task).c_str());
}

void ScanSpaceIds(void (*add)(std::uint32_t id, std::uint32_t value)) {
    for (const ExtSpaceId& s : EXT_GetSpaceIdRange())
        if (s.id != EXT_NONE) add(s.id, s.value);
}

void ResetForTests() {
    TASK_Reset();
    TASK_SetReservedIds(0, 0);
    TASK_ResetMachine();
    TASK_ResetWindowsForTests();
    TASK_ResetStacks();
    EXT_ResetForTests();
}

}  // namespace

void TASK_Register() {
    EmuTaskHooks& h = EMU_TaskHooks();
    h.parseTask = TASK_ParseTaskArg;
    h.taskName = TaskName;
    h.currentTask = TASK_CurrentTask;
    h.readTaskContext = EXT_ReadTaskContext;
    h.getMagic = TASK_GetMagic;
    h.listTaskNames = TASK_ListTaskNames;
    h.reset = TASK_Reset;
    h.storeSettings = TASK_StoreSettings;
    h.scanSpaceIds = ScanSpaceIds;
    h.debugStub = EXT_PpcDebugStub;
    TraceTaskHooks& trace = TRACE_TaskHooks();
    trace.isConfigured = TASK_IsConfigured;
    trace.taskName = TaskName;
    TASK_InstallFunctions();
    PPCSIM_SetTrapHandler(EXT_Trap);
    EMU_SetTaskCommands(TASK_CommandGroups());
    HOST_RegisterReset(ResetForTests);
}
