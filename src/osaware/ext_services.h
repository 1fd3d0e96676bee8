// What the debugger asks an extension: its task list and names, the current-task word, address
// translations, space ids and the loaded program modules. Each accessor runs the routine the
// extension registered and reads its answer; without a definition or an answer it gives its
// empty result and raises nothing.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "debug/address.h"
#include "debug/task_hooks.h"
#include "osaware/machine.h"

inline constexpr std::size_t EXT_LIST_MAX = 256;
inline constexpr std::size_t EXT_TASK_NAME_MAX = 32;
inline constexpr std::uint32_t EXT_NONE = 0xFFFFFFFFu;   // -1: the end of a list, no answer

struct ExtRange {
    std::uint32_t first, last;
};

// The task list: up to 256 ids, ended by the other id (alone without an answer).
std::vector<std::uint32_t> EXT_GetTaskList();
// The name the extension gives a task (at most 32 characters), "" without one.
std::string EXT_TaskNameOf(std::uint32_t id);
// The first task of the task list with this name; the other id when none has it.
std::uint32_t EXT_TaskIdOfName(const std::string& name);
// The extension's number of a task, 0 without one.
std::uint32_t EXT_TaskNumber(std::uint32_t id);
// The registers a task saved: {name, value, kind} entries ended by a null name (kind 0 the value,
// 1, 2 or 4 read at the value); null without a definition or an answer. Valid until the next call.
const TaskRegister* EXT_ReadTaskContext(std::uint32_t task);
// A task's stack by the extension: {id, stack end, stack start, a fourth word}; an id of the other
// task without an answer (no stack then).
struct ExtStack {
    std::uint32_t id, end, start, fourth;
};
ExtStack EXT_TaskStack(std::uint32_t id);
// The extended stack services: the start (false without them; a fill pattern in the definition
// becomes the stacks' pattern), the {task, index} pairs of the stack list (empty without one) and
// the stack of a task of that list.
bool EXT_TaskStackStart();
std::vector<ExtRange> EXT_TaskStackList();
ExtStack EXT_TaskStackEx(std::uint32_t id, std::uint32_t index);
// The current-task word the extension knows: its size, 0 without one.
int EXT_GetMagicInfo(AddressValue* address);

// Address translations: pairs until a first of -1, at most 256; {-1} alone without a definition.
std::vector<ExtRange> EXT_GetTranslationList();

struct ExtSpaceId {
    std::uint32_t id, value;
};
// The space ids and their values the extension defines, ended by an id of -1 ({-1} alone when none).
std::vector<ExtSpaceId> EXT_GetSpaceIdRange();

struct ExtModuleId {
    std::uint32_t id, flags;
};
struct ExtModule {
    std::uint32_t words[2];
    AddressValue first;
    std::uint32_t middle;
    AddressValue second;
    std::uint32_t tail[2];
    const char* name;   // in the module list's own copy of the data, valid until the next list
};
// Runs the module-list routine with the argument: the {id, flags} pairs up to and with the
// terminating pair; a list of only -1 entries without an answer.
const std::vector<ExtModuleId>& EXT_GetModuleIds(std::uint32_t argument);
// The record of a listed module, null for an unknown id or without an answer.
const ExtModule* EXT_GetModule(std::uint32_t id);
// Lists again: true when the list differs, appeared or vanished (and when none is stored).
bool EXT_RefreshModules();

// The class of the extension's target accesses: the class word it set, else the data class
// (marked for access while running when the target runs).
std::uint32_t EXT_DataAccessClass();

// Trace analysis by the extension's routines (each false when the extension has none): the start
// of the trace list's switch detection, its test of a record (a switch flag and an id) and its
// lines (a and b handed to the routine; the lines it printed); the statistics' start (four switch
// parameters) and switch test (the id and the records used); the task-state start (the shadow
// values all 0xFF) and test (two words and the records used). Records are read through `reader`.
bool EXT_AnalyzerListStart();
bool EXT_AnalyzerListRecord(std::int32_t record, TaskTraceReader reader, std::uint32_t* first, std::uint32_t* second);
bool EXT_AnalyzerListEntry(std::int32_t record, TaskTraceReader reader, std::uint32_t a, std::uint32_t b,
                           std::uint32_t* lines);
bool EXT_StatisticsStart(std::uint32_t words[4]);
bool EXT_StatisticsStarted();
bool EXT_StatisticsRecord(std::int32_t record, TaskTraceReader reader, std::uint32_t* id, int* used);
bool EXT_TaskStateStart();
bool EXT_TaskStateRecord(std::int32_t record, TaskTraceReader reader, std::uint32_t* a, std::uint32_t* b, int* used);
// Whether the extension defined any trace analysis.
bool EXT_Analyzes();
void EXT_ResetAnalyzer();

// Forgets every cached answer (the extension's reset).
void EXT_ResetServices();
