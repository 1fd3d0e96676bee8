#include "debug/standin/resets.h"

void EMU_TargetReset() {}
