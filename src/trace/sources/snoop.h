// The DORORur: up to 16 target memory locations sampled at a fixed rate while the program runs,
// each sample with its time, offered as a trace source. Here the host samples by reading target
// memory from the poll while the program runs: the built-in simulator runs only while it is
// polled, so every poll round is a chance to sample. A trigger condition on the values can end the
// recording after a delay or stop the program.
#pragma once
#include <cstdint>

#include "core/cmd.h"
#include "trace/source.h"

inline constexpr std::uint32_t SNOOP_MAX_SIZE = 1048576;
inline constexpr int SNOOP_MAX_OBJECTS = 16;

TraceSource* SNOOP_LiveSource();

// The debugger's hooks.
void SNOOP_Reset();
void SNOOP_StartWithGo();
void SNOOP_PollWhileRunning();
void SNOOP_StopWithBreak();
int SNOOP_StoreSettings(CommandValue);

void SNOOP_SelectSources();
int SNOOP_Group(CommandValue);
int SNOOP_RunCommand(const char* keyword);
void SNOOP_FnRecords(void* result, void* const* args);
void SNOOP_FnState(void* result, void* const* args);
void SNOOP_FnRef(void* result, void* const* args);
