// The run-control commands besides Break: Mode, Step and Go, and the monitor start and stop of
// the VOTH systems.
#pragma once
#include <cstdint>

struct CommandEntry;

void EMU_SetDebugMode(std::uint32_t value);
// 0 ASM, 1 MIX, 2 HLL with the "debugmode" message; 8 switches; 0x10000 + mode silently.
void EMU_SelectDebugMode(std::uint32_t value);

int EMU_ModeGroup(std::intptr_t value);
int EMU_StepGroup(std::intptr_t value);
int EMU_GoGroup(std::intptr_t value);
int EMU_BreakMonitorCommand(std::intptr_t value);
int EMU_GoMonitorCommand(std::intptr_t value);
void EMU_MonitorMessage(int subcode);
