#include "link/simvoth.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <set>
#include <string>

#include "core/timing.h"
#include "cpu/iss.h"
#include "link/boot.h"
#include "link/iss_backend.h"
#include "link/message.h"
#include "link/pcsnoop_coding.h"
#include "link/simmodules/counter/counter_model.h"
#include "link/simsnoop.h"
#include "link/simvoth_trace.h"
#include "link/snoop_upload.h"
#include "link/trigger_coding.h"
#include "sim/access_break.h"
#include "sim/memmap.h"

namespace {

constexpr std::uint32_t kSpaceMask = 0xFFFFFF;
constexpr std::uint8_t kReadFlag = 1, kWriteFlag = 2, kNoFlagMemory = 0xFF;
constexpr std::int64_t kUnitsPerSecond = 12800000000LL;   // run-time units
constexpr std::uint32_t kDefaultFrequency = 20000000;
constexpr int kConfigLength = 59;
constexpr std::uint32_t kSoftBreakLength = 2;   // the H8's break code
constexpr int kLineBytes = 28;        // +144 .. +171 of the exception-line message
constexpr int kPulseLine = 16;        // of those: the pulse line, then the eight line bytes at 20
constexpr int kEnableReset = 23, kEnableNmi = 25;
constexpr std::uint8_t kLineReset = 1, kLineNmi = 3;
constexpr std::uint32_t kNmiVector = 7;
constexpr std::int64_t kPulseStep = 12800;   // the pulse generator's resolution: 1 us
// Mapper sub-codes that mark flag memory, and the one that takes it away; the break-memory table.
constexpr std::uint8_t kMapNoFlag = 16, kMapReadFlag = 17, kMapWriteFlag = 18, kMapBreakTable = 4;
constexpr std::uint32_t kBreakEntrySize = 20;
// The analyzer's trigger RAM: per level a block of words addressed by the bus status lines
// (bits 0-3, _ST0 high on a read) and the ten multiplexers' outputs (bit 4 + n); bit 1 of a word
// breaks the program. Each multiplexer selects one input line of its window by the control
// block's selection byte.
constexpr std::uint32_t kTriggerLevelWords = 16384, kTriggerBreakBit = 0x2, kReadStatus = 0x1;
constexpr int kMultiplexers = 10, kMuxSelections = 6;
constexpr int kMuxWindow[kMultiplexers][5] = {{12, 13, 14, 15, 16}, {14, 15, 16, 17, 18}, {17, 18, 19, 20, -1},
                                              {19, 20, 21, 22, -1}, {21, 22, 23, 24, 25}, {23, 24, 25, 26, 27},
                                              {26, 27, 28, 29, -1}, {28, 29, 30, 31, -1}, {30, 31, 32, 33, -1},
                                              {32, 33, 12, 13, -1}};
// The input lines the break memory drives (one per flag code 1, 2, 4, 8) and the foreground line.
constexpr int kBreakLines[4] = {14, 20, 27, 33};
constexpr int kForegroundLine = 18;
// Status byte bits of the poll answer.

struct Region {
    std::uint32_t start, end;   // inclusive
};

struct BreakRange {
    std::uint32_t start, end;   // inclusive
    std::uint8_t flag;
};

struct FetchWindow {
    const std::uint8_t* block = nullptr;   // the simulator's bytes of the window's block
    const std::uint8_t* bytes = nullptr;
    std::uint32_t base = 0, limit = 0;
    std::uint64_t generation = 0;
};

struct VothState {
    SimVothSettings settings;
    SimVothLog log;
    // The software breakpoints written into the code, and whether the target ran at the last look
    // (a stop on a break code reports the breakpoint's address, as the firmware does).
    std::set<std::uint32_t> softBreaks;
    bool running = false;
    // The run-time counter: units, the instructions counted into it, the value at the last go.
    std::int64_t counter = 0, lastStart = 0;
    std::uint64_t counted = 0;
    std::uint32_t frequency = kDefaultFrequency;
    // The adapter counter's input the controller routes (the counter-select index) and the
    // prescaler it divides by on the way.
    std::uint8_t counterInput = 0, counterPrescale = 1;
    // Flag memory: the regions, the flag bytes per 4 KB block (absent: nothing recorded), and
    // per block the granules whose bytes still lack a read or a write flag.
    std::vector<Region> regions;
    std::array<std::unique_ptr<std::uint8_t[]>, ISS_BLOCKS> flags;
    std::array<std::uint64_t, ISS_BLOCKS> needRead{}, needWrite{};
    // The simulator's direct memory with those granules taken off, and its own routines.
    std::unique_ptr<IssPages> pages;
    IssFetchFn fetch = nullptr;
    IssReadFn read = nullptr;
    IssWriteFn write = nullptr;
    FetchWindow window;
    std::uint64_t generation = 1;   // counts the changes that clear flags
    std::vector<BreakRange> breakMemory;   // non-overlapping, any order
};
VothState g_voth;

bool InRegion(std::uint32_t a) {
    for (const Region& r : g_voth.regions)
        if (a >= r.start && a <= r.end) return true;
    return false;
}

std::uint8_t& FlagByte(std::uint32_t a) {
    auto& block = g_voth.flags[a >> ISS_BLOCK_SHIFT];
    if (!block) {
        block = std::make_unique<std::uint8_t[]>(ISS_BLOCK_MASK + 1);
        std::memset(block.get(), 0, ISS_BLOCK_MASK + 1);
    }
    return block[a & ISS_BLOCK_MASK];
}

// The flag byte of an address, 0xFF outside the flag memory.
std::uint8_t Peek(std::uint32_t a) {
    if (!InRegion(a)) return kNoFlagMemory;
    const std::uint8_t* block = g_voth.flags[a >> ISS_BLOCK_SHIFT].get();
    return block ? block[a & ISS_BLOCK_MASK] : 0;
}

// The granules of a block with a flagged byte that lacks the bit.
std::uint64_t Needing(std::uint32_t block, std::uint8_t bit) {
    const std::uint32_t base = block << ISS_BLOCK_SHIFT;
    const std::uint8_t* f = g_voth.flags[block].get();
    // Mostly a block lies wholly inside one region.
    bool whole = false;
    for (const Region& r : g_voth.regions) whole = whole || (r.start <= base && r.end >= base + ISS_BLOCK_MASK);
    if (whole && !f) return ~std::uint64_t{0};
    std::uint64_t need = 0;
    for (std::uint32_t i = 0; i <= ISS_BLOCK_MASK; ++i) {
        if (need >> (i >> ISS_GRANULE_SHIFT) & 1) continue;
        if ((whole || InRegion(base + i)) && !(f && (f[i] & bit))) need |= std::uint64_t{1} << (i >> ISS_GRANULE_SHIFT);
    }
    return need;
}

void Recompute(std::uint32_t first, std::uint32_t last) {
    ++g_voth.generation;
    // Code decoded over bytes whose flags went must be fetched, and so noted, again.
    ISS_ForgetDecodes();
    for (std::uint32_t b = first >> ISS_BLOCK_SHIFT; b <= (last >> ISS_BLOCK_SHIFT); ++b) {
        g_voth.needRead[b] = Needing(b, kReadFlag);
        g_voth.needWrite[b] = Needing(b, kWriteFlag);
    }
}

// Takes a granule back onto the direct path once none of its flagged bytes lacks the bit.
void Settle(std::uint32_t a, std::uint8_t bit) {
    const std::uint32_t b = a >> ISS_BLOCK_SHIFT;
    const std::uint32_t g = (a & ISS_BLOCK_MASK) >> ISS_GRANULE_SHIFT;
    const std::uint32_t base = (b << ISS_BLOCK_SHIFT) | (g << ISS_GRANULE_SHIFT);
    // From the byte behind the one just noted: accesses mostly go up, so a byte still lacking
    // the bit is mostly found at once.
    for (std::uint32_t k = 1; k <= ISS_GRANULE_MASK; ++k) {
        const std::uint32_t at = base + ((a + k) & ISS_GRANULE_MASK);
        if (InRegion(at) && !(FlagByte(at) & bit)) return;
    }
    std::uint64_t& need = bit == kReadFlag ? g_voth.needRead[b] : g_voth.needWrite[b];
    need &= ~(std::uint64_t{1} << g);
    if (!g_voth.pages) return;
    IssPages& p = *g_voth.pages;
    const IssPages* plain = SIM_PlainPages();
    if (bit == kReadFlag) {
        p.read_slow[b] = (plain ? plain->read_slow[b] : ~std::uint64_t{0}) | need;
        if (!p.read_slow[b]) p.read[b] = p.bytes[b];
    } else {
        p.write_slow[b] = (plain ? plain->write_slow[b] : ~std::uint64_t{0}) | need;
        if (!p.write_slow[b]) p.write[b] = p.bytes[b];
    }
}

void Note(std::uint32_t a, int width, std::uint8_t bit) {
    // Mostly the bytes are recorded already (the granule waits for others).
    if (const std::uint8_t* f = g_voth.flags[(a & kSpaceMask) >> ISS_BLOCK_SHIFT].get()) {
        const std::uint32_t off = a & ISS_BLOCK_MASK;
        if (off + static_cast<std::uint32_t>(width) <= ISS_BLOCK_MASK + 1 && (f[off] & bit) &&
            (width == 1 || (f[off + 1] & bit)))
            return;
    }
    for (int i = 0; i < width; ++i) {
        const std::uint32_t x = (a + static_cast<std::uint32_t>(i)) & kSpaceMask;
        if (!InRegion(x)) continue;
        std::uint8_t& f = FlagByte(x);
        if (f & bit) continue;
        f |= bit;
        Settle(x, bit);
    }
}

// The bytes of an access that the simulator's own direct memory serves (null: its routine must),
// so that an access recorded here costs no more than the bookkeeping.
std::uint8_t* PlainBytes(std::uint32_t a, int size, bool write) {
    const IssPages* plain = SIM_PlainPages();
    const std::uint32_t b = (a >> ISS_BLOCK_SHIFT) & ISS_BLOCK_INDEX_MASK, off = a & ISS_BLOCK_MASK;
    if (!plain || !plain->bytes[b] || off + static_cast<std::uint32_t>(size) > ISS_BLOCK_MASK + 1) return nullptr;
    const std::uint64_t slow = write ? plain->write_slow[b] : plain->read_slow[b];
    const std::uint64_t granules = (std::uint64_t{1} << (off >> ISS_GRANULE_SHIFT)) |
                                   (std::uint64_t{1} << ((off + static_cast<std::uint32_t>(size) - 1) >> ISS_GRANULE_SHIFT));
    return (slow & granules) ? nullptr : plain->bytes[b] + off;
}

// Code mostly runs where every byte was fetched before: the interpreter's fetch window may cover
// the run of read-flagged bytes around PC, as far as the simulator serves them directly. (It is
// forgotten at every entry into the interpreter, so a cleared flag is seen at the next one.)
void OpenFetchWindow(IssContext& c, std::uint32_t a) {
    constexpr std::uint32_t kReach = 256;
    // The window found last stands while no flag was cleared (new flags only widen a run).
    FetchWindow& w = g_voth.window;
    const IssPages* plain = SIM_PlainPages();
    const std::uint32_t b = (a >> ISS_BLOCK_SHIFT) & ISS_BLOCK_INDEX_MASK, off = a & ISS_BLOCK_MASK;
    if (w.bytes && w.generation == g_voth.generation && plain && plain->bytes[b] == w.block && a - w.base < w.limit) {
        c.fetch_window = w.bytes;
        c.fetch_base = w.base;
        c.fetch_limit = w.limit;
        return;
    }
    const std::uint8_t* f = g_voth.flags[b].get();
    if (!plain || !plain->bytes[b] || !f || off == ISS_BLOCK_MASK) return;
    const std::uint64_t slow = plain->read[b] ? 0 : plain->read_slow[b];
    auto served = [&](std::uint32_t o) { return !((slow >> (o >> ISS_GRANULE_SHIFT)) & 1) && (f[o] & kReadFlag); };
    if (!served(off) || !served(off + 1)) return;
    std::uint32_t lo = off, hi = off + 1;
    while (lo > 0 && off - lo < kReach && served(lo - 1)) --lo;
    while (hi < ISS_BLOCK_MASK && hi - off < kReach && served(hi + 1)) ++hi;
    w = FetchWindow{plain->bytes[b], plain->bytes[b] + lo, (a & ~ISS_BLOCK_MASK) + lo, hi - lo, g_voth.generation};
    c.fetch_window = w.bytes;
    c.fetch_base = w.base;
    c.fetch_limit = w.limit;
}

std::int32_t RecordingFetch() {
    IssContext& c = ISS_Context();
    const std::uint32_t a = c.reg[ISS_PC] & c.address_mask;
    Note(a, 2, kReadFlag);
    OpenFetchWindow(c, a);
    if (const std::uint8_t* p = PlainBytes(a, 2, false)) {
        c.reg[ISS_PC] = (c.reg[ISS_PC] + 2) & c.width_mask;
        return static_cast<std::int32_t>(std::uint32_t{p[0]} << 8 | p[1]);
    }
    return g_voth.fetch();
}

void RecordingRead(std::uint32_t a, int width, std::uint32_t* value, std::uint32_t known, std::uint32_t* valueKnown) {
    Note(a, width, kReadFlag);
    if (const std::uint8_t* p = PlainBytes(a, width, false); p && width <= 2) {
        *value = width == 1 ? p[0] : std::uint32_t{p[0]} << 8 | p[1];
        *valueKnown = 0xFFFFFFFFu;
        return;
    }
    g_voth.read(a, width, value, known, valueKnown);
}

void RecordingWrite(std::uint32_t a, int width, std::uint32_t value, std::uint32_t known, std::uint32_t valueKnown) {
    Note(a, width, kWriteFlag);
    if (std::uint8_t* p = PlainBytes(a, width, true); p && width <= 2) {
        if (width == 1) p[0] = static_cast<std::uint8_t>(value);
        else p[0] = static_cast<std::uint8_t>(value >> 8), p[1] = static_cast<std::uint8_t>(value);
        return;
    }
    g_voth.write(a, width, value, known, valueKnown);
}

// The simulator's routines as the back end installed them, with the recorders in front; the
// granules that still have flags to record leave the direct path.
void Overlay(IssContext& c) {
    if (g_voth.regions.empty()) return;
    g_voth.fetch = c.fetch;
    g_voth.read = c.read;
    g_voth.write = c.write;
    c.fetch = RecordingFetch;
    c.read = RecordingRead;
    c.write = RecordingWrite;
    if (!c.pages) return;   // every access takes the routines already
    if (!g_voth.pages) g_voth.pages = std::make_unique<IssPages>();
    IssPages& p = *g_voth.pages;
    std::memcpy(&p, c.pages, sizeof p);
    for (std::uint32_t b = 0; b < ISS_BLOCKS; ++b) {
        // A byte's read flag is noted at its first fetch: code decoded then may run again.
        p.decode_ok[b] = g_voth.needRead[b] & ~c.pages->read_slow[b];
        if (!(g_voth.needRead[b] | g_voth.needWrite[b])) continue;
        p.read_slow[b] |= g_voth.needRead[b];
        p.write_slow[b] |= g_voth.needWrite[b];
        if (p.read_slow[b]) p.read[b] = nullptr;
        if (p.write_slow[b]) p.write[b] = nullptr;
    }
    c.pages = &p;
}

void SetRegion(std::uint32_t start, std::uint32_t end, bool flagged) {
    start &= kSpaceMask;
    end &= kSpaceMask;
    if (end < start) return;
    std::vector<Region> kept;
    for (const Region& r : g_voth.regions) {
        if (r.end < start || r.start > end) {
            kept.push_back(r);
            continue;
        }
        if (r.start < start) kept.push_back({r.start, start - 1});
        if (r.end > end) kept.push_back({end + 1, r.end});
    }
    if (flagged) kept.push_back({start, end});
    g_voth.regions = std::move(kept);
    // Memory that leaves the flag memory forgets its flags.
    if (!flagged)
        for (std::uint32_t b = start >> ISS_BLOCK_SHIFT; b <= (end >> ISS_BLOCK_SHIFT); ++b) {
            std::uint8_t* block = g_voth.flags[b].get();
            if (!block) continue;
            const std::uint32_t from = std::max(start, b << ISS_BLOCK_SHIFT) & ISS_BLOCK_MASK;
            const std::uint32_t to = std::min(end, (b << ISS_BLOCK_SHIFT) | ISS_BLOCK_MASK) & ISS_BLOCK_MASK;
            std::memset(block + from, 0, to - from + 1);
        }
    Recompute(start, end);
}

// ---- The counter -------------------------------------------------------------------------

void Count() {
    const std::uint64_t now = ISS_InstructionsRun();
    g_voth.counter += static_cast<std::int64_t>(now - g_voth.counted) * (kUnitsPerSecond / g_voth.frequency);
    g_voth.counted = now;
}

// The clocks go to the adapter's counter divided by the prescaler; the other inputs (the cycle,
// trigger, external and pulse lines, and none) carry no edges here.
enum CounterInput : std::uint8_t { kCpuClock = 1, kBusClock = 2, kVco = 8 };

void RouteCounterInput() {
    const std::uint8_t i = g_voth.counterInput;
    const bool clock = i == kCpuClock || i == kBusClock || i == kVco;
    LINK_CounterModelInput().frequencyMilliHz =
        clock ? std::uint64_t{g_voth.frequency} * 1000 / std::max<std::uint8_t>(g_voth.counterPrescale, 1) : 0;
}

// ---- Exceptions --------------------------------------------------------------------------

std::uint32_t Vector(std::uint32_t number) {
    const IssContext& c = ISS_Context();
    std::uint32_t v = 0;
    if (c.advanced) SIM_AccessRead(0, number * 4, 4, SIM_UNTIMED, &v);
    else SIM_AccessRead(0, number * 2, 2, SIM_UNTIMED, &v);
    return v & kSpaceMask;
}

void TakeNmi() {
    IssContext& c = ISS_Context();
    ISS_ExecuteFromBuffer(c.reg[ISS_PC], nullptr, 0);   // the exception frame
    c.reg[ISS_CCR] |= 0x80;
    c.reg[ISS_PC] = Vector(kNmiVector);
}

void ResetCpu() {
    IssContext& c = ISS_Context();
    c.reg[ISS_CCR] |= 0x80;
    c.reg[ISS_PC] = Vector(0);
}

std::int64_t Quantised(std::int64_t t) {
    if (t < kPulseStep) return kPulseStep;
    return (t + kPulseStep - 1) / kPulseStep * kPulseStep;
}

void ExceptionLines(LinkMessage* m) {
    std::uint8_t* d = m->data();
    if (m->bytes[LM_SUBCODE] != 0) {
        LINK_SimVothSinglePulse(m->bytes[LM_SUBCODE] == 2 ? std::int64_t{LINK_Get32(m, LM_ADDRESS)} : -1);
        return;
    }
    // The generator runs in whole microseconds: the width and period it takes go back.
    for (int at : {0, 8}) {
        std::int64_t t;
        std::memcpy(&t, d + at, sizeof t);
        t = Quantised(t);
        std::memcpy(d + at, &t, sizeof t);
    }
    g_voth.log.lines.assign(d, d + kLineBytes);
}

// ---- Messages ----------------------------------------------------------------------------

void SetMode(LinkMessage* m) {
    const std::uint8_t mode = m->bytes[LM_SUBCODE];
    if (mode == 255) {
        g_voth.log.config.assign(m->data(), m->data() + kConfigLength);
        return;
    }
    g_voth.log.mode = mode;
    Count();
    if (mode == 0) {
        ISS_Context().run = 0;
        return;
    }
    ISS_HandleMessage(m, 16, -1);
    if (mode == 2) {   // Go: out of reset and running
        LINK_SimVothTraceGo();
        ResetCpu();
        ISS_Context().run = 1;
        g_voth.lastStart = g_voth.counter;
    }
    m->bytes[LM_STATUS] = 1;
    LINK_Put16(m, LM_ANSWER, 0);
}

// A run that ended on a written break code stops at the breakpoint, not behind its code.
void FollowStop() {
    IssContext& c = ISS_Context();
    const bool running = c.run != 0;
    if (g_voth.running && !running) {
        const std::uint32_t at = c.reg[ISS_PC] - kSoftBreakLength;
        if (g_voth.softBreaks.count(at)) c.reg[ISS_PC] = at;
    }
    g_voth.running = running;
}

void Poll(LinkMessage* m) {
    ISS_HandleMessage(m, 16, -1);
    FollowStop();
    LINK_SimVothTraceFollow(ISS_Context().run != 0);
    Count();
    std::uint8_t* d = m->data();
    d[0] = static_cast<std::uint8_t>((ISS_Context().run ? LINK_STATE_RUNNING : 0) | LINK_STATE_POWER);
    d[1] = LINK_SimVothTraceState();
    d[2] = d[3] = 0;
}

void FlagRead(LinkMessage* m) {
    const std::uint32_t start = LINK_Get32(m, LM_ADDRESS) & kSpaceMask;
    const std::uint32_t length = std::min<std::uint32_t>(LINK_Get32(m, LM_LENGTH), LINK_DATA_SIZE / 2);
    // Runs of equal bytes as (0x80 | count, byte), one pair per at most 127 bytes.
    std::uint8_t* out = m->data();
    for (std::uint32_t i = 0; i < length;) {
        const std::uint32_t a = (start + i) & kSpaceMask;
        const std::uint8_t f = Peek(a);
        std::uint32_t n = 1;
        while (i + n < length && n < 127 && Peek((start + i + n) & kSpaceMask) == f) ++n;
        *out++ = static_cast<std::uint8_t>(0x80 | n);
        *out++ = f;
        i += n;
    }
}

void FlagWrite(LinkMessage* m) {
    const std::uint32_t start = LINK_Get32(m, LM_ADDRESS) & kSpaceMask;
    const std::uint32_t length = LINK_Get32(m, LM_LENGTH);
    const std::uint8_t value = m->data()[0], mask = m->data()[1];
    g_voth.log.flagWrites.push_back({start, length, value, mask});
    if (length == 0) return;
    const std::uint32_t end = (start + length - 1) & kSpaceMask;
    for (std::uint32_t i = 0; i < length; ++i) {
        const std::uint32_t a = (start + i) & kSpaceMask;
        if (!InRegion(a)) continue;
        std::uint8_t& f = FlagByte(a);
        f = static_cast<std::uint8_t>((f & ~mask) | (value & mask & (kReadFlag | kWriteFlag)));
    }
    Recompute(start, end < start ? kSpaceMask : end);
}

// Whether the trigger logic breaks the program on a data access to bytes of break-memory flag
// `flag` in the trigger unit's current level: the break lines carry the flag's codes, _ST0 the
// direction, the foreground line is high (the program runs) and every other input is low. Without
// a trigger program nothing breaks.
bool TriggerBreaks(std::uint8_t flag, bool read) {
    const std::vector<std::uint8_t>& control = g_voth.log.controlBlock;
    if (control.size() < static_cast<std::size_t>(kMuxSelections + kMultiplexers)) return false;
    std::uint32_t address = read ? kReadStatus : 0;
    for (int n = 0; n < kMultiplexers; ++n) {
        const std::uint8_t select = control[static_cast<std::size_t>(kMuxSelections + n)];
        const int line = select < 5 ? kMuxWindow[n][select] : -1;
        bool high = line == kForegroundLine;
        for (int code = 0; code < 4; ++code) high = high || (line == kBreakLines[code] && (flag >> code & 1));
        if (high) address |= 1u << (4 + n);
    }
    const std::size_t word = std::size_t{LINK_SimVothTrace().level} * kTriggerLevelWords + address;
    const std::vector<std::uint32_t>& ram = g_voth.log.triggerRam;
    return word < ram.size() && (ram[word] & kTriggerBreakBit);
}

// The simulator stops at the accesses whose break-memory flags the trigger logic breaks on.
void PushBreakMemory() {
    std::vector<SimAccessBreak> ranges;
    for (const BreakRange& r : g_voth.breakMemory) {
        const std::uint32_t kinds = (TriggerBreaks(r.flag, true) ? SIM_BREAK_READ : 0) |
                                    (TriggerBreaks(r.flag, false) ? SIM_BREAK_WRITE : 0);
        if (!kinds) continue;
        SimAccessBreak b;
        b.start = r.start;
        b.end = r.end;
        b.kinds = kinds;
        ranges.push_back(std::move(b));
    }
    SIM_SetAccessBreakRanges(std::move(ranges), {});
    SIM_RebuildAccessMap();
}

void SetBreakRange(std::uint32_t start, std::uint32_t end, std::uint8_t flag) {
    std::vector<BreakRange> kept;
    for (const BreakRange& r : g_voth.breakMemory) {
        if (r.end < start || r.start > end) {
            kept.push_back(r);
            continue;
        }
        if (r.start < start) kept.push_back({r.start, start - 1, r.flag});
        if (r.end > end) kept.push_back({end + 1, r.end, r.flag});
    }
    if (flag) kept.push_back({start, end, flag});
    g_voth.breakMemory = std::move(kept);
}

void BreakTable(const LinkMessage* m) {
    const std::uint32_t kind = LINK_Get32(m, LM_ADDRESS);
    const std::uint32_t n = std::min<std::uint32_t>(LINK_Get32(m, LM_ACCESS), LINK_DATA_SIZE / kBreakEntrySize);
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint8_t* p = m->data() + kBreakEntrySize * i;
        std::uint32_t w[4];
        for (int k = 0; k < 4; ++k)
            w[k] = std::uint32_t{p[4 * k]} | std::uint32_t{p[4 * k + 1]} << 8 | std::uint32_t{p[4 * k + 2]} << 16 |
                   std::uint32_t{p[4 * k + 3]} << 24;
        const std::uint16_t id = static_cast<std::uint16_t>(p[18] | p[19] << 8);
        g_voth.log.breakEntries.push_back({kind, w[0], w[1], w[2], w[3], p[16], p[17], id});
        if (w[1] >= w[0]) SetBreakRange(w[0] & kSpaceMask, std::min(w[1], kSpaceMask), p[16]);
    }
    PushBreakMemory();
}

