/*
 * Moves simulated time forward and runs the timers that fall due on the way. Timed accesses and
 * stalls end in SIM_AdvanceTimeTo, which expires queued timers in time order and then sets the new
 * time. All of it works on g_time, whose next event also limits how many accesses the interpreter
 * may make without reporting them; that grant is renewed when the time, the queue or a clock
 * changes. Time used under a grant has to be synced before a new grant is made, or it is lost. The
 * run, reset and poll hooks at the end tie this state to the interpreter, the shared memory and
 * the model callbacks.
 */
#include "sim/simtime.h"

#include <algorithm>
#include <list>
#include <memory>
#include <vector>

#include "core/timing.h"
#include "cpu/iss.h"
#include "sim/hooks.h"
#include "sim/memmap.h"
#include "sim/models.h"
#include "sim/ports.h"
#include "sim/services.h"
#include "sim/shared.h"
#include "sim/trace_rings.h"

namespace {

constexpr std::uint64_t kPicosPerSecond = 1000000000000ull;
constexpr int kClocks = 16;
constexpr int kCycleTable = 16;
// time x 0.0128 as the 64-bit fraction of the trace time stamps.
constexpr std::uint64_t kStampFraction = 0x0346DC5D63886594ull;
constexpr std::uint32_t kDefaultPollMs = 10;

// The cycle count is anchorCycles plus the time since anchorTime multiplied by rate, so a new rate
// needs a new anchor.
struct Clock {
    std::uint64_t hertz = 0;
    std::uint64_t period = 0;
    std::uint64_t anchorTime = 0;
    std::uint64_t anchorCycles = 0;
    std::uint64_t rate = 0;   // cycles per picosecond x 2^64
};

// The list owns the timers and the queue only points at them; next repeats the time of the queue's
// head.
struct TimeState {
    std::uint64_t now = 0;
    std::uint64_t next = SIM_NO_EVENT;
    Clock clocks[kClocks];
    std::uint32_t ratio = 1;
    std::uint32_t baseCycles = 1;
    std::uint64_t cycleTime[kCycleTable] = {};
    std::list<std::unique_ptr<SimTimer>> timers;
    std::vector<SimTimer*> queue;   // by queue time; equal times in start order
    bool started = false;
    std::uint32_t granted = 0;      // the interpreter's direct accesses at the last grant
    TimeState();
};

// Rounded up, so that a whole number of periods reads as that many cycles.
std::uint64_t RateOf(std::uint64_t hertz) {
    const unsigned __int128 scaled = static_cast<unsigned __int128>(hertz) << 64;
    return static_cast<std::uint64_t>((scaled + kPicosPerSecond - 1) / kPicosPerSecond);
}

void SetCycleTable(TimeState& s) {
    for (int n = 0; n < kCycleTable; ++n) s.cycleTime[n] = static_cast<std::uint64_t>(n) * s.clocks[0].period;
}

TimeState::TimeState() {
    for (Clock& c : clocks) {
        c.hertz = SIM_DEFAULT_HZ;
        c.period = kPicosPerSecond / SIM_DEFAULT_HZ;
        c.rate = RateOf(SIM_DEFAULT_HZ);
    }
    SetCycleTable(*this);
}

TimeState g_time;

// At 10 MHz, 250,000 ps after the anchor adds 2 cycles; the started third one is not counted. The
// product needs 128 bits, its upper half being the whole cycles.
std::uint64_t CyclesAt(const Clock& c, std::uint64_t time) {
    const unsigned __int128 p = static_cast<unsigned __int128>(time - c.anchorTime) * c.rate;
    return c.anchorCycles + static_cast<std::uint64_t>(p >> 64);
}

// Leaves next as it was: callers follow with RecomputeNext or Enqueue.
void Unqueue(SimTimer* t) {
    if (!t->queued) return;
    auto& q = g_time.queue;
    q.erase(std::find(q.begin(), q.end(), t));
    t->queued = false;
}

// Every change of the next event or of the time renews the interpreter's grant of direct accesses
// (only ever made while none of them is uncounted).
void RecomputeNext() {
    g_time.next = g_time.queue.empty() ? SIM_NO_EVENT : g_time.queue.front()->queueTime;
    SIM_GrantDirectAccesses();
}

// queueTime must be set and the timer out of the queue before this call.
void Enqueue(SimTimer* t) {
    auto& q = g_time.queue;
    auto at = std::upper_bound(q.begin(), q.end(), t->queueTime,
                               [](std::uint64_t time, const SimTimer* o) { return time < o->queueTime; });
    q.insert(at, t);
    t->queued = true;
    RecomputeNext();
}

void ExpireHead() {
    SimTimer* t = g_time.queue.front();
    g_time.queue.erase(g_time.queue.begin());
    t->queued = false;
    RecomputeNext();
    // Time stands exactly at the expiry, even when the advance goes further, so a periodic restart
    // does not drift: a period of 500 started at 1,000 expires at 1,500, then 2,000.
    g_time.now = t->queueTime;
    // Restarted before its callback runs, so that the callback can still stop the timer or start
    // it differently.
    if (t->flags & SIMUL_TIME_PERIODIC) SIM_StartTimer(t, t->flags, t->argument);
    if (t->internal) {
        t->internal();
    } else if (t->callback && SIM_TakeCallback()) {
        simulCallbackHead head{SIMUL_KIND_TIMER, 0, g_time.now};
        t->callback(SIM_Processor(), &head, t->privateWord);
    }
}

// A time argument of a timer or a stall, converted to an absolute time.
std::uint64_t Convert(int flags, std::uint64_t value, std::uint64_t* period) {
    // Five cycles of a 10 MHz clock become 500,000 ps. Without the cycles flag the value is
    // already picoseconds and *period is left alone.
    if (flags & SIMUL_TIME_CYCLES) {
        *period = g_time.clocks[flags & 15].period;
        value *= *period;
    }
    return value;
}

// The clock takes a new rate from now on, its cycle count going on from where it stands; queued
// timers counting its cycles keep the cycles they still had to run.
void Reanchor(int n, std::uint64_t hertz, std::uint64_t period) {
    Clock& c = g_time.clocks[n];
    // Read with the old rate and anchor, before they are overwritten.
    const std::uint64_t cycles = CyclesAt(c, g_time.now);
    c.hertz = hertz;
    c.period = period;
    c.anchorTime = g_time.now;
    c.anchorCycles = cycles;
    c.rate = RateOf(hertz);
    // Collected first, because taking timers out and putting them back changes the queue being
    // walked.
    std::vector<SimTimer*> moved;
    for (SimTimer* t : g_time.queue)
        if ((t->flags & SIMUL_TIME_CYCLES) && (t->flags & 15) == n && t->period != period) moved.push_back(t);
    for (SimTimer* t : moved) {
        Unqueue(t);
        // Whole cycles, at least one, so that the timer stays later than now. With 250,000 ps to
        // go at a period of 100,000, 2 are left; a new period of 50,000 puts the expiry 100,000 ps
        // from now.
        const std::uint64_t left = t->period ? std::max<std::uint64_t>(1, (t->queueTime - g_time.now) / t->period) : 1;
        t->period = period;
        t->queueTime = g_time.now + left * period;
        Enqueue(t);
    }
    if (n == 0) SetCycleTable(g_time);
}

int SetClockRate(int argument, std::uint64_t hertz, std::uint64_t period) {
    if (hertz == 0 || period == 0) return -1;
    const int n = argument & 15;
    // Only clocks 0 and 1 carry a ratio, and a set without one keeps the last. Argument 0x200 with
    // 20 MHz sets ratio 2, clock 0 to 20 MHz and clock 1 to 10 MHz. From 256 up the shift gives at
    // least 1, so the divisions by the ratio hold.
    if ((argument & 0xE) == 0 && argument >= 256) g_time.ratio = static_cast<std::uint32_t>(argument) >> 8;
    Reanchor(n, hertz, period);
    const std::uint64_t r = g_time.ratio;
    if (n == 0 && hertz / r) Reanchor(1, hertz / r, kPicosPerSecond / (hertz / r));
    if (n == 1) Reanchor(0, hertz * r, kPicosPerSecond / (hertz * r) ? kPicosPerSecond / (hertz * r) : 1);
    // Needed even if no timer moved, since the time of a direct access may have changed; grants
    // made inside Reanchor may have used the old cycle table.
    SIM_GrantDirectAccesses();
    return 1;
}

}  // namespace

