// The trace context's own state: the copy-on-write memory image with a state byte per byte, the
// working context and its snapshots, the options, and the routines the engine, the commands and
// the call nesting share.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/cmd.h"
#include "cpu/iss.h"
#include "debug/address.h"
#include "trace/source.h"

struct LinkMessage;

namespace cts {

// State bytes of the memory image.
enum : std::uint8_t {
    MS_UNTOUCHED = 0,    // may be filled from the target
    MS_UNKNOWN = 1,      // written with an unknown value, or not obtainable
    MS_UNTRACKED = 2,    // a volatile region: never tracked
    MS_READ = 0x80,      // learned from a read cycle or from the target
    MS_WRITTEN = 0xFF,   // written by the program or by a write cycle of the trace
};

inline constexpr std::uint32_t kPageBytes = 64;
inline constexpr std::int32_t kBlockRecords = 4096;
inline constexpr std::int32_t kIncrementalLimit = 4 * kBlockRecords;
inline constexpr std::int32_t kNoRecord = static_cast<std::int32_t>(0x80000001u);
inline constexpr std::int32_t kTraceEnd = 0x7FFFFFFF;
inline constexpr int kMaxBreaks = 32;   // the addresses a Go over the trace stops at
// Generations: block snapshots carry their block index; the replay to a goal and the preparation
// passes have their own.
inline constexpr std::int32_t kGenReplay = -1, kGenPrepare = -2;

struct Page {
    std::uint8_t data[kPageBytes];
    std::uint8_t state[kPageBytes];
    std::int32_t gen;
};
struct Table {
    void* entry[64];
    std::int32_t gen;
};

// Bump allocation in 64 KB chunks, released as a whole.
class Arena {
public:
    void* Alloc(std::size_t n);
    void Release();
    std::size_t Chunks() const { return chunks_.size(); }

private:
    std::vector<std::unique_ptr<std::uint8_t[]>> chunks_;
    std::size_t used_ = 0;
};

// A function entry or exit that the block processing found, for the call views.
inline constexpr std::uint8_t ITEM_ENTRY = 1, ITEM_EXIT = 2, ITEM_EXCEPTION = 4;
struct BlockItem {
    std::uint32_t address;
    std::int32_t record;
    std::uint8_t kind;   // ITEM_ENTRY, ITEM_EXIT or both; ITEM_EXCEPTION: an exception's entry
};

struct Context {
    Table* root[256] = {};
    std::uint32_t reg[ISS_REGS] = {};
    std::uint32_t known[ISS_REGS] = {};
    std::int32_t walk = 0;   // the next record to process
    std::int32_t gen = 0;
};

struct Snapshot {
    Context context;
    std::vector<BlockItem> items;
};

struct Options {
    std::uint8_t useSim = 1, useConst = 1, useMemory = 1, useRegister = 1, useReadCycle = 1,
                 useWriteCycle = 1, incremental = 1, diag = 0, mode = 0;
};
inline constexpr std::uint8_t OPT_REGISTER = 1, OPT_MEMORY = 2, OPT_CONST = 4;
inline constexpr std::uint8_t MODE_FULL = 0, MODE_MEMORY = 1;

struct State {
    std::int32_t stage = 0;   // 0 ready, 1 first pass pending, 2 second pass pending
    std::uint32_t correction = 0x80000000u;   // the first pass's stack correction so far
    SourceStamp identity;
    const TraceSource* source = nullptr;
    std::uint8_t bits = 0;    // option bits taken at the set-up
    bool busy = false;        // the window is smaller than the trace
    std::int32_t progress = -1;               // 0-200 while a run waits for its next slice
    std::int32_t record = TRACE_NOT_GIVEN;   // the record whose state is shown
    Arena persistent, scratch;
    std::int32_t first = 0, last = -1;        // the trace
    std::int32_t start = 0, end = -1;         // the processed window (block aligned)
    Context context;
    std::vector<std::unique_ptr<Snapshot>> snapshots;   // one per block of the window
    std::uint32_t startSp = 0;
};

// ---- Options, state and reports ------------------------------------------------------------
Options& Opt();
// The current state (null before the first run).
State* Current();
State& Ensure();
void Destroy();
// The derived flags the memory routines read.
bool TargetRegisters();
bool TargetMemory();
bool ConstMemory();
void PublishBits();

// The record being replayed, for the reports.
std::int32_t& ReportRecord();
std::uint32_t& ErrorCount();
void ReportError(const char* text, std::uint32_t address);
void ReportMismatch(const char* text, std::uint32_t value, std::uint32_t expected);

// ---- Memory image --------------------------------------------------------------------------
std::int32_t& Generation();
Page* GetPage(Context& c, std::uint32_t address, bool allocate);
void MemoryRead(std::uint32_t address, int width, std::uint32_t* value, std::uint32_t addressKnown,
                std::uint32_t* valueKnown);
void MemoryWrite(std::uint32_t address, int width, std::uint32_t value, std::uint32_t addressKnown,
                 std::uint32_t valueKnown);
// A bus cycle of the trace applied to one byte: read (false) or write (true), value known or not;
// true when it contradicted a known byte.
bool ApplyCycleByte(std::uint32_t address, bool write, std::uint8_t value, bool known);
std::uint8_t ImageByte(std::uint32_t address);
void ForgetWrittenBytes(Context& c);
void ClearMemory(State& s);
// The debugger's read while the context is shown (status 1 or 37), and the same into a buffer.
LinkMessage* ReadMemory(AddressValue address, std::uint32_t length, int width);
// While probing, the debugger's reads of what the context does not know answer zeros and note
// it instead of failing: the call views print such a value as open.
void ProbeReads(bool on);
bool ProbeMissed();
// Every run of written bytes to the target; false when a write failed (the error is noted).
bool WriteBackMemory();
// The context the memory routines work on (the working one while a run binds it).
Context*& BoundContext();

// ---- Engine --------------------------------------------------------------------------------
enum RunKind : int {
    RUN_GOTO = 0, RUN_STEP = 1, RUN_STEP_LINE = 2, RUN_BACK = 3, RUN_BACK_LINE = 4, RUN_OVER = 5,
    RUN_OVER_LINE = 6, RUN_UNTIL = 7, RUN_NESTING = 8, RUN_TO_END = 9,
};
// A run over the current source without deadline: 1 done, 0 interrupted. Raises "emulator
// running" while the target runs and the trace's registers or memory are to be used. With
// INCremental a long trace is processed at first only in a window around the record; whole asks
// for the whole trace at once (the views).
int GotoRecordKind(int kind, std::int32_t record, std::uint32_t startPc, bool whole = false);
// The set-up of the state for the source, its window and the engine; a deadline (a tick count, 0
// none) ends the run early: 1 done, 0 not yet. The window is the one around the record (with
// INCremental), the whole trace, or the state's own.
// The state for the source: kept while it is the same trace, else started afresh.
void PrepareState(const TraceSource* source);
enum WindowChoice { WINDOW_AROUND, WINDOW_WHOLE, WINDOW_KEEP };
int StartRun(const TraceSource* source, int kind, std::int32_t record, WindowChoice window, std::uint32_t deadline);
// Whether a run would need the target stopped (its registers or memory are used) and it runs;
// whether a run is under way.
bool NeedsStoppedTarget();
bool& EngineBusy();
void SetBreakpoints(const AddressValue* breaks, int count);
// The items of the blocks processed so far (function entries and exits with their records).
std::vector<BlockItem> CollectItems();
// Replays one block of the processed trace showing each instruction, before it runs, to the sink
// with its call kind (ITEM_*) and whether it starts a source line; the context then holds the
// state before the instruction. False when the user broke it off.
using NestingSink = void (*)(std::int32_t record, std::uint32_t address, std::uint8_t call, bool line);
bool ReplayBlock(int block, NestingSink sink);
// The processed trace's blocks (0 without a state).
int ProcessedBlocks();

// ---- Background extension of a windowed state ------------------------------------------------
// The state grown in slices while the debugger is idle, swapped in for one slice at a time.
std::unique_ptr<State>& CurrentSlot();
std::unique_ptr<State>& BackgroundSlot();
// Starts the state afresh over a window of a long trace: the record's block with b blocks before
// it and two after (endAtRecord: ending at the record); false when such a window would cover most
// of the trace, which then stays whole.
bool SetWindow(State& s, std::int32_t record, int blocks, bool endAtRecord = false);
bool Whole(const State& s);
// Registers the idle poll that grows the window of a busy state; stops it and drops its state.
void StartBackground();
void StopBackground();
int BackgroundPoll(int idle);

// ---- Shown context -------------------------------------------------------------------------
void Activate();
void Deactivate(bool keep);
bool Shown();
void Leave();
void Reset();

// The CTS window.
int OpenWindow();

// ---- Call nesting -------------------------------------------------------------------------
// The entries and exits of the trace the views had processed last (CTS_ProcessTrace).
const std::vector<BlockItem>& ProcessedCalls();
// The context hidden by the user: the record the views' processing hid it at is not shown again.
void ForgetViewsGoal();
// CTS.List: the calls of the processed trace nested by their entries and exits.
int ListCommand(CommandValue);

}  // namespace cts
