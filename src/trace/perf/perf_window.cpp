// A source list longer than the range table: without a sort key the loaded ranges slide with the
// rows the list shows, loaded as pending ranges and taken over soon after; with a sort key SCAN
// gives the ranges that were measured least the next entries in turn.
#include <algorithm>
#include <unordered_set>

#include "core/timing.h"
#include "trace/perf/perf.h"

namespace {

constexpr std::uint32_t kStepMs = 100;
constexpr std::int64_t kFullRatio = 100000;

// The slot's next entry, measured once PERF_ApplyPending takes it over.
void LoadPending(PerfRange& r, const PerfSource& e) {
    r.name = e.name;
    r.path = e.path;
    r.pendingStart = e.start, r.pendingEnd = e.end, r.pendingMeasured = e.measured;
    r.measuredStart = PERF_NOT_MEASURED, r.measuredEnd = 0;
    r.state = 2;
}

// The time limit of a step, looked at once every 256 entries.
struct Budget {
    std::uint32_t deadline = HOST_GetTickCount() + kStepMs;
    unsigned entries = 0;
    bool Spent() { return (++entries & 0xFF) == 0 && static_cast<std::int32_t>(HOST_GetTickCount() - deadline) >= 0; }
};

}  // namespace

void PERF_ShiftWindow(PerfTable& t, std::int64_t rows) {
    const std::int64_t slots = t.count - 1, end = t.windowFirst + t.windowCount;
    if (slots <= 0 || rows == 0 || t.windowCount <= slots) return;
    const std::int64_t top = std::clamp(t.windowTop + rows, t.windowFirst, end - slots);
    const std::int64_t by = top - t.windowTop;
    if (by == 0) return;
    auto order = t.order.begin() + 1;
    if (std::abs(by) >= slots) {
        // A jump past every loaded row: each slot anew, in source order.
        for (std::int64_t k = 0; k < slots; ++k) {
            order[k] = static_cast<std::int32_t>(k + 1);
            LoadPending(t.ranges[static_cast<std::size_t>(k + 1)], PERF_SourceAt(top + k));
        }
    } else if (by > 0) {
        // The rows scrolled off the top make the rows coming in at the bottom.
        std::rotate(order, order + by, order + slots);
        for (std::int64_t k = slots - by; k < slots; ++k) LoadPending(t.ranges[static_cast<std::size_t>(order[k])], PERF_SourceAt(top + k));
    } else {
        std::rotate(order, order + (slots + by), order + slots);
        for (std::int64_t k = 0; k < -by; ++k) LoadPending(t.ranges[static_cast<std::size_t>(order[k])], PERF_SourceAt(top + k));
    }
    t.windowTop = top;
    PERF_BuildLookup(t);
}

void PERF_ApplyPending(PerfTable& t) {
    Budget budget;
    bool changed = false;
    for (int i = 1; i < t.count && !budget.Spent(); ++i) {
        PerfRange& r = t.ranges[static_cast<std::size_t>(i)];
        if (r.state != 2) continue;
        const std::string name = r.name, path = r.path;
        PERF_AddRange(t, i, r.pendingStart, r.pendingEnd, name, path, r.pendingMeasured);
        changed = true;
    }
    if (changed) PERF_BuildLookup(t);
}

void PERF_ScanStep(PerfTable& t) {
    if (t.count < t.capacity || t.windowCount <= t.count - 1) return;
    Budget budget;
    const std::int64_t end = t.windowFirst + t.windowCount;
    std::unordered_set<std::uint32_t> held;
    for (int i = 1; i < t.count; ++i)
        if (t.ranges[static_cast<std::size_t>(i)].measured) held.insert(t.ranges[static_cast<std::size_t>(i)].start);
    for (int k = t.capacity - 1; k >= t.capacity / 2 && !budget.Spent(); --k) {
        const int i = t.order[static_cast<std::size_t>(k)];
        const PerfRange& r = t.ranges[static_cast<std::size_t>(i)];
        if (i == 0 || r.state != 0 || r.watch == 0) continue;
        if (t.nextSource >= end) {
            t.nextSource = t.windowFirst;
            ++t.scanPasses;
            break;
        }
        const PerfSource e = PERF_SourceAt(t.nextSource++);
        if (!e.measured || e.end + 1 <= e.start || held.count(e.start)) continue;
        held.erase(r.start);
        held.insert(e.start);
        PERF_AddRange(t, i, e.start, e.end, e.name, e.path, e.measured);
    }
    PERF_BuildLookup(t);
}

std::int64_t PERF_SourceRowOfAddress(const PerfTable& t, std::uint32_t address) {
    const std::int64_t size = PERF_Settings().segmentSize;
    const std::int64_t end = t.windowFirst + t.windowCount;
    if (size > 1) {
        const std::int64_t k = address / size;
        return k >= t.windowFirst && k < end ? k - t.windowFirst + 1 : -1;
    }
    for (std::int64_t k = t.windowFirst; k < end; ++k) {
        const PerfSource e = PERF_SourceAt(k);
        if (e.measured && e.start <= address && address <= e.end) return k - t.windowFirst + 1;
    }
    return -1;
}

PerfStatus PERF_Status() {
    PerfStatus s;
    const PerfSettings& p = PERF_Settings();
    const PerfTable* t = PERF_Table();
    const PerfRunTotals& totals = PERF_RunTotals();
    const bool ranges = t && (p.mode & PERF_RANGE_MODES);
    s.fails = totals.fails;
    if (ranges && p.sort != PERF_SORT_OFF) {
        s.scanning = true;
        s.full = t->count >= t->capacity;
        s.passes = t->scanPasses;
        if (t->windowCount > 0 && t->windowCount > t->capacity - 1)
            s.progress = static_cast<std::int32_t>((t->nextSource - t->windowFirst) * kFullRatio / t->windowCount);
    }
    if (p.method != PERF_STOPANDGO) return s;
    if (ranges && t->count && totals.run) s.coverage = kFullRatio - t->ranges[0].gateRatio;
    if (totals.host) s.runTime = static_cast<std::int32_t>(std::min<std::int64_t>(kFullRatio, totals.run * kFullRatio / totals.host));
    return s;
}
