#include "osaware/register.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/reset.h"
#include "debug/device.h"
#include "debug/task_hooks.h"
#include "osaware/config.h"
#include "osaware/group.h"
#include "osaware/machine.h"
#include "osaware/stack.h"
#include "osaware/switch.h"
#include "osaware/ext_services.h"
#include "osaware/extension.h"
#include "osaware/task.h"
#include "osaware/windows.h"
#include "trace/analysis/task_states.h"
#include "trace/source.h"

namespace {

void TaskName(std::uint32_t task, char* buffer, int size) {
    std::snprintf(buffer, static_cast<std::size_t>(size), "%s", TASK_TaskName(task).c_str());
}

// The task-state statistic's service test: the trace source's records through the reader the task
// programs take, and one frame from the statistic's first record on, prepared there.
TraceSource* g_serviceSource = nullptr;
std::uint8_t g_serviceFrame[TASK_FRAME_SIZE];

void ReadServiceRecord(std::int32_t record, TraceRecord* out) {
    if (g_serviceSource) g_serviceSource->readRecord(record, out);
}

int ServiceTest(TraceSource* s, std::int32_t n, const TraceRecord&, std::uint32_t* task, int* state) {
    const TaskFrame frame{g_serviceFrame, sizeof g_serviceFrame};
    g_serviceSource = s;
    if (n == *s->firstRecord) {
        std::memset(g_serviceFrame, 0, sizeof g_serviceFrame);
        TASK_RunStatisticStep(frame);
    }
    const int used = TASK_CheckServiceRecord(n, ReadServiceRecord, frame, task, state);
    g_serviceSource = nullptr;
    return used;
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

int TaskIds(std::uint32_t* ids, int max) {
    const std::vector<std::uint32_t> tasks = TASK_TaskList();
    const int n = std::min(max, static_cast<int>(tasks.size()));
    std::copy(tasks.begin(), tasks.begin() + n, ids);
    return n;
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
    trace.serviceTest = ServiceTest;
    trace.taskIds = TaskIds;
    TASK_InstallFunctions();
    PPCSIM_SetTrapHandler(EXT_Trap);
    EMU_SetTaskCommands(TASK_CommandGroups());
    HOST_RegisterReset(ResetForTests);
}
