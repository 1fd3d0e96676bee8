// The distribution statistic: the records of a source sorted into classes (by address, source
// line, function or the values of trace items) with the time spent in each.
#pragma once
#include "core/cmd.h"
#include "trace/analysis/stat_context.h"

inline constexpr std::uint8_t DIST_ITEMS = 0, DIST_ADDRESS = 1, DIST_LINE = 3, DIST_SYMBOL = 7, DIST_PROTOCOL = 16;
inline constexpr std::size_t DIST_MAX_ITEMS = 16;

// 1 done, 0 the slice of 100 ms is used up (call again).
int TRACE_AnalyseDistribution(StatContext& c);
// The protocol kind: the texts of the decoded items of the context's protocol are the classes.
int TRACE_AnalyseProtocolClasses(StatContext& c);
// A class name of item values: per item its keyword, "=" and the value ("??" when it does not
// fit the item's width: by its bytes, or by the instrument's test), joined by blanks.
std::string TRACE_ItemClassName(const std::vector<SearchTerm>& items, const std::vector<std::uint8_t>& widths,
                                const std::vector<std::uint32_t>& values,
                                bool (*fits)(std::uint32_t, std::uint8_t) = nullptr);
// DistriB: the records of the current source (of the statistic instrument in its scope) in
// classes of the kind given.
int TRACE_DistributionCommand(CommandValue kind);
