#include "trace/analysis/stat_context.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "sym/sym.h"

namespace {

// The bitmaps belong here; the sources keep a pointer to them, which a source may drop (a new
// capacity) so that the next use sizes its bitmap anew.
std::map<const TraceSource*, std::vector<std::uint8_t>> g_bitmaps;

std::size_t BitmapBytes(const TraceSource* s) {
    const std::int64_t records = std::int64_t{*s->lastRecord} - *s->firstRecord + 1;
    const std::uint64_t capacity = s->capacity ? *s->capacity : 0;
    return static_cast<std::size_t>(std::max<std::uint64_t>(capacity, static_cast<std::uint64_t>(std::max<std::int64_t>(records, 0))) / 8 + 1);
}

}  // namespace

void TRACE_InitStatContext(StatContext& c, TraceSource* source, std::uint8_t kind, bool accumulate) {
    c = StatContext{};
    c.kind = kind;
    c.source = source;
    c.accumulate = accumulate;
    c.capacity = accumulate ? STAT_ENTRIES_ACCUMULATE : STAT_ENTRIES;
}

void TRACE_ResetStatContext(StatContext& c, bool full) {
    if (full) {
        c.entries.clear();
        c.hash.clear();
        c.analysed = c.intrTotal = 0;
        c.samples = 0;
    }
    c.current = -1;
    c.order.clear();
    c.frames.assign(STAT_FRAMES + 1, NestingFrame{});
    c.depth = 1;
    c.next = TRACE_NOT_GIVEN;
    c.closed = false;
    c.lastEnd = c.lastTime = TRACE_NO_TIME;
    c.status = STAT_OK;
    c.statusRecord = TRACE_NOT_GIVEN;
    c.interrupted = false;
    c.events.clear();
    c.activity.clear();
    c.activityStates.clear();
}

void TRACE_NoteStatActivity(StatContext& c, std::int32_t n, std::uint64_t time, int entry) {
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
        e.symStart = e.symEnd = y->start;
        SYM_FormatAddressSymbol(buf, e.address);
    } else {
        e.symStart = e.symEnd = e.address;
        std::snprintf(buf, sizeof buf, "P:%08X", e.address);
    }
    e.name = buf;
}

int TRACE_NewStatEntry(StatContext& c, std::uint32_t address, std::uint32_t cls, int treeParent) {
    const auto key = std::make_tuple(address, cls, c.kind == STAT_TREE ? treeParent : -2);
    if (auto it = c.hash.find(key); it != c.hash.end()) return it->second;
    if (c.entries.size() >= c.capacity) {
        if (c.capacity >= STAT_ENTRIES_ACCUMULATE) return -1;
        c.capacity = std::min(c.capacity * 2, STAT_ENTRIES_ACCUMULATE);
    }
    StatEntry e;
    e.address = address;
    e.cls = cls;
    e.treeParent = treeParent;
    TRACE_NameStatEntry(e);
    c.entries.push_back(std::move(e));
    const int index = static_cast<int>(c.entries.size() - 1);
    c.hash.emplace(key, index);
    return index;
}

void TRACE_ComputeStatRatios(StatContext& c) {
    const std::uint64_t whole = c.analysed;
    for (StatEntry& e : c.entries) {
        if (whole == 0) {
            e.ratio = e.tratio = 0;
            continue;
        }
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
        default: return c.interrupted ? "interrupted" : "";
    }
    return std::string(text) + " at " + std::to_string(c.statusRecord) + ".";
}

std::uint8_t* TRACE_GetRecordBitmap(TraceSource* s) {
    if (!s->recordMarks) return nullptr;
    std::vector<std::uint8_t>& bits = g_bitmaps[s];
    const std::size_t bytes = BitmapBytes(s);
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
    const std::int64_t to = std::min<std::int64_t>(std::int64_t{first} + count - 1, *s->lastRecord);
    for (std::int64_t n = from; n <= to; ++n) {
        const std::size_t bit = static_cast<std::size_t>(n - *s->firstRecord);
        if (set) bits[bit / 8] = static_cast<std::uint8_t>(bits[bit / 8] | (1u << (bit % 8)));
        else bits[bit / 8] = static_cast<std::uint8_t>(bits[bit / 8] & ~(1u << (bit % 8)));
    }
}

void TRACE_ReleaseRecordBitmap(TraceSource* s) {
    if (s->recordMarks) *s->recordMarks = nullptr;
    if (s->marksFlag) *s->marksFlag = 0;
    g_bitmaps.erase(s);
}

void TRACE_ResetBitmapsForTests() {
    for (auto& [s, bits] : g_bitmaps)
        if (s->recordMarks && *s->recordMarks == bits.data()) *s->recordMarks = nullptr;
    g_bitmaps.clear();
}