void MapperRequest(LinkMessage* m) {
    const std::uint8_t sub = m->bytes[LM_SUBCODE];
    if (sub == kMapBreakTable) {
        BreakTable(m);
        return;
    }
    const std::uint32_t start = LINK_Get32(m, LM_ADDRESS), end = LINK_Get32(m, LM_ACCESS);
    if (sub == kMapReadFlag || sub == kMapWriteFlag || sub == kMapNoFlag) SetRegion(start, end, sub != kMapNoFlag);
    // The mapper takes the range as asked.
    LINK_Put32(m, LM_DATA, start);
    LINK_Put32(m, LM_DATA + 4, end);
    LINK_Put32(m, LM_DATA + 8, LINK_Get32(m, LM_LENGTH));
}

void ModuleList(LinkMessage* m) {
    std::uint8_t* d = m->data();
    std::uint16_t length = 0;
    for (std::uint32_t size : g_voth.settings.banks) {
        if (length + 16 > LINK_DATA_SIZE) break;
        std::uint8_t* e = d + length;
        std::memset(e, 0, 16);
        std::memcpy(e, &size, 4);
        e[8] = 10;   // ns
        e[9] = 0;    // SYNC
        e[10] = 16;
        length = static_cast<std::uint16_t>(length + 16);
    }
    LINK_Put16(m, LM_ANSWER, length);
}

