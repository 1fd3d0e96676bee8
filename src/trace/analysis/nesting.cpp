#include "trace/analysis/nesting.h"

#include <algorithm>

#include "core/timing.h"
#include "trace/analysis/distribution.h"
#include "trace/analysis/task_states.h"
#include "trace/analysis/var_states.h"
#include "trace/cts/cts_calls.h"

namespace {

constexpr std::uint32_t kSliceMs = 100;
constexpr int kBatch = 100;
constexpr int kCtsBatch = 50;
constexpr int kMaxDepth = STAT_FRAMES - 1;   // the frame that would be the 200th is refused
// Cycle flags the prefetch tests read besides the program fetch (bit 1).
constexpr std::uint32_t kCycleBit2 = 0x4, kCycleBit10 = 0x400;
constexpr std::uint8_t kEntryExit = TRACE_MARK_A | TRACE_MARK_B;

const StatContext* g_claim = nullptr;

std::uint64_t TimeOf(const TraceRecord& r) { return TRACE_HasTime(r.time) ? r.time : 0; }

// Whether n sequential fetches follow the marked fetch (an instruction executed behind it);
// a mark without them was set by a fetch the processor only prefetched.
bool FollowedByFetches(const TraceSource* s, std::int32_t n, const TraceRecord& marked, int wanted) {
    std::uint32_t expected = marked.address.offset + std::max<std::uint32_t>(marked.width, 1);
    TraceRecord r;
    for (std::int32_t k = n + 1; k <= *s->lastRecord && wanted > 0; ++k) {
        s->readRecord(k, &r);
        if (!TRACE_IsFetch(r)) continue;
        if (r.address.offset != expected) return false;
        expected = r.address.offset + std::max<std::uint32_t>(r.width, 1);
        --wanted;
    }
    return wanted == 0;
}

// The index of an exit address in a frame's list of the exits of its calls, -1 none.
int PrefetchExitIndex(const NestingFrame& f, std::uint32_t exit) {
    for (int i = 0; i < f.prefetchCount; ++i)
        if (f.prefetchExit[i] == exit) return i;
    return -1;
}

// Notes the exit of a call made from the frame: an address listed takes the new record, a full
// list drops its oldest.
void NotePrefetchExit(NestingFrame& f, std::uint32_t exit, std::int32_t n) {
    int i = PrefetchExitIndex(f, exit);
    if (i < 0) {
        if (f.prefetchCount == STAT_PREFETCH_EXITS) {
            std::copy(f.prefetchExit + 1, f.prefetchExit + STAT_PREFETCH_EXITS, f.prefetchExit);
            std::copy(f.prefetchRecord + 1, f.prefetchRecord + STAT_PREFETCH_EXITS, f.prefetchRecord);
            --f.prefetchCount;
        }
        i = f.prefetchCount++;
        f.prefetchExit[i] = exit;
    }
    f.prefetchRecord[i] = n;
}

struct Engine {
    StatContext& c;

    // Sets the bitmap bit of a record whose marks were a prefetch; false (status "memory
    // overflow, resized") when the source has no room for the bitmap.
    bool MarkPrefetched(std::int32_t n) {
        if (!TRACE_GetRecordBitmap(c.source)) {
            c.status = STAT_MEMORY_RESIZED;
            return false;
        }
        TRACE_SetRecordMarks(c.source, n, 1, true);
        return true;
    }
    // The record loses its marks for good.
    std::uint8_t Drop(std::int32_t n) {
        MarkPrefetched(n);
        return 0;
    }

    // A marked record proved an earlier exit, already counted, a prefetch: its bit is set, the
    // analysis asks to start over (which then skips it), and until then an empty frame takes the
    // place of the call it popped, with the exit address that call had noted (restored: a call
    // made since took the slot). False when that cannot be done (the status tells why).
    bool UndoPrefetchedExit(std::int32_t prefetched, std::int32_t n, bool restoreNoted) {
        if (!MarkPrefetched(prefetched)) return false;
        c.restart = true;
        if (c.depth >= kMaxDepth) {
            Stop(STAT_STACK_OVERFLOW, n);
            return false;
        }
        NestingFrame& f = c.frames[static_cast<std::size_t>(++c.depth)];
        const std::uint32_t noted = restoreNoted ? f.exitNotedBefore : f.exitNoted;
        f = NestingFrame{};
        f.exitNoted = f.exitNotedBefore = noted;
        f.entryTime = c.lastTime == TRACE_NO_TIME ? 0 : c.lastTime;
        return true;
    }

