// The statistic context: the lines (StatisticEntry) an analysis of the trace fills, keyed by
// address and class, with the nesting frames of the function engine, the totals, the status of the
// last run and the display order; and the record bitmap of a source through which prefetched and
// ignored records are left out.
#pragma once
#include <cstdint>
#include <string>
#include <map>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

#include "trace/search/search.h"
#include "trace/source.h"

struct ProtocolContext;

inline constexpr std::uint64_t STAT_NO_MINIMUM = 0x7FFFFFFFFFFFFFFFull;
// The time from `from` to `to`, 0 when `to` is not later. Record times are signed counts (a probe's
// records before its trigger lie before 0), so they are compared as such.
inline std::uint64_t STAT_TimeFrom(std::uint64_t from, std::uint64_t to) {
    const auto d = static_cast<std::int64_t>(to - from);
    return d > 0 ? static_cast<std::uint64_t>(d) : 0;
}
inline constexpr std::size_t STAT_ENTRIES = 275, STAT_ENTRIES_ACCUMULATE = 8800;
// The task id of no particular task (the trace before its first switch), and the tasks a context
// tells apart.
inline constexpr std::uint32_t TS_NO_TASK = 0xFFFFFFFFu;
inline constexpr std::size_t TS_MAX_TASKS = 256;
inline constexpr int STAT_FRAMES = 200;
inline constexpr std::uint32_t STAT_RATIO_WHOLE = 100000;   // 100.000 %

enum StatKind : std::uint8_t { STAT_FUNC = 0, STAT_DISTRIBUTION = 1, STAT_TASK_STATES = 5, STAT_TREE = 7, STAT_VAR_STATES = 9 };
// A variable whose value no access has shown yet.
inline constexpr std::uint64_t STAT_NO_VALUE = 0x7162432412345677ull;
enum StatStatus : std::uint8_t {
    STAT_OK = 0, STAT_FUNCTION_OVERFLOW = 1, STAT_STACK_OVERFLOW = 2, STAT_STACK_UNDERFLOW = 3,
    STAT_TASK_OVERFLOW = 4, STAT_MEMORY_OVERFLOW = 10, STAT_MEMORY_RESIZED = 11,
};
enum StatIntrMode : std::uint8_t { STAT_INTRTASK = 0, STAT_INTR = 1, STAT_INTR_DEFAULT = 2 };
enum StatTreeState : std::uint8_t { STAT_COLLAPSED = 0, STAT_EXPANDED = 1, STAT_LEAF = 2 };

struct StatEntry {
    std::uint32_t address = 0, cls = 0;
    std::vector<std::uint32_t> values;   // the item values of a distribution class
    std::uint32_t lastExit = 0xFFFFFFFFu;
    std::uint32_t symStart = 0, symEnd = 0;
    std::string name;
    int treeParent = -1, mergedInto = -1, nextSibling = -1;
    int task = -1;         // the task record it ran in (-1 without tasks)
    std::uint8_t treeState = STAT_EXPANDED;
    bool interrupt = false;
    bool byExit = false;   // made at the exit of a function the trace began in
    std::int32_t firstRecord = TRACE_NOT_GIVEN, maxRecord = TRACE_NOT_GIVEN;
    std::uint64_t sum = 0, min = STAT_NO_MINIMUM, max = 0;
    std::uint64_t imin = STAT_NO_MINIMUM, imax = 0, emin = STAT_NO_MINIMUM, emax = 0, esum = 0;
    std::uint64_t maxIntr = 0, maxTask = 0;
    std::uint32_t count = 0, incomplete = 0, ratio = 0, tratio = 0;
    // Task states (one entry per task): entries into, time in and longest stay in each state, the
    // state now and the time of its last change.
    std::uint32_t stateCount[5] = {};
    std::uint64_t stateTime[5] = {}, stateMax[5] = {};
    std::uint8_t state = 0;
    std::uint64_t changed = 0;
    // Variable states: the bytes the variable takes (0: no type, only its accesses count) and its
    // value as the accesses so far left it.
    std::uint8_t varSize = 0;
    struct HllType* varType = nullptr;   // the variable's own type, which its value texts show (null none)
    std::uint64_t varValue = STAT_NO_VALUE;
    std::vector<std::pair<std::int32_t, std::uint64_t>> varHistory;   // each change: its record, the value after

    std::uint64_t Internal() const { return sum - esum; }
};

inline constexpr std::size_t STAT_PREFETCH_EXITS = 10;

