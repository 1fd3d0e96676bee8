// Starting, stepping and stopping the target.
#pragma once
#include <cstdint>
#include <vector>

#include "debug/address.h"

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
// Modes of the stop: 0 the user's, -1 an operation's own (it waits without the after-stop
// handling), EMU_BREAK_AT_ONCE a sample's, sent without the wait for a stop of the target's own,
// the caller having just polled.
inline constexpr int EMU_BREAK_AT_ONCE = 1;
void EMU_BreakCore(int mode);
void EMU_ScheduleStatePoll(int ignored, int keep);
void EMU_AfterStopDecision(int* restarted);
// Guards the temporary breakpoints of the go that follows: a stop at one of them stands only when
// the stack pointer is at or above `sp`, i.e. the frame being left has returned; a deeper
// activation of the same code reaching it runs on silently. Then each address of `further` is run
// to in turn, guarded by the stack pointer at the stop before it (the outer levels of Go.Up).
// A go that continues the run (a restart) keeps the guard; any other go drops it.
void EMU_GuardNextGo(std::uint32_t sp, std::vector<AddressValue> further = {});
std::uint32_t EMU_InterruptRestoreWord();
void EMU_SetInterruptRestoreWord(std::uint32_t word);
int EMU_StepFlag();
int EMU_BreakRequested();
void EMU_ResetGoForTests();
