// Performance sampling: slices of about 100 ms of samples while the target runs, and at the end of
// each gate the gate's time shared over the ranges by their sample counts, accumulated into times,
// averages and ratios.
#include <algorithm>

#include "core/timing.h"
#include "debug/go.h"
#include "debug/runtime.h"
#include "link/emu_state.h"
#include "link/iss_backend.h"
#include "debug/access.h"
#include "link/target.h"
#include "sim/memmap.h"
#include "sim/trace_rings.h"
#include "hll/hll_frame.h"
#include "hll/hll_value.h"
#include "sym/sym.h"
#include "trace/perf/perf.h"
#include "trace/source.h"
#include "trace/analyzer.h"
#include "trace/sources/upload.h"
#include "views/data/pattern.h"

namespace {

constexpr std::int32_t kResetInterval = 40000;   // microseconds
constexpr std::int32_t kMinInterval = 10;
constexpr std::int64_t kUnitsPerMicrosecond = 12800;
constexpr std::uint32_t kSliceMs = 100;
constexpr std::uint32_t kStopWaitMs = 100;
constexpr std::uint32_t kPollMs = 10;   // the simulator's run slice when none is set
constexpr std::int64_t kStopAndGoPeriod = 9488;   // plus up to 1,023 us of jitter
constexpr std::int64_t kLevelPeriod = 872;        // plus up to 255 us of jitter
constexpr std::int64_t kRatioUnits = 100000;
constexpr std::uint32_t kTraceLookBack = 1024;   // records searched back for a fetch or a write

struct Measurement {
    std::uint32_t lastUpdate = 0;
    std::int32_t interval = kResetInterval;
    std::uint64_t recorded = 0;   // the bus trace's count at the last Analyzer sample
    // StopAndGo's gates last as long as the target ran: the run time and host clock at the last
    // gate end (time units, microseconds) and their sums over the gates in which it ran.
    std::int64_t previousRun = 0;
    std::uint64_t previousHost = 0;
    PerfRunTotals totals;
    // LeVel: the emulator refused its status in this run of the target. Each refusal would show
    // (and sound) the error again about once a millisecond; it is shown once, and the rest of the
    // run's samples count as samples without a level.
    bool statusRefused = false;
};
Measurement g_m;

// The target's run time so far, in time units.
std::int64_t RunTime() { return -EMU_TakeRunTimeReading(0); }

void Count(PerfTable& t, int range) {
    const int i = range >= 0 ? range : 0;
    if (i < t.count) ++t.samples[static_cast<std::size_t>(i)];
}

bool ReadSnoopValue(std::uint32_t classBits, std::uint32_t* value);
int ValueRange(PerfTable& t, std::uint32_t value);

// One StopAndGo sample: the program counter of the stopped target, which then goes on. The stop
// is the sample's own: it leaves the user's run condition in force and comes at once.
void SampleStopAndGo(PerfTable& t) {
    EMU_BreakCore(EMU_BREAK_AT_ONCE);
    const std::uint32_t until = HOST_GetTickCount() + kStopWaitMs;
    while (EMU_WaitForStop(1) != 0 && static_cast<std::int32_t>(HOST_GetTickCount() - until) < 0) {
    }
    if (EMU_State().runState != 0) return Count(t, 0);
    if (PERF_Settings().mode & PERF_VALUE_MODES) {
        // A value that cannot be read leaves the target stopped, which ends the slice.
        std::uint32_t v = 0;
        if (!ReadSnoopValue(0, &v)) return Count(t, 0);
        EMU_Go(0);
        return Count(t, ValueRange(t, v));
    }
    const std::uint32_t pc = LINK_Registers(0).w[REG_PC];
    EMU_Go(0);
    Count(t, PERF_FindRange(t, pc));
}

// Waits for the next StopAndGo sample while the simulator runs on, in polls that end by then: a
// poll's whole run slice would push the sample back by up to that slice.
void WaitUntil(std::uint64_t next) {
    const std::uint32_t slice = ISS_RunSliceMs(), longest = slice ? slice : kPollMs;
    for (std::uint64_t now; (now = HOST_GetMicroseconds()) < next && EMU_State().runState != 0;) {
        ISS_SetRunSliceMs(static_cast<std::uint32_t>(std::clamp<std::uint64_t>((next - now) / 1000, 1, longest)));
        EMU_WaitForStop(0);
    }
    ISS_SetRunSliceMs(slice);
}

void SampleSlice(PerfTable& t) {
    const std::uint32_t deadline = HOST_GetTickCount() + kSliceMs;
    std::uint64_t next = HOST_GetMicroseconds();
    while (EMU_State().runState != 0 && static_cast<std::int32_t>(HOST_GetTickCount() - deadline) < 0) {
        WaitUntil(next);
        if (EMU_State().runState == 0) break;
        next = HOST_GetMicroseconds() + static_cast<std::uint64_t>(kStopAndGoPeriod + (DATA_Random() & 0x3FF));
        SampleStopAndGo(t);
    }
}

// LeVel: the analyzer's level, read from the emulator's status about every millisecond. A level
// the status could not give counts to the first range; one without a range is not counted. Once
// the status was refused, the run's further samples take no level without asking again; the next
// run asks anew.
void SampleLevel(PerfTable& t) {
    const std::uint32_t deadline = HOST_GetTickCount() + kSliceMs;
    std::uint64_t next = HOST_GetMicroseconds();
    while (EMU_State().runState != 0 && static_cast<std::int32_t>(HOST_GetTickCount() - deadline) < 0) {
        WaitUntil(next);
        if (EMU_State().runState == 0) break;
        next = HOST_GetMicroseconds() + static_cast<std::uint64_t>(kLevelPeriod + (DATA_Random() & 0xFF));
        if (!ANA_StatusFromEmulator()) continue;
        if (!g_m.statusRefused && ANA_ReadAnalyzerStatus(nullptr) != 1) g_m.statusRefused = true;
        const int level = g_m.statusRefused ? -1 : ANA_GetLastRecordCount();
        if (level < 0) Count(t, 0);
        else if (const int range = PERF_LevelRange(t, level); range >= 0) Count(t, range);
    }
    if (EMU_State().runState == 0) g_m.statusRefused = false;
}

bool ValueMode() { return (PERF_Settings().mode & PERF_VALUE_MODES) != 0; }

// The range of a sampled value; a new value gets a range of its own (not the tasks').
int ValueRange(PerfTable& t, std::uint32_t value) {
    const int r = PERF_FindRange(t, value);
    if (r >= 0 || PERF_Settings().mode == PERF_TASK) return r;
    return PERF_AddValueRange(t, value);
}

// The enabled lanes of a traced cycle, first lane highest.
std::uint32_t LaneValue(const SimTraceRecord& r) {
    std::uint32_t v = 0;
    for (int i = 0; i < 8; ++i)
        if (!(r.laneMask & (1u << i))) v = v << 8 | r.data[i];
    return v;
}

// Analyzer: the newest program fetch of the bus trace, or in the value modes the newest write of
// the value address among the last records.
bool SampleAnalyzer(PerfTable& t) {
    const PerfSettings& p = PERF_Settings();
    // The simulator runs in slices between two looks at it, so its newest record always ends a
    // slice; a record picked at random among those of the last interval samples the run itself.
    const std::uint64_t recorded = SIM_TraceRingRecorded();
    std::uint32_t held = 0;
    const bool recording = SIM_TraceRingRange(&held) != 0;
    const std::uint64_t fresh = std::min<std::uint64_t>(recorded - std::min(recorded, g_m.recorded), held);
    g_m.recorded = recorded;
    // A trace that no longer records holds nothing of the run now.
    if (!recording || fresh == 0) return false;
    const auto from = static_cast<std::uint32_t>(fresh > 1 ? static_cast<std::uint64_t>(DATA_Random() & 0x7FFFFFFF) % fresh : 0);
    SimTraceRecord r;
    for (std::uint32_t age = from; age < from + kTraceLookBack; ++age) {
        if (SIM_TraceReadRecord(age, &r) < 0) return false;
        if (!ValueMode() && r.cycleClass == SIM_FETCH) {
            Count(t, PERF_FindRange(t, r.address));
            return true;
        }
        if (ValueMode() && (r.cycleClass == SIM_DATA_WRITE || r.cycleClass == SIM_MODEL_WRITE) && r.address == p.valueAddress) {
            Count(t, ValueRange(t, LaneValue(r)));
            return true;
        }
    }
    return false;
}

// The value at the sampled location, most significant byte first; false when it cannot be read.
// A location of no size (a VarState without a variable) reads as 0.
bool ReadSnoopValue(std::uint32_t classBits, std::uint32_t* value) {
    const PerfSettings& p = PERF_Settings();
    *value = 0;
    if (p.valueSize == 0) return true;
    std::uint8_t bytes[4] = {};
    const std::uint32_t size = p.valueSize == 2 || p.valueSize == 4 ? p.valueSize : 1;
    if (EMU_ReadMemoryAnyWidth(AddressValue{p.valueAddress, ACCESS_D | classBits}, bytes, size) != 1) return false;
    for (std::uint32_t i = 0; i < size; ++i) *value = *value << 8 | bytes[i];
    return true;
}

// Snoop: the value read while the target runs (the class's top bit asks for that access).
bool SampleSnoop(PerfTable& t) {
    constexpr std::uint32_t kWhileRunning = 0x80000000u;
    std::uint32_t v = 0;
    if (!ReadSnoopValue(kWhileRunning, &v)) return false;
    Count(t, ValueRange(t, v));
    return true;
}

// A slice of samples taken while the target runs, spaced by the interval and its jitter, the
// interval then adapted to the cost of a sample.
void SampleTimed(PerfTable& t, bool (*take)(PerfTable&)) {
    const std::uint32_t deadline = HOST_GetTickCount() + kSliceMs;
    std::uint64_t next = HOST_GetMicroseconds();
    int samples = 0;
    std::int64_t cost = 0;
    while (EMU_State().runState != 0 && static_cast<std::int32_t>(HOST_GetTickCount() - deadline) < 0) {
        while (HOST_GetMicroseconds() < next && EMU_State().runState != 0) EMU_WaitForStop(0);
        if (EMU_State().runState == 0) break;
        const std::uint64_t s = HOST_GetMicroseconds();
        next = s + static_cast<std::uint64_t>(PERF_Jittered(g_m.interval, DATA_Random()));
        if (take(t)) {
            ++samples;
            cost += static_cast<std::int64_t>(HOST_GetMicroseconds() - s);
        } else {
            Count(t, 0);
            if (PERF_Settings().method == PERF_ANALYZER) ++g_m.totals.fails;
        }
    }
    g_m.interval = PERF_NextInterval(samples, cost);
}

void ComputeAverages(PerfTable& t) {
    for (int i = 0; i < t.count; ++i) {
        PerfRange& r = t.ranges[static_cast<std::size_t>(i)];
        r.gateAverage = r.gatePasses > 1 ? r.gateTime / r.gatePasses : r.gateTime;
        r.average = r.passes > 1 ? r.time / r.passes : r.time;
    }
}

}  // namespace

