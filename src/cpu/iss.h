// The H8 interpreter: one context shared by the simulator back end, VM mode and the trace
// context. Every register word carries a known-bits word beside it (all ones = known), so that
// code can be re-executed from a partly unknown state.
#pragma once
#include <cstddef>
#include <cstdint>

// Register word indices (the layout of the first 160 bytes of the register block).
enum : int {
    ISS_ER0 = 0,
    ISS_SP = 7,
    ISS_PC = 25,
    ISS_CCR = 26,
    ISS_EXR = 29,
    ISS_MACH = 30,
    ISS_MACL = 31,
    ISS_MACOVF = 33,
    ISS_REGS = 40,
};

// CCR bits.
enum : std::uint32_t {
    ISS_C = 0x01,
    ISS_V = 0x02,
    ISS_Z = 0x04,
    ISS_N = 0x08,
    ISS_U = 0x10,
    ISS_H = 0x20,
    ISS_UI = 0x40,
    ISS_I = 0x80,
};

// Fetch routine: the next 16-bit instruction word (PC advances by 2), or a negative value when
// there is no memory at PC; the instruction then counts as invalid.
using IssFetchFn = std::int32_t (*)();
// Memory read: address, width 1/2/4, value out, known mask of the address, value-known out.
using IssReadFn = void (*)(std::uint32_t address, int width, std::uint32_t* value,
                           std::uint32_t address_known, std::uint32_t* value_known);
// Memory write: address, width, value, known mask of the address, value-known mask.
using IssWriteFn = void (*)(std::uint32_t address, int width, std::uint32_t value,
                            std::uint32_t address_known, std::uint32_t value_known);
// Reports a mismatch between a trace address and a known register ("unexpected load address").
using IssTraceErrorFn = void (*)(const char* text, std::uint32_t address);

// The blocks of the interpreter's direct memory: 4 KB each, so that a page with a watched address
// keeps the rest of its blocks on the direct path.
inline constexpr std::uint32_t ISS_BLOCK_SHIFT = 12;
inline constexpr std::uint32_t ISS_BLOCK_MASK = (1u << ISS_BLOCK_SHIFT) - 1;
inline constexpr std::uint32_t ISS_BLOCKS = 1u << (24 - ISS_BLOCK_SHIFT);
inline constexpr std::uint32_t ISS_BLOCK_INDEX_MASK = ISS_BLOCKS - 1;

// The 64-byte granules of a block: a block with a watched byte sends only the accesses to its
// granules to the routines.
inline constexpr std::uint32_t ISS_GRANULE_SHIFT = 6;
inline constexpr std::uint32_t ISS_GRANULE_MASK = (1u << ISS_GRANULE_SHIFT) - 1;
static_assert((ISS_BLOCK_MASK + 1) >> ISS_GRANULE_SHIFT == 64, "one bit per granule of a block");

// The direct memory: per access kind the contents of the 4 KB blocks of the 24-bit space that
// the access goes straight to (null where the routines serve it). Fetches and reads share one
// table; writes have their own, so that a block with a write breakpoint keeps its fetches and reads
// on the direct path. A block off a kind's direct path still has its bytes here, with the
// granules that must take the routines (bit n: granule n): an access to its other granules goes
// straight to the bytes too.
struct IssPages {
    std::uint8_t* read[ISS_BLOCKS];
    std::uint8_t* write[ISS_BLOCKS];
    std::uint8_t* bytes[ISS_BLOCKS];
    std::uint64_t read_slow[ISS_BLOCKS];
    std::uint64_t write_slow[ISS_BLOCKS];
    // Granules of read_slow that take the routines only until their bytes have been noted once:
    // code decoded there may run again without fetching. Whoever sets them forgets the decodes
    // (ISS_ForgetDecodes) when a byte must be noted again.
    std::uint64_t decode_ok[ISS_BLOCKS];
};

