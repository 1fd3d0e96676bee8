// Starting, stepping and stopping the target.
#pragma once
#include <cstdint>
#include <vector>

#include "debug/address.h"

// What a start of the target is for. The kind decides which of the user's hooks run, which
// interrupt mask applies, what the SYnch peers hear and which link command goes out.
enum class RunKind : std::uint32_t {
    Go = 0,                // the user's go: the pre-go hooks run, SYnch peers hear 'G'
    LineStep = 1,          // a run to a line's exits: the HLL step's interrupt mask applies
    SoftwareStep = 2,      // one instruction stepped as a go to a break code behind it
    Step = 3,              // one instruction, sent as the step command; SYnch peers hear 'T'
    Routine = 7,           // a routine the debugger calls: no prolog, no hooks, go sub-code 0x80
    RoutineInUpdate = 8,   // the same while flash sectors are updated: no breakpoint codes written
    RunOn = 12,            // a go that continues the current run and keeps its return guard
};

// A run request: the run kind in its low four bits, option bits above them.
using RunRequest = std::uint32_t;
inline constexpr RunRequest RUN_KIND_MASK = 0xF;
inline constexpr RunRequest RUN_SYNCH_SLAVE = 0x100;     // a slave started by its master's notice
inline constexpr RunRequest RUN_UNANNOUNCED = 0x400;     // an operation's own run: no SYnch notice
inline constexpr RunRequest RUN_SYNCHED = 0x1000;        // the start waits for the SYnch peers
inline constexpr RunRequest RUN_OFF_BREAKPOINT = 0x2000; // a step off the breakpoint at the PC

constexpr RunRequest EMU_RunRequest(RunKind kind, RunRequest options = 0) {
    return static_cast<RunRequest>(kind) | options;
}
constexpr RunKind EMU_RunKindOf(RunRequest request) { return static_cast<RunKind>(request & RUN_KIND_MASK); }

// Starts the target after the checks, hooks and breakpoint codes the request's kind asks for.
void EMU_StartTarget(RunRequest request);
// The go message itself, with the interrupt mask, SYnch and link command of the request.
void EMU_Go(RunRequest request);
void EMU_SendGo(int command, int subCode);
// One instruction step (kind Step or SoftwareStep), waited for and broadcast as a stop.
void EMU_StepCore(RunRequest request);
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
