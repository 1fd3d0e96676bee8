// RunTime: how long the target ran, from the best counter the system has (the emulator's own,
// the simulated time, or the host clock), kept as five readings: zero, reference A, reference B,
// the start of the last go and now. The RunTime group and the RUNTIME functions show them.
#pragma once
#include <cstdint>

// Time units: 1/12,800,000,000 s.
inline constexpr std::int64_t RT_PER_MICROSECOND = 12800;

enum { RT_ZERO, RT_REFA, RT_REFB, RT_LASTSTART, RT_ACTUAL, RT_SLOTS };
// Each slot holds minus the run time at its reading; slot[i] - slot[j] is the time from i to j.
const std::int64_t* EMU_RunTimeSlots();
// A reading into the actual slot, copied to the slots of the mask's bits; returns the reading.
std::int64_t EMU_TakeRunTimeReading(int mask);
void EMU_RunTimeOnGo();          // before every go
void EMU_NoteRunTimeStart();     // at the detected stop
void EMU_InitRunTimeCounter();   // in the mode sequences
void EMU_RunTimeInit();          // every slot read now (RunTime.Init)
void EMU_RunTimeReset();         // the debugger's reset: as Init
std::int64_t EMU_RunTimeElapsed();
// The run time from the module-bus counter (runs down, 78 counts per ms, wraps every 839 ms)
// and the host clock's milliseconds that tell its wraps apart.
std::int64_t EMU_RunTimeFromCounter(std::uint32_t counts, std::int64_t milliseconds);

int EMU_RunTimeGroup(std::intptr_t value);
void EMU_FnRunTime(void* result, void* const* args, int slot);
void EMU_ResetRunTimeForTests();