// A bus cycle as the trace ring keeps it: the end of the access in picoseconds, the address, the
// value, size | bus width << 8 | access kind << 16, and the port-event record valid at it (-1 none).
struct IssBusCycle {
    std::uint64_t time;
    std::uint32_t address;
    std::uint32_t value;
    std::uint32_t word;
    std::int32_t portEvent;
};

// While the simulator's bus cycles are traced, the direct memory records its own accesses, so
// that tracing keeps the direct path. It logs what cannot be worked out again: the decoded
// instructions where straight-line code begins (their fetches and those of the code behind them
// follow from their entries) and every other access with its value. The newest items are expanded
// into bus cycles only when the ring is read (ISS_FlushRecords): an access's time follows from
// its place, one step behind the one before it, from the time the owner granted direct accesses.
struct IssRecorder {
    IssBusCycle* begin = nullptr;  // the ring's cycles
    IssBusCycle* next = nullptr;   // where the next expanded cycle goes
    IssBusCycle* end = nullptr;    // reaching it calls wrap
    std::uint64_t time = 0;        // the time the accesses of the current span count from
    std::uint64_t step = 0;        // the time of one direct access
    // The word of a fetch, read and write without their size.
    std::uint32_t fetch = 0, read = 0, write = 0;
    void (*wrap)() = nullptr;
    // The log: items at [log, log_next), after a lap also the older ones at [log_next, log_fill).
    // Every round checks for room at log_limit, below the end of its storage by ISS_RECORD_ROOM.
    std::uint64_t* log = nullptr;
    std::uint64_t* log_next = nullptr;
    std::uint64_t* log_limit = nullptr;
    std::uint64_t* log_fill = nullptr;
    bool log_lapped = false;
    // A ring that stops when full keeps its oldest cycles: its log is expanded when it fills.
    bool keep_oldest = false;
    std::uint64_t consumed = 0;      // direct accesses of the span before the current grant
    std::uint32_t grant_left = 0;    // the direct-access count at the current grant
};
// Items a round may log at most before it looks for room again.
inline constexpr std::size_t ISS_RECORD_ROOM = 8192;

struct IssContext {
    IssFetchFn fetch = nullptr;
    std::uint32_t reg[ISS_REGS] = {};
    std::uint32_t known[ISS_REGS] = {};
    std::uint32_t address_mask = 0xFFFFFF;
    std::uint32_t width_mask = 0xFFFFFFFF;
    bool exr_frame = false;
    bool mac_saturate = false;  // never switched on
    bool advanced = true;       // pointer width 4: 32-bit stack frames and vectors
    bool extended = true;       // H8/300H or H8S
    bool h8s = true;
    // Code bytes that ISS_ExecuteFromBuffer executes, and how many there are.
    const std::uint8_t* code = nullptr;
    std::size_t code_size = 0;
    std::uint32_t code_base = 0;
    std::uint32_t expected_load = 0;
    std::uint32_t expected_store = 0;
    std::uint32_t correction = 0x80000000;
    bool trace_regs = false;
    IssReadFn read = nullptr;
    IssWriteFn write = nullptr;
    IssTraceErrorFn trace_error = nullptr;
    // The run flag of the simulated processor; SLEEP and the other stop encodings clear it.
    std::uint32_t run = 0;
    // Cleared from inside a memory access to end the current round of instructions early.
    std::uint32_t keep_going = 1;
    // Optional direct memory beside the routines. Fetches and data accesses inside a present
    // block (not crossing its end) go straight to it, fully known.
    const IssPages* pages = nullptr;
    // Accesses the direct memory and the fetch window may still serve; each one counts it down,
    // and at 0 every access takes the routines. The layer above that keeps simulated time grants
    // as many as end before its next event, so that the access passing it is one it sees.
    std::uint32_t direct_left = 0xFFFFFFFF;
    // Set while bus cycles are traced: every access the direct memory serves is recorded there.
    IssRecorder* recorder = nullptr;
    // Optional flat memory (base, size): when set, fetches and data accesses go straight to it
    // (fully known) instead of through the routines. Accesses outside it read 0 and write nothing;
    // fetches outside it make the instruction invalid.
    std::uint8_t* flat = nullptr;
    std::size_t flat_size = 0;
    std::uint32_t flat_faults = 0;  // accesses that fell outside the flat memory
    // The fetch window: the flat memory or the direct block that the last fetch came from, so
    // that the next fetches inside it skip the lookup. Every entry into the interpreter starts
    // without one, so that a change of the memory above between two calls is always seen.
    const std::uint8_t* fetch_window = nullptr;
    std::uint32_t fetch_base = 0;
    std::uint32_t fetch_limit = 0;  // the window's bytes less one; 0: no window
    // Set by a binding whose routines answer every value fully known and which never reads the
    // known words (the simulator): rounds over the direct memory then skip their bookkeeping and
    // run decoded instructions. Every other binding clears it.
    bool known_unused = false;
};

