// The performance ranges: the table that grows by doubling, the ranges of each mode, the measured
// part of a range, the lookup index sorted by measured start and its search by halving, the
// display order.
#include <algorithm>
#include <cstdio>
#include <numeric>

#include "sym/sym.h"
#include "trace/perf/perf.h"

namespace {

constexpr std::size_t kNameLimit = 255;
// The code alignment and prefetch distance of the H8 for PreFetch.
constexpr std::uint32_t kAlignment = 2, kPrefetch = 2;

void ProgramRange(PerfRange& r) {
    const PerfSettings& p = PERF_Settings();
    r.measuredStart = PERF_NOT_MEASURED;
    r.measuredEnd = 0;
    if (!r.measured) return;
    if (r.end + 1 <= r.start) {
        r.measured = false;
        return;
    }
    if (p.prefetch && p.method == PERF_BUSSNOOP) {
        const std::uint32_t start = (r.start + kAlignment - 1) / kAlignment * kAlignment + kPrefetch;
        const std::uint32_t end = (r.end - kAlignment + 1) / kAlignment * kAlignment + kAlignment - 1;
        if (start > end || start < r.start || end > r.end) {
            r.measured = false;
            return;
        }
        r.measuredStart = start, r.measuredEnd = end;
        return;
    }
    r.measuredStart = r.start, r.measuredEnd = r.end;
}

void LoadFunctions(PerfTable& t) {
    const PerfSettings& p = PERF_Settings();
    const SymIndex& index = SYM_GetIndex(SYM_IX_FUNCTIONS);
    for (std::uint32_t i = 0; i < index.count && index.items; ++i) {
        const auto* f = static_cast<const FunctionRecord*>(index.items[i]);
        if (f->start < p.windowStart) continue;
        if (f->start >= p.windowEnd && p.windowEnd != 0xFFFFFFFFu) break;
        const bool empty = f->end + 1 <= f->start;
        if (p.sort != PERF_SORT_OFF && empty) continue;
        if (t.count >= t.capacity && !PERF_GrowTable(t, t.count)) break;
        PERF_AddRange(t, t.count++, f->start, f->end, std::string(f->name, f->nameLength), std::string(f->name, f->nameLength));
    }
}

void LoadSegments(PerfTable& t) {
    const PerfSettings& p = PERF_Settings();
    const std::uint64_t size = p.segmentSize;
    for (std::uint64_t k = p.windowStart / size; k <= p.windowEnd / size; ++k) {
        if (t.count >= t.capacity && !PERF_GrowTable(t, t.count)) break;
        char text[40];
        std::snprintf(text, sizeof text, "0x%llX--0x%llX", static_cast<unsigned long long>(k * size),
                      static_cast<unsigned long long>((k + 1) * size - 1));
        PERF_AddRange(t, t.count++, static_cast<std::uint32_t>(k * size), static_cast<std::uint32_t>((k + 1) * size - 1), text, text);
    }
}

}  // namespace

bool PERF_GrowTable(PerfTable& t, int n) {
    const int allocated = static_cast<int>(t.ranges.size());
    int size = allocated ? allocated : n;
    if (allocated)
        while (size <= n) size *= 2;
    if (size <= allocated) {
        t.capacity = size;
        return true;
    }
    if (size > PERF_MAX_RANGES) return false;
    t.ranges.resize(static_cast<std::size_t>(size));
    for (std::vector<std::int32_t>* a : {&t.samples, &t.order, &t.lookup}) a->resize(static_cast<std::size_t>(size));
    t.capacity = size;
    return true;
}

void PERF_ClearRanges(PerfTable& t) {
    t.count = t.lookupCount = 0;
    for (int i = 0; i < t.capacity; ++i) t.ranges[static_cast<std::size_t>(i)] = PerfRange{};
    const PerfSettings& p = PERF_Settings();
    if (p.kind == 1 || (p.mode >= PERF_DISTRIBUTION && p.mode <= PERF_VARSTATE)) {
        PerfRange& other = t.ranges[0];
        other.name = "(other)";
        other.measured = false;
        t.count = 1;
    }
}