void PERF_ResetMeasurement() {
    PerfTable* t = PERF_Table();
    g_m.interval = kResetInterval;
    g_m.statusRefused = false;
    if (!t) return;
    t->nextUpdate = 0;
    t->gateSamples = 0;
    t->totalTime = t->gatePasses = 0;
    t->totalPasses = 0;
    for (int i = 0; i < t->capacity; ++i) {
        // A sliding window's order is where each loaded entry stands: it stays.
        if (!t->windowed) t->order[static_cast<std::size_t>(i)] = i;
        t->samples[static_cast<std::size_t>(i)] = 0;
        PerfRange& r = t->ranges[static_cast<std::size_t>(i)];
        r.gateTime = r.gateAverage = r.gatePasses = r.gateRatio = r.ratio = 0;
        r.accumulated = r.time = r.average = r.passes = r.watch = 0;
        r.state = 1;
    }
    g_m.lastUpdate = HOST_GetTickCount();
    g_m.previousRun = RunTime();
    g_m.previousHost = HOST_GetMicroseconds();
    g_m.totals = PerfRunTotals{};
}

const PerfRunTotals& PERF_RunTotals() { return g_m.totals; }

void PERF_SettleGate(PerfTable& t, std::int64_t elapsedUs) {
    std::int64_t total = 0;
    for (int i = 0; i < t.count; ++i) total += t.samples[static_cast<std::size_t>(i)];
    const std::int64_t k = total ? elapsedUs / total : 0;
    for (int i = 0; i < t.count; ++i) {
        PerfRange& r = t.ranges[static_cast<std::size_t>(i)];
        std::int32_t& c = t.samples[static_cast<std::size_t>(i)];
        r.gateTime = static_cast<std::int32_t>(c * k);
        r.gatePasses = c;
        c = 0;
    }
}

