/*
 * Holds the current, listed and method-file source pointers and the decode mask in one shared
 * struct, which other code reads and changes through the returned references. A record range
 * passes through parsing, a readability check, defaulting and clamping before a command uses it.
 * Time marks are read from the records once and then kept until they are reset. The rest derives a
 * data value, a stamp that tells one recording from another, and the bus-cycle fields of a record.
 */
#include "trace/source.h"

#include "core/args.h"
#include "core/error.h"
#include "core/exprvalue.h"
#include "core/services.h"

namespace {

struct Sources {
    std::uint32_t decodeMask = 15;
    TraceSource* current = nullptr;
    TraceSource* listed = nullptr;
    TraceSource* methodFile = nullptr;
};
Sources g_src;

// Record kinds 1 (on the system kind 0x400), 5 and 6 keep no zero mark; none of them exists on
// the systems this trace layer serves but the integrator and the probe.
bool HasZeroMark(const TraceSource* s) {
    return s->kind != TRACE_KIND_INTEGRATOR && s->kind != TRACE_KIND_PROBE;
}

std::uint64_t TimeOf(const TraceSource* s, std::int32_t n) {
    TraceRecord r{};
    s->readRecord(n, &r);
    return r.time;
}

}  // namespace

std::uint32_t& TRACE_DecodeMask() { return g_src.decodeMask; }
TraceSource*& TRACE_CurrentSource() { return g_src.current; }
TraceSource*& TRACE_ListedSource() { return g_src.listed; }
TraceSource*& TRACE_MethodFileSource() { return g_src.methodFile; }

void TRACE_ParseRecordRange(std::uint32_t typeFlags, std::int32_t* start, std::int32_t* end) {
    // A leading sign is the range's: "-30.--1." runs from -30 to -1.
    if (typeFlags) CBF_ReadArgument(typeFlags | CBF_ARG_SIGNEDSTART | CBF_ARG_SIMPLE | CBF_ARG_WRAPPED);
    // With typeFlags 0 this is the result of the argument read before. A single number sets only
    // the start, so 5 later runs from record 5 to the last one; float, time and empty results
    // leave both ends not given.
    const ExprValue& v = CBF_Result();
    *start = *end = TRACE_NOT_GIVEN;
    if (v.type == PAR_BIT_RANGE) {
        if (v.value.r.elnumber >= 1) *start = static_cast<std::int32_t>(v.value.r.elemente[0]);
        if (v.value.r.elnumber >= 2) *end = static_cast<std::int32_t>(v.value.r.elemente[1]);
    } else if (v.type != PAR_BIT_FLOAT && v.type != PAR_BIT_TIME && v.type != PAR_BIT_EMPTY) {
        *start = static_cast<std::int32_t>(v.value.i);
    }
}

void TRACE_DefaultRecordRange(const TraceSource* s, std::int32_t* start, std::int32_t* end) {
    if (*start == TRACE_NOT_GIVEN) *start = *s->firstRecord;
    if (*end == TRACE_NOT_GIVEN) *end = *s->lastRecord;
}

void TRACE_ClampRecordRange(const TraceSource* s, std::int32_t* start, std::int32_t* end) {
    const std::int32_t first = *s->firstRecord, last = *s->lastRecord;
    // A range wholly outside the records becomes empty instead of moving onto them: with records
    // -100 to -1, a request for 5 to 10 gives start 0 and end -1.
    if (*start > last) *start = last + 1;
    if (*start < first) *start = first;
    if (*end < first) *end = first - 1;
    if (*end > last) *end = last;
}

void TRACE_CheckReadable(const TraceSource* s) {
    if (s->queryState(0) == -1) CBF_RaiseError(s->origin ? "#ana_isarmed" : "#ana_notload");
}

void TRACE_ReadRange(TraceSource* s, std::uint32_t typeFlags, std::int32_t* start, std::int32_t* end) {
    TRACE_ParseRecordRange(typeFlags, start, end);
    TRACE_CheckReadable(s);
    s->queryState(0);
    // Defaults must come before clamping: TRACE_NOT_GIVEN is a large negative number, so clamping
    // first would turn a missing end into first - 1, an empty range.
    TRACE_DefaultRecordRange(s, start, end);
    TRACE_ClampRecordRange(s, start, end);
}

bool TRACE_HasTime(std::uint64_t time) { return (time >> 32) != 0x80000000u; }

