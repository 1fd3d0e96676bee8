/*
 * Walks the trace records in time slices and turns the task reports that a hook finds in them into
 * times, counts and maxima per task state. TRACE_AnalyseTaskStates has to be called again on the
 * same context until it returns 1, since the read position, the running task and the open stays
 * are kept there between calls. A state change closes the task's current stay and opens the next;
 * the end of the run closes what is still open, then has the ratios computed and the entries
 * sorted.
 */
#include "trace/analysis/task_states.h"

#include <algorithm>
#include <cstdio>

#include "core/timing.h"
#include "trace/analysis/nesting.h"

namespace {

constexpr std::uint32_t kSliceMs = 100;
constexpr int kBatch = 100;

TraceTaskHooks g_hooks;

// The entry of a task: made on its first report, its time from the trace start counted as one
// stay in UND.
int TaskEntry(StatContext& c, std::uint32_t task) {
    for (std::size_t i = 0; i < c.entries.size(); ++i)
        if (c.entries[i].address == task) return static_cast<int>(i);
    // A new task beyond the limit gets -1, which makes the caller stop reading and set the
    // overflow status.
    if (c.entries.size() >= TS_MAX_TASKS) return -1;
    StatEntry e;
    e.address = task;
    e.name = TRACE_TaskName(task);
    const std::uint64_t start = c.frames[1].entryTime;
    e.state = TS_UND;
    e.stateCount[TS_UND] = 1;
    e.changed = start;
    c.entries.push_back(std::move(e));
    return static_cast<int>(c.entries.size() - 1);
}

void Close(StatEntry& e, std::uint64_t now) {
    // A time before the last change gives a stay of 0, as the unsigned difference would wrap to a
    // huge value.
    const std::uint64_t stay = now > e.changed ? now - e.changed : 0;
    e.stateTime[e.state] += stay;
    e.stateMax[e.state] = std::max(e.stateMax[e.state], stay);
    e.changed = now;
}

// Example: A runs from 100 and B reports TS_RUN at 250. A is closed with 150 in TS_RUN and becomes
// TS_RDY, then B becomes c.current.
void Change(StatContext& c, int task, std::uint8_t state, std::uint64_t now) {
    StatEntry& e = c.entries[static_cast<std::size_t>(task)];
    Close(e, now);
    ++e.stateCount[state];
    e.state = state;
    if (state == TS_RUN) c.current = task;
    else if (c.current == task) c.current = -1;
}

// For the charts: the state of every task from record n on.
void NoteStates(StatContext& c, std::int32_t n, std::uint64_t now) {
    if (!c.logActivity) return;
    // The offset is taken before the states are appended, so it points at this record's first one.
    // The entry count is stored too, because later records may cover more tasks.
    c.activity.push_back(StatActivity{n, now, c.current, static_cast<std::uint32_t>(c.activityStates.size()),
                                      static_cast<std::uint32_t>(c.entries.size())});
    for (const StatEntry& e : c.entries) c.activityStates.push_back(e.state);
}

}  // namespace

TraceTaskHooks& TRACE_TaskHooks() { return g_hooks; }
std::string TRACE_TaskName(std::uint32_t task) {
    char name[128] = {};
    if (g_hooks.taskName) g_hooks.taskName(task, name, sizeof name);
    if (!name[0]) std::snprintf(name, sizeof name, "0x%X", task);
    return name;
}
bool TRACE_TaskAwarenessConfigured() { return g_hooks.isConfigured && g_hooks.isConfigured(); }

int TRACE_AnalyseTaskStates(StatContext& c) {
    TraceSource* s = c.source;
    if (c.closed) return 1;
    const std::int32_t first = *s->firstRecord, last = *s->lastRecord;
    TraceRecord r;
    if (c.next == TRACE_NOT_GIVEN) {
        c.next = first;
        if (first <= last) s->readRecord(first, &r);
        c.frames[1].entryTime = first <= last && TRACE_HasTime(r.time) ? r.time : 0;
    }
    const std::uint32_t began = HOST_GetTickCount();
    for (int k = 0; c.next <= last; ++k) {
        // The clock is read only every kBatch steps and not at step 0, so every call makes
        // progress.
        if (k > 0 && k % kBatch == 0 && HOST_GetTickCount() - began >= kSliceMs) return 0;
        const std::int32_t n = c.next;
        s->readRecord(n, &r);
        std::uint32_t task = TS_NO_TASK;
        int reported = 0;
        const int consumed = g_hooks.serviceTest ? g_hooks.serviceTest(s, n, r, &task, &reported) : 0;
        // A report may span several records; anything else advances by one, so the loop ends.
        c.next += std::max(consumed, 1);
        if (consumed <= 0 || task == TS_NO_TASK) continue;
        const std::uint8_t state = reported < 0 || reported >= TS_COUNT ? static_cast<std::uint8_t>(TS_UND) : static_cast<std::uint8_t>(reported);
        const std::uint64_t now = TRACE_HasTime(r.time) ? r.time : c.frames[1].entryTime;
        const int t = TaskEntry(c, task);
        if (t < 0) {
            c.status = STAT_TASK_OVERFLOW;
            c.statusRecord = n;
            break;
        }
        if (t == c.current && c.entries[static_cast<std::size_t>(t)].state == state) continue;
        // A second task running makes the one running so far ready.
        if (state == TS_RUN && c.current >= 0 && c.current != t) Change(c, c.current, TS_RDY, now);
        Change(c, t, state, now);
        NoteStates(c, n, now);
    }
    // After an overflow this skips the unread rest.
    c.next = std::max(c.next, last + 1);
    std::uint64_t end = c.frames[1].entryTime;
    if (first <= last) {
        s->readRecord(last, &r);
        if (TRACE_HasTime(r.time)) end = r.time;
    }
    c.analysed = STAT_TimeFrom(c.frames[1].entryTime, end);
    for (StatEntry& e : c.entries) {
        Close(e, end);
        e.sum = e.stateTime[TS_RUN];
        e.count = e.stateCount[TS_RUN];
    }
    c.closed = true;
    TRACE_ReleaseStatClaim(c);
    TRACE_ComputeStatRatios(c);
    TRACE_SortStatEntries(c);
    return 1;
}
