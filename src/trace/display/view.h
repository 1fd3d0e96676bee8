// The View window: one record of the current source, its number and the values of the items
// chosen (the list's default ones without), following the current record when it tracks; and
// Get, the live levels of an instrument's inputs, which the simulator's Analyzer has none of.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/cmd.h"
#include "trace/items.h"

struct WindowRecord;
struct TraceSource;

// The instrument whose records View shows: whether it is there, the titles of the items and their
// columns of a record. Outside a scope: the simulator's Analyzer.
struct ViewInstrument {
    bool (*present)();
    std::string (*header)(const std::vector<TraceItem>& items);
    std::string (*values)(TraceSource* s, std::int32_t n, const std::vector<TraceItem>& items);
    // Get: the columns of the live levels of its inputs; false when they cannot be read.
    bool (*live)(const std::vector<TraceItem>& items, std::string* columns);
};
struct ViewInstrumentScope {
    explicit ViewInstrumentScope(const ViewInstrument* instrument);
    ~ViewInstrumentScope();
    ViewInstrumentScope(const ViewInstrumentScope&) = delete;
    ViewInstrumentScope& operator=(const ViewInstrumentScope&) = delete;
    const ViewInstrument* before;
};

int TRACE_ViewCommand(CommandValue);
// Get's live-input kinds, each group's own: the Analyzer and DORORur have no live inputs (their
// window stays grey).
enum : int { TRACE_LIVE_ANALYZER = 1, TRACE_LIVE_PORT = 2, TRACE_LIVE_DORORUR = 3, TRACE_LIVE_INTEGRATOR = 5, TRACE_LIVE_PROBE = 6 };
int TRACE_GetCommand(CommandValue liveKind);
// Prev and Next of the View window's menu: the record before or after the shown one.
void TRACE_ViewStep(WindowRecord* w, int step);
// The header and value lines of a View or Get window (empty while there is nothing to read).
std::vector<std::string> TRACE_ViewLines(const WindowRecord* w);
// The record a View window shows.
std::int32_t TRACE_ViewRecord(const WindowRecord* w);
void TRACE_ResetViewsForTests();
