// Starting, stepping and stopping the target.
#pragma once
#include <cstdint>

void EMU_StartTarget(std::uint32_t flags);
void EMU_Go(std::uint32_t flags);
void EMU_SendGo(int command, int subCode);
void EMU_StepCore(std::uint32_t flags);
void EMU_StepOneInstruction();
void EMU_StepOffBreakpoint();
void EMU_Step();
void EMU_GoTillAddress(std::uint32_t offset, std::uint32_t access);
int EMU_WaitForStop(std::uint32_t word);
int EMU_WaitAndAfterStop(std::uint32_t ms);
void EMU_Break();
void EMU_BreakCore(int mode);
void EMU_ScheduleStatePoll(int ignored, int keep);
void EMU_AfterStopDecision(int* restarted);
std::uint32_t EMU_InterruptRestoreWord();
void EMU_SetInterruptRestoreWord(std::uint32_t word);
int EMU_StepFlag();
int EMU_BreakRequested();
void EMU_ResetGoForTests();