struct NestingFrame {
    int entry = -1;   // -1: a frame standing in for a call whose exit turned out to be prefetched
    std::int32_t entryRecord = TRACE_NOT_GIVEN;
    std::uint32_t function = 0;
    // The exit address of the last marked record when the call began (1 none), and what the slot
    // held before, for a frame that takes the place of one popped too early.
    std::uint32_t exitNoted = 1, exitNotedBefore = 1;
    bool interrupt = false;
    std::uint64_t entryTime = 0, called = 0, intr = 0, task = 0;
    std::size_t event = kNoEvent;   // the entry's event, when the events are noted
    static constexpr std::size_t kNoEvent = static_cast<std::size_t>(-1);
    // With PreFetch ON: the exits of the calls made from here, newest last, with their records.
    std::uint8_t prefetchCount = 0;
    std::uint32_t prefetchExit[STAT_PREFETCH_EXITS] = {};
    std::int32_t prefetchRecord[STAT_PREFETCH_EXITS] = {};
};

// The last record that carried an entry or exit mark: its marks before and after the prefetch
// tests, its address, exit address, bytes per access, cycle flags and number (none: not given).
// The next marks are compared with it to tell the fetches the processor only prefetched.
struct StatMark {
    std::uint8_t marks = 0, kept = 0;
    std::uint32_t address = 0, exit = 0;
    std::uint8_t width = 0;
    std::uint32_t cycles = 0;
    std::int32_t record = TRACE_NOT_GIVEN;
};

// A task the function engine met: its frame stack while another task runs (the running task's
// is the context's own), its depth there and the time it was switched out.
struct StatTask {
    std::uint32_t id = TS_NO_TASK;
    std::string name;
    std::uint64_t switched = 0;
    int depth = 1;
    int root = -1;   // its "(root)" entry, in frame 1
    bool open = false;   // met in the analysis under way
    std::vector<NestingFrame> frames;
    StatMark mark;   // its last marked record while another task runs
};

struct StatSettings;
// A function entry or exit the nesting engine met, for the list's statistic columns: the depth
// with the function's frame, its entry and the times of the record and of the function's entry.
struct NestingEvent {
    std::int32_t record;
    int depth;
    bool exit;
    int entry;
    std::uint64_t time, entryTime;
    std::uint64_t openSince;   // after the event: the entry time of the innermost open function
    // The time of the other end of the call: the exit's of an entry (none while the call is
    // open), the entry's of an exit.
    std::uint64_t partnerTime = TRACE_NO_TIME;
};

// A change of what is active, for the charts over time: from the record on the entry runs (-1
// none); for task states also the state of every task then, taken from the context's state pool
// (stateCount codes from states on).
struct StatActivity {
    std::int32_t record;
    std::uint64_t time;
    int entry;
    std::uint32_t states = 0, stateCount = 0;
};

// With Accumulate: what the earlier traces gave. An accumulating reset starts from it, so that a
// trace analysed again (a restart, new marks) is counted once.
struct StatBase {
    std::vector<StatEntry> entries;
    std::map<std::tuple<std::uint32_t, std::uint32_t, int, int>, int> hash;
    std::vector<StatTask> tasks;
    std::uint64_t analysed = 0, intrTotal = 0;
    std::uint32_t samples = 0;
};
struct StatContext {
    std::uint8_t kind = STAT_FUNC;
    TraceSource* source = nullptr;
    std::uint8_t intrMode = STAT_INTR_DEFAULT;
    std::uint8_t taskMode = 0;   // 0 none, 1 per task, 2 tasks only, 3 services per task
    bool linkage = false;
    bool cts = false;            // the calls the trace context found, not the records' marks
    std::uint32_t linkStart = 0, linkEnd = 0;   // the LINKage function's range
    std::size_t capacity = STAT_ENTRIES;
    bool accumulate = false;

    std::vector<StatEntry> entries;
    std::map<std::tuple<std::uint32_t, std::uint32_t, int, int>, int> hash;   // address, class, task, tree parent
    std::vector<int> order;