// A coded chunk of the trigger RAM at its byte offset; a malformed one is refused.
void TriggerRam(LinkMessage* m) {
    const std::uint32_t offset = LINK_Get32(m, LM_ADDRESS), length = LINK_Get32(m, LM_LENGTH);
    std::vector<std::uint32_t> coded(LINK_DATA_SIZE / 4);
    std::memcpy(coded.data(), m->data(), coded.size() * 4);
    const std::vector<std::uint32_t> words = LINK_UnpackTriggerWords(coded.data(), coded.size(), length / 4);
    if (words.empty() || length > LINK_TRIGGER_CHUNK || offset % 4) {
        m->bytes[LM_STATUS] = 0xFF;
        return;
    }
    auto& ram = g_voth.log.triggerRam;
    if (ram.size() < (offset + length) / 4) ram.resize((offset + length) / 4);
    std::copy(words.begin(), words.end(), ram.begin() + offset / 4);
    ++g_voth.log.triggerChunks;
}


// Software breakpoints in batches of 28-byte entries: the opcode's length, the address and its
// access, the break code at 20 and the saved code at 24; byte 1 answers 1 for an entry done.
// Sub-code 1 tests that the code can be written (and leaves it), 2 writes the break code keeping
// the code it replaces, 3 writes the saved code back.
enum : std::uint8_t { kSoftTest = 1, kSoftSet = 2, kSoftRestore = 3 };
constexpr int kSoftEntry = 28, kSoftCode = 4;

