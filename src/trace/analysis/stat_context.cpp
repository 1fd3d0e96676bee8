/*
 * Keeps the results of a trace analysis and the record bitmaps that go with a source. A context is
 * initialised once, then reset before each run, which starts from the saved base; during the run
 * entries and tasks are looked up or added by key, and at the end the ratios are computed from the
 * analysed time. Entries, hash and tasks refer to one another by index, so they are saved and
 * restored together. The bitmaps live in a map keyed by source, and the source holds only a raw
 * pointer into it, which has to be renewed or cleared whenever the storage changes.
 */
#include "trace/analysis/stat_context.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "sym/sym.h"
#include "trace/analysis/task_states.h"

namespace {

// The bitmaps belong here; the sources keep a pointer to them, which a source may drop (a new
// capacity) so that the next use sizes its bitmap anew.
std::map<const TraceSource*, std::vector<std::uint8_t>> g_bitmaps;

// Takes the larger of the capacity and the present record span, in 64 bits so that the subtraction
// cannot overflow. Records -100 to 100 without a capacity are 201 bits and give 26 bytes; an empty
// source still gets one.
std::size_t BitmapBytes(const TraceSource* s) {
    const std::int64_t records = std::int64_t{*s->lastRecord} - *s->firstRecord + 1;
    const std::uint64_t capacity = s->capacity ? *s->capacity : 0;
    return static_cast<std::size_t>(std::max<std::uint64_t>(capacity, static_cast<std::uint64_t>(std::max<std::int64_t>(records, 0))) / 8 + 1);
}

}  // namespace

void TRACE_InitStatContext(StatContext& c, TraceSource* source, std::uint8_t kind, bool accumulate) {
    // This also puts options such as taskMode, intrMode and logActivity back to their defaults, so
    // set them after this call.
    c = StatContext{};
    c.kind = kind;
    c.source = source;
    c.accumulate = accumulate;
    c.capacity = accumulate ? STAT_ENTRIES_ACCUMULATE : STAT_ENTRIES;
}

void TRACE_SaveStatBase(StatContext& c) {
    c.base = StatBase{c.entries, c.hash, c.tasks, c.analysed, c.intrTotal, c.samples};
}

// The options and a capacity that has already grown survive a reset; only results and run state
// change.
void TRACE_ResetStatContext(StatContext& c, bool full) {
    if (full) c.base = StatBase{};
    c.entries = c.base.entries;
    c.hash = c.base.hash;
    c.analysed = c.base.analysed;
    c.intrTotal = c.base.intrTotal;
    c.samples = c.base.samples;
    c.current = -1;
    c.order.clear();
    // Depth counts from 1, with the root in frame 1, so the extra slot makes STAT_FRAMES itself a
    // valid index.
    c.frames.assign(STAT_FRAMES + 1, NestingFrame{});
    c.depth = 1;
    // Accumulating, the tasks keep their lines; each opens anew when the new trace meets it.
    c.tasks = c.base.tasks;
    for (StatTask& t : c.tasks) t.open = false;
    c.task = -1;
    c.skipThrough = TRACE_NOT_GIVEN;
    // TRACE_AnalyseProtocolClasses takes this value as the sign of its first slice and sets up its
    // start time and class then.
    c.next = TRACE_NOT_GIVEN;
    c.mark = StatMark{};
    c.restart = false;
    c.closed = false;
    c.lastEnd = c.lastTime = TRACE_NO_TIME;
    c.status = STAT_OK;
    c.statusRecord = TRACE_NOT_GIVEN;
    c.interrupted = false;
    // Events and activity are not in the base, so they cover the present run alone even when
    // accumulating.
    c.events.clear();
    c.activity.clear();
    c.activityStates.clear();
}

void TRACE_NoteStatActivity(StatContext& c, std::int32_t n, std::uint64_t time, int entry) {
    // If entry 3 and then entry 5 are noted at record 10, one item remains: entry 5 with the time
    // of the first note.
    if (!c.logActivity || (!c.activity.empty() && c.activity.back().entry == entry)) return;
    // Changes within one record leave what holds after them.
    if (!c.activity.empty() && c.activity.back().record == n) c.activity.back().entry = entry;
    else c.activity.push_back(StatActivity{n, time, entry});
}

