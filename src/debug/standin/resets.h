// Stand-ins for the resets that the debugger's reset sequence calls into modules of later work:
// flag memory, exception lines, TARGET and TrOnchip, VCO and JTAG.
#pragma once

void EMU_FlagReset();
void EMU_ExceptionReset();
void EMU_TargetReset();
void EMU_VcoReset();
void EMU_JtagReset();
