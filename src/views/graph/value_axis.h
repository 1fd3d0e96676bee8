// The value axis of a chart window: its vertical scroll bar and the value labels in the fixed left
// columns. The value charts of the trace layer own the drawing of a value axis and fill this
// record when they register; until then a chart shows no labels and no vertical bar.
#pragma once

#include "core/softfloat.h"

struct WindowRecord;

struct ChartValueAxisHooks {
    // Sets the current window's vertical scroll bar from the value scale (bits of the element,
    // signed, log; one pixel row spans `scale` value units, the bottom row is `offset`).
    void (*updateScrollBar)(WindowRecord* window, int bits, int isSigned, int log, SoftFloat scale, SoftFloat offset);
    // Draws the value labels into the fixed left columns of the visible lines; `labels` keeps the
    // label texts between calls.
    void (*paintScale)(WindowRecord* window, int bits, int isSigned, int signedDisplay, int timeLabels, int log,
                       SoftFloat scale, SoftFloat offset, char* labels);
};

ChartValueAxisHooks& DATA_ChartValueAxis();