void TRACE_NameStatEntry(StatEntry& e) {
    char buf[300] = {};
    if (const FunctionRecord* f = SYM_FindFunction(e.address)) {
        e.symStart = f->start;
        e.symEnd = f->end;
        SYM_DisplayName(buf, f->name);
    } else if (const SymbolItem* y = SYM_FindSymbolBelow(e.address)) {
        // Without a function there is no range, so start and end coincide.
        e.symStart = e.symEnd = y->start;
        SYM_FormatAddressSymbol(buf, e.address);
    } else {
        e.symStart = e.symEnd = e.address;
        std::snprintf(buf, sizeof buf, "P:%08X", e.address);
    }
    e.name = buf;
}

int TRACE_NewStatEntry(StatContext& c, std::uint32_t address, std::uint32_t cls, int treeParent, int task) {
    // Outside a tree the parent is replaced by a fixed -2, so a function has one line whoever
    // calls it; in a tree it gets a line under each parent.
    const auto key = std::make_tuple(address, cls, task, c.kind == STAT_TREE ? treeParent : -2);
    if (auto it = c.hash.find(key); it != c.hash.end()) return it->second;
    if (c.entries.size() >= c.capacity) {
        if (c.capacity >= STAT_ENTRIES_ACCUMULATE) return -1;
        // Doubling runs 275, 550, 1100, 2200, 4400, 8800, and only a table full at 8800 refuses a
        // new key.
        c.capacity = std::min(c.capacity * 2, STAT_ENTRIES_ACCUMULATE);
    }
    StatEntry e;
    e.address = address;
    e.cls = cls;
    e.treeParent = treeParent;
    e.task = task;
    TRACE_NameStatEntry(e);
    // This may move the entries in memory: keep indexes across a call, not references.
    c.entries.push_back(std::move(e));
    const int index = static_cast<int>(c.entries.size() - 1);
    c.hash.emplace(key, index);
    return index;
}

namespace {

// A task met in this analysis: an empty stack with its root entered at the time.
void BeginTask(StatContext& c, StatTask& t, std::uint64_t time) {
    t.open = true;
    t.switched = time;
    t.depth = 1;
    t.mark = StatMark{};
    t.frames.assign(STAT_FRAMES + 1, NestingFrame{});
    t.frames[1].entry = t.root;
    t.frames[1].entryTime = time;
    // Counted for each trace that opens the task, so an accumulated root can show several
    // incomplete calls.
    if (c.taskMode < 2) c.entries[static_cast<std::size_t>(t.root)].incomplete += 1;
}

}  // namespace

int TRACE_OpenStatTask(StatContext& c, std::uint32_t id, std::uint64_t time) {
    for (std::size_t i = 0; i < c.tasks.size(); ++i) {
        if (c.tasks[i].id != id) continue;
        // A task already open keeps its frames, and the time passed is ignored.
        if (!c.tasks[i].open) BeginTask(c, c.tasks[i], time);
        return static_cast<int>(i);
    }
    if (c.tasks.size() >= TS_MAX_TASKS) return -1;
    const int index = static_cast<int>(c.tasks.size());
    // The id takes the address field of the key, so the name found by symbol lookup means nothing
    // here and is replaced below.
    const int root = TRACE_NewStatEntry(c, id, 0, -1, index);
    if (root < 0) return -1;
    StatTask t;
    t.id = id;
    t.name = id == TS_NO_TASK ? "(root)" : TRACE_TaskName(id);
    t.root = root;
    StatEntry& e = c.entries[static_cast<std::size_t>(root)];
    // The tasks-only kinds name a task's line by the task; the others by its root and the task.
    e.name = c.taskMode >= 2 ? t.name : "(root)";
    e.symStart = e.symEnd = id;
    c.tasks.push_back(std::move(t));
    // Must follow the push, because the name is read from c.tasks through the entry's task index.
    TRACE_NameTaskEntry(c, e);
    BeginTask(c, c.tasks.back(), time);
    return index;
}

// Appends on every call, so call it once after the name has been set.
void TRACE_NameTaskEntry(const StatContext& c, StatEntry& e) {
    if (c.taskMode != 1 || e.task <= 0 || static_cast<std::size_t>(e.task) >= c.tasks.size()) return;
    constexpr std::size_t kTaskNameMax = 32;
    e.name += "@" + c.tasks[static_cast<std::size_t>(e.task)].name.substr(0, kTaskNameMax);
}

