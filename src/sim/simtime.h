// Simulated time: a 64-bit time in picoseconds that every timed access, every model stall and
// every timer moves on; sixteen clocks that convert between time and cycles; the queue of model
// timers; the start, stop and reset handling of a run on the simulator and its poll hook.
#pragma once
#include <cstdint>

#include "sim/simul.h"

struct SimModel;

struct SimTimer {
    SimModel* model = nullptr;        // null: a timer of the simulator itself
    simulCallback callback = nullptr;
    simulPtr privateWord = nullptr;
    void (*internal)() = nullptr;     // what a timer of the simulator runs at expiry
    bool queued = false;
    int flags = 0;
    std::uint64_t queueTime = 0;
    std::uint64_t argument = 0;       // the time argument of its last start (periodic restarts)
    std::uint64_t interval = 0;
    std::uint64_t period = 0;         // the period of its clock when it was started
};

inline constexpr std::uint64_t SIM_NO_EVENT = 0x7FFFFFFFFFFFFFFFull;
inline constexpr std::uint64_t SIM_DEFAULT_HZ = 10000000;

// The current time and the run-time counter's reading of it.
std::uint64_t SIM_Now();
void SIM_GetSimTime(std::uint64_t* time);
// Trace time stamps and the run-time counter: time x 0.0128.
std::uint64_t SIM_TimeStamp(std::uint64_t time);
std::uint64_t SIM_NextEventTime();

void SIM_AdvanceTime(std::uint32_t cycles);   // clock-0 cycles
// The interpreter's direct path serves plain memory without the access path: it may serve as
// many accesses as end before the next event (the grant), and their time is added when the
// simulator next looks (the sync: at every timed access and at the end of each run of it).
void SIM_GrantDirectAccesses();
void SIM_SyncDirectTime();
void SIM_AdvanceTimeTo(std::uint64_t time);

// Clocks: frequency in Hz, period in picoseconds. The argument of a set is a clock argument: the
// clock in bits 0-3, and for clocks 0 and 1 a ratio clock 0 : clock 1 in bits 8 and up. A set of 0
// is refused (-1).
std::uint64_t SIM_GetClockFrequency(int clock);
std::uint64_t SIM_GetClockPeriod(int clock);
std::uint64_t SIM_GetClockCycles(int clock);
int SIM_SetClock(int argument, std::uint64_t hertz);
int SIM_SetClockByPeriod(int argument, std::uint64_t picoseconds);
// The VCO command: clock 0 (and clock 1 through the ratio).
void SIM_SetClockFrequency(std::uint64_t* hertz);
std::uint32_t SIM_ClockRatio();
std::uint32_t SIM_BaseAccessCycles();

// Timers. A start or a stall with a time not later than now is refused ("trying to set timed
// event to past").
SimTimer* SIM_NewTimer(SimModel* model, simulCallback callback, simulPtr privateWord);
void SIM_StartTimer(SimTimer* timer, int flags, std::uint64_t time);
void SIM_StopTimer(SimTimer* timer);
void SIM_StopAllTimers();
void SIM_RemoveTimersOf(SimModel* model);   // unload: its timers leave the list and the queue
void SIM_Stall(int flags, std::uint64_t time);

// Run control: the running and time-slice flags are the interpreter's run and keep-going words.
bool SIM_Running();
void SIM_EndTimeSlice();
void SIM_StopSimulation();    // a stop of this layer: break callbacks
void SIM_OnTargetStart();     // every go and step message
void SIM_OnSimulatorReset(int real);
// The status poll: the tick of the next poll while the target runs (now + period), else 0.
std::uint32_t SIM_PollModels(std::uint32_t periodMs);
bool SIM_Started();

void SIM_ResetTimeForTests();
