// The line table: sorting after a load, the repair of duplicates and end addresses, and the
// per-source line arrays.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "sym/sym_internal.h"

namespace {

int DefaultReader(SourceRecord*, LineRecord**, int) { return 1; }

std::uint32_t ModuleEnd(const LineRecord* r, bool* known) {
    SourceRecord* src = SYM_LineSource(r);
    SymbolModule* m = src ? SYM_ModuleOf(src) : nullptr;
    *known = m != nullptr;
    return m ? m->end : 0;
}

bool NoExtent(const LineRecord* r) { return r->start == r->end + 1; }

// The end of P when the next different start is d (rules of the repair).
std::uint32_t EndBefore(const LineRecord* p, std::uint32_t d, bool sameSource, std::uint32_t otherwise,
                        const LineRecord* previous) {
    const std::uint64_t gap = static_cast<std::uint64_t>(d) - p->start;
    if (gap <= 4095) return d - 1;
    if (sameSource) return otherwise;
    bool known;
    const std::uint32_t me = ModuleEnd(p, &known);
    if (known && me >= p->start && me < d) return me;
    if (previous && previous->end >= p->end && previous != p && otherwise == p->start - 1) return previous->end;
    return otherwise;
}

}  // namespace

int SYM_LineTieBreak(const void* pa, const void* pb) {
    auto* a = static_cast<const LineRecord*>(pa);
    auto* b = static_cast<const LineRecord*>(pb);
    if (a->end != b->end) return a->end > b->end ? -1 : 1;
    if (a->sourceId != b->sourceId) {
        SourceRecord* sa = SYM_LineSource(a);
        SourceRecord* sb = SYM_LineSource(b);
        const SymbolItem* oa = sa ? sa->parent : nullptr;
        const SymbolItem* ob = sb ? sb->parent : nullptr;
        if (oa != ob) {
            const std::uint32_t xa = oa ? oa->start : 0, xb = ob ? ob->start : 0;
            if (xa != xb) return xa < xb ? -1 : 1;
            return oa < ob ? -1 : 1;
        }
        return 0;
    }
    if (a->firstLine != b->firstLine) return a->firstLine < b->firstLine ? -1 : 1;
    if (a->lastLine != b->lastLine) return a->lastLine < b->lastLine ? -1 : 1;
    if (SYM_LineMode()) {
        auto* la = static_cast<const LineRecordLong*>(a);
        auto* lb = static_cast<const LineRecordLong*>(b);
        if (la->firstColumn != lb->firstColumn) return la->firstColumn < lb->firstColumn ? -1 : 1;
        if (la->lastColumn != lb->lastColumn) return la->lastColumn < lb->lastColumn ? -1 : 1;
    }
    return 0;
}

// Sorting a program's lines uses start, then first and last line only.
static int LoadOrderTie(const void* pa, const void* pb) {
    auto* a = static_cast<const LineRecord*>(pa);
    auto* b = static_cast<const LineRecord*>(pb);
    if (a->firstLine != b->firstLine) return a->firstLine < b->firstLine ? -1 : 1;
    if (a->lastLine != b->lastLine) return a->lastLine < b->lastLine ? -1 : 1;
    return 0;
}

std::uint32_t SYM_RepairLines(LineRecord** a, std::uint32_t count) {
    if (count == 0) return 0;
    std::uint32_t kept = 1;  // a[0 .. kept) are the kept records; P = a[kept - 1]
    for (std::uint32_t i = 1; i < count; ++i) {
        LineRecord* p = a[kept - 1];
        LineRecord* n = a[i];
        const LineRecord* before = kept >= 2 ? a[kept - 2] : nullptr;
        if (n->start == p->start && n->firstLine == p->firstLine && n->lastLine == p->lastLine) {
            p->sourceId = n->sourceId;
            continue;  // folded into P
        }
        if (n->start == p->start) {
            p->end = p->start - 1;
            std::uint32_t k = i;
            while (k < count && a[k]->start == p->start) ++k;
            if (k < count) {
                const std::uint32_t d = a[k]->start;
                p->end = EndBefore(p, d, a[k]->sourceId == p->sourceId, p->start - 1, before);
            }
        } else if (NoExtent(p)) {
            p->end = EndBefore(p, n->start, n->sourceId == p->sourceId, p->start - 1, nullptr);
        }
        a[kept++] = n;
    }
    // The last record without extent ends with its module when that ends close behind it.
    LineRecord* last = a[kept - 1];
    if (NoExtent(last)) {
        bool known;
        const std::uint32_t me = ModuleEnd(last, &known);
        if (known && me >= last->start && me - last->start < 256) {
            for (std::uint32_t k = kept; k-- > 0 && a[k]->start == last->start;)
                if (NoExtent(a[k])) a[k]->end = me;
        }
    }
    return kept;
}

