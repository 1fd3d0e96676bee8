// The probe device's display items: its set of the trace item engine, read and shown over the
// trace sources that stand for its live recording and its loaded file.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "instruments/probe/probe.h"
#include "trace/items.h"

// While it lives, the engine's item calls use this device's set and its current source.
struct ZbItemScope {
    ZbItemScope();
    ~ZbItemScope();
    ZbItemScope(const ZbItemScope&) = delete;
    ZbItemScope& operator=(const ZbItemScope&) = delete;
    TraceItemSetScope items;
    TraceSource* source;
    TraceSource* saved = nullptr;
};

// Reads the items, formats and positional arguments of a display command (kinds as
// TRACE_ParseDisplayArgs) for a purpose (TIP_*); no items in the list purpose give DEFault.
// The range read, TRACE_NOT_GIVEN where none.
std::vector<TraceItem> ZB_ReadItemList(int kind, std::uint32_t purpose, std::int32_t* first = nullptr,
                                       std::int32_t* last = nullptr);
// The trace source of a probe source, and a probe record as the item operations read it.
const TraceSource* ZB_TraceSourceOf(const ProbeSource* s);
void ZB_ToTraceRecord(const ProbeRecord& p, std::int32_t n, TraceRecord* out);
// A line item's level: 0, 1, 2 not recorded, 3 toggled within the sample.
int ZB_ItemLevel(const TraceItem& item, const TraceRecord& r);