std::uint64_t SIM_Now() { return g_time.now; }
void SIM_GetSimTime(std::uint64_t* time) { *time = g_time.now; }
std::uint64_t SIM_TimeStamp(std::uint64_t time) {
    // The fraction is dropped: 100 ps gives 1.
    return static_cast<std::uint64_t>((static_cast<unsigned __int128>(time) * kStampFraction) >> 64);
}
std::uint64_t SIM_NextEventTime() { return g_time.next; }

void SIM_AdvanceTimeTo(std::uint64_t time) {
    while (g_time.next < time) ExpireHead();
    // A callback may itself have stalled beyond the target; time must not go back. An event
    // exactly at the target stays queued until a later advance.
    if (time > g_time.now) g_time.now = time;
    SIM_GrantDirectAccesses();
}

void SIM_AdvanceTime(std::uint32_t cycles) {
    const std::uint64_t step = cycles < kCycleTable ? g_time.cycleTime[cycles]
                                                    : std::uint64_t{cycles} * g_time.clocks[0].period;
    SIM_AdvanceTimeTo(g_time.now + step);
}

namespace {

// The time of one direct access: plain memory of the default record.
std::uint64_t DirectAccessTime() {
    // Base cycles are scaled by the clock ratio: one base cycle at ratio 2 costs two periods of
    // clock 0.
    const std::uint64_t cycles = std::uint64_t{SIM_BaseAccessCycles()} * SIM_ClockRatio();
    return cycles < kCycleTable ? g_time.cycleTime[cycles] : cycles * g_time.clocks[0].period;
}

}  // namespace

