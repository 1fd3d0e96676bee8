// The columns of the statistic windows: their table (title, width, flags) and the printer of an
// entry's value in each.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/numformat.h"
#include "trace/analysis/stat_columns.h"

namespace {

// One more than the 50 cells of a full bar, so even a ratio of 100 % leaves a blank at the
// column's end.
constexpr int kBarWidth = 51;
constexpr int kBarCells = 50;

// Indexed by the SC_ constants, so the order here must match theirs and the cases of
// TRACE_ColumnText. Positions 13 to 32 must stay four blocks of five states in the order und, run,
// rdy, wait, susp, because the printer computes block and state from the index.
const StatColumnItem kItems[SC_COUNT_OF_ITEMS] = {
    {5, "time", 10},      {5, "min", 10},       {5, "max", 10},        {5, "avr", 10},
    {5, "internal ", 10}, {5, "iavr", 10},      {5, "external", 10},   {5, "eavr", 10},
    {9, "maxintr", 10},   {9, "count", 13},     {1, "ratio", 8},       {1, "", kBarWidth},
    {1, "", kBarWidth},   {5, "time.und ", 10}, {5, "time.run ", 10},  {5, "time.rdy ", 10},
    {5, "time.wait ", 10}, {5, "time.susp ", 10}, {5, "max.und  ", 10}, {5, "max.run  ", 10},
    {5, "max.rdy  ", 10}, {5, "max.wait ", 10}, {5, "max.susp ", 10},  {5, "avr.und  ", 10},
    {5, "avr.run  ", 10}, {5, "avr.rdy  ", 10}, {5, "avr.wait ", 10},  {5, "avr.susp ", 10},
    {1, "c.und ", 6},     {1, "c.run ", 6},     {1, "c.rdy ", 6},      {1, "c.wait", 6},
    {1, "c.susp", 6},     {9, "cratio ", 8},    {9, "", kBarWidth},    {9, "", kBarWidth},
    {0xb, "tree", 31},    {1, "", kBarWidth},   {1, "", kBarWidth},    {1, "tratio ", 8},
    {5, "maxtask  ", 10}, {5, "imin   ", 10},   {5, "imax   ", 10},    {5, "emin   ", 10},
    {5, "emax   ", 10},   {0xb, "name", 31},
};

std::string Time(std::uint64_t t, bool fixed) {
    char buf[64] = {};
    if (fixed) WIN_FormatTimeLong(buf, static_cast<std::int64_t>(t));
    else WIN_FormatTime(buf, static_cast<std::int64_t>(t));
    return buf;
}

// The ratio is in thousandths of a percent: 12345 stands for 12.345 %.
std::string Percent(std::uint32_t ratio) {
    char buf[32] = {};
    WIN_FormatPercentMilli(buf, ratio);
    return buf;
}

}  // namespace

std::string TRACE_StatBar(std::uint32_t ratio, bool logarithmic) {
    // A ratio may exceed the whole, since TRACE_ComputeStatRatios caps it only at the 32-bit
    // limit; the bar then stays full.
    const std::uint32_t clipped = std::min(ratio, STAT_RATIO_WHOLE);
    // The linear bar rounds down: a cell stands for 2000, so 33333 gives 16 cells and anything
    // below 2 % gives none.
    const int cells = logarithmic ? WIN_LogScale(clipped, kBarCells)
                                  : static_cast<int>(std::uint64_t{clipped} * kBarCells / STAT_RATIO_WHOLE);
    // The clamp keeps a scale result outside 0 to 50 from becoming a wrong length; a negative one
    // would turn into a huge size.
    return std::string(static_cast<std::size_t>(std::clamp(cells, 0, kBarCells)), '#');
}

namespace {

// An entry whose minimum was never set still holds the STAT_NO_MINIMUM marker, which is shown as 0
// and not as an enormous time.
std::uint64_t Min(std::uint64_t v) { return v == STAT_NO_MINIMUM ? 0 : v; }

}  // namespace

const StatColumnItem& TRACE_ColumnItem(int index) { return kItems[index]; }