void PERF_Accumulate(PerfTable& t) {
    t.gateSamples = 0;
    for (int i = 0; i < t.count; ++i) {
        PerfRange& r = t.ranges[static_cast<std::size_t>(i)];
        t.gateSamples += r.gateTime;
        r.passes += r.gatePasses;
        r.accumulated += r.gateTime * kUnitsPerMicrosecond;
    }
    t.gatePasses = 0;
    for (int i = 0; i < t.count; ++i) {
        PerfRange& r = t.ranges[static_cast<std::size_t>(i)];
        if (r.state == 2) continue;
        if (r.state == 1) {
            // A range's first gate is only partly its own: its counts are dropped.
            r.accumulated = r.passes = r.watch = 0;
            r.gateTime = r.gatePasses = 0;
            r.state = 0;
            continue;
        }
        t.gatePasses += r.gatePasses;
        r.watch += static_cast<std::int64_t>(t.gateSamples) * kUnitsPerMicrosecond;
    }
    t.totalPasses += t.gatePasses;
    t.totalTime += static_cast<std::int64_t>(t.gateSamples) * kUnitsPerMicrosecond;
    for (int i = 0; i < t.count; ++i) {
        PerfRange& r = t.ranges[static_cast<std::size_t>(i)];
        if (t.totalPasses == 0) {
            r.time = r.accumulated;
            continue;
        }
        if (r.passes == 0 || r.watch == 0) {
            r.time = 0;
            continue;
        }
        // The share of the watch time, shifted just far enough that the product fits.
        int f = 0;
        while (f < 15 && (r.watch >> f) != 0 && r.passes > INT64_MAX / (r.watch >> f)) ++f;
        const std::int64_t w = r.watch >> f;
        r.time = ((r.passes * w) / t.totalPasses << f) + ((std::int64_t{1} << f) - 1);
    }
    ComputeAverages(t);
}

