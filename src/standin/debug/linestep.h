// Stand-in for the line steps: without line information a line step is one instruction.
#pragma once

void EMU_StepLineAtPc();
