// The line table: sorting after a load, the repair of duplicates and end addresses, and the
// per-source line arrays.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "sym/sym_internal.h"

namespace {

int DefaultReader(SourceRecord*, SymLineList*) { return 1; }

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
    const bool multi = (s.loadOptions & SYM_LOAD_MULTILINE) != 0;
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
    std::vector<std::uint32_t> slots;  // the index slot of each of the records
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
    b.slots.resize(ix.count);
    std::vector<std::uint32_t> at(b.offsets.begin(), b.offsets.end() - 1);
    for (std::uint32_t i = 0; i < ix.count; ++i) {
        auto* r = static_cast<LineRecord*>(ix.items[i]);
        if (r->sourceId < s.sources.size()) {
            b.slots[at[r->sourceId]] = i;
            b.records[at[r->sourceId]++] = r;
        }
    }
    return b;
}

}  // namespace

void SYM_LineListAppend(SymLineList* list, LineRecord* record) {
    if (list->count + 1 >= list->capacity) {
        const std::uint32_t cap = list->capacity ? list->capacity * 2 : 64;
        list->items = reinterpret_cast<LineRecord**>(SYM_GrowArray(reinterpret_cast<void**>(list->items), list->count, cap));
        list->capacity = cap;
    }
    list->items[list->count++] = record;
}

LineRecord* SYM_NewLineRecord(const LineRecord* templ) {
    if (SYM_State().lineMode) {
        auto* r = static_cast<LineRecordLong*>(SYM_Alloc(sizeof(LineRecordLong)));
        *r = LineRecordLong{};
        std::memcpy(static_cast<void*>(r), templ, sizeof(LineRecordLong));
        return r;
    }
    auto* r = static_cast<LineRecord*>(SYM_Alloc(sizeof(LineRecord)));
    *r = *templ;
    return r;
}

namespace {

// Puts the source's records (address order) back into the line index in place of its old entries.
void MergeIntoIndex(const std::vector<LineRecord*>& replaced, std::vector<LineRecord*>& mine, std::uint32_t firstIndex) {
    SymState& s = SYM_State();
    SymIndex& ix = s.index[SYM_IX_LINES];
    std::stable_sort(mine.begin(), mine.end(), [](const LineRecord* a, const LineRecord* b) { return a->start < b->start; });
    std::vector<void*> out;
    out.reserve(ix.count + mine.size());
    for (std::uint32_t i = 0; i < firstIndex && i < ix.count; ++i) out.push_back(ix.items[i]);
    std::size_t k = 0;
    for (std::uint32_t i = firstIndex; i < ix.count; ++i) {
        auto* r = static_cast<LineRecord*>(ix.items[i]);
        // A record of the list goes before an entry with a higher start, and after the entries with
        // the same start unless it is the list's first.
        while (k < mine.size() && (mine[k]->start < r->start || (k == 0 && mine[k]->start == r->start))) out.push_back(mine[k++]);
        if (std::binary_search(replaced.begin(), replaced.end(), r)) continue;  // the list stands for it
        out.push_back(r);
    }
    while (k < mine.size()) out.push_back(mine[k++]);
    if (out.size() > ix.count) {
        auto** fresh = static_cast<void**>(std::malloc(sizeof(void*) * (out.size() + 1)));
        if (!fresh) MEM_FailOutOfMemory();
        if (ix.count) std::free(ix.items);  // an empty index is the shared empty array
        ix.items = fresh;
    }
    std::copy(out.begin(), out.end(), ix.items);
    ix.count = static_cast<std::uint32_t>(out.size());
    ix.items[ix.count] = nullptr;
    // End addresses in the refreshed range: up to the next start when it follows closely.
    if (!mine.empty()) {
        const std::uint32_t lo = mine.front()->start, hi = mine.back()->end > mine.back()->start ? mine.back()->end : mine.back()->start;
        for (std::uint32_t i = 0; i + 1 < ix.count; ++i) {
            auto* r = static_cast<LineRecord*>(ix.items[i]);
            if (r->start < lo || r->start > hi) continue;
            std::uint32_t j = i + 1;
            while (j < ix.count && static_cast<LineRecord*>(ix.items[j])->start == r->start) ++j;
            if (j >= ix.count) break;
            auto* succ = static_cast<LineRecord*>(ix.items[j]);
            auto* last = static_cast<LineRecord*>(ix.items[j - 1]);
            if (succ->start == last->end + 1) {
                i = j - 1;
                continue;
            }
            const bool close = succ->start >= lo && succ->start <= hi + 1 &&
                               static_cast<std::uint64_t>(succ->start) < static_cast<std::uint64_t>(last->end) + 1 + 256;
            const std::uint32_t end = close ? succ->start - 1 : last->end;
            for (std::uint32_t t = i; t < j; ++t) static_cast<LineRecord*>(ix.items[t])->end = end;
            i = j - 1;
        }
    }
    SYM_IndexRebuildKeys(SYM_IX_LINES);
}

}  // namespace