std::uint32_t TRACE_DataValue(const TraceRecord& r) {
    if (r.laneMask < 0) return 0xFFFFFFFFu;
    std::uint32_t v = 0;
    // Lanes 0 and 1 holding 0x12 and 0x34 give 0x1234 with mask 3 and 0x34 with mask 2. With more
    // than four valid lanes only the last four remain in the 32 bits.
    for (int lane = 0; lane < 8; ++lane)
        if (r.laneMask & (1 << lane)) v = (v << 8) | r.data[lane];
    return v;
}

void TRACE_ResetTimeMarks(TraceSource* s) {
    *s->firstTime = *s->lastTime = *s->refTime = TRACE_NO_TIME;
    if (HasZeroMark(s)) *s->zeroTime = TRACE_NO_TIME;
}

void TRACE_UpdateTimeMarks(TraceSource* s) {
    // A first time already present means the marks are kept, so new data needs
    // TRACE_ResetTimeMarks before this call.
    if (TRACE_HasTime(*s->firstTime)) return;
    g_src.decodeMask = 15;
    const std::int32_t first = *s->firstRecord, last = *s->lastRecord, ref = *s->refRecord;
    if (last >= first) *s->firstTime = TimeOf(s, first);
    if (first <= ref && ref <= last) *s->refTime = TimeOf(s, ref);
    if (last >= first) *s->lastTime = TimeOf(s, last);
    if (!HasZeroMark(s)) return;
    // Without a record 0, the nearer end stands in: records -1000 to -1 take the last time,
    // records 50 to 90 the first.
    if (first <= 0 && 0 <= last) *s->zeroTime = TimeOf(s, 0);
    else if (last == -1) *s->zeroTime = *s->lastTime;
    else *s->zeroTime = *s->firstTime;
}

SourceStamp TRACE_SourceStamp(TraceSource* s) {
    SourceStamp st;
    // An unreadable source yields the default stamp, so two such stamps compare equal.
    if (s->queryState(0) == -1) return st;
    st.first = *s->firstRecord;
    st.last = *s->lastRecord;
    if (st.first <= st.last) {
        TraceRecord r;
        s->readRecord(st.last, &r);
        st.lastTime = r.time;
    }
    return st;
}

TraceAnalyzerQueries& TRACE_AnalyzerQueries() {
    static TraceAnalyzerQueries q{
        .present = [] { return false; },
        .liveSource = []() -> TraceSource* { return nullptr; },
        .resolutionText = [](const TraceSource*, bool) { return ""; },
        .breakAutoTest = [] {},
        .levelName = [](int) { return ""; },
        .findLevel = [](const char*) { return -1; },
        .performanceInUse = [] { return false; },
    };
    return q;
}

void TRACE_ResetSourcesForTests() { g_src = Sources{}; }

int TRACE_FileSourceOption(std::intptr_t) {
    TRACE_CurrentSource() = TRACE_MethodFileSource();
    return 1;
}

// The bus-cycle fields of an address: the lanes the strobes select, the cycle kind of the bus
// status.
void TRACE_FillBusCycleFields(TraceRecord* r, std::uint32_t a, std::uint8_t busStatus, std::uint8_t strobes) {
    switch (strobes & 3) {
        // With both low strobe bits set, bit 3 picks lane 1 alone, ahead of bit 2, which picks
        // lane 0; with neither, both lanes count.
        case 3: r->laneMask = (strobes & 8) ? 2 : (strobes & 4) ? 1 : 3; break;
        case 2: r->laneMask = 2; break;
        case 1: r->laneMask = 1; break;
        default: r->laneMask = 3; break;
    }
    r->width = r->laneMask == 3 ? 2 : 1;
    const bool write = (busStatus & 1) != 0;
    switch (busStatus >> 4) {
        case 0x6: r->cycleClass = TRACE_CYCLE_PROGRAM; break;
        case 0xE: r->cycleClass = write ? TRACE_CYCLE_DATA | TRACE_CYCLE_WRITE : TRACE_CYCLE_DATA; break;
        default: r->cycleClass = write ? 0x140 : 0x100; break;   // another master's cycle
    }
    const std::uint32_t access = (r->cycleClass & TRACE_CYCLE_PROGRAM) ? TRACE_ACCESS_P : TRACE_ACCESS_D;
    r->address = r->logicalAddress = AddressValue{a, access};
    r->altAddress = AddressValue{0, 0xFFFFFFFFu};
}