void PERF_ComputeRatios(PerfTable& t) {
    for (int i = 0; i < t.count; ++i) {
        PerfRange& r = t.ranges[static_cast<std::size_t>(i)];
        r.gateRatio = t.gateSamples ? static_cast<std::int32_t>(static_cast<std::int64_t>(r.gateTime) * kRatioUnits / t.gateSamples) : 0;
        const std::int64_t w = r.watch;
        if (w == 0) {
            r.ratio = 0;
        } else if ((r.time >> 32) < 0x2000) {
            r.ratio = static_cast<std::int32_t>((r.time * kRatioUnits + w / 2) / w);
        } else {
            const std::int64_t d = (w + kRatioUnits / 2) / kRatioUnits;
            r.ratio = static_cast<std::int32_t>((r.time + d / 2) / d);
        }
    }
}

namespace {

// VarState: the variable at the sampled location gives the values' type and size.
void FindVariable(PerfSettings& p) {
    const SymbolItem* item = SYM_FindDataSymbolBelow(p.valueAddress);
    HllType* type = item && item->kind == SYM_KIND_VARIABLE && p.valueAddress <= item->end ? HLL_SymbolType(item) : nullptr;
    HllType* resolved = type ? HLL_Resolve(type) : nullptr;
    p.valueType = resolved ? type : nullptr;
    p.valueSize = resolved ? resolved->size : 0;
}

}  // namespace

