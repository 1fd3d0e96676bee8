// The probe device's display items: its set of the trace item engine, read and shown over the
// trace sources that stand for its live recording and its loaded file.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "instruments/probe/probe.h"
#include "trace/items.h"

// The probe's item set: its lines, words, groups and time items, by the current user's settings.
TraceItemSet* ZB_ItemSet();

// While it lives, the engine's item calls use this device's set and its current source, and the
// trace commands' FILE option the loaded file.
struct ZbItemScope {
    ZbItemScope();
    ~ZbItemScope();
    ZbItemScope(const ZbItemScope&) = delete;
    ZbItemScope& operator=(const ZbItemScope&) = delete;
    TraceItemSetScope items;
    TraceSource* source;
    TraceSource* saved = nullptr;
    TraceSource* savedFile = nullptr;
};

// What a display command gives: its items (copies with the formats applied, a search item with
// its operand slot behind it) and its positional arguments, TRACE_NOT_GIVEN where none.
struct ZbItemArgs {
    std::vector<TraceItem> items;
    std::int32_t first, last, reference;
    std::uint64_t scale;   // a time per pixel column; 0 none
};
// Reads the items, formats and positional arguments of a display command (kinds as
// TRACE_ParseDisplayArgs) for a purpose (TIP_*); no items to list or to show the values of give
// DEFault.
ZbItemArgs ZB_ReadItemList(int kind, std::uint32_t purpose);
// The items DEFault gives for a purpose.
std::vector<TraceItem> ZB_DefaultItems(std::uint32_t purpose);
// The trace source of a probe source and back, and a probe record as the item operations read it.
const TraceSource* ZB_TraceSourceOf(const ProbeSource* s);
ProbeSource* ZB_ProbeSourceOf(const TraceSource* t);
void ZB_ToTraceRecord(const ProbeRecord& p, std::int32_t n, const ProbeSource* s, TraceRecord* out);
// An item's title without the blanks around it.
std::string ZB_ItemTitle(const TraceItem& item);
// A record as the List shows it with the items given: its number (ZB_NUMBER_COLUMNS wide) and
// the items' columns.
inline constexpr std::size_t ZB_NUMBER_COLUMNS = 9;
std::string ZB_RecordLine(const std::vector<TraceItem>& items, ProbeSource* s, std::int32_t n);
// The item columns of the probe's live line levels (as a record line shows them behind its number);
// false when they cannot be read.
bool ZB_LiveColumns(const std::vector<TraceItem>& items, std::string* out);
