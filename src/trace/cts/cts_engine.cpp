// The engine of the trace context: it walks the trace forward instruction by instruction,
// re-executes each one on the interpreter over the memory image with every bus cycle of the
// trace as a fact, keeps a snapshot of the whole state at the start of every 4096-record block,
// and stops at the record a command asked for. The target's registers and memory at the end of
// the trace pin down what the trace leaves open: two preparation passes find the start stack
// pointer and the registers the program never changes.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/error.h"
#include "core/timing.h"
#include "cpu/dis.h"
#include "link/emu_state.h"
#include "link/target.h"
#include "sym/sym.h"
#include "trace/cts/cts_internal.h"
#include "trace/cts/cts_nesting.h"
#include "trace/cts/cts_walk.h"
#include "win/area.h"

namespace cts {

namespace {

Options g_opt;
std::unique_ptr<State> g_state, g_background;
std::int32_t g_reportRecord = 0;
std::uint32_t g_errors = 0;
std::uint8_t g_bits = 0;

constexpr std::uint32_t kAll = 0xFFFFFFFFu;
constexpr std::uint32_t kMarker = 0x01010101u;
constexpr std::uint32_t kNoCorrection = 0x80000000u;
constexpr int kMarkedWords = 32;

// The run's variables.
struct Run {
    int kind = RUN_GOTO;
    int status = 0;                  // -1 stopped at the goal, -2 end of the range
    std::int32_t end = 0;            // the record that stops the run
    std::int32_t stopped = kNoRecord;
    std::int32_t candidate = kTraceEnd;
    std::int32_t lastReplayed = 0;
    std::uint32_t startPc = 0;
    bool startPassed = false;
    std::uint32_t savedSp = 0;
    std::uint32_t returnAddress = 0xFFFFFFFFu;
    const FunctionRecord* function = nullptr;
    bool collect = false;            // function entries and exits go into the block's items
    bool branchToEntry = false;
    bool exceptionEntry = false;     // the next instruction is an exception's first
    std::vector<BlockItem>* items = nullptr;
    NestingSink sink = nullptr;      // the call nesting's view of each instruction (kind 8)
};
Run g_run;
std::vector<AddressValue> g_breaks;

State& S() { return *g_state; }

void CopyContext(Context& to, const Context& from) { to = from; }

// ---- Interpreter binding ---------------------------------------------------------------------

void TraceError(const char* text, std::uint32_t address) { ReportError(text, address); }

void Bind(Context& c) {
    ISS_LoadContext(c.reg, c.known, -1);
    ISS_Bind(c.reg, c.known, MemoryRead, MemoryWrite);
    IssContext& ic = ISS_Context();
    ic.pages = nullptr;
    ic.flat = nullptr;
    ic.flat_size = 0;
    ic.trace_error = TraceError;
    BoundContext() = &c;
}

void Unbind(Context& c) {
    ISS_SaveContext(c.reg, c.known);
    ISS_Context().trace_error = nullptr;
    ISS_Context().trace_regs = false;
}

// ---- Register reconciliation with the target -------------------------------------------------

const std::uint32_t* TargetRegisters40() {
    // While the context is shown the current set holds its registers and the spare the target's:
    // the idle growth processes with the context shown.
    if (Shown()) return LINK_Registers(-2).w;
    RegisterBlock& b = LINK_Registers(0);
    if (!b.w[REG_VALID]) LINK_ReadRegisters(0, b, 0);
    return b.w;
}

void LoadTarget(Context& c) {
    std::memcpy(c.reg, TargetRegisters40(), sizeof c.reg);
    for (int i = 0; i < ISS_REGS; ++i) c.known[i] = i < kMarkedWords ? kMarker : 0;
}

// The known word of a data register whose marker bytes survived the whole pass.
std::uint32_t KnownBySurvivingMarkers(std::uint32_t known, std::uint32_t value, std::uint32_t target) {
    auto marked = [&](int byte) { return ((known >> (8 * byte)) & 0xFF) == 1; };   // byte 0 lowest
    auto equal = [&](std::uint32_t mask) { return (value & mask) == (target & mask); };
    if (marked(0) && marked(1) && marked(2) && marked(3) && equal(kAll)) return kAll;
    if (marked(0) && marked(1) && equal(0xFFFF)) return 0xFFFF;
    if (marked(0) && marked(2) && marked(3) && equal(0xFFFF00FF)) return 0xFFFF00FF;
    if (((marked(1) && marked(2) && marked(3) && equal(0xFFFFFF00)) || (marked(2) && marked(3) && equal(0xFFFF0000))))
        return 0xFFFF0000;
    if (marked(0) && equal(0xFF)) return 0xFF;
    if (marked(1) && equal(0xFF00)) return 0xFF00;
    return 0;
}

// Kinds 0-2: the start of the first pass, its end, the end of the second; the next stage.
int Reconcile(int kind) {
    State& s = S();
    Context& c = s.context;
    const std::uint32_t* target = TargetRegisters40();
    if (kind == 0) {
        s.correction = kNoCorrection;
        LoadTarget(c);
        if (!TargetRegisters()) {
            std::memset(c.known, 0, sizeof c.known);
            return 0;
        }
        return 1;
    }
    if (kind == 1) {
        const std::uint32_t correction = s.correction;
        if (c.known[ISS_SP] == kAll && correction != kNoCorrection) s.startSp = target[ISS_SP] + correction;
        else s.startSp = 2 * target[ISS_SP] - c.reg[ISS_SP];
        LoadTarget(c);
        c.reg[ISS_SP] = s.startSp;
        c.known[ISS_SP] = kAll;
        ClearMemory(s);
        return 2;
    }
    const bool spKnown = KnownBySurvivingMarkers(c.known[ISS_SP], c.reg[ISS_SP], target[ISS_SP]) == kAll;
    for (int i = 0; i < ISS_REGS; ++i) {
        if (i < 8) c.known[i] = KnownBySurvivingMarkers(c.known[i], c.reg[i], target[i]);
        else c.known[i] = i < kMarkedWords && c.known[i] == kMarker && c.reg[i] == target[i] ? kAll : 0;
        c.reg[i] = target[i];
    }
    c.known[ISS_CCR] = 0xFFFFFFFEu & (c.known[ISS_CCR] | 0xFFFFFFFEu);
    if (!spKnown) {
        c.reg[ISS_SP] = s.startSp;
        c.known[ISS_SP] = kAll;
    }
    ForgetWrittenBytes(c);
    return 0;
}

// ---- Replay ------------------------------------------------------------------------------------

const char* SizeName(int width) { return width == 1 ? "byte" : width == 2 ? "word" : "long"; }

// The cycles of one kind applied to the image, a contradiction reported once per access.
void ApplyCycles(const Instruction& in, bool write) {
    for (int i = 0; i < in.cycleCount; ++i) {
        const Cycle& c = in.cycles[i];
        if (c.write != write) continue;
        std::uint32_t before = 0;
        bool mismatch = false;
        for (int b = 0; b < c.width; ++b) {
            const std::uint32_t a = c.address + static_cast<std::uint32_t>(b);
            before = (before << 8) | ImageByte(a);
            mismatch |= ApplyCycleByte(a, write, static_cast<std::uint8_t>(c.value >> (8 * (c.width - 1 - b))), c.known);
        }
        if (!mismatch) continue;
        char text[40];
        std::snprintf(text, sizeof text, "bus %s %s not as expected", write ? "write" : "read", SizeName(c.width));
        ReportMismatch(text, c.value, before);
    }
}

bool StartsLine(std::uint32_t address) {
    int count = 0;
    const LineRecord* line = SYM_FindLineStart(address, &count, 1);
    return line != nullptr;
}

// The stop checks ahead of an instruction; true when it stops the run.
bool StopsBefore(const Instruction& in) {
    Run& r = g_run;
    const IssContext& c = ISS_Context();
    const bool atStart = !r.startPassed;
    r.startPassed = true;
    switch (r.kind) {
        case RUN_STEP_LINE: return !atStart && StartsLine(in.address);
        case RUN_OVER:
            if (atStart) {
                r.savedSp = c.reg[ISS_SP];
                r.returnAddress = (in.flow & 0x40) ? in.address + in.length : 0xFFFFFFFFu;
                return false;
            }
            return r.returnAddress == 0xFFFFFFFFu || (in.address == r.returnAddress && c.reg[ISS_SP] >= r.savedSp);
        case RUN_OVER_LINE:
            if (atStart) {
                r.savedSp = c.reg[ISS_SP];
                r.function = SYM_FindFunction(in.address);
                return false;
            }
            return StartsLine(in.address) &&
                   (c.reg[ISS_SP] > r.savedSp || (c.reg[ISS_SP] == r.savedSp && SYM_FindFunction(in.address) == r.function));
        case RUN_UNTIL:
            if (atStart) return false;
            for (const AddressValue& b : g_breaks) {
                if (b.offset == in.address) return true;
                // Over the bus cycles alone an address also stops at the data access to it.
                if (g_opt.mode == MODE_MEMORY)
                    for (int i = 0; i < in.cycleCount; ++i)
                        if (in.cycles[i].address == b.offset) return true;
            }
            return false;
        default: return false;
    }
}

// Whether an instruction enters or leaves a function (ITEM_ENTRY, ITEM_EXIT, with
// ITEM_EXCEPTION for an exception's entry), as the call views see it; once per instruction.
std::uint8_t CallKind(const Instruction& in) {
    Run& r = g_run;
    const FunctionRecord* f = SYM_FindFunction(in.address);
    const bool call = (in.flow & 0x40) != 0;
    const bool branchToEntry = r.branchToEntry;
    r.branchToEntry = f && !call && in.target == f->start && (in.flow & (DIS_FLOW_BRA | DIS_FLOW_BCC));
    if (!f) return 0;
    std::uint8_t kind = 0;
    if (in.address == f->start && !branchToEntry) kind |= r.exceptionEntry ? ITEM_ENTRY | ITEM_EXCEPTION : ITEM_ENTRY;
    const std::uint32_t next = in.address + in.length;
    if ((in.flow & DIS_FLOW_RETURN) == DIS_FLOW_RETURN) kind |= ITEM_EXIT;
    else if (!call && (in.flow & (DIS_FLOW_BRA | DIS_FLOW_BCC)) && in.target != 0 && next > f->end &&
             (in.target < f->start || in.target > f->end))
        kind |= ITEM_EXIT;
    return kind;
}

// One instruction of the trace; false stops the walk.
bool Replay(const Instruction& in, std::int32_t blockStart) {
    Run& r = g_run;
    if (in.record < r.lastReplayed) return true;
    if (r.status < 0) return false;
    r.lastReplayed = in.record + 1;
    IssContext& c = ISS_Context();
    if (in.record >= r.end) {
        r.stopped = in.record;
        c.reg[ISS_PC] = in.address;
        c.known[ISS_PC] = kAll;
        r.status = -2;
        return false;
    }
    if (StopsBefore(in)) {
        r.stopped = r.end = in.record;
        c.reg[ISS_PC] = in.address;
        c.known[ISS_PC] = kAll;
        r.status = -1;
        return false;
    }
    g_reportRecord = in.record;
    const std::uint8_t call = r.items || r.sink ? CallKind(in) : 0;
    if (r.sink) {
        // The sink evaluates in the shown context, which may ask the target: the replay keeps its
        // own interpreter state.
        ISS_SaveContext(BoundContext()->reg, BoundContext()->known);
        const IssContext replay = ISS_Context();
        r.sink(in.record, in.address, call, StartsLine(in.address));
        ISS_Context() = replay;
    }
    c.expected_load = c.expected_store = 0;
    if (g_opt.useReadCycle) {
        for (int i = 0; i < in.cycleCount; ++i)
            if (!in.cycles[i].write) {
                if (!(g_bits & OPT_REGISTER) && c.expected_load == 0) c.expected_load = in.cycles[i].address;
            }
        ApplyCycles(in, false);
    }
    if (g_opt.useWriteCycle && !(g_bits & OPT_REGISTER))
        for (int i = 0; i < in.cycleCount && c.expected_store == 0; ++i)
            if (in.cycles[i].write) c.expected_store = in.cycles[i].address;
    // Mode Memory takes the bus cycles only: the memory they show, no instruction re-executed.
    if (g_opt.useSim && g_opt.mode != MODE_MEMORY) {
        const int result = ISS_ExecuteFromBuffer(in.address, in.code, in.length);
        if (result == -1) {
            r.stopped = r.end = in.record;
            r.status = -1;
            return false;
        }
        if (result == 1) ReportError("unknown opcode", in.address);
        // The frame the exception pushed; the trace's write cycles then stand as its facts.
        if (in.exceptionAfter) ISS_ExecuteFromBuffer(0, nullptr, 0);
    }
    c.expected_load = c.expected_store = 0;
    if (g_opt.useWriteCycle) ApplyCycles(in, true);
    if (r.items && call) r.items->push_back(BlockItem{in.address, in.record - blockStart, call});
    r.exceptionEntry = in.exceptionAfter;
    if (r.kind == RUN_STEP) r.end = in.record + 1;
    else if (r.kind == RUN_BACK) r.candidate = in.record;
    else if (r.kind == RUN_BACK_LINE && StartsLine(in.address)) r.candidate = in.record;
    return true;
}

// Processes the records from the context's walk position with the run variables set, until the
// run stops or the window ends; false when the user broke it off. The first preparation pass runs
// the interpreter in its trace-register mode, which ends the pass once SP is known. On the
// simulator the interpreter is the target's processor: it gets its own state back afterwards.
bool ProcessRange(Context& ctx, std::int32_t blockStart) {
    State& s = S();
    // Also when a raise (memory overflow) ends the replay: the interpreter goes back to the
    // simulator, and no run is under way any more.
    struct Lent {
        IssContext saved = ISS_Context();
        bool busy = EngineBusy();
        Lent() { EngineBusy() = true; }
        ~Lent() {
            ISS_Context() = saved;
            EngineBusy() = busy;
        }
    } lent;
    Bind(ctx);
    ISS_Context().trace_regs = s.stage == 1;
    ISS_Context().correction = s.correction;
    Walker w(s.source);
    Instruction in;
    std::int32_t position = ctx.walk;
    g_run.status = 0;
    g_run.lastReplayed = position;
    bool interrupted = false;
    for (std::uint32_t n = 1; g_run.status >= 0 && w.Next(position, s.end + 1, &in); ++n) {
        if (!Replay(in, blockStart)) break;
        position = in.next;
        if ((n & 1023) == 0 && HOST_CheckBreak(0)) {
            interrupted = true;
            break;
        }
    }
    ctx.walk = g_run.status < 0 ? g_run.stopped : position;
    s.correction = ISS_Context().correction;
    Unbind(ctx);
    if (interrupted) HOST_ReportInterrupted();
    return !interrupted;
}

void SetRun(int kind, std::int32_t end) {
    const std::uint32_t pc = g_run.startPc;
    g_run = Run{};
    g_run.kind = kind;
    g_run.end = end;
    g_run.startPc = pc;
}

std::int32_t BlockStart(int block) { return S().start + block * kBlockRecords; }
int BlockCount(const State& s) { return static_cast<int>((s.end - s.start + kBlockRecords) / kBlockRecords); }
int BlockCount() { return BlockCount(S()); }

void Restore(int block) {
    State& s = S();
    CopyContext(s.context, s.snapshots[static_cast<std::size_t>(block)]->context);
}

bool Passed(std::uint32_t deadline) {
    return deadline != 0 && static_cast<std::int32_t>(HOST_GetTickCount() - deadline) >= 0;
}

// The part of the window done, 0-200, for the progress shown while a run waits.
std::int32_t Progress(std::int32_t at) {
    const State& s = S();
    const std::int64_t span = static_cast<std::int64_t>(s.end) - s.start + 1;
    return span <= 0 ? 0 : static_cast<std::int32_t>((static_cast<std::int64_t>(at) - s.start) * 200 / span);
}

// The preparation passes over the window, a block at a time; false when interrupted or when the
// deadline passed (the next call goes on from the walk position).
bool Prepare(std::uint32_t deadline) {
    State& s = S();
    while (s.stage != 0) {
        Generation() = kGenPrepare;
        const std::int32_t mark = s.context.walk - (s.context.walk - s.start) % kBlockRecords + kBlockRecords;
        const std::int32_t to = mark <= s.end ? mark : s.end + 1;
        SetRun(RUN_GOTO, to);
        if (!ProcessRange(s.context, s.start)) return false;
        // The pass ends at the window's end, or at once when the stack pointer became known.
        if (g_run.status == -1 || to > s.end || s.context.walk > s.end) {
            g_errors = 0;
            s.stage = Reconcile(s.stage);
            s.context.walk = s.start;
            continue;
        }
        if (!deadline) HOST_ShowBusyMessage(Progress(s.context.walk) / 2, "Preparing CTS...");
        if (Passed(deadline)) {
            s.progress = Progress(s.context.walk) / 2;
            return false;
        }
    }
    return true;
}

void SaveSnapshot(int block) {
    State& s = S();
    auto snap = std::make_unique<Snapshot>();
    CopyContext(snap->context, s.context);
    s.snapshots[static_cast<std::size_t>(block)] = std::move(snap);
}

// The scratch replay from a block's snapshot up to the first instruction at or after the goal.
bool ReplayTo(int block, int kind, std::int32_t goal) {
    State& s = S();
    s.scratch.Release();
    Restore(block);
    SetRun(kind, goal);
    return ProcessRange(s.context, BlockStart(block));
}

}  // namespace

Options& Opt() { return g_opt; }
State* Current() { return g_state.get(); }
std::int32_t& ReportRecord() { return g_reportRecord; }
std::uint32_t& ErrorCount() { return g_errors; }

State& Ensure() {
    if (!g_state) g_state = std::make_unique<State>();
    return *g_state;
}

void Destroy() {
    StopBackground();
    FreeNesting();
    if (BoundContext() && g_state && BoundContext() == &g_state->context) BoundContext() = nullptr;
    g_state.reset();
}

std::unique_ptr<State>& CurrentSlot() { return g_state; }
std::unique_ptr<State>& BackgroundSlot() { return g_background; }

void PublishBits() {
    g_bits = g_state ? g_state->bits
                     : static_cast<std::uint8_t>((g_opt.useRegister ? OPT_REGISTER : 0) | (g_opt.useMemory ? OPT_MEMORY : 0) |
                                                 (g_opt.useConst ? OPT_CONST : 0));
}
bool TargetRegisters() { return (g_bits & (OPT_REGISTER | OPT_MEMORY)) != 0; }
bool TargetMemory() { return (g_bits & OPT_MEMORY) != 0; }
bool ConstMemory() { return (g_bits & OPT_CONST) != 0; }

void ReportError(const char* text, std::uint32_t address) {
    ++g_errors;
    if (!g_opt.diag) return;
    char line[160];
    std::snprintf(line, sizeof line, "at %d: %s 0x%08x", g_reportRecord, text, address);
    AREA_PrintText(0, line);
}

void ReportMismatch(const char* text, std::uint32_t value, std::uint32_t expected) {
    ++g_errors;
    if (!g_opt.diag) return;
    char line[160];
    std::snprintf(line, sizeof line, "at %d: %s 0x%08x (expected:0x%08x)", g_reportRecord, text, value, expected);
    AREA_PrintText(0, line);
}

void SetBreakpoints(const AddressValue* breaks, int count) { g_breaks.assign(breaks, breaks + count); }

namespace {

std::uint8_t OptionBits() {
    return static_cast<std::uint8_t>((g_opt.useRegister ? OPT_REGISTER : 0) | (g_opt.useMemory ? OPT_MEMORY : 0) |
                                     (g_opt.useConst ? OPT_CONST : 0));
}

// A fresh state over the whole of the source's trace.
void InitState(State& n, const TraceSource* source, const SourceStamp& stamp) {
    n = State{};
    n.identity = stamp;
    n.source = source;
    n.first = *source->firstRecord;
    n.last = *source->lastRecord;
    n.start = n.first;
    n.end = n.last;
    n.bits = OptionBits();
    n.snapshots.resize(static_cast<std::size_t>(BlockCount(n)));
    n.context.walk = n.start;
}

}  // namespace

void PrepareState(const TraceSource* source) {
    TRACE_CheckReadable(source);
    source->queryState(0);
    const SourceStamp stamp = TRACE_SourceStamp(const_cast<TraceSource*>(source));
    State* s = Current();
    if (!s || !(s->identity == stamp) || s->source != source) InitState(Ensure(), source, stamp);
    PublishBits();
}

namespace {

// INCremental: a long trace is processed at first in a window around the record, which the idle
// poll then grows; a state that covers the trace with what the options ask for stays.
void ChooseWindow(std::int32_t record, WindowChoice window) {
    State& s = S();
    if (window == WINDOW_KEEP) return;
    if (window == WINDOW_WHOLE) {
        // The views need the whole trace at once.
        if (!Whole(s)) {
            StopBackground();
            const SourceStamp identity = s.identity;
            InitState(s, s.source, identity);
        }
        return;
    }
    if ((s.last - s.first) / kBlockRecords * kBlockRecords <= kIncrementalLimit || !g_opt.incremental) return;
    const bool bitsAsAsked = (s.bits & (OPT_REGISTER | OPT_MEMORY)) || !(g_opt.useMemory || g_opt.useRegister);
    if (Whole(s) && s.snapshots[0] && bitsAsAsked) return;
    if (record < s.first) record = s.first;
    if (record > s.last) record = s.last;
    const bool fresh = !s.snapshots[0] && s.stage == 0;
    if (record < s.start || record > s.end || (s.start != s.first && record < s.start + kBlockRecords) || fresh)
        SetWindow(s, record, 4);
}

// The engine: 1 done, 0 interrupted or the deadline passed.
int Engine(int kind, std::int32_t goal, std::uint32_t deadline) {
    State& s = S();
    if (s.end < s.start) CBF_RaiseError("#ana_nodata");
    if (goal < s.start) goal = s.start;
    if (goal > s.end) goal = s.end;
    const int e = (goal - s.start) / kBlockRecords;
    int f = e;
    while (f >= 0 && !s.snapshots[static_cast<std::size_t>(f)]) --f;
    // The working context holds the shown record's state only while nothing else ran on it.
    const bool moved = f != e || s.record == TRACE_NOT_GIVEN;
    if (moved) s.record = TRACE_NOT_GIVEN;
    if (f < 0) {
        if (s.stage == 0) {
            s.context = Context{};
            s.persistent.Release();
            s.context.walk = s.start;
            Generation() = kGenPrepare;
            s.stage = g_opt.mode == MODE_FULL ? Reconcile(0) : 0;
        }
        if (!Prepare(deadline)) return 0;
        f = 0;
    } else if (f < e) {
        Restore(f);
    }
    for (int i = f; i <= e; ++i) {
        if (!s.snapshots[static_cast<std::size_t>(i)]) SaveSnapshot(i);
        if (i == e) break;
        if (Passed(deadline)) {
            s.progress = Progress(BlockStart(i));
            return 0;
        }
        if (!deadline && i > f) HOST_ShowBusyMessage(Progress(BlockStart(i)), "Processing CTS...");
        Generation() = i;
        SetRun(RUN_GOTO, BlockStart(i + 1));
        std::vector<BlockItem> items;
        g_run.items = &items;
        if (!ProcessRange(s.context, BlockStart(i))) return 0;
        s.snapshots[static_cast<std::size_t>(i)]->items = std::move(items);
    }
    s.progress = -1;
    Generation() = kGenReplay;
    if (kind == RUN_BACK || kind == RUN_BACK_LINE) {
        for (int block = e;; --block) {
            if (!ReplayTo(block, kind, goal)) return 0;
            const std::int32_t candidate = g_run.candidate;
            if (candidate != kTraceEnd || block == 0) {
                if (!ReplayTo(block, RUN_GOTO, candidate != kTraceEnd ? candidate : goal)) return 0;
                s.record = s.context.walk;
                return 1;
            }
        }
    }
    if (moved || goal != s.record) {
        if (!ReplayTo(e, RUN_GOTO, goal)) return 0;
        s.record = s.context.walk;
    }
    if (kind == RUN_GOTO) return 1;
    const std::int32_t from = s.record;
    SetRun(kind, s.end + 1);
    if (!ProcessRange(s.context, BlockStart(e))) return 0;
    if (g_run.status < 0 && g_run.stopped <= s.end) {
        s.record = g_run.stopped;
        return 1;
    }
    // Nothing stopped the run before the trace ended: the record stays where it was.
    if (!ReplayTo(e, RUN_GOTO, from)) return 0;
    s.record = s.context.walk;
    return 1;
}

}  // namespace

bool NeedsStoppedTarget() { return EMU_State().runState != 0 && (g_opt.useRegister || g_opt.useMemory); }

bool& EngineBusy() {
    static bool busy = false;
    return busy;
}

bool Whole(const State& s) { return s.start == s.first && s.end == s.last; }

bool SetWindow(State& s, std::int32_t record, int blocks, bool endAtRecord) {
    const std::int64_t d = (static_cast<std::int64_t>(s.last) - s.first) / kBlockRecords;
    if (d <= 0 || std::int64_t{blocks} * 8 / d >= 5) return false;
    const SourceStamp identity = s.identity;
    InitState(s, s.source, identity);
    const std::int64_t c = (static_cast<std::int64_t>(record) - s.first) / kBlockRecords;
    s.start = static_cast<std::int32_t>(s.first + std::max<std::int64_t>(0, c - blocks) * kBlockRecords);
    s.end = endAtRecord ? record
                        : static_cast<std::int32_t>(std::min<std::int64_t>(s.last, s.first + (c + 2) * kBlockRecords - 1));
    // The target's registers and memory are those at the trace's end: a window that ends before
    // it cannot use them.
    if (s.end < s.last) s.bits = static_cast<std::uint8_t>(s.bits & ~(OPT_REGISTER | OPT_MEMORY));
    s.busy = !Whole(s);
    s.snapshots.clear();
    s.snapshots.resize(static_cast<std::size_t>(BlockCount(s)));
    s.context.walk = s.start;
    return true;
}

int StartRun(const TraceSource* source, int kind, std::int32_t record, WindowChoice window, std::uint32_t deadline) {
    PrepareState(source);
    ChooseWindow(record, window);
    PublishBits();
    // A window redrawn while the run polls for a break must not start another run on this state.
    EngineBusy() = true;
    struct Done {
        ~Done() { EngineBusy() = false; }
    } done;
    return Engine(kind, record, deadline);
}

int GotoRecordKind(int kind, std::int32_t record, std::uint32_t startPc, bool whole) {
    const TraceSource* source = Current() && Current()->source ? Current()->source : TRACE_CurrentSource();
    // The target's registers and memory are the trace's end only while the target stands still.
    if (NeedsStoppedTarget()) {
        EMU_SetError(EMU_ERR_RUN);
        EMU_RaiseError();
    }
    g_run.startPc = startPc;
    Deactivate(false);
    const int result = StartRun(source, kind, record, whole ? WINDOW_WHOLE : WINDOW_AROUND, 0);
    Activate();
    if (S().busy) StartBackground();
    return result;
}

bool ReplayBlock(int block, NestingSink sink) {
    State* st = Current();
    if (!st || block < 0 || block >= BlockCount(*st) || !st->snapshots[static_cast<std::size_t>(block)]) return false;
    State& s = *st;
    EngineBusy() = true;
    struct Done {
        ~Done() { EngineBusy() = false; }
    } done;
    Generation() = kGenReplay;
    s.scratch.Release();
    Restore(block);
    SetRun(RUN_NESTING, BlockStart(block + 1));
    g_run.sink = sink;
    const bool finished = ProcessRange(s.context, BlockStart(block));
    s.record = TRACE_NOT_GIVEN;   // the working context moved away from the shown record
    return finished;
}

int ProcessedBlocks() { return g_state ? BlockCount(*g_state) : 0; }

std::vector<BlockItem> CollectItems() {
    std::vector<BlockItem> all;
    State* st = Current();
    if (!st) return all;
    State& s = *st;
    const int last = BlockCount() - 1;
    // The last block is only ever replayed: collect its items once, in the scratch arena.
    if (s.snapshots[static_cast<std::size_t>(last)] && s.snapshots[static_cast<std::size_t>(last)]->items.empty()) {
        Generation() = kGenReplay;
        s.scratch.Release();
        Restore(last);
        SetRun(RUN_GOTO, s.end + 1);
        std::vector<BlockItem> items;
        g_run.items = &items;
        ProcessRange(s.context, BlockStart(last));
        s.snapshots[static_cast<std::size_t>(last)]->items = std::move(items);
        s.record = TRACE_NOT_GIVEN;   // the working context moved away from the shown record
    }
    for (int i = 0; i <= last; ++i) {
        if (!s.snapshots[static_cast<std::size_t>(i)]) continue;
        for (BlockItem item : s.snapshots[static_cast<std::size_t>(i)]->items) {
            item.record += BlockStart(i);
            all.push_back(item);
        }
    }
    return all;
}

}  // namespace cts