void PERF_AddRange(PerfTable& t, int i, std::uint32_t start, std::uint32_t end, const std::string& name,
                   const std::string& path, bool measured) {
    PerfRange& r = t.ranges[static_cast<std::size_t>(i)];
    r = PerfRange{};
    r.name = name.substr(0, kNameLimit);
    r.path = path.substr(0, kNameLimit);
    r.start = start, r.end = end, r.measured = measured;
    ProgramRange(r);
}

void PERF_BuildRanges() {
    PerfTable* t = PERF_Table();
    if (!t) return;
    switch (PERF_Settings().mode) {
        case PERF_FUNCTION: LoadFunctions(*t); break;
        case PERF_S10:
        case PERF_S100:
        case PERF_S1000: LoadSegments(*t); break;
        default: break;
    }
    for (int i = 0; i < t->count; ++i) t->order[static_cast<std::size_t>(i)] = i;
    PERF_BuildLookup(*t);
}

void PERF_BuildLookup(PerfTable& t) {
    for (int i = 0; i < t.count; ++i) t.lookup[static_cast<std::size_t>(i)] = i;
    int n = t.count;
    if (n > 1) {
        std::sort(t.lookup.begin() + 1, t.lookup.begin() + t.count, [&](std::int32_t a, std::int32_t b) {
            return t.ranges[static_cast<std::size_t>(a)].measuredStart < t.ranges[static_cast<std::size_t>(b)].measuredStart;
        });
        while (n > 1) {
            const PerfRange& r = t.ranges[static_cast<std::size_t>(t.lookup[static_cast<std::size_t>(n - 1)])];
            if (r.measuredStart != PERF_NOT_MEASURED || r.measuredEnd != 0) break;
            --n;
        }
    }
    t.lookupCount = n;
    if (PERF_CountsOnEmulator()) PERF_DownloadSnoopCounters(t);
}

int PERF_FindRange(const PerfTable& t, std::uint32_t address) {
    int n = t.lookupCount - 1;
    if (n <= 0) return -1;
    const std::int32_t* base = t.lookup.data() + 1;
    while (n > 1) {
        const int half = n / 2;
        if (t.ranges[static_cast<std::size_t>(base[half])].measuredStart > address) {
            n = half;
        } else {
            base += half;
            n -= half;
        }
    }
    const PerfRange& r = t.ranges[static_cast<std::size_t>(base[0])];
    return r.measuredStart <= address && address <= r.measuredEnd ? base[0] : -1;
}

int PERF_AddValueRange(PerfTable& t, std::uint32_t value) {
    if (t.count >= t.capacity && !PERF_GrowTable(t, t.count)) return -1;
    char name[16];
    std::snprintf(name, sizeof name, "0x%X", value);
    const int i = t.count;
    PERF_AddRange(t, i, value, value, name, "");
    t.order[static_cast<std::size_t>(i)] = i;
    ++t.count;
    PERF_BuildLookup(t);
    return i;
}

void PERF_SortRanges(PerfTable& t) {
    const int sort = PERF_Settings().sort;
    if (sort == PERF_SORT_OFF) return;
    std::iota(t.order.begin(), t.order.begin() + t.count, 0);
    auto at = [&](std::int32_t i) -> const PerfRange& { return t.ranges[static_cast<std::size_t>(i)]; };
    std::stable_sort(t.order.begin(), t.order.begin() + t.count, [&](std::int32_t a, std::int32_t b) {
        switch (sort) {
            case PERF_SORT_SYMBOL: return at(a).name < at(b).name;
            case PERF_SORT_ADDRESS: return at(a).start < at(b).start;
            default: return at(a).ratio > at(b).ratio;
        }
    });
}
