#include "standin/debug/linestep.h"

#include "debug/go.h"

void EMU_StepLineAtPc() { EMU_StepOneInstruction(); }