// A len of 0 means that none was given. With len 40 the tree and name columns become 40 wide,
// while "time" stays at 10, or 20 with timeFixed.
int TRACE_ColumnWidth(int index, int len, bool timeFixed) {
    const StatColumnItem& item = kItems[index];
    if ((item.flags & 4) && timeFixed) return 20;
    if ((item.flags & 2) && len) return len;
    return item.width;
}

std::string TRACE_CountText(std::uint32_t count, std::uint32_t incomplete) {
    char buf[48];
    // Twelve calls with one incomplete give "     12.(-1)"; the column's 13 places hold a
    // seven-digit count with up to two digits in the brackets.
    std::snprintf(buf, sizeof buf, "%7u.", count);
    std::string s = buf;
    if (incomplete) s += "(-" + std::to_string(incomplete) + ")";
    return s;
}

std::string TRACE_ColumnText(int index, const StatEntry& e, std::uint32_t samples, bool timeFixed) {
    // Dividing by at least 1 keeps the averages defined for an entry without a count.
    const std::uint64_t n = e.count ? e.count : 1;
    // The product needs 64 bits: from a count of 42950 on it would overflow 32. Three of 8 samples
    // give 37500, shown as 37.500 %.
    const std::uint32_t cratio = samples ? static_cast<std::uint32_t>(std::uint64_t{e.count} * STAT_RATIO_WHOLE / samples) : 0;
    switch (index) {
        case SC_TIME: return Time(e.sum, timeFixed);
        case SC_MIN: return Time(Min(e.min), timeFixed);
        case SC_MAX: return Time(e.max, timeFixed);
        case SC_AVR: return Time(e.sum / n, timeFixed);
        case SC_INTERNAL: return Time(e.Internal(), timeFixed);
        case SC_IAVR: return Time(e.Internal() / n, timeFixed);
        case SC_EXTERNAL: return Time(e.esum, timeFixed);
        case SC_EAVR: return Time(e.esum / n, timeFixed);
        case SC_MAXINTR: return Time(e.maxIntr, timeFixed);
        case SC_COUNT: return TRACE_CountText(e.count, e.incomplete);
        case SC_RATIO: return Percent(e.ratio);
        case SC_BAR_LOG: return TRACE_StatBar(e.ratio, true);
        case SC_BAR_LIN: return TRACE_StatBar(e.ratio, false);
        case SC_CRATIO: return Percent(cratio);
        case SC_CBAR_LOG: return TRACE_StatBar(cratio, true);
        case SC_CBAR_LIN: return TRACE_StatBar(cratio, false);
        case SC_TBAR_LOG: return TRACE_StatBar(e.tratio, true);
        case SC_TBAR_LIN: return TRACE_StatBar(e.tratio, false);
        case SC_TRATIO: return Percent(e.tratio);
        case SC_MAXTASK: return Time(e.maxTask, timeFixed);
        case SC_IMIN: return Time(Min(e.imin), timeFixed);
        case SC_IMAX: return Time(e.imax, timeFixed);
        case SC_EMIN: return Time(Min(e.emin), timeFixed);
        case SC_EMAX: return Time(e.emax, timeFixed);
        default: break;
    }
    // The tree and name columns (36 and 45) end here with an empty text. Index 20 gives state 2
    // and block 1, the longest stay in the state titled "max.rdy".
    if (index < 13 || index > 32) return "";
    // The task-state columns: time, longest stay, average and entries of each state.
    const int state = (index - 13) % 5;
    // A state never entered has a count of 0, so the average divides by 1 instead.
    const std::uint64_t entered = e.stateCount[state] ? e.stateCount[state] : 1;
    switch ((index - 13) / 5) {
        case 0: return Time(e.stateTime[state], timeFixed);
        case 1: return Time(e.stateMax[state], timeFixed);
        case 2: return Time(e.stateTime[state] / entered, timeFixed);
        default: {
            char buf[16];
            std::snprintf(buf, sizeof buf, "%5u.", e.stateCount[state]);
            return buf;
        }
    }
}
