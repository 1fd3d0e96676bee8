#include "link/standin/runtime.h"

void EMU_RunTimeOnGo() {}
void EMU_RunTimeInit() {}
void EMU_RunTimeReset() {}
