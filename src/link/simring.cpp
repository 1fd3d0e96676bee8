#include "link/simring.h"

#include <algorithm>
#include <cstring>

#include "link/analyzer_wire.h"
#include "link/iss_backend.h"
#include "link/message.h"
#include "sim/trace_rings.h"

namespace {

constexpr std::uint8_t kFifo = 0, kResetCounters = 1, kRefused = 0xFF;
constexpr std::uint16_t kCountAnswer = 8;
constexpr std::uint32_t kGroupMask = 0xFF;   // the upload's length word: blocks in its low byte

struct RingState {
    SimRingSettings settings;
    SimRingLog log;
    std::vector<RingRecord> memory;   // the oldest first, at most the depth
    bool full = false, armed = false;
    std::uint8_t mode = kFifo;
    std::uint32_t size = 0;
};
RingState g_ring;

void Clear() {
    g_ring.memory.clear();
    g_ring.full = false;
}

void Configure(const LinkMessage* m) {
    const std::uint8_t* b = m->bytes;
    g_ring.mode = b[ANACFG_MODE];
    g_ring.size = LINK_Get32(m, ANACFG_SIZE);
    const bool arm = b[ANACFG_RECORDING] != 0;
    // Arming starts a new recording; parameter 1 clears the counters.
    if (b[ANACFG_PARAMETER] == kResetCounters || (arm && !g_ring.armed)) Clear();
    g_ring.armed = arm;
}

void PldPiece(const LinkMessage* m) {
    const std::uint32_t at = LINK_Get32(m, LM_ADDRESS), length = std::min<std::uint32_t>(LINK_Get32(m, LM_LENGTH), LINK_DATA_SIZE);
    if (length == 0) {
        ++g_ring.log.pldEnds;
        return;
    }
    ++g_ring.log.pldPieces;
    std::vector<std::uint8_t>& pld = g_ring.log.pld;
    if (pld.size() < std::size_t{at} + length) pld.resize(std::size_t{at} + length);
    std::memcpy(pld.data() + at, m->data(), length);
}

// 0 when the message was answered, else the refusing status.
std::uint8_t AnalyzerMessage(LinkMessage* m) {
    const std::uint8_t sub = m->bytes[LM_SUBCODE];
    SimRingLog& log = g_ring.log;
    if (sub <= RING_CFG_READ)
        log.configs.push_back({sub, std::vector<std::uint8_t>(m->bytes + LM_COMMAND, m->bytes + LM_COMMAND + ANACFG_LENGTH)});
    switch (sub) {
    case RING_CFG_SET: Configure(m); break;
    case RING_CFG_TRIGGER: break;
    case RING_CFG_READ:
        std::memset(m->data(), 0, 4);
        m->data()[0] = g_ring.settings.pldWanted;
        break;
    case RING_CFG_PLD: PldPiece(m); break;
    case RING_CFG_CODE:
        if (g_ring.settings.refuseCode) return kRefused;
        std::memset(m->data(), 0, 4);
        m->data()[0] = g_ring.settings.hardwareCode;
        m->data()[1] = 1;   // a head answered
        break;
    case RING_CFG_HEAD: ++log.headStarts; break;
    case RING_CFG_JTAG:
    case RING_CFG_JTAG_READ: {
        // The head's answer comes back in place of the data sent.
        const std::uint32_t length = std::min<std::uint32_t>(LINK_Get32(m, LM_LENGTH), LINK_DATA_SIZE);
        log.jtag.emplace_back(m->data(), m->data() + length);
        break;
    }
    default: return kRefused;
    }
    return 0;
}

void Count(LinkMessage* m) {
    std::memset(m->data(), 0, kCountAnswer);
    LINK_Put32(m, LM_DATA, static_cast<std::uint32_t>(g_ring.memory.size()));
    m->data()[TRCOUNT_FULL] = g_ring.full ? 1 : 0;
    m->data()[TRCOUNT_STATE] = g_ring.armed ? 1 : 0;
    LINK_Put16(m, LM_ANSWER, kCountAnswer);
}

// Record index i of an upload: Fifo numbers the newest SIZE records from the oldest of them,
// Stack and Leach the memory from its start; past them a record of zeros.
RingRecord UploadRecord(std::uint32_t i) {
    const std::size_t n = g_ring.memory.size();
    const std::size_t shown = g_ring.mode == kFifo && g_ring.size ? std::min<std::size_t>(n, g_ring.size) : n;
    return i < shown ? g_ring.memory[n - shown + i] : RingRecord{};
}

// Blocks of 512 (the class word) as many as the length word's low byte, or (class word 0) as
// many records as the length word.
void Upload(LinkMessage* m) {
    ++g_ring.log.uploads;
    const std::uint32_t first = LINK_Get32(m, LM_ADDRESS), per = LINK_Get32(m, LM_ACCESS), length = LINK_Get32(m, LM_LENGTH);
    const std::uint32_t limit = LINK_DATA_SIZE / LINK_RING_RECORD;
    const std::uint32_t n = std::min(per ? (length & kGroupMask) * per : length, std::min(limit, LINK_RING_BLOCK));
    std::vector<RingRecord> records(n);
    for (std::uint32_t i = 0; i < n; ++i) records[i] = UploadRecord(first + i);
    std::size_t bytes = 0;
    if (m->bytes[LM_SUBCODE] == RING_UPLOAD_CODED) {
        std::vector<std::uint8_t> coded = LINK_RingPackBlock(records.data(), n);
        if (g_ring.settings.truncateUpload && !coded.empty()) coded.pop_back();
        bytes = std::min<std::size_t>(coded.size(), LINK_DATA_SIZE);
        std::memcpy(m->data(), coded.data(), bytes);
    } else {
        for (std::uint32_t i = 0; i < n; ++i) LINK_RingRawRecord(records[i], m->data() + i * LINK_RING_RECORD);
        bytes = std::size_t{n} * LINK_RING_RECORD;
    }
    LINK_Put16(m, LM_ANSWER, static_cast<std::uint16_t>(bytes));
}

}  // namespace

