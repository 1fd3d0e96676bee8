// The instrument whose records the statistics analyse: whether it is there, how its automatic
// test stops for an analysis, and how DistriB reads its items and judges their values. Outside a
// scope: the simulator's Analyzer, whose DistriB classes by address, data and cycle.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "trace/search/search.h"

struct StatSettings;

struct StatInstrument {
    bool (*present)();
    void (*stopAutoTest)();
    // DistriB's items up to the options, each with its width field; raises when none is given.
    void (*readItems)(std::vector<SearchTerm>* items, std::vector<std::uint8_t>* widths);
    // Whether a value fits the item's width field (shown as "??" when not).
    bool (*fits)(std::uint32_t value, std::uint8_t width);
    StatSettings* sort;   // the instrument's own sort setting
    const char* group;    // what its window titles begin with in place of "Trace"
};
struct StatInstrumentScope {
    explicit StatInstrumentScope(const StatInstrument* instrument);
    ~StatInstrumentScope();
    StatInstrumentScope(const StatInstrumentScope&) = delete;
    StatInstrumentScope& operator=(const StatInstrumentScope&) = delete;
    const StatInstrument* before;
};
// DistriB's terms for display items, each with its width field (a line's 0, a word's its bytes);
// time items and items without a value are left out.
void TRACE_AppendStatItems(const std::vector<TraceItem>& items, std::vector<SearchTerm>* terms, std::vector<std::uint8_t>* widths);
// The instrument of the scope, null outside one.
const StatInstrument* TRACE_StatInstrument();
bool TRACE_StatInstrumentPresent();
// A statistic window's title ("Trace.STATistic.DURation") as the instrument in scope names it.
std::string TRACE_StatWindowTitle(const char* title);
// Sort: the sort setting of the instrument in scope (the trace's outside one), and its windows
// sorted anew.
int TRACE_StatSortCommand(CommandValue);
// LISTCONFIG: the columns of the window the list-config dialog belongs to.
int TRACE_ListConfigCommand(CommandValue);
void TRACE_StopStatAutoTest();
