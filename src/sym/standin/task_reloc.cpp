/*
 * Copies a preset list to the caller and counts the runs, empty ones included.
 */
#include "sym/standin/task_reloc.h"

#include <algorithm>

namespace {

std::vector<TaskRelocEntry> g_list;
int g_runs = 0;

}  // namespace

int TASK_RunRelocProgram(TaskRelocEntry* list) {
    ++g_runs;
    if (g_list.empty()) return 0;
    std::fill(list, list + TASK_RELOC_ENTRIES, TaskRelocEntry{});
    // At most 83 of the 84 cleared entries are filled, so a zero magic still ends the list.
    std::copy_n(g_list.begin(), std::min<std::size_t>(g_list.size(), TASK_RELOC_ENTRIES - 1), list);
    return 1;
}

int TASK_RunRelocQuery() { return 0; }

void TASK_StandinSetRelocList(const std::vector<TaskRelocEntry>& entries) {
    g_list = entries;
    g_runs = 0;
}
int TASK_StandinRelocRuns() { return g_runs; }
