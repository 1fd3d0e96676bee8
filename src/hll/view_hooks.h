// What the Var windows ask of the memory views above them: the find dialog over a table's array
// and the graph window of Var.DRAW. The views layer fills this record when it registers; until
// then no dialog and no graph opens.
#pragma once
#include "core/softfloat.h"
#include "debug/address.h"

struct WindowRecord;

// The parameter block of the graph window, which Data.DRAW and Var.DRAW fill: up to three
// channels of equally spaced elements, the element's width, spacing and display format, the
// value range and the draw mode.
enum DrawStyle : int { DRAW_POINTS = 0, DRAW_VECTOR = 1, DRAW_STEPS = 2, DRAW_IMPULSES = 3 };
inline constexpr int DRAW_MAX_RANGES = 3;
// Display formats the graph tells apart: signed and unsigned decimal, and the bit of floating-point
// elements (the target float format's code in the low byte).
inline constexpr int DRAW_FORMAT_SIGNED = 2, DRAW_FORMAT_UNSIGNED = 5, DRAW_FORMAT_FLOAT = 0x100;

struct DrawParameters {
    struct Range {
        AddressValue start{0, 0};
        std::uint32_t end = 0;   // the last address of the channel: only channel 0's counts
    } ranges[DRAW_MAX_RANGES];
    int count = 0;
    // Not given: the scale is the float class NaN, the offset zero.
    SoftFloat scale = FLOAT_NAN, offset = FLOAT_ZERO;
    bool scaleGiven = false, offsetGiven = false;
    int elementSize = 1, step = 1, format = 1;
    bool track = false, log = false;
    int style = DRAW_VECTOR;
    bool variable = false;   // Var.DRAW's window
};

struct HllViewHooks {
    WindowRecord* (*openFindDialog)(const AddressValue* start, const AddressValue* end);
    void (*openDrawWindow)(const DrawParameters& parameters);
};

HllViewHooks& HLL_ViewHooks();
