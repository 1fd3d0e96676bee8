// PERFTEST: how fast the link answers: small exchanges, block reads and asynchronous block
// writes per second, each for one second, printed on the message line.
#pragma once
#include "core/cmd.h"

int EMU_PerfTestCommand(CommandValue value);
