// The trace list: the records of the current source as lines of the items chosen (record number,
// address, cycle, data, symbol, time), the fetched instructions disassembled in Mix mode.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/cmd.h"
#include "trace/items.h"

// List, and with TRACE_LIST_CPU_STATE the CPU-state list: nested by the trace context's calls,
// with the CPU-state bar.
inline constexpr CommandValue TRACE_LIST_CPU_STATE = 1;
int TRACE_ListCommand(CommandValue kind);
void TRACE_MarkListsForUpdate();
struct WindowRecord;
// A text window of the trace layer (shown at once); null when none could be made.
// Its button bar, when it has one, is given here: the window shows with it.
WindowRecord* TRACE_OpenTextWindow(const char* title, int fixedColumns, int headerLines, int width,
                                   int (*redraw)(WindowRecord*), void (*destroyed)(WindowRecord*),
                                   const CommandEntry* buttons = nullptr);
// While a display runs from an instrument's group, the trace windows it opens carry the group's
// name in place of "Trace" or "Analyzer" ("Port.View"); outside a scope they keep their titles.
struct TraceTitleScope {
    explicit TraceTitleScope(const char* group);
    ~TraceTitleScope();
    TraceTitleScope(const TraceTitleScope&) = delete;
    TraceTitleScope& operator=(const TraceTitleScope&) = delete;
    const char* before;
};
std::string TRACE_WindowTitle(const std::string& title);
void TRACE_ClearRecordCaches();
// More or Less on the current window when it is a trace list: its detail one step up or down.
void TRACE_ListMoreLess(bool less);
// The list modes of a trace list window (0 for another window).
std::uint32_t TRACE_ListWindowModes(const WindowRecord* w);

// The text of records first..last as the list shows them (blank-trimmed, one line each);
// the instruction starts of Mix are reconstructed from the fetches.
std::vector<std::string> TRACE_ListLines(const std::vector<TraceItem>& items, std::int32_t first, std::int32_t last);
// The record-number column of the list: sign and ten digits.
inline constexpr std::size_t TRACE_RECORD_COLUMNS = 11;
// A record number in the list's column: "-" or "+" and ten digits, record 0 as "T0000000000";
// a narrower width keeps the sign and the low digits ("T000000").
std::string TRACE_PrintRecordNumber(std::int32_t number, int width);
// The status line of a record: "C-T: " with its number and its time from the trigger mark, then
// as the width allows "  |  C-R: " the records and the time from the reference record and
// "  |  C-Z: " the time from the ZERO point.
std::string TRACE_ListStatusText(std::int32_t record, const TraceSource* source, int width);
// The header line of a list of those items: the labels over their columns.
std::string TRACE_ListHeader(const std::vector<TraceItem>& items);
// The items of the default set.
std::vector<TraceItem> TRACE_DefaultItems();
void TRACE_ResetListsForTests();