    // PreFetch ON after an exit: the record repeats that exit (or the one of a call made from the
    // running function), which was then only prefetched; or it is itself the prefetch of what
    // follows an exit.
    std::uint8_t AfterExit(const TraceRecord& r, std::int32_t n, std::uint8_t m) {
        const StatMark& p = c.mark;
        const std::uint32_t exit = r.address.offset;
        // Only an exit alone shows that an earlier one was a prefetch: a function of one return
        // instruction, entered and left by one record, may run twice in a row.
        const bool exitOnly = (m & kEntryExit) == TRACE_MARK_B, popped = (p.kept & TRACE_MARK_B) != 0;
        if (exitOnly && popped && c.source->recordMarks && (exit == p.exit || exit == p.exit + p.width)) {
            if (!UndoPrefetchedExit(p.record, n, false)) return 0;
        } else if (const int i = exitOnly ? PrefetchExitIndex(c.frames[static_cast<std::size_t>(c.depth)], exit) : -1; i >= 0) {
            if (!UndoPrefetchedExit(c.frames[static_cast<std::size_t>(c.depth)].prefetchRecord[i], n, true)) return 0;
        }
        const NestingFrame& above = c.frames[static_cast<std::size_t>(c.depth + 1)];
        if (exit == above.exitNoted || ((m & kEntryExit) == TRACE_MARK_A && exit == c.frames[static_cast<std::size_t>(c.depth)].function))
            return Drop(n);
        // The fetch right behind the exit, at the next address: the processor fetched ahead.
        if (!above.interrupt && !(m & TRACE_MARK_C) && n == p.record + 1 && !(r.cycleClass & kCycleBit2) &&
            (r.cycleClass & TRACE_CYCLE_PROGRAM) && exit == p.exit + p.width)
            return Drop(n);
        return m;
    }

    // PreFetch ON after an entry: the entry fetched once more, or the fetch behind it.
    std::uint8_t AfterEntry(const TraceRecord& r, std::int32_t n, std::uint8_t m) {
        const StatMark& p = c.mark;
        const std::uint32_t at = r.address.offset;
        const bool next = at == p.address + p.width;
        if ((m & kEntryExit) == TRACE_MARK_A && (at == p.address || next)) return Drop(n);
        if ((m & TRACE_MARK_A) && ((n == p.record + 1 && (r.cycleClass & kCycleBit10)) || ((r.cycleClass & TRACE_CYCLE_PROGRAM) && next)))
            return Drop(n);
        return m;
    }

    // The marks that stand for a program fetch's marks m at record n: none for records the
    // bitmap leaves out, and for prefetched ones.
    std::uint8_t Marks(const TraceRecord& r, std::int32_t n, std::uint8_t m) {
        if (!m) return 0;
        if (c.marksValid) return TRACE_IsRecordMarked(c.source, n) == 1 ? 0 : m;
        if (!(m & kEntryExit)) return m;
        const StatSettings& settings = TRACE_StatSettings();
        if (settings.prefetchCycles > 0 && !FollowedByFetches(c.source, n, r, settings.prefetchCycles)) return Drop(n);
        if (!settings.prefetch || c.mark.record == TRACE_NOT_GIVEN) return m;
        if (c.mark.marks & TRACE_MARK_B) return AfterExit(r, n, m);
        if (c.mark.marks & TRACE_MARK_A) return AfterEntry(r, n, m);
        return m;
    }

    void Stop(std::uint8_t status, std::int32_t n) {
        c.status = status;
        c.statusRecord = n;
    }

    // A new entry of the running task: named per task, or (services) by the service.
    int NewEntry(std::uint32_t address, std::uint32_t cls, int treeParent, int task) {
        const std::size_t before = c.entries.size();
        const int e = TRACE_NewStatEntry(c, address, cls, treeParent, task);
        if (e < 0 || c.entries.size() == before) return e;
        StatEntry& entry = c.entries[static_cast<std::size_t>(e)];
        if (c.taskMode == 3 && TRACE_TaskHooks().serviceName) {
            char name[128] = {};
            TRACE_TaskHooks().serviceName(address, name, sizeof name);
            if (name[0]) entry.name = name;
        }
        TRACE_NameTaskEntry(c, entry);
        return e;
    }

