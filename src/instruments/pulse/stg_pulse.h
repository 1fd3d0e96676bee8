// The stimuli generator's pulse output, the fifth instance of the pulse generators.
#pragma once

struct PulseState;

// Fills the generator's units record with the PULSE group, its STOre item, reset and the polarity
// each configuration brings back.
void STG_RegisterPulse();
PulseState& STG_PulseState();
