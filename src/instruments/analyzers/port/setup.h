// The port analyzer's line and trigger set-up: SELect, CSELect, TSelect, TOut, the delays, TWidth,
// TCount, the TSYNC and ASYNC groups, the trigger view, and their STOre lines.
#pragma once
#include "core/cmd.h"

int PORT_SelectCommand(CommandValue);
int PORT_ClockSelectCommand(CommandValue);
int PORT_SourceCommand(CommandValue);
int PORT_OutputCommand(CommandValue);
int PORT_DelayCommand(CommandValue pre);
int PORT_WidthCommand(CommandValue);
int PORT_CountCommand(CommandValue);
int PORT_TsyncGroup(CommandValue);
int PORT_AsyncGroup(CommandValue);
int PORT_StateCommand(CommandValue);
int PORT_TriggerViewCommand(CommandValue);
// The set-up sub-groups' commands locked (on the simulator) or usable.
void PORT_LockSetup(bool locked);
// The STOre lines of these settings (the emulator's only: on the simulator they are locked).
void PORT_StoreSetup();
