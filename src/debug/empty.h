// Commands that do nothing on the H8 family, and the Count group, which claims the
// counter clock before it hands over to the counter module.
#pragma once
#include <cstdint>

struct CommandEntry;

// The top-level records: REF, SP and SHADOW (locked), EEPROMICE and EEPROMHA (no effect), Count.
const CommandEntry* EMU_EmptyCommandRecords();
// The TASK table's include record labelled "selective": the empty task-selection words behind the
// disabled bit, which nothing clears.
const CommandEntry& EMU_TaskSelectiveInclude();
int EMU_CountGroup(std::intptr_t value);
int EMU_ReleaseCounterClock(std::uint32_t value);
int EMU_CounterClockHeld();

void EMU_ResetEmptyForTests();
