#include "debug/standin/resets.h"

void EMU_FlagReset() {}
void EMU_ExceptionReset() {}
void EMU_TargetReset() {}
void EMU_VcoReset() {}
void EMU_JtagReset() {}
