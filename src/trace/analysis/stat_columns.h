// The column table of the statistic windows and the printers of their values.
#pragma once
#include <cstdint>
#include <string>

#include "trace/analysis/statistic.h"

// Flags: bit 0 always; bit 1 LEN replaces the width; bit 2 a time column (20 wide with
// TimeFixed); bit 3 shown also when the source has no time stamps.
struct StatColumnItem {
    std::uint8_t flags;
    const char* title;
    int width;
};

const StatColumnItem& TRACE_ColumnItem(int index);
int TRACE_ColumnWidth(int index, int len, bool timeFixed);
// A count as seven digits and "." with "(-n)" behind when n calls were incomplete.
std::string TRACE_CountText(std::uint32_t count, std::uint32_t incomplete);
// The value of an entry in a column (samples: the whole of the count ratio).
std::string TRACE_ColumnText(int index, const StatEntry& e, std::uint32_t samples, bool timeFixed);
// A ratio's bar of percent cells, logarithmic or linear.
std::string TRACE_StatBar(std::uint32_t ratio, bool logarithmic);
