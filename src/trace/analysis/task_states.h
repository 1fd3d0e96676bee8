// The task-state statistic: how often and how long each task of the target's operating system
// was undefined, running, ready, waiting or suspended, from the OS service records that the
// task awareness recognises in the trace.
#pragma once
#include <cstdint>
#include <string>

#include "trace/analysis/stat_context.h"

enum TaskState : std::uint8_t { TS_UND = 0, TS_RUN = 1, TS_RDY = 2, TS_WAIT = 3, TS_SUSP = 4, TS_COUNT = 5 };

// The task awareness sits above the trace layer: it tells whether it is configured and reads the
// service records. Until it fills the record it is absent: no tasks, no service records.
struct TraceTaskHooks {
    bool (*isConfigured)() = nullptr;
    // The records a service record at n consumes (0: none), the task and the state it reports.
    int (*serviceTest)(TraceSource* s, std::int32_t n, const TraceRecord& r, std::uint32_t* task, int* state) = nullptr;
    // The task's name, empty for none.
    void (*taskName)(std::uint32_t task, char* buffer, int size) = nullptr;
    // The ids of the tasks the configuration knows, at most `max`; their count.
    int (*taskIds)(std::uint32_t* ids, int max) = nullptr;
    // Before the function statistics walk a trace for task switches: the switch parameters.
    void (*prepareSwitches)() = nullptr;
    // The records a switch at n consumes (0: none) and the task switched to (TS_NO_TASK: the
    // records belong to no particular task).
    int (*switchTest)(TraceSource* s, std::int32_t n, const TraceRecord& r, std::uint32_t* task) = nullptr;
    // Whether the record enters (kind TRACE_SERVICE_ENTRY) or leaves (TRACE_SERVICE_EXIT) an OS
    // service, or names the current one (TRACE_SERVICE_CURRENT, 0 for none), and its id.
    bool (*serviceMark)(TraceSource* s, std::int32_t n, const TraceRecord& r, std::uint32_t* service, int* kind) = nullptr;
    // An OS service's name, empty for none.
    void (*serviceName)(std::uint32_t service, char* buffer, int size) = nullptr;
};
enum : int { TRACE_SERVICE_CURRENT = 0, TRACE_SERVICE_ENTRY = 16, TRACE_SERVICE_EXIT = 32 };
TraceTaskHooks& TRACE_TaskHooks();
// A task's name by the task awareness, else its id.
std::string TRACE_TaskName(std::uint32_t task);
bool TRACE_TaskAwarenessConfigured();

// 1 done, 0 the slice is used up.
int TRACE_AnalyseTaskStates(StatContext& c);
