// The trace list: the records of the current source as lines of the items chosen (record number,
// address, cycle, data, symbol, time), the fetched instructions disassembled in Mix mode.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/cmd.h"

// A named word's column is TI_WORD plus the word's place among the names' words.
enum TraceItemKind : int { TI_ADDRESS, TI_CYCLE, TI_DATA, TI_SYMBOL, TI_TIME_BACK, TI_MIX, TI_SYMBOL_PATH, TI_WORD = 0x100 };
// An item of a list is its kind with the format given in front of it ("%Decimal" and the like):
// the number format of a numeric item (data, words) and the time format of a time item.
inline constexpr int TI_KIND_MASK = 0xFFFF;
inline constexpr int TI_HEX = 1 << 16, TI_DECIMAL = 2 << 16, TI_BINARY = 3 << 16, TI_ASCII = 4 << 16;
inline constexpr int TI_NUMBER_MASK = 7 << 16;
inline constexpr int TI_SIGNED = 1 << 20;
inline constexpr int TI_TIME_FIXED = 1 << 21;

int TRACE_ListCommand(CommandValue);
void TRACE_MarkListsForUpdate();
struct WindowRecord;
// A text window of the trace layer (shown at once); null when none could be made.
WindowRecord* TRACE_OpenTextWindow(const char* title, int fixedColumns, int headerLines, int width,
                                   int (*redraw)(WindowRecord*), void (*destroyed)(WindowRecord*));
void TRACE_ClearRecordCaches();

// The text of records first..last as the list shows them (blank-trimmed, one line each);
// the instruction starts of Mix are reconstructed from the fetches.
std::vector<std::string> TRACE_ListLines(const std::vector<int>& items, std::int32_t first, std::int32_t last);
// The items of the default set.
std::vector<int> TRACE_DefaultItems();
void TRACE_ResetListsForTests();
