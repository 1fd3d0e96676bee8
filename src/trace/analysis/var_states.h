// The variable-state analysis: the data accesses of a source sorted by the variable they reach,
// each variable's value followed through the accesses (the bytes each access carries, for a
// variable of up to 8 bytes) and noted at every change, for the variable-state chart.
#pragma once
#include "trace/analysis/stat_context.h"

// 1 done, 0 the slice is used up (call again).
int TRACE_AnalyseVarStates(StatContext& c);
// The value of an entry after an activity note, STAT_NO_VALUE when none was shown by then.
std::uint64_t TRACE_VarValueAt(const StatContext& c, const StatActivity& a, int entry);
