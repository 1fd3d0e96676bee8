// The trace source: the descriptor through which every recording instrument publishes its data,
// the one decoded record layout all of them fill, and the record-range and time-mark routines the
// trace commands apply to the current source.
#pragma once
#include <cstdint>

#include "debug/address.h"

inline constexpr std::int32_t TRACE_NOT_GIVEN = static_cast<std::int32_t>(0xEFFFF000u);
inline constexpr std::uint64_t TRACE_NO_TIME = 0x8000000000000000ull;   // high word 0x80000000
inline constexpr std::uint64_t TRACE_UNITS_PER_SECOND = 12800000000ull;

// Cycle classes of a decoded record.
inline constexpr std::uint32_t TRACE_CYCLE_DATA = 0x1;
inline constexpr std::uint32_t TRACE_CYCLE_PROGRAM = 0x2;
inline constexpr std::uint32_t TRACE_CYCLE_WRITE = 0x40;
inline constexpr std::uint32_t TRACE_CYCLE_NO_BUS = 0x40000;
inline constexpr std::uint32_t TRACE_CYCLE_ALT_ADDRESS = 0x10000;

// The marks of the marker breakpoints Alpha, Beta and Charly, in a record's flag byte (status[5]):
// function entry, function exit, interrupt entry.
inline constexpr std::uint8_t TRACE_MARK_A = 0x10, TRACE_MARK_B = 0x20, TRACE_MARK_C = 0x40;
inline constexpr std::uint8_t TRACE_MARKS = TRACE_MARK_A | TRACE_MARK_B | TRACE_MARK_C;
inline constexpr int TRACE_FLAG_BYTE = 5;

inline constexpr std::uint32_t TRACE_ACCESS_P = 0x11000000u;
inline constexpr std::uint32_t TRACE_ACCESS_D = 0x21000000u;

struct TraceRecord {
    std::uint8_t status[8];
    std::uint8_t data[8];
    std::uint32_t rawAddress;
    std::uint32_t reserved1;
    std::uint64_t time;
    std::uint8_t aux[32];
    std::uint8_t raw[36];
    std::uint32_t cycleClass;
    std::int32_t laneMask;   // bit i: lane i valid; negative: no data
    std::uint8_t width;
    std::uint8_t recordState[3];
    std::uint8_t work[20];
    AddressValue address;
    AddressValue logicalAddress;
    AddressValue secondAddress;   // access -1: none
    std::uint8_t reserved2[8];
    std::uint8_t rawData[8];
    AddressValue altAddress;
    std::uint32_t reserved3;
};

struct TraceSource;
using TraceReadRecord = void (*)(std::int32_t n, TraceRecord* out);
using TraceQueryState = int (*)(int mode);

enum : std::uint32_t {
    TRACE_KIND_ANALYZER = 0, TRACE_KIND_PORT = 1, TRACE_KIND_DORORUR = 2, TRACE_KIND_LOGGER = 3,
    TRACE_KIND_ONCHIP = 4, TRACE_KIND_INTEGRATOR = 5, TRACE_KIND_PROBE = 6,
};
inline constexpr std::uint32_t TRACE_VIEW_FLOW = 0x4;
inline constexpr std::uint32_t TRACE_VIEW_FLOW_FILE = 0x8;

struct TraceSource {
    std::uint32_t origin;   // 1 live, 0 file
    std::uint32_t kind;
    std::uint32_t viewFlags;
    std::int32_t* firstRecord;
    std::int32_t* lastRecord;
    std::int32_t* refRecord;
    TraceReadRecord readRecord;
    TraceQueryState queryState;
    std::int32_t* currentRecord;
    std::int32_t* currentSet;
    void (*refreshMarks)(TraceSource* source);
    std::uint64_t* zeroTime;
    std::uint64_t* refTime;
    std::uint64_t* firstTime;
    std::uint64_t* lastTime;
    std::uint8_t** recordMarks;
    std::uint8_t* marksFlag;
    std::uint32_t* marksUsers;
    std::uint32_t* capacity;
    std::uint32_t* prepFlags;
    std::uint32_t* sizeSetting;
};

inline bool TRACE_IsFetch(const TraceRecord& r) { return (r.cycleClass & TRACE_CYCLE_PROGRAM) != 0; }

