// Stand-in of task awareness's relocation programs: without task awareness they report none. Tests
// give a relocation list through it.
#pragma once
#include <cstdint>
#include <vector>

struct TaskRelocEntry {
    std::uint32_t magic;     // or an address inside the program; 0 ends the list
    std::uint32_t codeBase;  // 0xFFFFFFFF: unknown
    std::uint32_t dataBase;
};
inline constexpr int TASK_RELOC_ENTRIES = 84;

// Fills the list (TASK_RELOC_ENTRIES entries); 0 when there is no relocation program.
int TASK_RunRelocProgram(TaskRelocEntry* list);
int TASK_RunRelocQuery();

// Tests: the list the relocation program reports from now on (empty: none), and its runs so far.
void TASK_StandinSetRelocList(const std::vector<TaskRelocEntry>& entries);
int TASK_StandinRelocRuns();
