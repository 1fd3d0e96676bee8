// The simulated VOTH controller's program-counter hit counters: it keeps the ranges the debugger
// downloads and counts every instruction the simulator executes into the range holding its
// address, or into position 0 when none does; a read hands the counters back coded and clears them.
#include <algorithm>

#include "link/iss_backend.h"
#include "link/message.h"
#include "link/pcsnoop_coding.h"
#include "link/simvoth.h"

namespace {

// More positions than the debugger's range table can hold are refused.
constexpr std::uint32_t kMaxPositions = 65536;
constexpr std::uint8_t kRefused = 0xFF;

struct Counted {
    std::uint32_t start, end, position;
};

struct PcSnoop {
    std::vector<std::uint32_t> starts, ends;   // as downloaded, per position
    std::vector<Counted> ranges;               // counting: by ascending start
    std::vector<std::uint32_t> counters;       // per position
};
PcSnoop g_snoop;

void Hit(std::uint32_t pc) {
    const auto& r = g_snoop.ranges;
    auto it = std::upper_bound(r.begin(), r.end(), pc, [](std::uint32_t a, const Counted& c) { return a < c.start; });
    std::uint32_t position = 0;
    if (it != r.begin() && pc <= (--it)->end) position = it->position;
    ++g_snoop.counters[position];
}

void Stop() {
    ISS_SetPcObserver(nullptr);
    g_snoop = PcSnoop{};
}

void Ranges(LinkMessage* m) {
    const std::uint32_t first = LINK_Get32(m, PCSNOOP_FIRST), count = LINK_Get32(m, PCSNOOP_COUNT);
    if (count > PCSNOOP_RANGE_BLOCK || first > kMaxPositions - count) {
        m->bytes[LM_STATUS] = kRefused;
        return;
    }
    if (g_snoop.starts.size() < first + count) g_snoop.starts.resize(first + count), g_snoop.ends.resize(first + count);
    for (std::uint32_t i = 0; i < count; ++i) {
        g_snoop.starts[first + i] = LINK_Get32(m, LM_DATA + 8 * static_cast<int>(i));
        g_snoop.ends[first + i] = LINK_Get32(m, LM_DATA + 8 * static_cast<int>(i) + 4);
    }
}

void Start() {
    PcSnoop& s = g_snoop;
    s.ranges.clear();
    for (std::uint32_t p = 0; p < s.starts.size(); ++p)
        if (s.starts[p] <= s.ends[p]) s.ranges.push_back({s.starts[p], s.ends[p], p});
    std::stable_sort(s.ranges.begin(), s.ranges.end(), [](const Counted& a, const Counted& b) { return a.start < b.start; });
    s.counters.assign(std::max<std::size_t>(s.starts.size(), 1), 0);
    ISS_SetPcObserver(Hit);
}

void Read(LinkMessage* m) {
    const std::uint32_t first = LINK_Get32(m, PCSNOOP_FIRST), count = LINK_Get32(m, PCSNOOP_COUNT);
    if (count > PCSNOOP_READ_BLOCK) {
        m->bytes[LM_STATUS] = kRefused;
        return;
    }
    std::vector<std::uint32_t> block(count, 0);
    for (std::uint32_t j = 0; j < count; ++j) {
        const std::uint64_t p = std::uint64_t{first} + j;
        if (p >= g_snoop.counters.size()) break;
        block[j] = g_snoop.counters[p];
        g_snoop.counters[p] = 0;
    }
    const std::vector<std::uint32_t> coded = LINK_PackSnoopCounters(block.data(), count);
    for (std::size_t i = 0; i < coded.size(); ++i) LINK_Put32(m, LM_DATA + 4 * static_cast<int>(i), coded[i]);
    LINK_Put16(m, PCSNOOP_REPLY_LENGTH, static_cast<std::uint16_t>(4 * coded.size()));
}

}  // namespace

std::vector<std::uint32_t> LINK_PackSnoopCounters(const std::uint32_t* v, std::uint32_t n) {
    std::vector<std::uint32_t> out;
    std::uint32_t i = 0;
    while (i < n) {
        // Literals up to the word that a run of equal words begins with, then that run.
        std::uint32_t k = i;
        while (k + 1 < n && v[k] != v[k + 1] && k - i < PCSNOOP_FIELD) ++k;
        std::uint32_t repeat = 0;
        while (k + 1 + repeat < n && v[k + 1 + repeat] == v[k] && repeat <= PCSNOOP_FIELD) ++repeat;
        out.push_back(repeat ? PCSNOOP_REPEAT | (repeat - 1) << 16 | (k - i) : k - i);
        out.insert(out.end(), v + i, v + k + 1);
        i = k + 1 + repeat;
    }
    return out;
}

void LINK_SimVothPcSnoop(LinkMessage* m) {
    switch (m->bytes[LM_SUBCODE]) {
    case PCSNOOP_SWITCH:
        // On: a download follows, and nothing is counted until it is taken over.
        Stop();
        break;
    case PCSNOOP_RANGES: Ranges(m); break;
    case PCSNOOP_START: Start(); break;
    case PCSNOOP_READ: Read(m); break;
    default: m->bytes[LM_STATUS] = kRefused; break;
    }
}

void LINK_ResetSimVothPcSnoop() { Stop(); }

bool LINK_SimVothPcSnoopCounting() { return !g_snoop.counters.empty(); }