    void Enter(const TraceRecord& r, std::int32_t n, bool interrupt) {
        if (c.depth >= kMaxDepth) return Stop(STAT_STACK_OVERFLOW, n);
        const bool apart = interrupt && c.intrMode != STAT_INTR;
        const int treeParent = apart ? -1 : c.frames[static_cast<std::size_t>(c.depth)].entry;
        // By default an interrupt belongs to no task: it counts under the first task record.
        const int task = c.task >= 0 && apart && c.intrMode == STAT_INTR_DEFAULT ? 0 : c.task;
        const int e = NewEntry(r.address.offset, r.address.access, treeParent, task);
        if (e < 0) return Stop(STAT_FUNCTION_OVERFLOW, n);
        StatEntry& entry = c.entries[static_cast<std::size_t>(e)];
        if (entry.firstRecord == TRACE_NOT_GIVEN) entry.firstRecord = n;
        entry.interrupt = interrupt;
        NestingFrame& f = c.frames[static_cast<std::size_t>(++c.depth)];
        const std::uint32_t before = f.exitNoted;
        f = NestingFrame{};
        f.exitNotedBefore = before;
        f.exitNoted = c.mark.exit ? c.mark.exit : 1;
        f.entry = e;
        f.entryRecord = n;
        f.function = r.address.offset;
        f.interrupt = interrupt;
        f.entryTime = TimeOf(r);
        if (c.logEvents) {
            f.event = c.events.size();
            c.events.push_back(NestingEvent{n, c.depth, false, e, f.entryTime, f.entryTime, f.entryTime});
        }
        TRACE_NoteStatActivity(c, n, f.entryTime, e);
    }

    // The trace began inside the function that returns here: its call lasts from the start of the
    // trace and takes the calls made so far at the root as its children.
    bool OpenRootCall(const TraceRecord& r) {
        // Under tasks the task's "(root)" stays the root; the function takes its place below it.
        const int rootEntry = c.frames[1].entry;
        const int e = NewEntry(r.address.offset, r.address.access, rootEntry, c.task);
        if (e < 0) return false;
        for (std::size_t i = 0; i < c.entries.size(); ++i)
            if (static_cast<int>(i) != e && static_cast<int>(i) != rootEntry && c.entries[i].treeParent == rootEntry &&
                c.entries[i].task == c.task && !c.entries[i].byExit)
                c.entries[i].treeParent = e;
        StatEntry& entry = c.entries[static_cast<std::size_t>(e)];
        entry.byExit = true;
        entry.incomplete += 1;
        RebuildHash();
        NestingFrame& root = c.frames[1];
        c.frames[2] = root;
        c.frames[2].entry = e;
        c.frames[2].function = r.address.offset;
        root.called = root.intr = root.task = 0;
        c.depth = 2;
        // The function ran from the start: what was active at the root so far was it.
        for (StatActivity& a : c.activity)
            if (a.entry == rootEntry) a.entry = e;
        return true;
    }

    void RebuildHash() {
        c.hash.clear();
        for (std::size_t i = 0; i < c.entries.size(); ++i) {
            const StatEntry& e = c.entries[i];
            c.hash.emplace(std::make_tuple(e.address, e.cls, e.task, c.kind == STAT_TREE ? e.treeParent : -2), static_cast<int>(i));
        }
    }

    // The call time of the top frame ending at a time, without interrupts (unless INTR) and
    // without the time other tasks ran.
    std::uint64_t CallTime(const NestingFrame& f, std::uint64_t end) const {
        std::uint64_t t = STAT_TimeFrom(f.entryTime, end);
        const std::uint64_t minus = (c.intrMode != STAT_INTR ? f.intr : 0) + f.task;
        return t > minus ? t - minus : 0;
    }

    // How a call ended: by its exit, open at the end of the trace, or (a task's root) with the trace.
    enum class End { kExit, kOpen, kTaskRoot };

