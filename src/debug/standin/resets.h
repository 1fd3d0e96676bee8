// Stand-ins for the resets that the debugger's reset sequence calls into modules of later work:
// exception lines, and TARGET and TrOnchip.
#pragma once

void EMU_ExceptionReset();
void EMU_TargetReset();
