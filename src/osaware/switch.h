// Task switches and services in recorded trace, for the trace's lists and statistics: from the
// configuration's programs, else from an ORTI file's OS variables, else from the cycle classes of
// the records themselves. The caller keeps the frame from record to record.
#pragma once
#include <cstdint>

#include "osaware/machine.h"

// Runs the configuration's program slot 0 (statistic start), 1 (switch parameters: its four result
// words) and 2 (service trace start), each keeping the entry its run returned.
void TASK_StatisticInit(TaskFrame frame);
void TASK_LoadSwitchInfo(TaskFrame frame);
void TASK_RunStatisticStep(TaskFrame frame);

// Whether the record switches tasks: the new task's id, and the display program the switch line
// takes (0 none).
bool TASK_DetectSwitch(std::int32_t record, TaskTraceReader reader, TaskFrame frame, std::uint32_t* id,
                       std::size_t* display);
// The switch test of the statistics: the records used (0 no switch) and the id.
int TASK_CheckSwitchRecord(std::int32_t record, TaskTraceReader reader, TaskFrame frame, std::uint32_t* id);
// The service test: the records used, the value and its kind.
int TASK_CheckServiceRecord(std::int32_t record, TaskTraceReader reader, TaskFrame frame, std::uint32_t* value, int* kind);
// An ORTI service entry (kind 16), exit (32) or current service (0): true when the record is one.
bool TASK_CheckOrtiSwitch(std::int32_t record, TaskTraceReader reader, std::uint32_t* value, int* kind);
// The marker lines of a switch printed into the trace list (each starting with 0x10 in the first
// column): their number.
int TASK_FormatSwitchLine(std::size_t display, std::int32_t record, TaskTraceReader reader, TaskFrame frame, int n,
                          std::uint32_t value);
// The value written to the running-task variable, built from this and the following records;
// the records used.
int ORTI_AssembleTraceValue(std::int32_t record, TaskTraceReader reader, std::uint32_t* value);

inline constexpr char TASK_SWITCH_MARK = 0x10;
