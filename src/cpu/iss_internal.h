// Inline helpers shared by the interpreter's source files: register fields, known bits, flags,
// fetches and memory accesses. Not for use outside the interpreter.
#pragma once
#include <algorithm>
#include <bit>
#include <cstring>
#include <iterator>
#include <type_traits>

#include "cpu/iss.h"

// Helpers on the path of every instruction are always inlined.
#define ISS_HOT inline __attribute__((always_inline))

namespace iss {

// Thrown by a fetch that finds no memory; ISS_Execute turns it into "invalid". Every handler
// fetches all its words before it changes anything, so nothing is half done.
struct FetchFault {};

constexpr std::uint32_t kAll = 0xFFFFFFFF;

std::int32_t FlatFetch();
void FlatRead(std::uint32_t address, int width, std::uint32_t* value, std::uint32_t address_known,
              std::uint32_t* value_known);
void FlatWrite(std::uint32_t address, int width, std::uint32_t value, std::uint32_t address_known,
               std::uint32_t value_known);

// Every handler and helper below is a template over the context type: IssContext runs with the
// known words, IssRun without them and with the instruction's words already fetched.

// The known words of IssRun: every read answers "all known" and every write is dropped, so that
// the compiler removes the bookkeeping from the handlers built for it.
struct NoKnownWord {
    constexpr operator std::uint32_t() const { return kAll; }
    constexpr NoKnownWord& operator=(std::uint32_t) { return *this; }
    constexpr NoKnownWord& operator|=(std::uint32_t) { return *this; }
    constexpr NoKnownWord& operator&=(std::uint32_t) { return *this; }
};
struct NoKnown {
    constexpr NoKnownWord operator[](unsigned) const { return {}; }
};

// The one context object. As an IssRun it hides the known words and fetches from the decoded
// instruction's words (wp); as its IssContext base it is the full interpreter.
struct IssRun : IssContext {
    NoKnown known;
    // Rounds with a trace address to check never run as IssRun.
    static constexpr std::uint32_t expected_load = 0, expected_store = 0;
    const std::uint16_t* wp = nullptr;
    // H, N, Z, V and C as the words an instruction leaves them in, so that setting them costs
    // no packing into CCR: bit 31 of n, v, c and h is the flag, and Z is set when z is 0. CCR's
    // word holds the other bits; Ccr() puts them together for whoever reads the whole register.
    std::uint32_t cc_n = 0, cc_z = 1, cc_v = 0, cc_c = 0, cc_h = 0;
    // The instructions a chain could still have run when it ended, and a stop's request to end
    // the current chain.
    std::uint32_t left = 0;
    bool end_chain = false;
};
extern IssRun g_run;
inline IssContext& Ctx() { return g_run; }

// ---- decoded instructions ------------------------------------------------------------------------
// Per 4 KB block of code, per word address, an instruction executed once: its words and the
// handler of its first byte built for IssRun. Only instructions wholly inside one block whose
// bytes the direct path reads are kept; every change of those bytes drops the entries over them.
inline constexpr unsigned kMaxWords = 5;   // the longest instruction: 10 bytes
// A decoded instruction's handler runs it and then the handler of the entry behind it, so that
// a round goes from handler to handler (a chain) until one ends it: kChainEnd when the round's
// count or the direct-access budget is used up before the next instruction. The handler of an
// empty entry runs nothing and answers kNotDecoded, so that no one tests for an empty entry.
inline constexpr int kNotDecoded = 2;
inline constexpr int kChainEnd = 3;
struct Decoded;
int UndecodedEntry(IssRun& c, const Decoded* e, std::uint32_t left);
// The same for the shared table of blocks without decoded code, whose entries stand at no address.
int UnknownEntry(IssRun& c, const Decoded* e, std::uint32_t left);
struct alignas(64) Decoded {
    // Runs the entry and the chain behind it, which may run left more instructions.
    int (*run)(IssRun&, const Decoded*, std::uint32_t left) = UndecodedEntry;
    // The entry behind this instruction in its table and the PC behind it, so that straight-line
    // code goes on without a lookup or a sum.
    const Decoded* after = nullptr;
    // A relative branch's target: its entry when it lies in the same table (null otherwise) and
    // its PC.
    const Decoded* taken = nullptr;
    std::uint32_t next = 0;
    std::uint32_t target = 0;
    // The entry's own PC, kept through every change of the entry (in the shared empty table: 0).
    std::uint32_t pc = 0;
    std::uint16_t words[kMaxWords] = {};
    std::uint8_t count = 0;   // words
};
static_assert(sizeof(Decoded) == 64, "an entry fills one cache line");
inline constexpr std::uint32_t kDecodedPerBlock = (ISS_BLOCK_MASK + 1) / 2;
// Each table ends in one entry that stays empty: the place behind an instruction that ends
// at its block's end.
inline constexpr std::uint32_t kDecodedTable = kDecodedPerBlock + 1;
// Blocks without decoded code share one empty table, so that a lookup needs no test for it.
extern Decoded g_undecoded[kDecodedTable];
struct DecodeCache {
    DecodeCache() {
        for (Decoded*& b : block) b = g_undecoded;
        for (Decoded& e : g_undecoded) e.run = UnknownEntry;
    }
    Decoded* block[ISS_BLOCKS];
    std::uint64_t granules[ISS_BLOCKS] = {};   // per block, the granules decoded bytes lie in
    std::uint16_t used[ISS_BLOCKS] = {};       // the blocks with a table of their own
    std::uint32_t used_count = 0;
    std::uint32_t config = 0;                  // the class the entries were decoded for
    std::uint32_t address_mask = 0;            // and its masks, which their PCs behind hold
    std::uint32_t width_mask = 0;
    const IssPages* pages = nullptr;           // and the direct memory they came from
    bool running = false;                      // a round over the tables is under way
};
extern DecodeCache g_decodes;
// While an instruction is decoded, every fetch misses the window and counts its word here.
extern std::uint32_t g_fetched;
extern bool g_counting;

void DropDecodesIn(Decoded* block, std::uint32_t offset, std::uint32_t size);
// A write of size bytes at the (masked) address: drops the entries the bytes belong to.
// Granule bits of the bytes [first, last] of a block.
inline constexpr std::uint64_t GranuleSpan(std::uint32_t first, std::uint32_t last) {
    return (std::uint64_t{2} << (last >> ISS_GRANULE_SHIFT)) - (std::uint64_t{1} << (first >> ISS_GRANULE_SHIFT));
}
// A write of size bytes at the (masked) address, not crossing its block: drops the entries the
// bytes belong to. Only a granule that holds decoded bytes can hold such an entry.
ISS_HOT void CodeWritten(std::uint32_t a, std::uint32_t size) {
    const std::uint32_t b = (a >> ISS_BLOCK_SHIFT) & ISS_BLOCK_INDEX_MASK;
    const std::uint32_t off = a & ISS_BLOCK_MASK;
    if (g_decodes.granules[b] & GranuleSpan(off, off + size - 1)) DropDecodesIn(g_decodes.block[b], off, size);
}

// ---- registers -------------------------------------------------------------------------------
// Byte field: 0-7 RnH (bits 15-8 of ERn), 8-15 RnL (bits 7-0).
template <class C>
ISS_HOT std::uint32_t GetB(const C& c, unsigned f) {
    return f < 8 ? (c.reg[f] >> 8) & 0xFF : c.reg[f - 8] & 0xFF;
}
template <class C>
ISS_HOT std::uint32_t KnB(const C& c, unsigned f) {
    return f < 8 ? (c.known[f] >> 8) & 0xFF : c.known[f - 8] & 0xFF;
}
template <class C>
ISS_HOT void SetB(C& c, unsigned f, std::uint32_t v, std::uint32_t k) {
    if (f < 8) {
        c.reg[f] = (c.reg[f] & ~0xFF00u) | ((v & 0xFF) << 8);
        c.known[f] = (c.known[f] & ~0xFF00u) | ((k & 0xFF) << 8);
    } else {
        c.reg[f - 8] = (c.reg[f - 8] & ~0xFFu) | (v & 0xFF);
        c.known[f - 8] = (c.known[f - 8] & ~0xFFu) | (k & 0xFF);
    }
}
// Word field: 0-7 Rn (bits 15-0), 8-15 En (bits 31-16).
template <class C>
ISS_HOT std::uint32_t GetW(const C& c, unsigned f) {
    return f < 8 ? c.reg[f] & 0xFFFF : c.reg[f - 8] >> 16;
}
template <class C>
ISS_HOT std::uint32_t KnW(const C& c, unsigned f) {
    return f < 8 ? c.known[f] & 0xFFFF : c.known[f - 8] >> 16;
}
template <class C>
ISS_HOT void SetW(C& c, unsigned f, std::uint32_t v, std::uint32_t k) {
    if (f < 8) {
        c.reg[f] = (c.reg[f] & 0xFFFF0000u) | (v & 0xFFFF);
        c.known[f] = (c.known[f] & 0xFFFF0000u) | (k & 0xFFFF);
    } else {
        c.reg[f - 8] = (c.reg[f - 8] & 0xFFFF) | (v << 16);
        c.known[f - 8] = (c.known[f - 8] & 0xFFFF) | (k << 16);
    }
}
template <class C>
ISS_HOT void SetL(C& c, unsigned f, std::uint32_t v, std::uint32_t k) {
    c.reg[f & 7] = v;
    c.known[f & 7] = k;
}
// IssRun reaches a byte or word field by its place in the register words, which the host keeps
// little-endian, instead of testing the field number and shifting.
static_assert(std::endian::native == std::endian::little, "register fields by their place in memory");
inline constexpr std::uint8_t kByteAt[16] = {1, 5, 9, 13, 17, 21, 25, 29, 0, 4, 8, 12, 16, 20, 24, 28};
inline constexpr std::uint8_t kWordAt[16] = {0, 4, 8, 12, 16, 20, 24, 28, 2, 6, 10, 14, 18, 22, 26, 30};
ISS_HOT std::uint32_t GetB(const IssRun& c, unsigned f) {
    return reinterpret_cast<const std::uint8_t*>(c.reg)[kByteAt[f & 15]];
}
ISS_HOT void SetB(IssRun& c, unsigned f, std::uint32_t v, std::uint32_t) {
    reinterpret_cast<std::uint8_t*>(c.reg)[kByteAt[f & 15]] = std::uint8_t(v);
}
ISS_HOT std::uint32_t GetW(const IssRun& c, unsigned f) {
    std::uint16_t w;
    std::memcpy(&w, reinterpret_cast<const std::uint8_t*>(c.reg) + kWordAt[f & 15], sizeof w);
    return w;
}
ISS_HOT void SetW(IssRun& c, unsigned f, std::uint32_t v, std::uint32_t) {
    const auto w = std::uint16_t(v);
    std::memcpy(reinterpret_cast<std::uint8_t*>(c.reg) + kWordAt[f & 15], &w, sizeof w);
}

// Known masks of an operand size: all ones of the size when every input is fully known.
inline std::uint32_t KB(bool known) { return known ? 0xFF : 0; }
inline std::uint32_t KW(bool known) { return known ? 0xFFFF : 0; }
inline std::uint32_t KL(bool known) { return known ? kAll : 0; }
// A register used as an address is fully known (only the low 16 bits count on the H8/300).
template <class C>
ISS_HOT bool RegKnown(const C& c, unsigned r) {
    return (c.known[r] & c.width_mask) == c.width_mask;
}
template <class C>
ISS_HOT bool FlagKnown(const C& c, std::uint32_t bit) {
    return (c.known[ISS_CCR] & bit) != 0;
}
ISS_HOT std::uint32_t Flag(const IssContext& c, std::uint32_t bit) {
    return (c.reg[ISS_CCR] & bit) ? 1 : 0;
}
ISS_HOT void PutFlag(IssContext& c, std::uint32_t bit, bool on) {
    if (on) {
        c.reg[ISS_CCR] |= bit;
    } else {
        c.reg[ISS_CCR] &= ~bit;
    }
}
// The flag words of IssRun (bit is one constant flag).
ISS_HOT std::uint32_t Flag(const IssRun& c, std::uint32_t bit) {
    switch (bit) {
        case ISS_C: return c.cc_c >> 31;
        case ISS_V: return c.cc_v >> 31;
        case ISS_Z: return c.cc_z == 0 ? 1 : 0;
        case ISS_N: return c.cc_n >> 31;
        case ISS_H: return c.cc_h >> 31;
        default: return (c.reg[ISS_CCR] & bit) ? 1 : 0;
    }
}
ISS_HOT void PutFlag(IssRun& c, std::uint32_t bit, bool on) {
    const std::uint32_t top = on ? 0x80000000u : 0u;
    switch (bit) {
        case ISS_C: c.cc_c = top; break;
        case ISS_V: c.cc_v = top; break;
        case ISS_Z: c.cc_z = on ? 0 : 1; break;
        case ISS_N: c.cc_n = top; break;
        case ISS_H: c.cc_h = top; break;
        default: PutFlag(static_cast<IssContext&>(c), bit, on); break;
    }
}
// The whole CCR, and a new value of it.
ISS_HOT std::uint32_t Ccr(const IssContext& c) { return c.reg[ISS_CCR]; }
ISS_HOT void SetCcr(IssContext& c, std::uint32_t v) { c.reg[ISS_CCR] = v; }
ISS_HOT std::uint32_t Ccr(const IssRun& c) {
    return (c.reg[ISS_CCR] & ~std::uint32_t{ISS_H | ISS_N | ISS_Z | ISS_V | ISS_C}) | ((c.cc_h >> 31) << 5) |
           ((c.cc_n >> 31) << 3) | (c.cc_z == 0 ? std::uint32_t{ISS_Z} : 0u) | ((c.cc_v >> 31) << 1) |
           (c.cc_c >> 31);
}
ISS_HOT void SetCcr(IssRun& c, std::uint32_t v) {
    c.reg[ISS_CCR] = v;
    c.cc_h = v << 26;
    c.cc_n = v << 28;
    c.cc_z = ~v & ISS_Z;
    c.cc_v = v << 30;
    c.cc_c = v << 31;
}
// While an IssRun instruction calls a routine, CCR's word holds the whole register, so that the
// routine (a model, the controller's overlay) sees and may change it as it stands.
struct WholeCcr {
    explicit WholeCcr(IssRun& run) : c(run) { c.reg[ISS_CCR] = Ccr(c); }
    ~WholeCcr() { SetCcr(c, c.reg[ISS_CCR]); }
    WholeCcr(const WholeCcr&) = delete;
    WholeCcr& operator=(const WholeCcr&) = delete;
    IssRun& c;
};
// A chain runs no instruction after the current one: only a routine or a stop encoding can
// clear the run or keep-going flag or move PC behind an instruction's back.
inline void EndChain(IssRun& c) { c.end_chain = true; }
inline void StopRun(IssContext& c) { c.run = 0; }
inline void StopRun(IssRun& c) {
    c.run = 0;
    EndChain(c);
}
// A routine called from an IssRun instruction: it sees the whole CCR, and the chain ends behind
// the instruction, so that the round looks at what the routine may have changed (the run, the
// slice, PC) and the handlers need not.
struct RoutineCall : WholeCcr {
    using WholeCcr::WholeCcr;
    ~RoutineCall() { EndChain(c); }
};
template <class C>
inline void PutFlagKnown(C& c, std::uint32_t bit, bool known) {
    if (known) {
        c.known[ISS_CCR] |= bit;
    } else {
        c.known[ISS_CCR] &= ~bit;
    }
}

// ---- condition codes -------------------------------------------------------------------------
// The kinds of a flag-setting result: logic and moves, addition x + y and subtraction x - y
// (with a carry or borrow in), and the plain ones, a = x + y or x - y exactly.
enum FlagKind : int { kLogic = 0, kAddition = 1, kSubtraction = 2, kPlainAddition = 3, kPlainSubtraction = 4 };
// Bit `from` of v moved to bit `to` (both constants), everything else cleared.
template <unsigned from, unsigned to>
ISS_HOT std::uint32_t MoveBit(std::uint32_t v) {
    if constexpr (from >= to) return (v >> (from - to)) & (1u << to);
    else return (v << (to - from)) & (1u << to);
}
// The flags of a result of `top + 1` bits; upd the flags to change (0x2F) plus 0x10 to set C
// for kind 0.
template <unsigned top, class C>
ISS_HOT void SetFlagsOf(C& c, std::uint32_t a, bool known, std::uint32_t x, std::uint32_t y,
                        std::uint32_t fw, int kind) {
    const std::uint32_t upd = fw & 0x2F;
    const bool add = kind == kAddition || kind == kPlainAddition;
    const bool arith = kind != kLogic;
    // The carry (borrow) out of each bit, and the sign overflow.
    const std::uint32_t carry = add ? ((x | y) & ~a) | (x & y) : ((a | y) & ~x) | (a & y);
    const std::uint32_t over = add ? (x ^ a) & (y ^ a) : (x ^ y) & (x ^ a);
    if constexpr (std::is_same_v<C, IssRun>) {
        // Each flag word takes its bit at bit 31.
        constexpr unsigned up = 31 - top;
        if (kind == kPlainAddition || kind == kPlainSubtraction) {
            // With the operands at the top of the word, the carry out is the host's, and the
            // carry into bit 28 (out of the operand's bit top - 4) is H.
            const std::uint32_t hx = x << up, hy = y << up;
            const std::uint32_t ha = add ? hx + hy : hx - hy;
            if (upd & ISS_C) c.cc_c = (add ? ha < hx : hx < hy) ? 0x80000000u : 0u;
            if (upd & ISS_V) c.cc_v = add ? (hx ^ ha) & (hy ^ ha) : (hx ^ hy) & (hx ^ ha);
            if (upd & ISS_H) c.cc_h = (hx ^ hy ^ ha) << 3;
            if (upd & ISS_N) c.cc_n = ha;
            if (upd & ISS_Z) c.cc_z = ha;
            return;
        }
        if (upd & ISS_C) c.cc_c = arith ? carry << up : ((fw & 0x10) ? 0x80000000u : 0u);
        if (upd & ISS_V) c.cc_v = arith ? over << up : 0u;
        if (upd & ISS_H) c.cc_h = arith ? carry << (up + 4) : 0u;
        if (upd & ISS_N) c.cc_n = a << up;
        if (upd & ISS_Z) c.cc_z = a;
    } else {
        std::uint32_t bits;
        if (arith) {
            bits = MoveBit<top, 0>(carry) | MoveBit<top - 4, 5>(carry) | MoveBit<top, 1>(over);
        } else {
            bits = (fw & 0x10) ? std::uint32_t{ISS_C} : 0u;
        }
        bits |= (a == 0 ? std::uint32_t{ISS_Z} : 0u) | MoveBit<top, 3>(a);
        c.reg[ISS_CCR] = (c.reg[ISS_CCR] & ~upd) | (bits & upd);
        if (known) {
            c.known[ISS_CCR] |= upd;
        } else {
            c.known[ISS_CCR] &= ~upd;
        }
    }
}
// fw: the flags to change plus the sign bit of the operand size (0x80, 0x8000 or 0x80000000);
// kind one of the below (a the result of the size, x and y the operands of the size).
template <class C>
ISS_HOT void SetFlags(C& c, std::uint32_t a, bool known, std::uint32_t x, std::uint32_t y,
                      std::uint32_t fw, int kind) {
    switch (fw & ~0x7Fu) {
        case 0x80: SetFlagsOf<7>(c, a, known, x, y, fw, kind); break;
        case 0x8000: SetFlagsOf<15>(c, a, known, x, y, fw, kind); break;
        default: SetFlagsOf<31>(c, a, known, x, y, fw, kind); break;
    }
}
// N and Z from a value, V cleared (moves and logic).
template <class C>
ISS_HOT void SetNZV0(C& c, std::uint32_t a, bool known, std::uint32_t sign) {
    SetFlags(c, a, known, 0, 0, sign | ISS_N | ISS_Z | ISS_V, kLogic);
}

// ---- branches --------------------------------------------------------------------------------
inline std::uint32_t Sext8(std::uint32_t v) { return std::uint32_t(std::int32_t(std::int8_t(v))); }
// The sixteen conditions of Bcc (low bit set: the inverse of the even one before it).
template <class C>
ISS_HOT bool Condition(const C& c, unsigned cond) {
    bool r;
    switch (cond >> 1) {
        case 0: r = true; break;                                            // BRA / BRN
        case 1: r = !(Flag(c, ISS_C) || Flag(c, ISS_Z)); break;             // BHI / BLS
        case 2: r = !Flag(c, ISS_C); break;                                 // BCC / BCS
        case 3: r = !Flag(c, ISS_Z); break;                                 // BNE / BEQ
        case 4: r = !Flag(c, ISS_V); break;                                 // BVC / BVS
        case 5: r = !Flag(c, ISS_N); break;                                 // BPL / BMI
        case 6: r = Flag(c, ISS_N) == Flag(c, ISS_V); break;                // BGE / BLT
        default: r = !(Flag(c, ISS_Z) || Flag(c, ISS_N) != Flag(c, ISS_V)); break;  // BGT / BLE
    }
    return (cond & 1) ? !r : r;
}

// ---- trace -----------------------------------------------------------------------------------
// The recorder's log takes three kinds of item. An access the direct memory served: value << 32 |
// address << 8 | kind << 4 | size << 1 | 1. A decoded instruction entered other than straight on
// from an instruction on registers alone: its entry (bit 0 and 1 clear); those straight behind it
// are not logged, since they follow from its place up to the first that is not on registers alone.
// An entry | 2 where a chain did not go on into that entry (it ended, or the entry was empty).
inline constexpr std::uint64_t kLoggedAccess = 1, kLoggedNotRun = 2;
// The first bytes whose instructions work on registers alone: neither they nor a routine can
// move PC, and they make no access.
constexpr bool RegistersOnly(unsigned hi) {
    return hi == 0x00 || (hi >= 0x02 && hi <= 0x1F) || (hi >= 0x50 && hi <= 0x53) || (hi >= 0x60 && hi <= 0x67) ||
           (hi >= 0x70 && hi <= 0x77) || hi == 0x79 || hi == 0x7A || hi >= 0x80;
}
ISS_HOT void LogItem(const IssContext& c, std::uint64_t item) { *c.recorder->log_next++ = item; }
// An access the direct memory served (word: the kind's word with the size).
ISS_HOT void Record(const IssContext& c, std::uint32_t a, std::uint32_t v, std::uint32_t word) {
    LogItem(c, (std::uint64_t{v} << 32) | (a << 8) | (word >> 12) | ((word & 7) << 1) | kLoggedAccess);
}
struct Decoded;
ISS_HOT void LogEntry(const IssContext& c, const Decoded* e) { LogItem(c, reinterpret_cast<std::uintptr_t>(e)); }
inline void LogNotRun(const IssContext& c, const Decoded* e) {
    LogItem(c, reinterpret_cast<std::uintptr_t>(e) | kLoggedNotRun);
}
// Before the context is cleared: the recorder's log keeps its place, its accesses counted. A
// table of decoded instructions that goes is kept while the recorder's log may name its entries.
void SettleRecords(IssRecorder* r);
void ForgetTable(const IssRecorder* r, Decoded* table);
// ISS_ForgetDecodes for the recorder whose log may name the entries.
void ForgetDecodesFor(const IssRecorder* recorder);
// Before a round of instructions: a log without room for it laps or, in a ring that keeps its
// oldest cycles, is expanded.
void MakeLogRoom(IssRecorder& r);
ISS_HOT void KeepLogRoom(const IssContext& c) {
    if (c.recorder && c.recorder->log_next >= c.recorder->log_limit) [[unlikely]] MakeLogRoom(*c.recorder);
}

// ---- fetches ---------------------------------------------------------------------------------
// Fetches outside the window: flat memory, a direct block (either becomes the window) or the
// fetch routine.
std::uint32_t FetchMiss(IssContext& c);
ISS_HOT std::uint32_t Fetch(IssContext& c) {
    const std::uint32_t off = (c.reg[ISS_PC] & c.address_mask) - c.fetch_base;
    if (off < c.fetch_limit && c.direct_left) {
        --c.direct_left;
        c.reg[ISS_PC] = (c.reg[ISS_PC] + 2) & c.width_mask;
        const std::uint32_t w = (std::uint32_t(c.fetch_window[off]) << 8) | c.fetch_window[off + 1];
        // The window of flat memory keeps no trace.
        if (c.recorder && c.pages) [[unlikely]] Record(c, c.fetch_base + off, w, c.recorder->fetch | 2);
        return w;
    }
    return FetchMiss(c);
}
// A decoded instruction: PC already stands behind it.
ISS_HOT std::uint32_t Fetch(IssRun& c) { return *c.wp++; }
template <class C>
ISS_HOT std::uint32_t Fetch32(C& c) {
    const std::uint32_t hi = Fetch(c);
    return (hi << 16) | Fetch(c);
}

// ---- memory ----------------------------------------------------------------------------------
// The bytes of an access of size bytes to a block off the kind's direct path, when the granule it
// lies in (it must not cross the granule's end) takes no routine; null otherwise.
inline std::uint8_t* GranuleDirect(const IssPages& p, const std::uint64_t* slow, std::uint32_t a,
                                   std::uint32_t size) {
    const std::uint32_t b = (a >> ISS_BLOCK_SHIFT) & ISS_BLOCK_INDEX_MASK;
    const std::uint32_t off = a & ISS_BLOCK_MASK;
    if (!p.bytes[b] || (off & ISS_GRANULE_MASK) + size > ISS_GRANULE_MASK + 1) return nullptr;
    if ((slow[b] >> (off >> ISS_GRANULE_SHIFT)) & 1) return nullptr;
    return p.bytes[b] + off;
}

// The direct bytes of a read or write of size 1 or 2 at the masked address; null when the
// routines serve it.
ISS_HOT const std::uint8_t* DirectRead(const IssPages& p, std::uint32_t a, std::uint32_t size) {
    const std::uint8_t* d = p.read[(a >> ISS_BLOCK_SHIFT) & ISS_BLOCK_INDEX_MASK];
    if (d && (a & ISS_BLOCK_MASK) + size <= ISS_BLOCK_MASK + 1) return d + (a & ISS_BLOCK_MASK);
    return GranuleDirect(p, p.read_slow, a, size);
}
ISS_HOT std::uint8_t* DirectWrite(const IssPages& p, std::uint32_t a, std::uint32_t size) {
    std::uint8_t* d = p.write[(a >> ISS_BLOCK_SHIFT) & ISS_BLOCK_INDEX_MASK];
    if (d && (a & ISS_BLOCK_MASK) + size <= ISS_BLOCK_MASK + 1) d += a & ISS_BLOCK_MASK;
    else d = GranuleDirect(p, p.write_slow, a, size);
    if (d) CodeWritten(a, size);
    return d;
}

ISS_HOT std::uint32_t Read8(IssContext& c, std::uint32_t a, std::uint32_t ak, std::uint32_t& k) {
    a &= c.address_mask;
    if (c.read == FlatRead) {
        k = 0xFF;
        if (a < c.flat_size) return c.flat[a];
        ++c.flat_faults;
        return 0;
    }
    if (c.pages && c.direct_left) {
        if (const std::uint8_t* p = DirectRead(*c.pages, a, 1)) {
            --c.direct_left;
            k = 0xFF;
            if (c.recorder) [[unlikely]] Record(c, a, *p, c.recorder->read | 1);
            return *p;
        }
    }
    std::uint32_t v = 0, vk = 0;
    if (c.read) c.read(a, 1, &v, ak, &vk);
    k = vk & 0xFF;
    return v & 0xFF;
}
ISS_HOT std::uint32_t Read16(IssContext& c, std::uint32_t a, std::uint32_t ak, std::uint32_t& k) {
    a &= c.address_mask;
    if (c.read == FlatRead) {
        k = 0xFFFF;
        if (a + 1 < c.flat_size) return (std::uint32_t(c.flat[a]) << 8) | c.flat[a + 1];
        ++c.flat_faults;
        return 0;
    }
    if (c.pages && c.direct_left) {
        if (const std::uint8_t* p = DirectRead(*c.pages, a, 2)) {
            --c.direct_left;
            k = 0xFFFF;
            const std::uint32_t v = (std::uint32_t(p[0]) << 8) | p[1];
            if (c.recorder) [[unlikely]] Record(c, a, v, c.recorder->read | 2);
            return v;
        }
    }
    std::uint32_t v = 0, vk = 0;
    if (c.read) c.read(a, 2, &v, ak, &vk);
    k = vk & 0xFFFF;
    return v & 0xFFFF;
}
ISS_HOT void Write8(IssContext& c, std::uint32_t a, std::uint32_t ak, std::uint32_t v,
                   std::uint32_t vk) {
    a &= c.address_mask;
    if (c.write == FlatWrite) {
        if (a < c.flat_size) {
            c.flat[a] = std::uint8_t(v);
        } else {
            ++c.flat_faults;
        }
        return;
    }
    if (c.pages && c.direct_left) {
        if (std::uint8_t* p = DirectWrite(*c.pages, a, 1)) {
            --c.direct_left;
            *p = std::uint8_t(v);
            if (c.recorder) [[unlikely]] Record(c, a, v & 0xFF, c.recorder->write | 1);
            return;
        }
    }
    if (c.write) c.write(a, 1, v & 0xFF, ak, vk & 0xFF);
}
ISS_HOT void Write16(IssContext& c, std::uint32_t a, std::uint32_t ak, std::uint32_t v,
                    std::uint32_t vk) {
    a &= c.address_mask;
    if (c.write == FlatWrite) {
        if (a + 1 < c.flat_size) {
            c.flat[a] = std::uint8_t(v >> 8);
            c.flat[a + 1] = std::uint8_t(v);
        } else {
            ++c.flat_faults;
        }
        return;
    }
    if (c.pages && c.direct_left) {
        if (std::uint8_t* p = DirectWrite(*c.pages, a, 2)) {
            --c.direct_left;
            p[0] = std::uint8_t(v >> 8);
            p[1] = std::uint8_t(v);
            if (c.recorder) [[unlikely]] Record(c, a, v & 0xFFFF, c.recorder->write | 2);
            return;
        }
    }
    if (c.write) c.write(a, 2, v & 0xFFFF, ak, vk & 0xFFFF);
}

// IssRun runs only over the direct memory (never flat), and what it reads counts as known. The
// routines' calls stay out of line, so that the direct path keeps its registers.
std::uint32_t RoutineRead(IssRun& c, std::uint32_t a, int width, std::uint32_t ak);
void RoutineWrite(IssRun& c, std::uint32_t a, int width, std::uint32_t v, std::uint32_t ak);
ISS_HOT std::uint32_t Read8(IssRun& c, std::uint32_t a, std::uint32_t ak, std::uint32_t& k) {
    a &= c.address_mask;
    k = 0xFF;
    if (const std::uint8_t* p = c.direct_left ? DirectRead(*c.pages, a, 1) : nullptr) {
        --c.direct_left;
        if (c.recorder) [[unlikely]] Record(c, a, *p, c.recorder->read | 1);
        return *p;
    }
    return RoutineRead(c, a, 1, ak);
}
ISS_HOT std::uint32_t Read16(IssRun& c, std::uint32_t a, std::uint32_t ak, std::uint32_t& k) {
    a &= c.address_mask;
    k = 0xFFFF;
    if (const std::uint8_t* p = c.direct_left ? DirectRead(*c.pages, a, 2) : nullptr) {
        --c.direct_left;
        const std::uint32_t v = (std::uint32_t(p[0]) << 8) | p[1];
        if (c.recorder) [[unlikely]] Record(c, a, v, c.recorder->read | 2);
        return v;
    }
    return RoutineRead(c, a, 2, ak);
}
ISS_HOT void Write8(IssRun& c, std::uint32_t a, std::uint32_t ak, std::uint32_t v, std::uint32_t) {
    a &= c.address_mask;
    if (std::uint8_t* p = c.direct_left ? DirectWrite(*c.pages, a, 1) : nullptr) {
        --c.direct_left;
        *p = std::uint8_t(v);
        if (c.recorder) [[unlikely]] Record(c, a, v & 0xFF, c.recorder->write | 1);
        return;
    }
    RoutineWrite(c, a, 1, v & 0xFF, ak);
}
ISS_HOT void Write16(IssRun& c, std::uint32_t a, std::uint32_t ak, std::uint32_t v, std::uint32_t) {
    a &= c.address_mask;
    if (std::uint8_t* p = c.direct_left ? DirectWrite(*c.pages, a, 2) : nullptr) {
        --c.direct_left;
        p[0] = std::uint8_t(v >> 8);
        p[1] = std::uint8_t(v);
        if (c.recorder) [[unlikely]] Record(c, a, v & 0xFFFF, c.recorder->write | 2);
        return;
    }
    RoutineWrite(c, a, 2, v & 0xFFFF, ak);
}
template <class C>
inline std::uint32_t Read32(C& c, std::uint32_t a, std::uint32_t ak, std::uint32_t& k) {
    std::uint32_t kh = 0, kl = 0;
    const std::uint32_t hi = Read16(c, a, ak, kh);
    const std::uint32_t lo = Read16(c, a + 2, ak, kl);
    k = (kh << 16) | kl;
    return (hi << 16) | lo;
}
template <class C>
inline void Write32(C& c, std::uint32_t a, std::uint32_t ak, std::uint32_t v,
                    std::uint32_t vk) {
    Write16(c, a, ak, v >> 16, vk >> 16);
    Write16(c, a + 2, ak, v, vk);
}

// ---- stack -----------------------------------------------------------------------------------
template <class C>
inline void Push16(C& c, std::uint32_t v, std::uint32_t vk) {
    c.reg[ISS_SP] = (c.reg[ISS_SP] - 2) & c.width_mask;
    Write16(c, c.reg[ISS_SP], c.known[ISS_SP], v, vk);
}
template <class C>
inline void Push32(C& c, std::uint32_t v, std::uint32_t vk) {
    c.reg[ISS_SP] = (c.reg[ISS_SP] - 4) & c.width_mask;
    Write32(c, c.reg[ISS_SP], c.known[ISS_SP], v, vk);
}
template <class C>
inline std::uint32_t Pop16(C& c, std::uint32_t& k) {
    const std::uint32_t v = Read16(c, c.reg[ISS_SP], c.known[ISS_SP], k);
    c.reg[ISS_SP] = (c.reg[ISS_SP] + 2) & c.width_mask;
    return v;
}
template <class C>
inline std::uint32_t Pop32(C& c, std::uint32_t& k) {
    const std::uint32_t v = Read32(c, c.reg[ISS_SP], c.known[ISS_SP], k);
    c.reg[ISS_SP] = (c.reg[ISS_SP] + 4) & c.width_mask;
    return v;
}

// ---- bit operations --------------------------------------------------------------------------
// The bit number of a bit instruction (the low three bits of a register byte for 60-63, else
// bits 6-4 of the second byte) and the operation word for BitOp (0x100 marks the inverting forms).
template <class C>
inline std::uint32_t BitDecode(const C& c, std::uint32_t op, std::uint32_t lo,
                               std::uint32_t& bit, bool& known) {
    if (op <= 0x63) {
        const unsigned rn = lo >> 4;
        bit = GetB(c, rn) & 7;
        known = KnB(c, rn) == 0xFF;
        return op;
    }
    bit = (lo >> 4) & 7;
    known = true;
    return op | ((lo & 0x80) ? 0x100u : 0u);
}
// One bit operation on the byte v (known mask k): op is the first byte of the bit instruction
// (60-63, 67, 70-77) plus 0x100 for the inverting forms. write tells that v changed.
template <class C>
ISS_HOT int BitOp(C& c, std::uint32_t op, std::uint32_t bit, bool bit_known,
                  std::uint32_t& v, std::uint32_t& k, bool& write) {
    const bool inv = (op & 0x100) != 0;
    const std::uint32_t m = 1u << bit;
    const bool b = ((v & m) != 0) != inv;
    switch (op & 0xFF) {
        case 0x60: case 0x70:  // BSET
            v |= m;
            k = bit_known ? (k | m) : 0;
            write = true;
            return 0;
        case 0x61: case 0x71:  // BNOT
            v ^= m;
            if (!bit_known) k = 0;
            write = true;
            return 0;
        case 0x62: case 0x72:  // BCLR
            v &= ~m;
            k = bit_known ? (k | m) : 0;
            write = true;
            return 0;
        case 0x63: case 0x73:  // BTST
            PutFlag(c, ISS_Z, (v & m) == 0);
            PutFlagKnown(c, ISS_Z, bit_known && (k & m));
            return 0;
        case 0x67: {  // BST / BIST
            const bool cf = Flag(c, ISS_C) != inv;
            v = cf ? (v | m) : (v & ~m);
            k = FlagKnown(c, ISS_C) && bit_known ? (k | m) : (bit_known ? (k & ~m) : 0);
            write = true;
            return 0;
        }
        case 0x74: PutFlag(c, ISS_C, Flag(c, ISS_C) || b); return 0;           // BOR / BIOR
        case 0x75: PutFlag(c, ISS_C, (Flag(c, ISS_C) != 0) != b); return 0;   // BXOR / BIXOR
        case 0x76: PutFlag(c, ISS_C, Flag(c, ISS_C) && b); return 0;          // BAND / BIAND
        case 0x77: PutFlag(c, ISS_C, b); return 0;                            // BLD / BILD
        default: return 1;
    }
}

// ---- family handlers (return 0 executed, 1 invalid) --------------------------------------------
template <class C>
int ExecPrefix01(C& c, std::uint32_t w1);
template <class C>
int ExecMove(C& c, std::uint32_t w, int prefix);  // prefixed moves; prefix 1-3
template <class C>
int ExecControl(C& c, std::uint32_t w1);         // 40-4F, 54-5F
template <class C>
int ExecBitMemory(C& c, std::uint32_t address, std::uint32_t address_known,
                  bool writable);
// MULXU/DIVXU (sign false) and MULXS/DIVXS (true); op is 50-53, lo the register byte.
template <class C>
int ExecMulDiv(C& c, std::uint32_t op, std::uint32_t lo, bool sign);
template <class C>
void PushExceptionFrame(C& c);
// Trace address check of a register-based address: fixes the register from the expected
// address (load or store) when one is set.
template <class C>
void TraceCheck(C& c, unsigned reg, std::uint32_t disp, bool store);

}  // namespace iss
