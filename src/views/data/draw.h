// Data.DRAW: up to three arrays of target memory handed to the graph window as curves.
#pragma once
#include <cstdint>

#include "core/softfloat.h"
#include "debug/address.h"

enum DrawStyle : int { DRAW_POINTS = 0, DRAW_VECTOR = 1, DRAW_STEPS = 2, DRAW_IMPULSES = 3 };
inline constexpr int DRAW_MAX_RANGES = 3;

struct DrawParameters {
    struct Range {
        AddressValue start{0, 0};
        std::uint32_t end = 0;
    } ranges[DRAW_MAX_RANGES];
    int count = 0;
    // Not given: the scale is the float class NaN, the offset zero.
    SoftFloat scale = FLOAT_NAN, offset = FLOAT_ZERO;
    bool scaleGiven = false, offsetGiven = false;
    int elementSize = 1, step = 1, format = 1;
    bool track = false, log = false;
    int style = DRAW_VECTOR;
};

int DATA_DrawCommand(std::intptr_t);
// Opens the graph window of the curves (views/graph).
void DATA_OpenDrawWindow(const DrawParameters& parameters);
// The block of the last Data.DRAW (tests).
const DrawParameters& DATA_LastDrawParameters();
void DATA_ResetDrawForTests();
