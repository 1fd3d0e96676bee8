// The trace list: the records of the current source as lines of the items chosen (record number,
// address, cycle, data, symbol, time), the fetched instructions disassembled in Mix mode.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/cmd.h"
#include "trace/items.h"

int TRACE_ListCommand(CommandValue);
void TRACE_MarkListsForUpdate();
struct WindowRecord;
// A text window of the trace layer (shown at once); null when none could be made.
WindowRecord* TRACE_OpenTextWindow(const char* title, int fixedColumns, int headerLines, int width,
                                   int (*redraw)(WindowRecord*), void (*destroyed)(WindowRecord*));
void TRACE_ClearRecordCaches();

// The text of records first..last as the list shows them (blank-trimmed, one line each);
// the instruction starts of Mix are reconstructed from the fetches.
std::vector<std::string> TRACE_ListLines(const std::vector<TraceItem>& items, std::int32_t first, std::int32_t last);
// The header line of a list of those items: the labels over their columns.
std::string TRACE_ListHeader(const std::vector<TraceItem>& items);
// The items of the default set.
std::vector<TraceItem> TRACE_DefaultItems();
void TRACE_ResetListsForTests();
