// The View window: one record of the current source, its number and the values of the list's
// items, following the current record when it tracks; and Get, the live levels of an
// instrument's inputs, which the simulator's Analyzer has none of.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/cmd.h"

struct WindowRecord;
struct TraceSource;

// The instrument whose records View shows: whether it is there, the titles of its items and the
// columns of a record. Outside a scope: the simulator's Analyzer and the trace list's default items.
struct ViewInstrument {
    bool (*present)();
    std::string (*header)();
    std::string (*values)(TraceSource* s, std::int32_t n);
};
struct ViewInstrumentScope {
    explicit ViewInstrumentScope(const ViewInstrument* instrument);
    ~ViewInstrumentScope();
    ViewInstrumentScope(const ViewInstrumentScope&) = delete;
    ViewInstrumentScope& operator=(const ViewInstrumentScope&) = delete;
    const ViewInstrument* before;
};

int TRACE_ViewCommand(CommandValue);
int TRACE_GetCommand(CommandValue liveKind);
// The header and value lines of a View window (empty while its source cannot be read).
std::vector<std::string> TRACE_ViewLines(const WindowRecord* w);
void TRACE_ResetViewsForTests();