void SYM_SortLines(std::uint32_t optionBits) {
    SymState& s = SYM_State();
    s.loadOptions |= optionBits;
    SymbolProgram* p = s.current;
    if (p && p->lists[SYM_LIST_LINES].count) {
        SymList& l = p->lists[SYM_LIST_LINES];
        void** arr = reinterpret_cast<void**>(p->lineArray);
        SYM_SortAddressArray(arr, l.count, LoadOrderTie, 1000);
        l.count = SYM_RepairLines(p->lineArray, l.count);
        l.head = l.count ? p->lineArray[0] : nullptr;
        l.tail = l.count ? p->lineArray[l.count - 1] : nullptr;
    }
    if (p)
        for (auto* src = static_cast<SourceRecord*>(p->lists[SYM_LIST_SOURCES].head); src;
             src = static_cast<SourceRecord*>(src->next))
            if (!src->reader) src->reader = DefaultReader;
    s.linesSorted = true;
}

void SYM_SortLinesByNumber(LineRecord** array, std::uint32_t count) {
    const bool cols = SYM_LineMode() && (SYM_LoadOptions() & 0x01);
    std::stable_sort(array, array + count, [cols](const LineRecord* a, const LineRecord* b) {
        if (a->firstLine != b->firstLine) return a->firstLine < b->firstLine;
        if (cols && a->lastLine != b->lastLine) return a->lastLine < b->lastLine;
        return a->start < b->start;
    });
}

// Rebuilds the source's array of line records in line order and the line ranges they cover.
static void RebuildSourceLines(SourceRecord* src, LineRecord** recs, std::uint32_t n, bool& detached) {
    SymState& s = SYM_State();
    std::free(src->lines);
    src->lines = nullptr;
    src->lineArrayCount = 0;
    if (n == 0) return;
    int highest = 0;
    for (std::uint32_t i = 0; i < n; ++i) highest = std::max(highest, recs[i]->firstLine);
    src->lineCount = highest;
    src->maxLine = highest;
    if (highest > s.maxLine) s.maxLine = highest;
    SYM_SortLinesByNumber(recs, n);
    const bool ruleB = (s.loadOptions & 0x20) != 0;
    const bool multi = (s.loadOptions & 0x02) != 0;
    auto** out = static_cast<LineRecord**>(std::malloc(sizeof(LineRecord*) * n));
    if (!out) MEM_FailOutOfMemory();
    // The lines as delivered, before the ranges are widened.
    std::vector<int> dFirst(n), dLast(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        dFirst[i] = recs[i]->firstLine;
        dLast[i] = recs[i]->lastLine > recs[i]->firstLine ? recs[i]->lastLine : recs[i]->firstLine;
    }
    std::uint32_t kept = 0;
    std::uint32_t prevIndex = 0;  // delivered index of the previous kept record
    for (std::uint32_t i = 0; i < n; ++i) {
        LineRecord* r = recs[i];
        if (kept > 0 && dFirst[i] == dFirst[prevIndex]) {
            LineRecord* prev = out[kept - 1];
            r->firstLine = prev->firstLine;
            r->lastLine = prev->lastLine;
            if (multi && dLast[i] == dLast[prevIndex]) {
                out[kept++] = r;
            } else {
                r->sourceId = 0;  // detached: the record adds nothing to the source's lines
                detached = true;
            }
            continue;
        }
        const int own = dLast[i];
        if (ruleB) {
            if (kept > 0 && dFirst[i] - 1 >= out[kept - 1]->firstLine) out[kept - 1]->lastLine = dFirst[i] - 1;
            r->firstLine = dFirst[i];
            r->lastLine = dFirst[i];
        } else {
            r->firstLine = kept == 0 ? 1 : out[kept - 1]->lastLine + 1;
            if (r->firstLine > dFirst[i]) r->firstLine = dFirst[i];
            r->lastLine = own;
        }
        if (SYM_LineMode()) {
            static_cast<LineRecordLong*>(r)->firstColumn = -1;
            static_cast<LineRecordLong*>(r)->lastColumn = -1;
        }
        prevIndex = i;
        out[kept++] = r;
    }
    for (std::uint32_t i = 0; i < kept; ++i) out[i]->textOffset = -1;
    src->lines = out;
    src->lineArrayCount = kept;
}

