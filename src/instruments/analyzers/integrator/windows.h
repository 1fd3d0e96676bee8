// The Integrator group's windows: STATE (the common boxes with the rate, modes, clock line and the
// SyncClock indicators, whose clicks run the group's SyncClock) and TView.
#pragma once
#include "core/cmd.h"

int INTEG_StateCommand(CommandValue);
int INTEG_TriggerViewCommand(CommandValue);