SimRingSettings& LINK_SimRing() { return g_ring.settings; }
const SimRingLog& LINK_SimRingLog() { return g_ring.log; }

int LINK_SimRingAnswer(LinkMessage* m) {
    std::uint8_t refused = 0;
    switch (m->bytes[LM_COMMAND]) {
    case LINK_CMD_ANALYZER: refused = AnalyzerMessage(m); break;
    case LINK_CMD_TRACE_COUNT: Count(m); break;
    // The CPU's registers are the simulator's, in the full answer form and its word addresses.
    case LINK_CMD_READ_REGISTERS: ISS_HandleMessage(m, 0, -1); break;
    case LINK_CMD_WRITE_REGISTER: ISS_WriteControllerRegister(m); break;
    case LINK_CMD_TRACE_UPLOAD:
        if (g_ring.settings.refuseUpload) refused = kRefused;
        else Upload(m);
        break;
    default: return 0;
    }
    m->bytes[LM_STATUS] = refused ? refused : 1;
    return 1;
}

void LINK_SimRingFeed(const std::vector<RingRecord>& records) {
    std::vector<RingRecord>& memory = g_ring.memory;
    memory.insert(memory.end(), records.begin(), records.end());
    const std::uint32_t depth = g_ring.settings.depth;
    if (memory.size() <= depth) return;
    // The memory keeps the newest records in Fifo mode, else the oldest.
    g_ring.full = true;
    const auto cut = static_cast<std::ptrdiff_t>(memory.size() - depth);
    if (g_ring.mode == kFifo) memory.erase(memory.begin(), memory.begin() + cut);
    else memory.resize(depth);
}

void LINK_SimRingTakeSimulatorTrace() {
    std::uint32_t count = 0;
    SIM_TraceRingRange(&count);
    std::vector<RingRecord> records;
    records.reserve(count);
    for (std::uint32_t age = count; age-- > 0;) {
        SimTraceRecord sim;
        if (SIM_TraceReadRecord(age, &sim) < 0) continue;
        RingRecord r;
        r.x = sim.address;
        for (int i = 0; i < 4; ++i) r.y |= std::uint32_t{sim.data[i]} << (8 * i);
        r.z = (sim.cycleClass & 0xFF) << RING_Z_KIND | (sim.size & 0xFF) << RING_Z_SIZE |
              (~sim.laneMask & 0xFF) << RING_Z_LANES;
        r.time = sim.timeStamp;
        records.push_back(r);
    }
    LINK_SimRingFeed(records);
}

std::uint32_t LINK_SimRingRecords() { return static_cast<std::uint32_t>(g_ring.memory.size()); }

void LINK_ResetSimRingForTests() { g_ring = RingState{}; }