    std::vector<NestingFrame> frames = std::vector<NestingFrame>(STAT_FRAMES + 1);
    int depth = 1;
    std::vector<StatTask> tasks;   // in task mode: the tasks met, the first one no task
    int task = -1;                 // the running one
    std::int32_t skipThrough = TRACE_NOT_GIVEN;   // the last record a task switch test consumed
    std::int32_t next = TRACE_NOT_GIVEN;   // the next record to analyse
    StatMark mark;                         // the running task's last marked record
    // The source's record bitmap was valid when the analysis began: its bits alone take marks
    // away. A restart is asked for when a mark already counted proves to be a prefetch.
    bool marksValid = false, restart = false;
    bool closed = false;                   // open calls credited: the analysis is complete
    std::uint64_t analysed = 0, intrTotal = 0, lastEnd = TRACE_NO_TIME, lastTime = TRACE_NO_TIME;
    // Distributions: the class kind, AFTER or BEFORE, the items of the item kind with their widths
    // in bytes, the records they take (FilterA), the class now running and the records counted.
    std::uint8_t distKind = 1;   // 0 items, 1 address, 3 line, 7 symbol
    bool before = false;
    std::vector<SearchTerm> items;
    std::vector<std::uint8_t> itemWidths;
    bool (*fits)(std::uint32_t value, std::uint8_t width) = nullptr;   // the instrument's width test
    const StatSettings* sort = nullptr;   // the instrument's sort setting (null: the trace's)
    std::vector<SearchTerm> filter;
    std::shared_ptr<ProtocolContext> protocol;   // the decoded protocol whose item texts are the classes
    int current = -1;
    std::uint32_t samples = 0;
    std::uint8_t status = STAT_OK;
    std::int32_t statusRecord = TRACE_NOT_GIVEN;
    bool logEvents = false;              // the engine notes its entries and exits in events
    std::vector<NestingEvent> events;    // by record
    bool logActivity = false;            // the engine notes each change of the active entry
    std::vector<StatActivity> activity;  // by record
    std::vector<std::uint8_t> activityStates;
    bool interrupted = false;
    StatBase base;
};

// A new context of a kind over a source (capacity 8800 with Accumulate, else 275).
void TRACE_InitStatContext(StatContext& c, TraceSource* source, std::uint8_t kind, bool accumulate);
// Before an analysis: everything cleared (full, which also forgets the base), or the results put
// back to the accumulation base the new run adds to.
void TRACE_ResetStatContext(StatContext& c, bool full);
// A new recording arrives: the results so far become the accumulation base.
void TRACE_SaveStatBase(StatContext& c);
// The entry of a key under a tree parent (and a task): found, or made with its symbol name; -1
// when full.
int TRACE_NewStatEntry(StatContext& c, std::uint32_t address, std::uint32_t cls, int treeParent, int task = -1);
// The record of a task, made on its first switch with its name, its frame stack and its root
// entry in frame 1 entered at the time; -1 when the table holds all the tasks it may.
int TRACE_OpenStatTask(StatContext& c, std::uint32_t id, std::uint64_t time);
// Per task (one task mode): "@" and the name of the entry's task behind its name; the entries of
// no particular task keep theirs.
void TRACE_NameTaskEntry(const StatContext& c, StatEntry& e);
// The entry's name: the function (or nearest symbol) holding the address, else the address.
void TRACE_NameStatEntry(StatEntry& e);
// Notes that the entry is active from record n on (a change only: the same entry again is kept,
// a second change at the same record replaces the first).
void TRACE_NoteStatActivity(StatContext& c, std::int32_t n, std::uint64_t time, int entry);
// Ratios of the entries to the analysed time.
void TRACE_ComputeStatRatios(StatContext& c);
// The status text ("stack overflow at -123." and the like), empty when fine.
std::string TRACE_StatStatusText(const StatContext& c);

// The function statistic of the trace list being drawn (null when it has none): what its FUNC,
// FUNCR, ti.FUNC and ti.FUNCIN columns print from.
const StatContext*& TRACE_ListedStatistic();
// The column texts of those items at a record (empty where they print nothing).
std::string TRACE_FunctionColumn(const StatContext& c, std::int32_t record, std::uint64_t time, int which);
enum : int { TRACE_FUNC = 0, TRACE_FUNCR = 1, TRACE_TI_FUNC = 2, TRACE_TI_FUNCIN = 3, TRACE_FUNCVAR = 4, TRACE_TI_FUNCEX = 5 };
// The time of the partner event of an entry or exit at the record (TRACE_NO_TIME none).
std::uint64_t TRACE_PartnerTime(const StatContext& c, std::int32_t record);
// The depth of the function nesting at a record (1: no call open), from the events noted.
int TRACE_NestingDepth(const StatContext& c, std::int32_t record);

// ---- The record bitmap of a source ---------------------------------------------------------
// The bitmap, made (all clear) on first use; null when it could not be made.
std::uint8_t* TRACE_GetRecordBitmap(TraceSource* s);
void TRACE_ClearRecordBitmap(TraceSource* s);
// 1 marked, 0 not, -1 no bitmap or outside the records.
int TRACE_IsRecordMarked(const TraceSource* s, std::int32_t record);
// Sets or clears the bits of count records from first (clipped to the records).
void TRACE_SetRecordMarks(TraceSource* s, std::int32_t first, std::int32_t count, bool set);
// A source that goes away drops its bitmap.
void TRACE_ReleaseRecordBitmap(TraceSource* s);
void TRACE_ResetBitmapsForTests();
