// The Integrator group's trigger set-up commands and their STOre lines: TSelect, TOut, TWidth,
// TCount, TDelay, TPreDelay, CSELect, TSYNC.SELect / TSYNC.SIMPLE and SyncClock. Integrator lines are named
// "i." and their number (data bits 0-255, then the status word's 16 bits), or by their pods ("i.A0", "i.CLKA").
#pragma once
#include <cstdint>
#include <vector>

#include "core/cmd.h"

// A line argument "i.N" or a line's name ("##cbf_serror" for another word, a pod among them).
int INTEG_ReadLine();
// A line argument as INTEG_ReadLine reads it, or a pod "i.A" for its sixteen lines: the lines
// appended; their count.
int INTEG_ReadLines(std::vector<std::int32_t>* out);
int INTEG_SourceCommand(CommandValue);
int INTEG_OutputCommand(CommandValue);
int INTEG_WidthCommand(CommandValue);
int INTEG_CountCommand(CommandValue);
int INTEG_DelayCommand(CommandValue pre);
int INTEG_ClockSelectCommand(CommandValue);
int INTEG_TsyncGroup(CommandValue);
// SyncClock: the edges and WORD, kept for the state window (the hardware takes none of them).
int INTEG_SyncClockCommand(CommandValue);
// The lines of the trigger set-up in the group's STOre item.
void INTEG_StoreTrigger();
// A set-up change: the settings recomputed and sent, the activity history cleared.
void INTEG_SetupChanged();