void TRACE_ComputeStatRatios(StatContext& c) {
    const std::uint64_t whole = c.analysed;
    for (StatEntry& e : c.entries) {
        if (whole == 0) {
            e.ratio = e.tratio = 0;
            continue;
        }
        // Floating point avoids overflow when a large time is multiplied by 100000. A time of 250
        // in 1000 gives 25000, and fractions are cut off.
        const auto part = [&](std::uint64_t t) {
            return static_cast<std::uint32_t>(std::min<long double>(
                static_cast<long double>(t) * STAT_RATIO_WHOLE / static_cast<long double>(whole), 0xFFFFFFFFu));
        };
        e.ratio = part(e.Internal());
        e.tratio = part(e.sum);
    }
}

std::string TRACE_StatStatusText(const StatContext& c) {
    const char* text = nullptr;
    switch (c.status) {
        case STAT_FUNCTION_OVERFLOW: text = "function overflow"; break;
        case STAT_STACK_OVERFLOW: text = "stack overflow"; break;
        case STAT_STACK_UNDERFLOW: text = "stack underflow"; break;
        case STAT_TASK_OVERFLOW: text = "task overflow"; break;
        case STAT_MEMORY_OVERFLOW: return "memory overflow";
        case STAT_MEMORY_RESIZED: return "memory overflow, resized";
        // An interruption shows only when no error status is set.
        default: return c.interrupted ? "interrupted" : "";
    }
    return std::string(text) + " at " + std::to_string(c.statusRecord) + ".";
}

std::uint8_t* TRACE_GetRecordBitmap(TraceSource* s) {
    if (!s->recordMarks) return nullptr;
    std::vector<std::uint8_t>& bits = g_bitmaps[s];
    const std::size_t bytes = BitmapBytes(s);
    // A null pointer or a grown record range starts a blank bitmap, so earlier marks are lost and
    // pointers fetched before may no longer be valid.
    if (!*s->recordMarks || bits.size() < bytes) {
        bits.assign(std::max(bytes, bits.size()), 0);
        *s->recordMarks = bits.data();
        if (s->marksFlag) *s->marksFlag = 0;
    }
    return *s->recordMarks;
}

void TRACE_ClearRecordBitmap(TraceSource* s) {
    if (s->recordMarks && *s->recordMarks) std::fill(g_bitmaps[s].begin(), g_bitmaps[s].end(), std::uint8_t{0});
    if (s->marksFlag) *s->marksFlag = 0;
}

// Looks the bitmap up without creating one. With first record -100, record -90 is bit 10, that is
// bit 2 of byte 1.
int TRACE_IsRecordMarked(const TraceSource* s, std::int32_t record) {
    if (!s->recordMarks || !*s->recordMarks || record < *s->firstRecord || record > *s->lastRecord) return -1;
    const auto it = g_bitmaps.find(s);
    const std::size_t bit = static_cast<std::size_t>(std::int64_t{record} - *s->firstRecord);
    if (it == g_bitmaps.end() || bit / 8 >= it->second.size()) return -1;
    return (it->second[bit / 8] >> (bit % 8)) & 1;
}

void TRACE_SetRecordMarks(TraceSource* s, std::int32_t first, std::int32_t count, bool set) {
    std::uint8_t* bits = TRACE_GetRecordBitmap(s);
    if (!bits) return;
    const std::int64_t from = std::max<std::int64_t>(first, *s->firstRecord);
    // Computed in 64 bits so the end cannot overflow; a count of 0 or less leaves the loop empty.
    const std::int64_t to = std::min<std::int64_t>(std::int64_t{first} + count - 1, *s->lastRecord);
    for (std::int64_t n = from; n <= to; ++n) {
        const std::size_t bit = static_cast<std::size_t>(n - *s->firstRecord);
        if (set) bits[bit / 8] = static_cast<std::uint8_t>(bits[bit / 8] | (1u << (bit % 8)));
        else bits[bit / 8] = static_cast<std::uint8_t>(bits[bit / 8] & ~(1u << (bit % 8)));
    }
}

void TRACE_ReleaseRecordBitmap(TraceSource* s) {
    // Cleared before the erase frees the storage, so the source keeps no dangling pointer.
    if (s->recordMarks) *s->recordMarks = nullptr;
    if (s->marksFlag) *s->marksFlag = 0;
    g_bitmaps.erase(s);
}

void TRACE_ResetBitmapsForTests() {
    // Reads through the map's keys, so the sources in it must still exist.
    for (auto& [s, bits] : g_bitmaps)
        if (s->recordMarks && *s->recordMarks == bits.data()) *s->recordMarks = nullptr;
    g_bitmaps.clear();
}
