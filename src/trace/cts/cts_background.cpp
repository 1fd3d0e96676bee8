// The background growth of a windowed trace context: while the debugger is idle, a second state
// over a window many times bigger is processed in slices against a deadline, swapped in only for
// its slice; once it is done it becomes the current state, until one covers the whole trace.
#include "core/error.h"
#include "core/timing.h"
#include "trace/cts/cts_internal.h"

namespace cts {

namespace {

constexpr std::uint32_t kSliceMs = 50;
constexpr int kFirstFactor = 4, kGrowth = 16, kMaxFactor = 1 << 20;
int g_factor = kFirstFactor;   // the blocks before the end of the last window grown, over 16

bool BelongsTo(const State& background, const State& current) {
    return background.source == current.source && background.identity == current.identity;
}

// One slice of the background state: true when it has covered its window.
bool Slice(const State& current) {
    std::unique_ptr<State>& bg = BackgroundSlot();
    std::swap(CurrentSlot(), bg);
    struct SwapBack {
        std::unique_ptr<State>& bg;
        ~SwapBack() {
            std::swap(CurrentSlot(), bg);
            PublishBits();
        }
    } back{bg};
    bool finished = false;
    const TraceSource* source = current.source;
    const std::int32_t end = current.end;
    const bool ok = CBF_RunCatching([&] {
        if (!Current()) {
            PrepareState(source);
            if (g_factor < kMaxFactor) g_factor *= kGrowth;
            SetWindow(*Current(), end, g_factor, true);
        }
        finished = StartRun(source, RUN_GOTO, Current()->end, WINDOW_KEEP, HOST_GetTickCount() + kSliceMs) == 1;
    });
    if (!ok) CurrentSlot().reset();   // this trace cannot be read now: start again later
    return ok && finished;
}

}  // namespace

void StartBackground() {
    // A background state that does not hold the window now processed is of no use any more.
    const State* s = Current();
    std::unique_ptr<State>& bg = BackgroundSlot();
    if (bg && s && (!BelongsTo(*bg, *s) || bg->start > s->start || bg->end < s->end)) {
        bg.reset();
        g_factor = kFirstFactor;
    }
    if (HOST_FindPollCallback(BackgroundPoll) >= 0) return;
    g_factor = kFirstFactor;
    HOST_AddPollCallback(BackgroundPoll);
}

void StopBackground() {
    const int slot = HOST_FindPollCallback(BackgroundPoll);
    if (slot >= 0) HOST_RemovePollCallback(slot);
    BackgroundSlot().reset();
}

int BackgroundPoll(int) {
    State* s = Current();
    if (!s || !s->busy) {
        StopBackground();
        return 0;
    }
    // Not while a run is under way, while the context is hidden, or while the target runs and
    // the trace's end is its current state.
    if (EngineBusy() || !Shown() || NeedsStoppedTarget()) return 0;
    // Nor while the trace cannot be read or is no longer the one processed.
    TraceSource* source = const_cast<TraceSource*>(s->source);
    if (!source || source->queryState(0) == -1 || !(TRACE_SourceStamp(source) == s->identity)) return 0;
    if (BackgroundSlot() && !BelongsTo(*BackgroundSlot(), *s)) BackgroundSlot().reset();
    if (!Slice(*s)) return 0;
    // The bigger state shows the same record.
    const std::int32_t record = s->record;
    Deactivate(false);
    CurrentSlot() = std::move(BackgroundSlot());
    if (CBF_RunCatching([&] { StartRun(Current()->source, RUN_GOTO, record, WINDOW_KEEP, 0); })) Activate();
    if (!Current()->busy) StopBackground();
    return 0;
}

}  // namespace cts