    void Credit(StatEntry& e, const NestingFrame& f, std::uint64_t call, End end, std::uint32_t exit) {
        const std::uint64_t ext = std::min(f.called, call), internal = call - ext;
        e.lastExit = exit;
        e.sum += call;
        e.max = std::max(e.max, call);
        e.maxIntr = std::max(e.maxIntr, f.intr);
        e.emax = std::max(e.emax, ext);
        if (internal > e.imax || e.maxRecord == TRACE_NOT_GIVEN) {
            e.imax = std::max(e.imax, internal);
            e.maxRecord = f.entryRecord;
        }
        if (c.taskMode) e.maxTask = std::max(e.maxTask, f.task);
        e.esum += ext;
        if (end == End::kExit) {
            e.min = std::min(e.min, call);
            e.emin = std::min(e.emin, ext);
            e.imin = std::min(e.imin, internal);
        } else if (end == End::kOpen) {
            e.incomplete += 1;
        }
        // A task's root counts as incomplete from its opening; the tasks-only kinds count its
        // activations instead.
        if (end != End::kTaskRoot || c.taskMode < 2) e.count += 1;
    }

    // Ends the top frame at a time: credits its entry (with LINKage the caller's, for calls of
    // the function asked for) and hands its times to the frame below.
    void Leave(std::uint64_t end, std::uint32_t exit, End how) {
        const NestingFrame& f = c.frames[static_cast<std::size_t>(c.depth)];
        NestingFrame& p = c.frames[static_cast<std::size_t>(c.depth - 1)];
        const std::uint64_t call = CallTime(f, end);
        int credited = f.entry;
        if (c.linkage && credited >= 0) {
            const std::uint32_t at = c.entries[static_cast<std::size_t>(f.entry)].address;
            credited = at >= c.linkStart && at <= c.linkEnd ? p.entry : -1;
            if (credited >= 0) c.analysed += call;
        }
        if (credited >= 0) Credit(c.entries[static_cast<std::size_t>(credited)], f, call, how, exit);
        if (f.interrupt) {
            p.intr += call;
        } else {
            p.called += call;
            p.intr += f.intr;
        }
        p.task += f.task;
        --c.depth;
    }

    void Exit(const TraceRecord& r, std::int32_t n) {
        if (c.depth <= 1 && !OpenRootCall(r)) return Stop(STAT_FUNCTION_OVERFLOW, n);
        // A frame standing in for a prefetched call has no entry and shows no event.
        if (c.logEvents && c.frames[static_cast<std::size_t>(c.depth)].entry >= 0) {
            const NestingFrame& f = c.frames[static_cast<std::size_t>(c.depth)];
            const std::uint64_t below = c.frames[static_cast<std::size_t>(c.depth - 1)].entryTime;
            c.events.push_back(NestingEvent{n, c.depth, true, f.entry, TimeOf(r), f.entryTime, below, f.entryTime});
            if (f.event != NestingFrame::kNoEvent) c.events[f.event].partnerTime = TimeOf(r);
        }
        if (TRACE_StatSettings().prefetch) NotePrefetchExit(c.frames[static_cast<std::size_t>(c.depth - 1)], r.address.offset, n);
        Leave(TimeOf(r), r.address.offset, End::kExit);
        TRACE_NoteStatActivity(c, n, TimeOf(r), c.frames[static_cast<std::size_t>(c.depth)].entry);
    }

    void AddAnalysedTime() {
        if (c.linkage || c.lastTime == TRACE_NO_TIME || c.lastEnd == TRACE_NO_TIME) return;
        const std::uint64_t from = c.lastEnd;
        if (c.lastTime > from) c.analysed += c.lastTime - from;
        c.lastEnd = c.lastTime;
    }

