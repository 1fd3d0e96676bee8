// The operations behind the trace items of H8 bus records (print, value, search operand, match,
// compare) and the static definition tree that points at them.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "trace/items.h"

// The root definition table, ended by a zero flags word; its positions are fixed (the argument
// parser reaches the placeholders and the format and option introducers by position).
TraceItem* TRACE_ItemRoot();
enum : int {
    TIR_HEADER = 0, TIR_UNNAMED = 1, TIR_FORMATS = 2, TIR_OPTIONS = 3, TIR_DEFAULT = 4, TIR_ALL = 5,
    TIR_CPU = 6, TIR_LINES = 7, TIR_LIST = 8, TIR_TRIGGER = 9, TIR_PORT = 10, TIR_EXT = 11, TIR_SOC = 12,
    TIR_INTEGRATOR = 13, TIR_WORD = 14, TIR_GROUP = 15, TIR_TIME = 16, TIR_LEVEL = 17, TIR_FLAGS = 18,
    TIR_MARK = 19, TIR_AT = 20, TIR_OR = 21, TIR_STREAM = 22, TIR_DIAG = 23, TIR_SPARE = 24,
    TIR_RANGE = 25, TIR_RECORD = 26, TIR_SCALE = 27,
};
// The trace bus width in byte lanes (1, 2, 4 or 8; the simulator's bus has 2), and the choice of
// the Data and BData tables it makes in the cpu include (at each build).
int& TRACE_BusLanes();
void TRACE_SelectBusTables();
// Whether the item measures to the marks of the list's mark index (ti.MARKAB .. ti.MARKDF).
bool TRACE_IsMarkTimeItem(const TraceItem& item);
// The integrator's named lines, of which its items and its NAME identifiers are made: the pods
// A-F and J-O of sixteen data lines ("A0" .. "O15"), then each pod's clock ("CLKA" .. "CLKO"),
// with the sample bit of each (its line number less TRACE_INTEGRATOR_LINE_BASE): data line n of
// pod p is bit 16 p + n of the data bytes, a pod's clock that pod's bit of the status word
// behind them.
struct TraceIntegratorLine {
    std::string id;
    int bit;
};
inline constexpr int TRACE_INTEGRATOR_LINE_BASE = 0x10000;
const std::vector<TraceIntegratorLine>& TRACE_IntegratorLines();
// The index of an integrator line (by its line number) among them; -1 for another line.
int TRACE_IntegratorNameIndex(int line);
// The sample bits an integrator line name stands for ("i.A0", "i.CLKA", a name NAME gave one of
// them, or a pod "i.A" for its sixteen lines), appended; 0 when the word names none.
int TRACE_IntegratorLineBits(const std::string& word, std::vector<std::int32_t>* out);
// The simulator's numbered port lines p.0 to p.511 as a definition table.
TraceItem* TRACE_SimPortItems();
// The probe's SOC lines s.0 to s.1023 as a definition table; the index of a SOC line (by its
// line number) among the SOC class's NAME identifiers, -1 for another line.
TraceItem* TRACE_SocItems();
int TRACE_SocNameIndex(int line);
// A definition's fields as the tables write them, and the item they make (the label centred in
// nine characters).
struct TraceItemDef {
    std::uint32_t flags;
    const char* name;
    std::int32_t width = 0;
    ItemPrint print = nullptr;
    std::int32_t bytes = 0;
    ItemValue value = nullptr;
    std::uint8_t p0 = 0, p1 = 0, p2 = 0;
    ItemParse parse = nullptr;
    ItemMatch match = nullptr;
    ItemCompare compare = nullptr;
    std::int32_t line = 0;
};
TraceItem TRACE_MakeItem(const TraceItemDef& d);
void TRACE_SetItemLabel(TraceItem& item, const char* name);
// A word item over a line list.
TraceItem TRACE_MakeWordItem(const std::string& name, std::shared_ptr<const std::vector<int>> lines);

// What a time difference below the trace's resolution shows, in seconds (fixed) and in
// microseconds: the time base of the hardware recording the Analyzer's trace.
struct TraceResolutionTexts {
    const char* seconds;
    const char* micro;
};
inline constexpr TraceResolutionTexts TRACE_RESOLUTION_100NS = {"       <0.000000100s", "  <0.100us"};
inline constexpr TraceResolutionTexts TRACE_RESOLUTION_1NS = {"       <0.000000001s", "  <0.001us"};
inline constexpr TraceResolutionTexts TRACE_RESOLUTION_20NS = {"       <0.000000020s", "  <0.020us"};
// A value of `bytes` bytes in a number format (TIF_*): hexadecimal, decimal (signed with the
// sign), binary digits or the bytes as characters in quotes.
std::string TRACE_FormatNumber(std::uint32_t value, int bytes, std::uint8_t format);
// The character width of a format for a value of `bytes` bytes.
int TRACE_FormatWidth(std::uint8_t format, int bytes);
// A search operand: a value, a range or a value with a mask (types: further argument types), and
// whether a value meets it (0: it does; no operand matches everything).
void TRACE_ParseValueOperand(std::uint32_t types, ItemPattern* p);
int TRACE_MatchOperand(const ItemPattern& p, std::uint64_t v);
// Whether the item shows a record's bus cycle: its address, its kind or its data as a value.
bool TRACE_ShowsBusCycle(const TraceItem& d);
// A line item's level: 0 low, 1 high.
int TRACE_ItemLevel(const TraceItem& item, const TraceRecord& r);
