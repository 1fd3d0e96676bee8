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
#include "osaware/orti.h"
#include "osaware/relocation.h"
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

// The record being tested is handed over as it is; the others are read through the source.
const TraceRecord* g_testedRecord = nullptr;
std::int32_t g_testedNumber = 0;

void ReadServiceRecord(std::int32_t record, TraceRecord* out) {
    if (g_testedRecord && record == g_testedNumber) *out = *g_testedRecord;
    else if (g_serviceSource) g_serviceSource->readRecord(record, out);
}

// For the duration of one test: the source and the record the readers serve.
struct Testing {
    Testing(TraceSource* s, std::int32_t n, const TraceRecord& r) {
        g_serviceSource = s;
        g_testedRecord = &r;
        g_testedNumber = n;
    }
    ~Testing() {
        g_serviceSource = nullptr;
        g_testedRecord = nullptr;
    }
    Testing(const Testing&) = delete;
    Testing& operator=(const Testing&) = delete;
};

int ServiceTest(TraceSource* s, std::int32_t n, const TraceRecord& r, std::uint32_t* task, int* state) {
    const TaskFrame frame{g_serviceFrame, sizeof g_serviceFrame};
    const Testing testing(s, n, r);
    if (n == *s->firstRecord) {
        std::memset(g_serviceFrame, 0, sizeof g_serviceFrame);
        TASK_RunStatisticStep(frame);
    }
    return TASK_CheckServiceRecord(n, ReadServiceRecord, frame, task, state);
}

// The function statistics' switch test: its own frame, kept from record to record of a walk and
// prepared before it.
std::uint8_t g_switchFrame[TASK_FRAME_SIZE];

void PrepareSwitches() {
    std::memset(g_switchFrame, 0, sizeof g_switchFrame);
    TASK_LoadSwitchInfo(TaskFrame{g_switchFrame, sizeof g_switchFrame});
}

int SwitchTest(TraceSource* s, std::int32_t n, const TraceRecord& r, std::uint32_t* task) {
    const Testing testing(s, n, r);
    const int used = TASK_CheckSwitchRecord(n, ReadServiceRecord, TaskFrame{g_switchFrame, sizeof g_switchFrame}, task);
    // The other id stands for no particular task.
    if (used > 0 && *task == TASK_Other()) *task = TS_NO_TASK;
    return used;
}

bool ServiceMark(TraceSource* s, std::int32_t n, const TraceRecord& r, std::uint32_t* service, int* kind) {
    const Testing testing(s, n, r);
    return TASK_CheckOrtiSwitch(n, ReadServiceRecord, service, kind);
}

void ServiceName(std::uint32_t service, char* buffer, int size) {
    std::snprintf(buffer, static_cast<std::size_t>(size), "%s", ORTI_Loaded() ? ORTI_FormatServiceValue(service).c_str() : "");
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
    h.runRelocQuery = [](std::uint8_t* list, std::size_t size) { return TASK_RunRelocQuery(TaskFrame{list, size}); };
    h.runRelocProgram = [](std::uint8_t* list, std::size_t size) { return TASK_RunRelocProgram(TaskFrame{list, size}); };
    TraceTaskHooks& trace = TRACE_TaskHooks();
    trace.isConfigured = TASK_IsConfigured;
    trace.taskName = TaskName;
    trace.serviceTest = ServiceTest;
    trace.taskIds = TaskIds;
    trace.prepareSwitches = PrepareSwitches;
    trace.switchTest = SwitchTest;
    trace.serviceMark = ServiceMark;
    trace.serviceName = ServiceName;
    TASK_InstallFunctions();
    PPCSIM_SetTrapHandler(EXT_Trap);
    EMU_SetTaskCommands(TASK_CommandGroups());
    HOST_RegisterReset(ResetForTests);
}
