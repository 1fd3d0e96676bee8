// The simulated VOTH controller's DORORur sampler: configured and armed by its messages, it
// samples the objects in the simulator's memory at the rate in simulated time (a timer of the
// simulator) while the program runs, answers the status message and uploads its samples run-length coded.
#pragma once
#include <cstdint>

struct LinkMessage;

// Answers the sampler's messages (program, status, upload).
void LINK_SimSnoopAnswer(LinkMessage* message);
void LINK_ResetSimSnoopForTests();
