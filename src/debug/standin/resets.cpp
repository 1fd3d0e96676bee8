#include "debug/standin/resets.h"

void EMU_ExceptionReset() {}
void EMU_TargetReset() {}