// Which costly parts the readers decode: bit 0 address, classes and marks, bit 1 the time.
// A source's state operation reports in it that its records cannot be read now: TRACKING
// alone (reading was broken off), with NOACCESS (the unit refused the access).
std::uint32_t& TRACE_DecodeMask();
inline constexpr std::uint32_t TRACE_DECODE_TRACKING = 0x200, TRACE_DECODE_NOACCESS = 0x400;

// The source the shared trace commands read, the method's bus source and its file source.
TraceSource*& TRACE_CurrentSource();
TraceSource*& TRACE_ListedSource();
TraceSource*& TRACE_MethodFileSource();
// A window's source is the current one while the window reads it; the commands' own after that.
struct TraceSourceScope {
    explicit TraceSourceScope(TraceSource* s) : before(TRACE_CurrentSource()) { TRACE_CurrentSource() = s; }
    ~TraceSourceScope() { TRACE_CurrentSource() = before; }
    TraceSourceScope(const TraceSourceScope&) = delete;
    TraceSourceScope& operator=(const TraceSourceScope&) = delete;
    TraceSource* before;
};
// The source option FILE: the method's file source for the command being read.
int TRACE_FileSourceOption(std::intptr_t);

// What identifies the data of a source: a new recording or load changes it.
struct SourceStamp {
    std::int32_t first = TRACE_NOT_GIVEN, last = TRACE_NOT_GIVEN;
    std::uint64_t lastTime = TRACE_NO_TIME;
    bool operator==(const SourceStamp&) const = default;
};
// The stamp of a source's data now (taking new data over); all fields unset while it cannot be read.
SourceStamp TRACE_SourceStamp(TraceSource* s);

// What the engine asks of the bus analyzer, the recording source above it that every system
// kind may have: whether this system has one, its live source, the text a list shows for a time
// difference below the resolution of a source's stamps (fixed: the 20-column seconds form), the
// end of the analyzer's automatic test cycle before a display reads the data, the names of the
// trigger program's levels ("" for a level without one) and the level of a name (-1: none), and
// whether the performance analysis holds the analyzer's trace. The layer's registration fills it;
// until then there is no analyzer, no live source and no named level.
struct TraceAnalyzerQueries {
    bool (*present)();
    TraceSource* (*liveSource)();
    const char* (*resolutionText)(const TraceSource* source, bool fixed);
    void (*breakAutoTest)();
    const char* (*levelName)(int level);
    int (*findLevel)(const char* name);
    bool (*performanceInUse)();
};
TraceAnalyzerQueries& TRACE_AnalyzerQueries();
inline bool TRACE_AnalyzerPresent() { return TRACE_AnalyzerQueries().present(); }
inline TraceSource* TRACE_AnalyzerSource() { return TRACE_AnalyzerQueries().liveSource(); }
// Whether the displays can read a source: the analyzer's live one only where the system has an
// analyzer; the other units' groups answer for theirs before any display command runs.
inline bool TRACE_SourcePresent(const TraceSource* s) {
    return s && (s != TRACE_AnalyzerSource() || TRACE_AnalyzerPresent());
}

// Range ends of a display command: reads an argument with the type flags given (0: interprets
// the one read before).
void TRACE_ParseRecordRange(std::uint32_t typeFlags, std::int32_t* start, std::int32_t* end);
void TRACE_DefaultRecordRange(const TraceSource* source, std::int32_t* start, std::int32_t* end);
void TRACE_ClampRecordRange(const TraceSource* source, std::int32_t* start, std::int32_t* end);
void TRACE_CheckReadable(const TraceSource* source);
// Parse, check, take over new data, default and clamp, as every display and save command does.
void TRACE_ReadRange(TraceSource* source, std::uint32_t typeFlags, std::int32_t* start, std::int32_t* end);

void TRACE_ResetTimeMarks(TraceSource* source);
void TRACE_UpdateTimeMarks(TraceSource* source);
bool TRACE_HasTime(std::uint64_t time);
// The data value of a record: its valid lanes, first lane highest; all ones without data.
std::uint32_t TRACE_DataValue(const TraceRecord& r);

// The bus-cycle fields of an emulator's record at address a: the lanes and byte count its strobes
// select, the cycle kind and address class of its bus status.
void TRACE_FillBusCycleFields(TraceRecord* r, std::uint32_t a, std::uint8_t busStatus, std::uint8_t strobes);

void TRACE_ResetSourcesForTests();
