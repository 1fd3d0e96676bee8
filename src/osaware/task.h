// Task awareness: the reserved task ids, the configuration generation, the name list, the name of
// a task from the sources that know one, the task argument of commands, the current-task word,
// and the reset and STOre lines of the TASK group.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "debug/address.h"

inline constexpr std::size_t TASK_NAME_MAX = 31;   // characters of a name-list entry
inline constexpr std::size_t TASK_LIST_MAX = 256;  // ids of a task list

struct TaskNameEntry {
    std::uint32_t id = 0;
    std::string name;
    bool automatic = false;   // learned from the name program, not typed
};

// The other id ("(other)", no particular task and the end of task lists) and the kernel id.
std::uint32_t TASK_Other();
std::uint32_t TASK_Kernel();
void TASK_SetReservedIds(std::uint32_t other, std::uint32_t kernel);

// Counts configuration changes: windows of configuration commands draw only for their own.
std::uint32_t TASK_Generation();
void TASK_NextGeneration();

std::vector<TaskNameEntry>& TASK_Names();
// Replaces the entry of the id (keeping its place) or appends one.
void TASK_SetName(std::uint32_t id, const std::string& name, bool automatic);

// The name of a task: a typed name, the reserved names, the text or number the configuration's name
// programs give, last the id in 8 hexadecimal digits.
std::string TASK_TaskName(std::uint32_t id);
// True when the name came from a text rather than a number.
bool TASK_NameIsText(std::uint32_t id);
int TASK_GetTaskName(char* buffer, std::uint32_t id);

// The ids of all tasks the configuration knows (by its stack program's walk), at most 256.
std::vector<std::uint32_t> TASK_TaskList();

// The TASK option of commands: a hexadecimal value or an address is the id, a string a task name
// ("##task_nstask" when no task has it), anything else the other id.
std::uint32_t TASK_ParseTaskArg();
// The current-task word: its size (1, 2 or 4) and address, 0 when none.
int TASK_GetMagic(AddressValue* address);
std::uint32_t TASK_CurrentTask();
void TASK_ListTaskNames(char* buffer, int size);
bool TASK_IsConfigured();

void TASK_Reset();
void TASK_StoreSettings();
