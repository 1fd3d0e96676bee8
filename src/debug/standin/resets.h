// Stand-ins for the resets that the debugger's reset sequence calls into modules of later work:
// TARGET and TrOnchip.
#pragma once

void EMU_TargetReset();