int PERF_Update() {
    PerfTable* t = PERF_Table();
    if (!t) return 0;
    if (PERF_Settings().mode == PERF_VARSTATE) FindVariable(PERF_Settings());
    const std::uint32_t now = HOST_GetTickCount();
    if (static_cast<std::int32_t>(now - t->nextUpdate) < 0 && t->nextUpdate != 0) {
        switch (PERF_Settings().method) {
            case PERF_STOPANDGO: SampleSlice(*t); break;
            case PERF_ANALYZER: SampleTimed(*t, SampleAnalyzer); break;
            case PERF_SNOOP:
                if (PERF_Settings().mode == PERF_LEVEL) SampleLevel(*t);
                else SampleTimed(*t, SampleSnoop);
                break;
            default: break;
        }
        return 0;
    }
    const std::uint32_t elapsed = now - g_m.lastUpdate;
    t->nextUpdate = now + PERF_Settings().gate;
    std::int64_t gateUs = static_cast<std::int64_t>(elapsed) * 1000;
    if (PERF_Settings().method == PERF_STOPANDGO) {
        // The gate shares out the target's own run time; the host time counts only while it ran.
        const std::int64_t run = RunTime();
        const std::uint64_t host = HOST_GetMicroseconds();
        gateUs = (run - g_m.previousRun) / kUnitsPerMicrosecond;
        if (gateUs != 0) {
            g_m.totals.run += gateUs;
            g_m.totals.host += static_cast<std::int64_t>(host - g_m.previousHost);
        }
        g_m.previousRun = run;
        g_m.previousHost = host;
    }
    if (PERF_CountsOnEmulator()) PERF_ReadSnoopCounters(*t, gateUs);
    else PERF_SettleGate(*t, gateUs);
    g_m.lastUpdate = now;
    PERF_Accumulate(*t);
    PERF_ComputeRatios(*t);
    PERF_SortRanges(*t);
    return 1;
}

std::int32_t PERF_NextInterval(int samples, std::int64_t cost) {
    if (samples < 2) return kResetInterval;
    return static_cast<std::int32_t>(std::max<std::int64_t>(kMinInterval, 2 * cost / samples));
}

std::int64_t PERF_Jittered(std::int32_t interval, std::int64_t random) {
    const std::int64_t quarter = interval / 4;
    return interval + (quarter ? random % quarter : 0);
}

int PERF_DecodeCounterBlock(const std::uint32_t* words, int length, std::uint32_t* out, int count) {
    int produced = 0, i = 0;
    auto put = [&](std::uint32_t v) {
        if (produced < count) out[produced++] = v;
    };
    while (i < length && produced < count) {
        const std::uint32_t w = words[i++];
        const int literals = static_cast<int>((w & 0x80000000u) ? (w & 0x7FFF) + 1 : w + 1);
        std::uint32_t last = 0;
        for (int k = 0; k < literals && i < length; ++k) put(last = words[i++]);
        if (w & 0x80000000u)
            for (std::uint32_t k = 0; k < ((w >> 16) & 0x7FFF) + 1; ++k) put(last);
    }
    return produced * 4;
}

int PERF_ReadRangeValues(const std::uint32_t* addresses, int n, std::int64_t* values, std::int64_t* watch) {
    PerfTable* t = PERF_Table();
    if (!t) return -1;
    PERF_Update();
    for (int i = 0; i < n; ++i) {
        const int r = PERF_FindRange(*t, addresses[i]);
        if (r <= 0 || t->ranges[static_cast<std::size_t>(r)].state != 0) return -1;
        values[i] = t->ranges[static_cast<std::size_t>(r)].accumulated;
        *watch = t->ranges[static_cast<std::size_t>(r)].watch;
    }
    return 1;
}
