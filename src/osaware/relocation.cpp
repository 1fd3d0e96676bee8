/*
 * Runs in two steps tied together by one slotEntries element: the query stores the entry there,
 * and the second function starts the relocation program from it.
 */
#include "osaware/relocation.h"

#include "osaware/config.h"

namespace {
constexpr int kRelocationSlot = 3;
}  // namespace

int TASK_RunRelocQuery(TaskFrame frame) {
    TaskConfiguration& c = TASK_Config();
    // Cleared first, so that a missing or failed query leaves no entry from an earlier run.
    c.slotEntries[kRelocationSlot] = 0;
    if (!c.slots[kRelocationSlot]) return 0;
    const TaskRun run = TASK_RunProgram(c.slots[kRelocationSlot], frame);
    if (run.end == TaskRunEnd::Returned) c.slotEntries[kRelocationSlot] = run.next;
    return 1;
}

int TASK_RunRelocProgram(TaskFrame frame) {
    const TaskProgram entry = TASK_Config().slotEntries[kRelocationSlot];
    if (!entry) return 0;
    return TASK_RunProgram(entry, frame).end == TaskRunEnd::Failed ? 0 : 1;
}