bool MemoryAccess(std::uint8_t command, std::uint32_t address, std::uint32_t access, std::uint8_t* bytes, int n) {
    LinkMessage x{};
    x.bytes[LM_COMMAND] = command;
    LINK_Put32(&x, LM_ADDRESS, address);
    LINK_Put32(&x, LM_ACCESS, access);
    LINK_Put32(&x, LM_LENGTH, static_cast<std::uint32_t>(n));
    x.bytes[LM_WIDTH] = 1;
    if (command == LINK_CMD_WRITE) std::memcpy(x.data(), bytes, static_cast<std::size_t>(n));
    ISS_HandleMessage(&x, 16, -1);
    if (x.bytes[LM_STATUS] != 1) return false;
    if (command == LINK_CMD_READ) std::memcpy(bytes, x.data(), static_cast<std::size_t>(n));
    return true;
}

// Writes the code and reads it back: whether it took.
bool WriteVerified(std::uint32_t address, std::uint32_t access, const std::uint8_t* code, int n) {
    std::uint8_t put[kSoftCode], back[kSoftCode];
    std::memcpy(put, code, static_cast<std::size_t>(n));
    return MemoryAccess(LINK_CMD_WRITE, address, access, put, n) && MemoryAccess(LINK_CMD_READ, address, access, back, n) &&
           std::memcmp(put, back, static_cast<std::size_t>(n)) == 0;
}

