// Data.Test: a toggle test that inverts every byte and restores it, and pattern tests that write
// a prime-period pattern or pseudo-random words and verify them. The first mismatch is reported
// with the expected and the found byte.
#include "views/data/datatest.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/args.h"
#include "core/cmd.h"
#include "core/error.h"
#include "core/timing.h"
#include "debug/access.h"
#include "expr/genfunc.h"
#include "expr/genfunc_neighbours.h"
#include "link/emu_state.h"
#include "link/message.h"
#include "views/data/pattern.h"
#include "views/data_args.h"
#include "win/msgline.h"

namespace {

constexpr std::uint32_t kBlock = 4096;
constexpr std::uint32_t kPrimePeriod = 253;
constexpr std::uint32_t kPseudoSeed = 1;
constexpr std::int64_t kEndless = -1;

enum Mode : int { kToggle = 0, kPrime = 1, kRandom = 2, kPseudoRandom = 3 };

struct Options {
    int mode = kToggle;
    std::int64_t passes = 1;
    bool readOnly = false, writeOnly = false, noBreak = false;
    int width = 1;
} g_options;

int SetMode(CommandValue v) {
    g_options.mode = static_cast<int>(v);
    return 1;
}
int SetWidth(CommandValue v) {
    g_options.width = static_cast<int>(v);
    return 1;
}
int SetFlag(CommandValue v) {
    (v == 0 ? g_options.readOnly : v == 1 ? g_options.writeOnly : g_options.noBreak) = true;
    return 1;
}
constexpr CommandEntry kEnd{0, nullptr, nullptr, nullptr, 0, nullptr, nullptr};
const CommandEntry kRepeatPrompt[] = {{CMD_REMEMBER, nullptr, nullptr, "<repeat> ", 0, nullptr, nullptr}, kEnd};
int SetRepeat(CommandValue) {
    const std::uint32_t t = CBF_ReadOptionalValue(PAR_BITS_INTCLASS, kRepeatPrompt);
    g_options.passes = (t & PAR_BIT_EMPTY) ? kEndless : std::max<std::int64_t>(1, PAR_Result().value.i);
    return 1;
}
constexpr std::uint32_t K = CMD_KEYWORD;
const CommandEntry kOptions[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {K, "T", "TOGGLE", " Toggle  ", kToggle, SetMode, nullptr},
    {K, "P", "PRIME", "  Prime  ", kPrime, SetMode, nullptr},
    {K, "RANDOM", nullptr, " RANDOM  ", kRandom, SetMode, nullptr},
    {K, "PRANDOM", nullptr, " PRANDOM ", kPseudoRandom, SetMode, nullptr},
    {K, "R", "REPEAT", " Repeat  ", 0, SetRepeat, nullptr},
    {K, "RO", "READONLY", "ReadOnly ", 0, SetFlag, nullptr},
    {K, "WO", "WRITEONLY", "WriteOnly", 1, SetFlag, nullptr},
    {K, "NB", "NOBREAK", " NoBreak ", 2, SetFlag, nullptr},
    {K, "B", "BYTE", "  Byte   ", 1, SetWidth, nullptr},
    {K, "W", "WORD", "  Word   ", 2, SetWidth, nullptr},
    {K, "L", "LONG", "  Long   ", 4, SetWidth, nullptr},
    {K, "Q", "QUAD", "  Quad   ", 8, SetWidth, nullptr},
    {K, "TB", "TBYTE", "  TByte  ", 3, SetWidth, nullptr},
    {K, "TW", "TWORD", "  TWord  ", 6, SetWidth, nullptr},
    kEnd,
};

// The pass's pattern data in the order of the blocks; both phases generate the same bytes.
class TestData {
public:
    TestData(int mode, std::uint32_t pass) : mode_(mode), offset_(pass % kPrimePeriod) {}
    void StartRange(std::uint32_t pass) { offset_ = pass % kPrimePeriod; }
    void Fill(std::uint8_t* out, std::uint32_t n) {
        if (mode_ == kPrime) {
            for (std::uint32_t i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>((offset_ + i) % kPrimePeriod);
            offset_ = (offset_ + n) % kPrimePeriod;
            return;
        }
        for (std::uint32_t i = 0; i < n; i += 4) {
            const auto v = static_cast<std::uint32_t>(DATA_Random());
            for (std::uint32_t k = 0; k < 4 && i + k < n; ++k) out[i + k] = static_cast<std::uint8_t>(v >> (24 - 8 * k));
        }
    }

private:
    int mode_;
    std::uint32_t offset_;
};

struct Progress {
    std::uint64_t done = 0, total = 1;
    std::string text;
    void Step(std::uint32_t n) {
        done += n;
        HOST_ShowBusyMessage(static_cast<int>(std::min<std::uint64_t>(done * 100 / total, 100)), text.c_str());
        if (HOST_CheckBreak(0)) DATA_Interrupted();
    }
};

void Read(AddressValue a, std::uint32_t n, std::uint8_t* out) {
    if (EMU_ReadMemoryBlock(a, n, g_options.width, out) != 1) EMU_RaiseError();
}

// The first difference as a reported mismatch; true when the test stops.
bool Compare(AddressValue a, const std::uint8_t* expected, const std::uint8_t* found, std::uint32_t n) {
    if (g_options.noBreak) return false;
    for (std::uint32_t i = 0; i < n; ++i) {
        if (expected[i] == found[i]) continue;
        const AddressValue at{a.offset + i, a.access};
        char address[40], text[96];
        EMU_FormatAddress(address, at);
        std::snprintf(text, sizeof text, "fail %02X/%02X at %s", expected[i], found[i], address);
        WIN_PrintInfo(text);
        PAR_Neighbours().found = 1;
        EMU_SetTrackProgramAddress(at);
        EMU_SetTrackDataAddress(at);
        return true;
    }
    return false;
}

bool ToggleBlock(AddressValue a, std::uint32_t n) {
    std::uint8_t kept[kBlock], inverted[kBlock], back[kBlock];
    Read(a, n, kept);
    for (std::uint32_t i = 0; i < n; ++i) inverted[i] = static_cast<std::uint8_t>(~kept[i]);
    EMU_WriteMemoryChecked(a, n, g_options.width, inverted, 0);
    Read(a, n, back);
    const bool failed = Compare(a, inverted, back, n);
    EMU_WriteMemoryChecked(a, n, g_options.width, kept, 0);
    if (failed) return true;
    Read(a, n, back);
    return Compare(a, kept, back, n);
}

template <class Block>
bool EachBlock(const std::vector<DataRange>& ranges, Progress& progress, Block block) {
    for (const DataRange& r : ranges) {
        for (std::uint64_t at = r.start.offset; at <= r.end;) {
            const std::uint32_t n = static_cast<std::uint32_t>(std::min<std::uint64_t>(kBlock, r.end - at + 1));
            if (block(r, AddressValue{static_cast<std::uint32_t>(at), r.start.access}, n)) return true;
            at += n;
            progress.Step(n);
        }
    }
    return false;
}

std::uint32_t Seed() { return g_options.mode == kRandom ? static_cast<std::uint32_t>(PAR_RandomNext()) : kPseudoSeed; }

// The transfers of a pattern pass go asynchronously, so that the link stays busy: each block's
// write or verifying read is started and its completion checks it. Completions come in the
// order of the starts, so that a read's expected bytes are the data's next bytes; the reads
// outstanding are remembered in a ring.
enum State : int { kRunning = 0, kMismatch = 1, kLinkError = 2 };
constexpr int kOutstandingReads = 10;
struct PendingRead {
    AddressValue address{};
    std::uint32_t length = 0;
    const DataRange* range = nullptr;
};
struct Transfers {
    bool active = false;   // a pass is running: completions of a broken test are ignored
    int state = kRunning;
    int failure = 0;       // the status of the transfer that failed
    PendingRead ring[kOutstandingReads];
    int started = 0, completed = 0;
    std::function<void(const DataRange&, std::uint32_t)> next;   // the data's next bytes into expected
    std::uint8_t expected[kBlock] = {}, found[kBlock] = {};
} g_transfers;
static_assert(LINK_RING_SLOTS <= kOutstandingReads, "every read the link holds has its place in the ring");

// Ends the pass's completions however the pass ends (a user break raises).
struct ActivePass {
    ActivePass() { g_transfers.active = true; }
    ~ActivePass() { g_transfers.active = false; }
    ActivePass(const ActivePass&) = delete;
    ActivePass& operator=(const ActivePass&) = delete;
};

void Failed(int status) {
    if (!g_transfers.active || g_transfers.state != kRunning) return;
    g_transfers.state = kLinkError;
    g_transfers.failure = status;
    EMU_SetError(status);
    EMU_ShowError();
}

void Written(LinkMessage* m, std::uintptr_t) {
    if (LINK_Status(m) != 1) Failed(LINK_Status(m));
}

void ReadBack(LinkMessage* m, std::uintptr_t) {
    Transfers& t = g_transfers;
    const PendingRead r = t.ring[t.completed++ % kOutstandingReads];
    if (!t.active || t.state != kRunning) return;
    if (LINK_Status(m) != 1) return Failed(LINK_Status(m));
    t.next(*r.range, r.length);
    // A read cut at a boundary of the memory map brings the rest in its own reads.
    const std::uint32_t piece = std::min(LINK_Get32(m, LM_LENGTH), r.length);
    std::memcpy(t.found, m->data(), piece);
    if (piece < r.length) {
        const AddressValue rest{r.address.offset + piece, r.address.access};
        const int status = EMU_ReadMemoryBlock(rest, r.length - piece, g_options.width, t.found + piece);
        if (status != 1) return Failed(status);
    }
    if (Compare(r.address, t.expected, t.found, r.length)) t.state = kMismatch;
}

// Waits for the transfers started; a failed one raises its error.
void Drain() {
    LINK_DrainCompletions();
    if (g_transfers.state != kLinkError) return;
    // Shown when it came: raised again, as the command's end.
    EMU_SetError(g_transfers.failure);
    EMU_RaiseError();
}

// One pass of a pattern test: true when a mismatch ended the test.
bool PatternPass(const std::vector<DataRange>& ranges, std::uint32_t pass, Progress& progress) {
    const std::uint32_t seed = Seed();
    Transfers& t = g_transfers;
    const ActivePass active;
    t.state = kRunning;
    TestData data(g_options.mode, pass);
    const DataRange* current = nullptr;
    t.next = [&](const DataRange& r, std::uint32_t n) {
        if (current != &r) {
            current = &r;
            data.StartRange(pass);
        }
        data.Fill(t.expected, n);
    };
    if (!g_options.readOnly) {
        DATA_SeedRandom(seed);
        EachBlock(ranges, progress, [&](const DataRange& r, AddressValue a, std::uint32_t n) {
            t.next(r, n);
            LINK_SetCompletion(EMU_WriteMemory(a, n, g_options.width, t.expected, 0, 1), Written, 0);
            return t.state != kRunning;
        });
        Drain();
    }
    if (g_options.writeOnly) return false;
    DATA_SeedRandom(seed);
    current = nullptr;
    data = TestData(g_options.mode, pass);
    t.started = t.completed = 0;
    EachBlock(ranges, progress, [&](const DataRange& r, AddressValue a, std::uint32_t n) {
        t.ring[t.started++ % kOutstandingReads] = PendingRead{a, n, &r};
        LINK_SetCompletion(EMU_ReadMemory(a, n, g_options.width, 1), ReadBack, 0);
        return t.state != kRunning;
    });
    Drain();
    return t.state == kMismatch;
}

}  // namespace

int DATA_TestCommand(std::intptr_t) {
    g_options = Options{};
    std::vector<DataRange> ranges;
    for (DataRange r = DATA_ReadRange(); r.given; r = DATA_ReadRange()) ranges.push_back(r);
    if (ranges.empty()) CBF_RaiseError("##cbf_morearg");
    CBF_SkipBlanks();
    CBF_ReadOptions(kOptions);
    CBF_EndOfArguments();
    const std::uint32_t w = static_cast<std::uint32_t>(g_options.width);
    for (const DataRange& r : ranges)
        if (r.end < r.start.offset || r.start.offset % w != 0 || (static_cast<std::uint64_t>(r.end) + 1) % w != 0)
            CBF_RaiseError("##cbf_serror");
    if (!CBF_ExecuteMode()) return 0;
    PAR_Neighbours().found = 0;
    // A single pass that reports nothing runs until the user breaks.
    if (g_options.noBreak && g_options.passes == 1) g_options.passes = kEndless;
    std::uint64_t bytes = 0;
    for (const DataRange& r : ranges) bytes += static_cast<std::uint64_t>(r.end - r.start.offset) + 1;
    HOST_ShowBusy();
    std::uint32_t pattern = 0;
    for (std::int64_t pass = 0; g_options.passes == kEndless || pass < g_options.passes; ++pass) {
        Progress progress;
        progress.total = std::max<std::uint64_t>(1, bytes * (g_options.mode != kToggle && !g_options.readOnly && !g_options.writeOnly ? 2 : 1));
        progress.text = g_options.passes == 1 ? std::string("Testing...") : "Testing... (" + std::to_string(pass + 1) + ")";
        const bool failed = g_options.mode == kToggle
                                ? EachBlock(ranges, progress, [](const DataRange&, AddressValue a, std::uint32_t n) { return ToggleBlock(a, n); })
                                : PatternPass(ranges, pattern, progress);
        if (failed) return 1;
        if (!g_options.readOnly) ++pattern;
    }
    WIN_PrintInfo("test passed.");
    return 1;
}