    // Entries made at an exit (the function the trace began in) join the entry of the same
    // function, and their children with them.
    void MergeExitEntries() {
        for (std::size_t i = 0; i < c.entries.size(); ++i) {
            StatEntry& x = c.entries[i];
            if (!x.byExit || x.mergedInto >= 0) continue;
            for (std::size_t j = 0; j < c.entries.size(); ++j) {
                StatEntry& y = c.entries[j];
                if (j == i || y.byExit || y.mergedInto >= 0 || y.symStart != x.symStart || y.cls != x.cls || y.task != x.task ||
                    (c.kind == STAT_TREE && y.treeParent != x.treeParent))
                    continue;
                y.sum += x.sum;
                y.esum += x.esum;
                y.count += x.count;
                y.incomplete += x.incomplete;
                // The minima and the internal and external extremes stay the complete calls': a
                // call the trace began inside is shorter than it was.
                y.max = std::max(y.max, x.max);
                y.maxIntr = std::max(y.maxIntr, x.maxIntr);
                y.maxTask = std::max(y.maxTask, x.maxTask);
                x.mergedInto = static_cast<int>(j);
                for (StatEntry& child : c.entries)
                    if (child.treeParent == static_cast<int>(i)) child.treeParent = static_cast<int>(j);
                break;
            }
        }
    }

    // The calls still open at the end, and under tasks the task's root with them.
    void CloseOpenCalls(std::uint64_t end) {
        if (c.status == STAT_OK)
            while (c.depth > 1) Leave(end, 0xFFFFFFFFu, End::kOpen);
        const NestingFrame& root = c.frames[1];
        if (c.task >= 0 && c.status == STAT_OK)
            Credit(c.entries[static_cast<std::size_t>(root.entry)], root, CallTime(root, end), End::kTaskRoot, 0xFFFFFFFFu);
        c.intrTotal += root.intr;
    }

    void Finish() {
        if (!c.closed) {
            c.closed = true;
            const std::uint64_t end = c.lastTime == TRACE_NO_TIME ? 0 : c.lastTime;
            if (c.task < 0) {
                CloseOpenCalls(end);
            } else {
                // Each task's stack as if it ran now, ending at the end of the trace.
                const int running = c.task;
                for (std::size_t t = 0; t < c.tasks.size(); ++t) {
                    // A task this trace never met keeps what an earlier trace gave it (Accumulate).
                    if (!c.tasks[t].open && static_cast<int>(t) != running) continue;
                    if (static_cast<int>(t) != running) Load(static_cast<int>(t), end);
                    CloseOpenCalls(end);
                    if (static_cast<int>(t) != running) Load(running, end);
                }
            }
        }
        MergeExitEntries();
        TRACE_ReleaseStatClaim(c);
        TRACE_ComputeStatRatios(c);
        TRACE_SortStatEntries(c);
    }

    void Count(const TraceRecord& r, std::int32_t n, std::uint8_t m) {
        if (TRACE_HasTime(r.time)) c.lastTime = r.time;
        if (m & TRACE_MARK_A) Enter(r, n, (m & TRACE_MARK_C) != 0);
        if (c.status == STAT_OK && (m & TRACE_MARK_B)) Exit(r, n);
    }

    // Makes task t the running one at a time: the running task's stack is put aside, t's taken
    // up, and the time since t was switched out is time other tasks ran in its top call.
    void Load(int t, std::uint64_t now) {
        StatTask& out = c.tasks[static_cast<std::size_t>(c.task)];
        out.depth = c.depth;
        out.switched = now;
        out.mark = c.mark;
        std::swap(out.frames, c.frames);
        StatTask& in = c.tasks[static_cast<std::size_t>(t)];
        std::swap(in.frames, c.frames);
        c.depth = in.depth;
        c.mark = in.mark;
        c.task = t;
        NestingFrame& top = c.frames[static_cast<std::size_t>(c.depth)];
        if (now > in.switched) top.task += now - in.switched;
    }

    // The task the trace begins in: no particular one, running from the first record on.
    void OpenFirstTask(std::uint64_t start) {
        if (TRACE_TaskHooks().prepareSwitches && c.taskMode != 3) TRACE_TaskHooks().prepareSwitches();
        const int t = TRACE_OpenStatTask(c, TS_NO_TASK, start);
        if (t < 0) return Stop(STAT_FUNCTION_OVERFLOW, *c.source->firstRecord);
        c.task = t;
        StatTask& first = c.tasks[static_cast<std::size_t>(t)];
        std::swap(first.frames, c.frames);
        c.depth = 1;
        // Running from the start is its first activation.
        if (c.taskMode >= 2) c.entries[static_cast<std::size_t>(first.root)].count += 1;
        TRACE_NoteStatActivity(c, *c.source->firstRecord, start, first.root);
    }

