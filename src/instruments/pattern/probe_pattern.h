// The logic probe's pattern generator as the probe device "ZB::" uses it.
#pragma once
#include "core/cmd.h"

struct PatternGenerator;
struct ProbeSource;

int ZB_PatternGroup(CommandValue);
// RESet of the generator (the device's start-up and RESet).
void ZB_PatternReset();
// The STOre lines, only when the probe has a pattern generator.
int ZB_StorePattern(CommandValue);
PatternGenerator& ZB_PatternGenerator();
ProbeSource* ZB_PatternSource();
void ZB_ResetPatternForTests();