void SIM_GrantDirectAccesses() {
    const std::uint64_t per = DirectAccessTime();
    // The limit when no event is queued or an access takes no time. With 100,000 ps per access and
    // an event 350,000 ps ahead the grant is 3; with the event already reached it is 0.
    std::uint64_t n = 0xFFFFFFFF;
    if (g_time.next != SIM_NO_EVENT && per)
        n = g_time.next > g_time.now ? std::min<std::uint64_t>(n, (g_time.next - g_time.now) / per) : 0;
    g_time.granted = static_cast<std::uint32_t>(n);
    // The direct accesses the trace records end one step apart from now on.
    ISS_RecorderGrant(g_time.now, per, g_time.granted);
    ISS_Context().direct_left = g_time.granted;
}

void SIM_SyncDirectTime() {
    // What is missing from the grant has been used: 10 granted and 7 left add three access times.
    // Setting granted to the rest makes a second sync add nothing.
    const std::uint32_t left = ISS_Context().direct_left;
    // Within the grant they end before the next event: no timer to expire.
    if (left < g_time.granted) g_time.now += std::uint64_t{g_time.granted - left} * DirectAccessTime();
    g_time.granted = left;
}

std::uint64_t SIM_GetClockFrequency(int clock) { return g_time.clocks[clock & 15].hertz; }
std::uint64_t SIM_GetClockPeriod(int clock) { return g_time.clocks[clock & 15].period; }
std::uint64_t SIM_GetClockCycles(int clock) { return CyclesAt(g_time.clocks[clock & 15], g_time.now); }

int SIM_SetClock(int argument, std::uint64_t hertz) {
    return SetClockRate(argument, hertz, hertz ? kPicosPerSecond / hertz : 0);
}
int SIM_SetClockByPeriod(int argument, std::uint64_t picoseconds) {
    // A period above one second gives 0 Hz and is refused like a period of 0.
    return SetClockRate(argument, picoseconds ? kPicosPerSecond / picoseconds : 0, picoseconds);
}
void SIM_SetClockFrequency(std::uint64_t* hertz) { SIM_SetClock(0, *hertz); }
std::uint32_t SIM_ClockRatio() { return g_time.ratio; }
std::uint32_t SIM_BaseAccessCycles() { return g_time.baseCycles; }

// The returned pointer stays valid until the model's timers are removed; stopping a timer does not
// free it.
SimTimer* SIM_NewTimer(SimModel* model, simulCallback callback, simulPtr privateWord) {
    auto t = std::make_unique<SimTimer>();
    t->model = model;
    t->callback = callback;
    t->privateWord = privateWord;
    g_time.timers.push_back(std::move(t));
    return g_time.timers.back().get();
}

