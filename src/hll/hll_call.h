// Calls of target functions from HLL expressions.
#pragma once
#include "hll/hll_value.h"

// Saves the registers into the spare set; a call's arguments are evaluated after it.
void HLL_SaveRegistersForCall();
// Calls the function the callee value names with the n arguments on the target (this first when
// present) and returns its result, or a type-only value of built-in type 0 when it has none. The
// registers are those of before the call again afterwards, unless the call failed after the
// target was started.
HllValue* HLL_CallTargetFunc(HllValue* callee, int n, HllValue** args);
