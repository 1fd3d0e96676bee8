// Stand-in for RunTime and the run-time counters: nothing is counted.
#pragma once

void EMU_RunTimeOnGo();
void EMU_RunTimeInit();
void EMU_RunTimeReset();
