// The stimuli generator's pattern generator, the second instance of the pattern module.
#pragma once

struct PatternGenerator;

// Fills the generator's units record with the Pattern group, its STOre item and reset.
void STG_RegisterPattern();
PatternGenerator& STG_PatternGenerator();
