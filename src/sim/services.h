// The processor record handed to the models, with the service table behind it.
#pragma once
#include "sim/simul.h"

simulProcessor* SIM_Processor();
// The record's words at a real simulator reset: the target's byte order and the constants.
void SIM_RefillProcessor(int bigEndian);
// The message area of the models' prints (SIM.AREA).
void SIM_SetModelArea(int area);
int SIM_ModelAreaIndex();
