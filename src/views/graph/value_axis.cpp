/*
 * Holds one shared hook record that starts with functions that do nothing, so calling through it
 * needs no null check.
 */
#include "views/graph/value_axis.h"

namespace {

void NoScrollBar(WindowRecord*, int, int, int, SoftFloat, SoftFloat) {}
void NoScale(WindowRecord*, int, int, int, int, int, SoftFloat, SoftFloat, char*) {}

constexpr ChartValueAxisHooks kAbsent{
    .updateScrollBar = NoScrollBar,
    .paintScale = NoScale,
};
ChartValueAxisHooks g_hooks = kAbsent;

}  // namespace

ChartValueAxisHooks& DATA_ChartValueAxis() { return g_hooks; }