    // The switch to a task at record n (any switch of the services kind, also to the task
    // running); "task overflow" when the table of tasks is full.
    void Switch(std::uint32_t id, std::int32_t n, std::uint64_t now) {
        const int t = TRACE_OpenStatTask(c, id, now);
        if (t < 0) return Stop(STAT_TASK_OVERFLOW, n);
        if (t != c.task) Load(t, now);
        // The task's line counts how often it came in, also in a service it was preempted in.
        if (c.taskMode >= 2) c.entries[static_cast<std::size_t>(c.tasks[static_cast<std::size_t>(t)].root)].count += 1;
        TRACE_NoteStatActivity(c, n, now, c.frames[static_cast<std::size_t>(c.depth)].entry);
        if (c.cts) CTS_GetNestingNode(n, id);
    }

    // A record of the task awareness: a task switch, or (services kind) a service's entry or
    // exit; the records it takes (0 none: the record is classified by its marks).
    int TaskRecord(const TraceRecord& r, std::int32_t n) {
        const TraceTaskHooks& h = TRACE_TaskHooks();
        const std::uint64_t now = c.lastTime == TRACE_NO_TIME ? 0 : c.lastTime;
        std::uint32_t value = 0;
        int kind = 0;
        if (c.taskMode == 3 && h.serviceMark && h.serviceMark(c.source, n, r, &value, &kind)) {
            TraceRecord at = r;
            at.address.offset = value;
            at.address.access = 0;
            // The current service: a new one is entered, none leaves the one running.
            const bool open = c.depth > 1;
            if (kind == TRACE_SERVICE_EXIT || (kind == TRACE_SERVICE_CURRENT && open)) Exit(at, n);
            if (c.status == STAT_OK && (kind == TRACE_SERVICE_ENTRY || (kind == TRACE_SERVICE_CURRENT && value != 0)))
                Enter(at, n, false);
            return 1;
        }
        std::uint32_t id = TS_NO_TASK;
        const int used = h.switchTest ? h.switchTest(c.source, n, r, &id) : 0;
        if (used <= 0) return 0;
        if (id != TS_NO_TASK && (c.taskMode == 3 || id != c.tasks[static_cast<std::size_t>(c.task)].id)) Switch(id, n, now);
        c.skipThrough = n + used - 1;
        return used;
    }

    // One record: its task switch, else its marks (the trace context's own, else the program
    // fetch's less prefetches; none in the tasks-only kinds). A fetch with an entry or exit mark
    // becomes the mark the next ones are compared with.
    void Classify(const TraceRecord& r, std::int32_t n, bool cts) {
        if (TRACE_HasTime(r.time)) c.lastTime = r.time;
        if (c.task >= 0 && (n <= c.skipThrough || TaskRecord(r, n) > 0)) return;
        if (c.taskMode >= 2) return Count(r, n, 0);
        if (cts) return Count(r, n, r.status[TRACE_FLAG_BYTE] & TRACE_MARKS);
        const std::uint8_t raw = TRACE_IsFetch(r) ? r.status[TRACE_FLAG_BYTE] & TRACE_MARKS : 0;
        const std::uint8_t kept = Marks(r, n, raw);
        if (c.status != STAT_OK) return;
        Count(r, n, kept);
        if (raw & kEntryExit) c.mark = StatMark{raw, kept, r.address.offset, r.address.offset, r.width, r.cycleClass, n};
    }