// The one interpreter context.
IssContext& ISS_Context();
// Back to a cleared context with the set-up of the current CPU selection.
void ISS_Reset();
// Called from inside memory accesses and model callbacks: end the current round early, or stop
// the simulated processor (which ends the round too).
void ISS_EndSlice();
void ISS_StopSimulation();
std::uint32_t ISS_RunFlag();
std::uint32_t ISS_KeepGoing();

// Executes one instruction at PC: 0 when executed (the stop encodings included), 1 when the
// encoding is invalid or not supported by the selected CPU class.
int ISS_Execute();
// Executes up to max instructions, ending early after an invalid one (result 1) or one that
// cleared the run flag or the keep-going flag; executed receives the count, the invalid one included.
int ISS_ExecuteRound(std::uint32_t max, std::uint32_t* executed);
// The condition-code routine. flags: C 0x01, V 0x02, Z 0x04, N 0x08, H 0x20 plus the sign bit
// of the operand size; kind 0 logic/move, 1 addition (op1 + op2), 2 subtraction (op1 - op2).
void ISS_SetFlags(std::uint32_t result, std::uint32_t result_known, std::uint32_t op1,
                  std::uint32_t op2, std::uint32_t flags, int kind);

// Executes one instruction from code bytes at the given address: 1 invalid, -1 executed with
// the trace-register mode on and SP fully known, 0 otherwise. With no code (null) it enters an
// exception: pushes an exception frame and returns 0. Fetches never go past size bytes.
int ISS_ExecuteFromBuffer(std::uint32_t address, const std::uint8_t* code, std::size_t size);
// The fetch routine over the code bytes of ISS_ExecuteFromBuffer (big-endian words; PC advances
// by 2 per word); -1 past their end.
std::int32_t ISS_FetchFromBuffer();
// Copies the register values and known words in (40 words each), installs the routines and
// returns the context's register words.
std::uint32_t* ISS_Bind(const std::uint32_t* regs, const std::uint32_t* known, IssReadFn read,
                        IssWriteFn write);
void ISS_SaveContext(std::uint32_t* regs, std::uint32_t* known);
// Set-up from the CPU selection (masks, EXR frames from the H8S flag), trace-register mode off.
void ISS_LoadContext(const std::uint32_t* regs, const std::uint32_t* known, int kind);

// The decoded instructions kept from earlier rounds over the direct memory. Whoever changes
// the bytes behind the interpreter's back (the simulation memory's own writes, loads, the
// debugger's writes) reports them; a change of the memory map drops them all.
void ISS_CodeWritten(std::uint32_t address, std::uint32_t length);
void ISS_ForgetDecodes();

// The recorder's log: expanded into its ring of cycles; dropped (the time going on as if it
// had been expanded); the accesses logged and not yet expanded; and the owner's new grant of
// direct accesses from a time on, one step each (a change of time or step expands the log).
void ISS_FlushRecords();
void ISS_DropRecords();
std::uint64_t ISS_RecordsPending();
void ISS_RecorderGrant(std::uint64_t time, std::uint64_t step, std::uint32_t left);

// Flat memory: binds base[0..size) as the whole memory, installing fetch, read and write
// routines over it. Passing null unbinds it.
void ISS_BindFlat(std::uint8_t* base, std::size_t size);
