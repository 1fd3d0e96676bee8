// Stand-in for the SETUP words of the debugger: StepBreak is off unless a test sets it.
#pragma once

int EMU_SetupStepBreak();
void EMU_StandinSetStepBreak(int on);