int SYM_RefreshSourceLines(SourceRecord* source, std::uint32_t firstIndex, std::uint32_t count) {
    SymState& s = SYM_State();
    if (source->state == -2) return -1;
    if (!source->reader) return 0;
    SymIndex& ix = s.index[SYM_IX_LINES];
    // The records of this source, from the first index on.
    SymLineList list{nullptr, 0, 0};
    std::vector<std::uint32_t> slots;  // where the records stand in the index
    if (firstIndex == 0 && count >= ix.count) {
        const LineBuckets& b = Buckets();
        const std::uint32_t from = source->id < b.offsets.size() - 1 ? b.offsets[source->id] : 0;
        const std::uint32_t n = source->id < b.offsets.size() - 1 ? b.offsets[source->id + 1] - from : 0;
        for (std::uint32_t i = 0; i < n; ++i) SYM_LineListAppend(&list, b.records[from + i]);
        slots.assign(b.slots.begin() + from, b.slots.begin() + from + n);
    } else {
        for (std::uint32_t i = firstIndex; i < ix.count && list.count < count; ++i) {
            auto* r = static_cast<LineRecord*>(ix.items[i]);
            if (r->sourceId == source->id) {
                SYM_LineListAppend(&list, r);
                slots.push_back(i);
            }
        }
    }
    const std::vector<LineRecord*> before(list.items, list.items + list.count);
    // The reader builds in the source's program.
    SymbolProgram* program = SYM_ProgramOf(source);
    SymbolProgram* savedCurrent = s.current;
    Arena savedArena = s.buildArena;
    const bool borrow = program && program->arena;
    if (borrow) {
        s.current = program;
        s.buildArena = program->arena;
    }
    const SymLineReader reader = source->reader;
    source->reader = nullptr;
    const int answer = reader(source, &list);
    if (borrow) {
        program->arena = s.buildArena;
        s.buildArena = savedArena;
        s.current = savedCurrent;
    }
    if (answer == -1) {
        source->state = -2;
        std::free(list.items);
        SYM_InvalidateCaches();
        return -1;
    }
    bool detached = false;
    if (answer == 2) {
        int highest = 0;
        for (std::uint32_t i = 0; i < list.count; ++i) highest = std::max(highest, list.items[i]->firstLine);
        source->lineCount = highest;
    } else {
        RebuildSourceLines(source, list.items, list.count, detached);
        if (source->state >= 0) source->state = -1;  // the new ranges need their text positions again
    }
    std::vector<LineRecord*> mine;
    for (std::uint32_t i = 0; i < list.count; ++i)
        if (list.items[i]->sourceId == source->id) mine.push_back(list.items[i]);
    std::vector<LineRecord*> sortedBefore = before, sortedMine = mine;
    std::sort(sortedBefore.begin(), sortedBefore.end());
    std::sort(sortedMine.begin(), sortedMine.end());
    // Only a reader that changed the set of records changes the index.
    if (sortedBefore != sortedMine) {
        MergeIntoIndex(sortedBefore, mine, firstIndex == 0 && count >= ix.count ? 0 : firstIndex);
    } else if (ix.lineFlags) {
        // The same records in the same slots: their source needs no more reading, so lookups decide
        // on them without touching the records.
        for (std::size_t k = 0; k < slots.size() && k < before.size(); ++k)
            if (slots[k] < ix.count && ix.items[slots[k]] == before[k]) ix.lineFlags[slots[k]] |= SYM_LINE_READY;
    }
    std::free(list.items);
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

std::uint32_t SYM_CollectSourceLines(SourceRecord* source, LineRecord*** out) {
    const SymIndex& ix = SYM_State().index[SYM_IX_LINES];
    std::vector<LineRecord*> v;
    for (std::uint32_t i = 0; i < ix.count; ++i)
        if (static_cast<LineRecord*>(ix.items[i])->sourceId == source->id) v.push_back(static_cast<LineRecord*>(ix.items[i]));
    const bool ascending = std::is_sorted(v.begin(), v.end(), [](const LineRecord* a, const LineRecord* b) {
        return a->firstLine < b->firstLine;
    });
    if (!ascending) SYM_SortLinesByNumber(v.data(), static_cast<std::uint32_t>(v.size()));
    *out = static_cast<LineRecord**>(std::malloc(sizeof(LineRecord*) * (v.size() + 1)));
    if (!*out) MEM_FailOutOfMemory();
    if (!v.empty()) std::memcpy(*out, v.data(), sizeof(LineRecord*) * v.size());
    return static_cast<std::uint32_t>(v.size());
}

int SYM_ReloadSourceLines(SourceRecord* source) {
    const int r = SYM_RefreshSourceLines(source, 0, 0xFFFFFFFFu);
    SYM_InvalidateCaches();
    return r;
}

void SYM_GenerateLines() {
    SymState& s = SYM_State();
    const SymIndex& sources = s.index[SYM_IX_SOURCES];
    // The sources' start and end words count their records and hold the index of the first one.
    for (std::uint32_t i = 0; i < sources.count; ++i) {
        auto* src = static_cast<SourceRecord*>(sources.items[i]);
        src->start = 0;
        src->end = 0;
    }
    const SymIndex& lines = s.index[SYM_IX_LINES];
    std::vector<bool> seen(s.sources.size(), false);
    for (std::uint32_t i = 0; i < lines.count; ++i) {
        const std::uint32_t id = static_cast<LineRecord*>(lines.items[i])->sourceId;
        SourceRecord* src = id < s.sources.size() ? s.sources[id] : nullptr;
        if (!src) continue;
        if (!seen[id]) {
            seen[id] = true;
            src->end = i;
        }
        ++src->start;
    }
    std::uint32_t removed = 0;
    for (std::uint32_t i = 0; i < sources.count; ++i) {
        auto* src = static_cast<SourceRecord*>(sources.items[i]);
        if (!src->reader || src->start == 0) continue;
        const std::uint32_t before = lines.count;
        const std::int64_t from = static_cast<std::int64_t>(src->end) - removed - 10;
        SYM_RefreshSourceLines(src, from > 0 ? static_cast<std::uint32_t>(from) : 0, src->start);
        removed += before - s.index[SYM_IX_LINES].count;
    }
    SYM_InvalidateCaches();
}