namespace {

// The line index grouped by source, built once per state of the index, so that reading the lines of
// every source one after the other costs one pass over the index instead of one pass per source.
struct LineBuckets {
    const void* items = nullptr;
    std::uint32_t count = 0;
    std::uint32_t generation = 0;
    std::vector<std::uint32_t> offsets;
    std::vector<LineRecord*> records;
};
LineBuckets g_buckets;

const LineBuckets& Buckets() {
    SymState& s = SYM_State();
    const SymIndex& ix = s.index[SYM_IX_LINES];
    LineBuckets& b = g_buckets;
    if (b.items == ix.items && b.count == ix.count && b.generation == s.generation && !b.offsets.empty()) return b;
    b.items = ix.items;
    b.count = ix.count;
    b.generation = s.generation;
    b.offsets.assign(s.sources.size() + 1, 0);
    for (std::uint32_t i = 0; i < ix.count; ++i) {
        const std::uint32_t id = static_cast<LineRecord*>(ix.items[i])->sourceId;
        if (id < s.sources.size()) ++b.offsets[id + 1];
    }
    for (std::size_t k = 1; k < b.offsets.size(); ++k) b.offsets[k] += b.offsets[k - 1];
    b.records.resize(ix.count);
    std::vector<std::uint32_t> at(b.offsets.begin(), b.offsets.end() - 1);
    for (std::uint32_t i = 0; i < ix.count; ++i) {
        auto* r = static_cast<LineRecord*>(ix.items[i]);
        if (r->sourceId < s.sources.size()) b.records[at[r->sourceId]++] = r;
    }
    return b;
}

}  // namespace

int SYM_RefreshSourceLines(SourceRecord* source, std::uint32_t firstIndex, std::uint32_t count) {
    SymState& s = SYM_State();
    if (source->state == -2) return -1;
    if (!source->reader) return 0;
    SymIndex& ix = s.index[SYM_IX_LINES];
    // The records of this source, from the first index on.
    std::uint32_t n = 0;
    LineRecord** recs;
    if (firstIndex == 0 && count >= ix.count) {
        const LineBuckets& b = Buckets();
        const std::uint32_t from = source->id < b.offsets.size() - 1 ? b.offsets[source->id] : 0;
        n = source->id < b.offsets.size() - 1 ? b.offsets[source->id + 1] - from : 0;
        recs = static_cast<LineRecord**>(std::malloc(sizeof(LineRecord*) * (n + 1)));
        if (!recs) MEM_FailOutOfMemory();
        if (n) std::memcpy(recs, b.records.data() + from, sizeof(LineRecord*) * n);
    } else {
        recs = static_cast<LineRecord**>(std::malloc(sizeof(LineRecord*) * (ix.count + 1)));
        if (!recs) MEM_FailOutOfMemory();
        for (std::uint32_t i = firstIndex; i < ix.count && n < count; ++i) {
            auto* r = static_cast<LineRecord*>(ix.items[i]);
            if (r->sourceId == source->id) recs[n++] = r;
        }
    }
    const int answer = source->reader(source, recs, static_cast<int>(n));
    source->reader = nullptr;
    if (answer == -1) {
        source->state = -2;
        std::free(recs);
        return -1;
    }
    bool detached = false;
    if (answer == 2) {
        int highest = 0;
        for (std::uint32_t i = 0; i < n; ++i) highest = std::max(highest, recs[i]->firstLine);
        source->lineCount = highest;
    } else {
        RebuildSourceLines(source, recs, n, detached);
        if (source->state >= 0) source->state = -1;  // the new ranges need their text positions again
    }
    std::free(recs);
    if (detached) {
        std::uint32_t k = 0;
        for (std::uint32_t i = 0; i < ix.count; ++i) {
            auto* r = static_cast<LineRecord*>(ix.items[i]);
            if (r->sourceId != 0) ix.items[k++] = r;
        }
        ix.count = k;
        ix.items[k] = nullptr;
        SYM_IndexRebuildKeys(SYM_IX_LINES);
    }
    SYM_InvalidateCaches();
    return answer;
}

void SYM_UpdateMaxLine() {
    SymState& s = SYM_State();
    s.linesSorted = true;
    SymbolProgram* p = s.current;
    if (!p || !p->lineArray) return;
    for (std::uint32_t i = 0; i < p->lists[SYM_LIST_LINES].count; ++i)
        if (p->lineArray[i]->lastLine > s.maxLine) s.maxLine = p->lineArray[i]->lastLine;
}

void SYM_ResetLineTableState() { g_buckets = LineBuckets{}; }