void SoftBreak(LinkMessage* m) {
    const int count = m->bytes[LM_PARAM1];
    for (int i = 0; i < count && (i + 1) * kSoftEntry <= static_cast<int>(LINK_DATA_SIZE); ++i) {
        std::uint8_t* e = m->data() + kSoftEntry * i;
        const int n = std::clamp<int>(e[0], 1, kSoftCode);
        const int at = LM_DATA + kSoftEntry * i;
        const std::uint32_t address = LINK_Get32(m, at + 4), access = LINK_Get32(m, at + 8);
        std::uint8_t original[kSoftCode] = {};
        bool done = MemoryAccess(LINK_CMD_READ, address, access, original, n);
        switch (m->bytes[LM_SUBCODE]) {
        case kSoftTest: done = done && WriteVerified(address, access, e + 20, n) && WriteVerified(address, access, original, n); break;
        case kSoftSet:
            if (done) std::memcpy(e + 24, original, static_cast<std::size_t>(n));
            done = done && WriteVerified(address, access, e + 20, n);
            break;
        case kSoftRestore: done = WriteVerified(address, access, e + 24, n); break;
        default: done = false; break;
        }
        if (done) {
            ISS_ForgetDecodes();
            if (m->bytes[LM_SUBCODE] == kSoftSet) g_voth.softBreaks.insert(address);
            if (m->bytes[LM_SUBCODE] == kSoftRestore) g_voth.softBreaks.erase(address);
        }
        e[1] = done ? 1 : 0;
    }
    m->bytes[LM_STATUS] = 1;
}
}  // namespace

