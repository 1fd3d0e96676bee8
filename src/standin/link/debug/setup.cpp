/*
 * Holds one process-wide integer, 0 at start, returned as last set.
 */
#include "standin/link/debug/setup.h"

namespace {
int g_stepBreak = 0;
}

int EMU_SetupStepBreak() { return g_stepBreak; }
void EMU_StandinSetStepBreak(int on) { g_stepBreak = on; }