void SIM_StartTimer(SimTimer* t, int flags, std::uint64_t time) {
    if (!t) return SIM_ReportModelError("SIMUL_StartTimer called with zero timer id");
    // Done before the checks, so a refused start leaves the timer stopped.
    Unqueue(t);
    // The unconverted argument is kept, so a periodic restart converts cycles with the clock's
    // period of that moment.
    t->argument = time;
    t->flags = flags;
    std::uint64_t value = Convert(flags, time, &t->period);
    t->interval = value;
    if (flags & (SIMUL_TIME_RELATIVE | SIMUL_TIME_PERIODIC)) value += g_time.now;
    RecomputeNext();
    // Also refuses a periodic timer of length 0, which would otherwise expire endlessly at the
    // same time.
    if (value <= g_time.now) return SIM_ReportModelError("trying to set timed event to past");
    t->queueTime = value;
    Enqueue(t);
}

void SIM_StopTimer(SimTimer* t) {
    if (!t) return SIM_ReportModelError("SIMUL_StopTimer called with zero timer id");
    Unqueue(t);
    RecomputeNext();
}

void SIM_StopAllTimers() {
    // A flag left set would make a later Unqueue search for a timer that is not there.
    for (SimTimer* t : g_time.queue) t->queued = false;
    g_time.queue.clear();
    RecomputeNext();
}

void SIM_RemoveTimersOf(SimModel* model) {
    g_time.timers.remove_if([model](const std::unique_ptr<SimTimer>& t) {
        if (t->model != model) return false;
        // Must come before the list frees the timer, or the queue would keep a dangling pointer.
        Unqueue(t.get());
        return true;
    });
    RecomputeNext();
}

void SIM_Stall(int flags, std::uint64_t time) {
    if (SIM_InitialisingModel()) return SIM_ReportModelError("SIMUL_Stall called from SIMUL_Init");
    if (!SIM_Running()) return SIM_ReportModelError("SIMUL_Stall called while stopped");
    std::uint64_t period = 0;
    std::uint64_t target = Convert(flags, time, &period);
    if (flags & (SIMUL_TIME_RELATIVE | SIMUL_TIME_PERIODIC)) target += g_time.now;
    if (target <= g_time.now) return SIM_ReportModelError("trying to set timed event to past");
    // Timers due before the target expire inside the stall, so their callbacks run before it
    // returns.
    SIM_AdvanceTimeTo(target);
}

bool SIM_Running() { return ISS_RunFlag() != 0; }
void SIM_EndTimeSlice() { ISS_EndSlice(); }

void SIM_StopSimulation() {
    ISS_StopSimulation();
    SIM_CallAll(SIMUL_KIND_BREAK);
}

void SIM_OnTargetStart() {
    IssContext& c = ISS_Context();
    // Both flags are set before the shared start steps and the go callbacks run.
    c.run = 1;
    c.keep_going = 1;
    SIM_SharedStartSteps();
    g_time.started = true;
    SIM_ClearSpecialPins();
    SIM_CallAll(SIMUL_KIND_GO);
}

void SIM_OnSimulatorReset(int real) {
    g_time.started = false;
    SIM_FreePageMaps();
    SIM_RebuildAccessMap();
    SIM_ResetPorts();
    // A reset that is not real ends here: timers keep running and models get no reset callback.
    if (!real) return;
    SIM_ResizeTraceRing();
    SIM_RefillProcessor(SIM_Hooks().littleEndian() ? 0 : 1);
    // Before the reset callbacks, so that timers the models start in them survive.
    SIM_StopAllTimers();
    SIM_CallAll(SIMUL_KIND_RESET);
}

std::uint32_t SIM_PollModels(std::uint32_t periodMs) {
    if (SIM_Running()) {
        ISS_Context().keep_going = 1;
        SIM_SharedPollSteps();
        // A period of 0 means 10 ms: at tick 5,000 the next poll is due at 5,010.
        return HOST_GetTickCount() + (periodMs ? periodMs : kDefaultPollMs);
    }
    SIM_SharedStopSteps();
    g_time.started = false;
    return 0;
}

bool SIM_Started() { return g_time.started; }

void SIM_ResetTimeForTests() { g_time = TimeState{}; }
