// The VOTH emulator counts program-counter hits per range itself: the ranges go down in lookup
// order, and at each gate end the counters come back run-length coded and share out the gate.
#include <algorithm>

#include "link/backend.h"
#include "link/emu_state.h"
#include "link/message.h"
#include "link/pcsnoop_coding.h"
#include "trace/perf/perf.h"

namespace {

// Drives the hit counters through link messages that Message builds and Send exchanges. A download
// switches counting on, sends the ranges in blocks and then starts the count; a read fetches the
// counters in blocks, decodes them and turns them into times and passes. Counter position j
// belongs to the range t.lookup[j] in both directions, so the lookup order has to stay the same
// between download and read.
constexpr std::uint32_t kShortLength = 16, kReadLength = 24, kBlockAnswer = 24;

// Waits for a result only if the transmit returned 0; a final status other than 1 is shown as an
// error and gives false.
bool Send(LinkMessage* m, std::uint32_t length, std::uint32_t answer) {
    int status = LINK_Transmit(m, LINK_Lengths(length, answer), 16);
    if (status == 0) status = LINK_WaitResult(m);
    if (status == 1) return true;
    EMU_SetError(status);
    EMU_ShowError();
    return false;
}

LinkMessage* Message(std::uint8_t sub, std::uint8_t flag) {
    LinkMessage* m = LINK_GetMessage();
    m->bytes[LM_COMMAND] = LINK_CMD_PC_SNOOP;
    m->bytes[LM_SUBCODE] = sub;
    m->bytes[PCSNOOP_FLAG] = flag;
    return m;
}

bool Switch(std::uint8_t on) { return Send(Message(PCSNOOP_SWITCH, on), kShortLength, kShortLength); }

}  // namespace

bool PERF_CountsOnEmulator() {
    const PerfSettings& p = PERF_Settings();
    return (LINK_SystemKind() & SK_VOTH) && p.method == PERF_BUSSNOOP && p.mode != PERF_OFF && !(p.mode & PERF_VALUE_MODES);
}

void PERF_DownloadSnoopCounters(const PerfTable& t) {
    if (!Switch(1)) return;
    // At least one entry goes out, so even an empty lookup sends a block that carries the
    // last-block flag.
    const std::uint32_t n = static_cast<std::uint32_t>(std::max(t.lookupCount, 1));
    for (std::uint32_t first = 0; first < n; first += PCSNOOP_RANGE_BLOCK) {
        const std::uint32_t count = std::min(PCSNOOP_RANGE_BLOCK, n - first);
        LinkMessage* m = Message(PCSNOOP_RANGES, first + count == n);
        LINK_Put32(m, PCSNOOP_FIRST, first);
        LINK_Put32(m, PCSNOOP_COUNT, count);
        for (std::uint32_t j = 0; j < count; ++j) {
            // Position 0 is "(other)", which holds no address.
            const bool other = first + j == 0 || first + j >= static_cast<std::uint32_t>(t.lookupCount);
            const PerfRange& r = t.ranges[static_cast<std::size_t>(other ? 0 : t.lookup[first + j])];
            // Each entry takes 8 bytes, start then end: j = 2 lies at LM_DATA + 16 and + 20.
            // "(other)" keeps its slot so that later positions still match the lookup.
            LINK_Put32(m, LM_DATA + 8 * static_cast<int>(j), other ? PERF_NOT_MEASURED : r.measuredStart);
            LINK_Put32(m, LM_DATA + 8 * static_cast<int>(j) + 4, other ? 0 : r.measuredEnd);
        }
        if (!Send(m, LINK_HEADER_SIZE + 8 * count, kBlockAnswer)) return;
    }
    Send(Message(PCSNOOP_START, 0), kShortLength, kShortLength);
}

void PERF_DisableSnoopCounters() { Switch(0); }

void PERF_ReadSnoopCounters(PerfTable& t, std::int64_t elapsedUs) {
    // Ranges that no counter reaches, or whose block fails, thus end with zero passes.
    std::fill(t.samples.begin(), t.samples.begin() + t.count, 0);
    const std::uint32_t n = static_cast<std::uint32_t>(t.lookupCount);
    std::vector<std::uint32_t> counters(PCSNOOP_READ_BLOCK);
    for (std::uint32_t first = 0; first < n; first += PCSNOOP_READ_BLOCK) {
        const std::uint32_t count = std::min(PCSNOOP_READ_BLOCK, n - first);
        LinkMessage* m = Message(PCSNOOP_READ, first + count == n);
        LINK_Put32(m, PCSNOOP_FIRST, first);
        LINK_Put32(m, PCSNOOP_COUNT, count);
        // A failed block ends the reading, but the counters already stored still share out the
        // gate.
        if (!Send(m, kReadLength, kReadLength)) break;
        // The reply never gives more counters than the block asked for.
        const int words = std::min<int>(LINK_Get16(m, PCSNOOP_REPLY_LENGTH), LINK_DATA_SIZE) / 4;
        std::vector<std::uint32_t> coded(static_cast<std::size_t>(words));
        for (int i = 0; i < words; ++i) coded[static_cast<std::size_t>(i)] = LINK_Get32(m, LM_DATA + 4 * i);
        // The decoder's result is divided by 4 to give whole counters; got may be below count.
        const int got = PERF_DecodeCounterBlock(coded.data(), words, counters.data(), static_cast<int>(count)) / 4;
        for (int j = 0; j < got; ++j)
            t.samples[static_cast<std::size_t>(t.lookup[first + static_cast<std::uint32_t>(j)])] = static_cast<std::int32_t>(counters[static_cast<std::size_t>(j)]);
    }
    std::int64_t total = 0;
    for (int i = 0; i < t.count; ++i) total += t.samples[static_cast<std::size_t>(i)];
    // Each hit's share of the gate in 32-bit fixed point.
    const std::uint64_t k = total ? (static_cast<std::uint64_t>(elapsedUs) << 32) / static_cast<std::uint64_t>(total) : 0;
    for (int i = 0; i < t.count; ++i) {
        PerfRange& r = t.ranges[static_cast<std::size_t>(i)];
        std::int32_t& c = t.samples[static_cast<std::size_t>(i)];
        // With 1000 us and 4 hits in total, 3 hits give 750. Both divisions round down, so with 3
        // hits in total one hit gives 333 and all three give 999.
        r.gateTime = static_cast<std::int32_t>((static_cast<std::uint64_t>(c) * k) >> 32);
        r.gatePasses = c;
        c = 0;
    }
}