    // The calls the trace context found, in batches, once it has processed the trace in slices
    // of its own; false when the slice is used up. A context that cannot process the trace while
    // the target runs counts nothing.
    bool RunCalls(std::uint32_t start, std::int32_t last) {
        if (c.next == *c.source->firstRecord) {
            const int processed = CTS_ProcessTrace(c.source);
            if (processed == 0) return false;
            if (processed < 0) {
                c.interrupted = true;
                c.next = last + 1;
                return true;
            }
        }
        TraceRecord batch[kCtsBatch];
        std::int32_t numbers[kCtsBatch];
        while (c.next <= last) {
            if (HOST_GetTickCount() - start >= kSliceMs) {
                AddAnalysedTime();
                return false;
            }
            std::int32_t next = c.next;
            // Task switches are tested on every record, the calls on their records.
            const int n = CTS_WalkCalls(batch, numbers, &next, c.next, last, kCtsBatch, c.task >= 0);
            for (int i = 0; i < n && c.status == STAT_OK; ++i) {
                // The further calls at a record: its switch test was made with the first.
                const bool again = i > 0 && numbers[i] == numbers[i - 1];
                if (!again) Classify(batch[i], numbers[i], true);
                else if (c.task < 0 || numbers[i] > c.skipThrough)
                    Count(batch[i], numbers[i], c.taskMode >= 2 ? 0 : batch[i].status[TRACE_FLAG_BYTE] & TRACE_MARKS);
            }
            c.next = next;
            if (c.status != STAT_OK) return true;
        }
        // The analysed time runs to the end of the trace, not to its last call.
        TraceRecord end;
        c.source->readRecord(last, &end);
        if (TRACE_HasTime(end.time)) c.lastTime = end.time;
        return true;
    }

    int Run(bool forced) {
        if (g_claim && g_claim != &c && !forced) return 1;
        g_claim = &c;
        TraceSource* s = c.source;
        if (c.status == STAT_MEMORY_OVERFLOW || c.status == STAT_MEMORY_RESIZED || c.closed) {
            if (!c.closed) Finish();
            return 1;
        }
        const std::int32_t first = *s->firstRecord, last = *s->lastRecord;
        TraceRecord r;
        if (c.next == TRACE_NOT_GIVEN) {
            c.next = first;
            c.marksValid = s->marksFlag && *s->marksFlag != 0 && TRACE_IsRecordMarked(s, first) >= 0;
            if (first <= last) {
                s->readRecord(first, &r);
                c.frames[1].entryTime = TimeOf(r);
                c.lastEnd = TimeOf(r);   // the analysed time runs from the start of the trace
                if (c.taskMode) OpenFirstTask(TimeOf(r));
                else TRACE_NoteStatActivity(c, first, TimeOf(r), -1);
            }
        }
        const std::uint32_t start = HOST_GetTickCount();
        if (c.cts) {
            if (!RunCalls(start, last)) return 0;
        } else {
            for (int k = 0; c.next <= last; ++k, ++c.next) {
                if (k > 0 && k % kBatch == 0 && HOST_GetTickCount() - start >= kSliceMs) {
                    AddAnalysedTime();
                    return 0;
                }
                const std::int32_t n = c.next;
                s->readRecord(n, &r);
                Classify(r, n, false);
                if (c.status != STAT_OK) break;
            }
        }
        c.next = last + 1;
        AddAnalysedTime();
        if (TRACE_IsRecordMarked(s, first) >= 0 && s->marksFlag) {
            *s->marksFlag = 1;
            // Exits counted that were prefetches: the analysis starts over on the bitmap's marks,
            // accumulating from what the earlier traces gave.
            if (c.restart && c.status != STAT_MEMORY_RESIZED) {
                TRACE_ResetStatContext(c, !c.accumulate);
                return 0;
            }
        }
        Finish();
        return 1;
    }
};

}  // namespace

int TRACE_AnalyseNesting(StatContext& c, bool forced) {
    Engine e{c};
    return e.Run(forced);
}

int TRACE_AnalyseStep(StatContext& c) {
    if (c.kind == STAT_DISTRIBUTION) return TRACE_AnalyseDistribution(c);
    if (c.kind == STAT_TASK_STATES) return TRACE_AnalyseTaskStates(c);
    if (c.kind == STAT_VAR_STATES) return TRACE_AnalyseVarStates(c);
    return TRACE_AnalyseNesting(c, true);
}

void TRACE_AnalyseFully(StatContext& c) {
    while (!TRACE_AnalyseStep(c)) {
        if (HOST_CheckBreakSilent(0)) {
            c.interrupted = true;
            c.closed = true;   // what was counted so far stays
            TRACE_ReleaseStatClaim(c);
            TRACE_ComputeStatRatios(c);
            TRACE_SortStatEntries(c);
            return;
        }
    }
}

void TRACE_ReleaseStatClaim(const StatContext& c) {
    if (g_claim == &c) g_claim = nullptr;
}
