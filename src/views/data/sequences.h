// Access sequences: short programs of memory accesses that Data.TIMER runs periodically,
// Data.PROLOG before the target starts and Data.EPILOG after it stopped, each optionally guarded
// by a memory condition and ended by a call of a target routine.
#pragma once
#include <cstdint>

enum SequenceGroup : int { SEQ_TIMER = 0, SEQ_PROLOG = 1, SEQ_EPILOG = 2 };

int DATA_TimerCommand(std::intptr_t);
int DATA_PrologCommand(std::intptr_t);
int DATA_EpilogCommand(std::intptr_t);

void DATA_TimerPoll();
void DATA_RunProlog(std::uint32_t flags);
void DATA_RunEpilog();
void DATA_TimerTrackWrite(std::uint32_t offset, std::uint32_t access, std::uint32_t length, const std::uint8_t* data);
void DATA_ResetSequenceCounts();
void DATA_TimerReset();
void DATA_PrologReset();
void DATA_EpilogReset();

// The runs of a group since its last reset (tests).
std::uint32_t DATA_SequenceRuns(int group);
void DATA_ResetSequencesForTests();
