// Data.DRAW: up to three arrays of target memory handed to the graph window as curves.
#pragma once
#include <cstdint>

#include "hll/view_hooks.h"

int DATA_DrawCommand(std::intptr_t);
// Opens the graph window of the curves (views/graph).
void DATA_OpenDrawWindow(const DrawParameters& parameters);
// The block of the last Data.DRAW (tests).
const DrawParameters& DATA_LastDrawParameters();
void DATA_ResetDrawForTests();