SimVothSettings& LINK_SimVoth() { return g_voth.settings; }

std::vector<std::vector<std::uint8_t>> LINK_SimVothInfoBanks() {
    using Records = std::initializer_list<std::pair<std::uint8_t, std::string>>;
    auto bank = [](Records records) {
        std::vector<std::uint8_t> b;
        for (const auto& [kind, value] : records) {
            b.push_back(kind);
            b.push_back(static_cast<std::uint8_t>(value.size()));
            b.insert(b.end(), value.begin(), value.end());
        }
        b.resize(256, 0);
        return b;
    };
    const std::string operatingTime = std::string("\x00\x01\x5F\xCD", 4);   // 90,061 s of operating time
    return {{},
            bank({{1, "1.0"}, {3, "SIM-0001"}, {4, "2003-07-11"}, {7, operatingTime}, {128, "H8S/2655"}, {131, "16 MB"},
                  {134, "\x2A"}}),
            bank({{1, "1.0"}, {128, "40 MHz"}, {129, "256K"}, {6, "simulated"}}),
            bank({{1, "1.0"}, {3, "SIM-0002"}, {128, "1 MB"}, {129, "0 ws"}, {2, "no mapper"}}),
            bank({{128, "H8S/2377"}, {129, "0312"}})};
}

int LINK_SimVothAnswer(LinkMessage* m) {
    ISS_SetRoutineOverlay(Overlay);
    if (LINK_SimVothTraceAnswer(m)) return 1;
    m->bytes[LM_STATUS] = 1;
    std::uint8_t* d = m->data();
    switch (m->bytes[LM_COMMAND]) {
    case LINK_CMD_SET_MODE: SetMode(m); break;
    case LINK_CMD_STATUS: Poll(m); break;
    case LINK_CMD_COUNTER:
        Count();
        std::memcpy(d, &g_voth.counter, 8);
        std::memcpy(d + 8, &g_voth.lastStart, 8);
        break;
    case LINK_CMD_VCO: {
        const std::uint32_t f = LINK_Get32(m, LM_DATA);
        Count();
        if (f) g_voth.frequency = f;
        g_voth.log.frequency = g_voth.frequency;
        RouteCounterInput();
        LINK_Put32(m, LM_DATA, g_voth.frequency);
        break;
    }
    case LINK_CMD_EXCEPTION_LINES: ExceptionLines(m); break;
    case LINK_CMD_PLAN: MapperRequest(m); break;
    case LINK_CMD_COUNTER_SELECT:
        g_voth.log.counterSelects.push_back(std::uint32_t{m->bytes[LM_SUBCODE]} << 8 | m->bytes[LM_PARAM1]);
        g_voth.counterInput = m->bytes[LM_SUBCODE];
        g_voth.counterPrescale = m->bytes[LM_PARAM1];
        RouteCounterInput();
        break;
    case LINK_CMD_MODULE_LIST: ModuleList(m); break;
    case LINK_CMD_FLAG_READ: FlagRead(m); break;
    case LINK_CMD_FLAG_WRITE: FlagWrite(m); break;
    case LINK_CMD_VERSION: {
        std::memset(d, 0, LINK_VERSION_MODULES + LINK_MODULE_LIST_MAX);
        std::strcpy(reinterpret_cast<char*>(d), "SIMULATED VOTH");
        d[16] = g_voth.settings.version;
        d[17] = g_voth.settings.cpuType;
        const auto& modules = g_voth.settings.modules;
        std::copy_n(modules.begin(), std::min<std::size_t>(modules.size(), LINK_MODULE_LIST_MAX - 1), d + LINK_VERSION_MODULES);
        break;
    }
    case LINK_CMD_WRITE_REGISTER: ISS_WriteControllerRegister(m); break;
    case LINK_CMD_SNOOP_UPLOAD: case LINK_CMD_SNOOP_PROGRAM: case LINK_CMD_SNOOP_STATUS: LINK_SimSnoopAnswer(m); break;
    case LINK_CMD_TRIGGER_RAM: TriggerRam(m); break;
    case LINK_CMD_SOFT_BREAK: SoftBreak(m); break;
    case LINK_CMD_PC_SNOOP: LINK_SimVothPcSnoop(m); break;
    case LINK_CMD_TRIGGER_BLOCK:
        // The control block ends a programming: the break memory's stops follow the new program.
        g_voth.log.controlBlock.assign(d, d + std::min<std::uint32_t>(LINK_Get32(m, LM_LENGTH), LINK_TRIGGER_CONTROL));
        PushBreakMemory();
        break;
    case LINK_CMD_CONTROLLER_READ: {
        const std::uint32_t bank = LINK_Get32(m, LM_ADDRESS) >> 16, length = std::min<std::uint32_t>(LINK_Get32(m, LM_LENGTH), 256);
        const auto& banks = g_voth.settings.infoBanks;
        std::memset(d, 0, length);
        if (bank < banks.size()) std::memcpy(d, banks[bank].data(), std::min<std::size_t>(length, banks[bank].size()));
        break;
    }
    case LINK_CMD_GO:
        Count();
        g_voth.lastStart = g_voth.counter;
        LINK_SimVothTraceGo();
        ISS_HandleMessage(m, 16, -1);
        g_voth.running = true;
        FollowStop();
        break;
    case LINK_CMD_BREAK:
        ISS_HandleMessage(m, 16, -1);
        LINK_SimVothTraceFollow(ISS_Context().run != 0);
        break;
    case LINK_CMD_READ: case LINK_CMD_WRITE: case LINK_CMD_READ_REGISTERS: case LINK_CMD_STEP:
        ISS_HandleMessage(m, 16, -1);
        break;
    default:
        return 0;
    }
    return 1;
}

const SimVothLog& LINK_SimVothLog() { return g_voth.log; }

void LINK_SimVothSinglePulse(std::int64_t width) {
    const std::vector<std::uint8_t>& l = g_voth.log.lines;
    const std::uint8_t line = l.size() == kLineBytes ? l[kPulseLine] : 0;
    g_voth.log.pulses.push_back(line);
    g_voth.log.pulseTimes.push_back(HOST_GetTickCount());
    g_voth.log.pulseWidths.push_back(width);
    if (line == kLineNmi && l[kEnableNmi]) TakeNmi();
    if (line == kLineReset && l[kEnableReset]) ResetCpu();
}

void LINK_SimVothDriveTriggerBus() { ++g_voth.log.busTriggers; }

std::uint8_t LINK_SimVothFlag(std::uint32_t a) { return Peek(a & kSpaceMask); }

void LINK_ResetSimVothForTests() {
    g_voth = VothState{};
    LINK_ResetSimSnoopForTests();
    ISS_SetRoutineOverlay(nullptr);
    LINK_ResetSimVothPcSnoop();
    LINK_ResetSimVothTraceForTests();
}
