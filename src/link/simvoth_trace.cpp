/*
 * Turns the bus cycles in the simulator's trace ring into fixed-size records and answers the
 * analyzer messages from them, with all state in g_trace. A recording begins in Start, reached
 * from Configure when the target already runs or from LINK_SimVothTraceGo, and its cycles stay in
 * the ring until Stop. Stop has TakeRecords rebuild g_trace.memory from the ring, and Upload reads
 * that memory alone, so cycles still being recorded cannot be uploaded yet.
 * LINK_SimVothTraceAnswer picks the handler, which writes its answer into the message it was
 * given.
 */
#include "link/simvoth_trace.h"

#include <algorithm>
#include <cstring>

#include "link/column_code.h"
#include "cpu/iss.h"
#include "link/message.h"
#include "sim/memmap.h"
#include "sim/simtime.h"
#include "sim/trace_rings.h"

namespace {

constexpr std::uint8_t kFifo = 0;
constexpr std::uint8_t kResetCounters = 1;
constexpr std::uint16_t kDepthAnswer = 4;
constexpr std::uint8_t kRefused = 0xFF;
constexpr std::uint16_t kStatusAnswer = ANASTAT_RECORDS + 4, kCountAnswer = 8;

struct TraceState {
    SimVothTraceSettings settings;
    SimVothTraceLog log;
    // `armed` comes from the last configuration and survives a stop, so each later go records
    // again; `recording` is true only between Start and Stop.
    bool armed = false, autoArm = false, recording = false, full = false;
    bool autoStarted = false;   // a go started the recording by AutoArm
    bool ended = false;         // the recording ended by itself
    std::uint8_t mode = kFifo;
    std::uint32_t size = 0;
    bool poststore = false;
    std::vector<std::uint8_t> memory;   // the records with their extensions, oldest first
};
TraceState g_trace;

// Every stored record takes this many bytes whatever layout it is uploaded in, so a record's
// offset is its index times kStride.
constexpr std::uint32_t kStride = LINK_TRACE_RECORD_MAX;
std::uint32_t Records() { return static_cast<std::uint32_t>(g_trace.memory.size() / kStride); }

// The simulator's bus keeps the memory map's cycles; the emulator's trace memory is its ring.
void EnsureRing() {
    // A ring that is already larger is kept, which is one reason TakeRecords must trim to the
    // depth itself.
    if (SIM_TraceRingCapacity() >= g_trace.settings.depth) return;
    SIM_SetTraceDepths(g_trace.settings.depth, 0);
    SIM_ResizeTraceRing();
}

// One 16-bit bus cycle: lane 0 (the even byte) in raw byte 1, lane 1 in raw byte 0; the
// extension holds the program address the controller latched for a data access (the last fetch
// before it), -1 none.
void PutCycle(std::uint8_t* r, std::uint32_t address, std::uint32_t value, std::uint32_t size, std::uint32_t kind,
              std::uint64_t time, std::int64_t program) {
    // Clearing first matters: a fetch, or an access with no known program address, leaves the
    // extension's valid byte at 0.
    std::memset(r, 0, kStride);
    if (size == 1) {
        // A byte access shows its value on both lanes, and the strobe tells which one the address
        // selected.
        r[TRREC_DATA] = r[TRREC_DATA + 1] = static_cast<std::uint8_t>(value);
        r[TRREC_STROBES] = (address & 1) ? TRSTROBE_LANE1 : TRSTROBE_LANE0;
    } else {
        r[TRREC_DATA + 1] = static_cast<std::uint8_t>(value >> 8);
        r[TRREC_DATA] = static_cast<std::uint8_t>(value);
    }
    const bool write = kind == SIM_DATA_WRITE || kind == SIM_MODEL_WRITE;
    const std::uint8_t bus = kind == SIM_FETCH ? TRBUS_FETCH
                             : (kind == SIM_DATA_READ || kind == SIM_DATA_WRITE) ? TRBUS_CPU
                                                                                 : TRBUS_OTHER;
    r[TRREC_BUS_STATUS] = static_cast<std::uint8_t>(bus | (write ? TRBUS_WRITE : 0));
    // Address bits 0-1 ride in the top byte, bits 2-23 in the three below it.
    r[TRREC_ADDRESS] = static_cast<std::uint8_t>(address & 3);
    // Address 0x123456 gives the four bytes 02 12 34 54.
    r[TRREC_ADDRESS + 1] = static_cast<std::uint8_t>(address >> 16);
    r[TRREC_ADDRESS + 2] = static_cast<std::uint8_t>(address >> 8);
    r[TRREC_ADDRESS + 3] = static_cast<std::uint8_t>(address & 0xFC);
    r[TRREC_CYCLE] = static_cast<std::uint8_t>((write ? TRCYC_WRITE : 0) | (kind == SIM_FETCH ? TRCYC_FETCH : 0));
    for (int k = 0; k < TRREC_TIME_BYTES; ++k) r[TRREC_TIME + k] = static_cast<std::uint8_t>(time >> (8 * k));
    r[TRREC_STATUS] = TRSTAT_BUS_CYCLE;
    if (program >= 0 && kind != SIM_FETCH) {
        std::uint8_t* x = r + LINK_TRACE_RECORD;
        // The program address is stored high byte first, unlike the time stamp above, which goes
        // low byte first.
        for (int k = 0; k < 4; ++k) x[TREXT_PROGRAM + k] = static_cast<std::uint8_t>(program >> (24 - 8 * k));
        x[TREXT_VALID] = 1;
    }
}

// The ring's cycles become the trace memory's records; a long access takes two bus cycles.
void TakeRecords() {
    std::uint32_t count = 0;
    SIM_TraceRingRange(&count);
    std::vector<std::uint8_t>& m = g_trace.memory;
    m.clear();
    const std::uint32_t depth = g_trace.settings.depth;
    std::uint8_t r[kStride];
    // Stays -1 until the first fetch still in the ring, so data accesses older than that get no
    // program address.
    std::int64_t fetched = -1;
    auto add = [&](std::uint32_t address, std::uint32_t value, std::uint32_t size, std::uint32_t kind,
                   std::uint64_t time) {
        PutCycle(r, address, value, size, kind, time, fetched);
        if (kind == SIM_FETCH) fetched = address;
        m.insert(m.end(), r, r + kStride);
    };
    for (std::uint32_t age = count; age-- > 0;) {
        const ModelBusCycle* c = SIM_BusCycleAt(age);
        if (!c) continue;
        // The size sits in the low byte and the kind from bit 16 up; the callback error flag is
        // masked out because PutCycle compares the kind for equality.
        const std::uint32_t size = c->word & 0xFF, kind = (c->word >> 16) & ~std::uint32_t{SIM_CALLBACK_ERROR};
        const std::uint64_t time = SIM_TimeStamp(c->time);
        // A long 0x11223344 at 0x1000 becomes 0x1122 at 0x1000 and 0x3344 at 0x1002 with the same
        // time stamp; the mask wraps the second half to 0 after 0xFFFFFE.
        if (size == 4) {
            add(c->address & 0xFFFFFF, c->value >> 16, 2, kind, time);
            add((c->address + 2) & 0xFFFFFF, c->value & 0xFFFF, 2, kind, time);
        } else {
            add(c->address & 0xFFFFFF, c->value, size, kind, time);
        }
    }
    // Must be worked out before the trimming below, after which Records() no longer exceeds the
    // depth. Splitting longs can overfill the memory even when the ring lost nothing.
    g_trace.full = SIM_TraceRingRecorded() > count || Records() > depth;
    // The memory keeps the newest records in Fifo mode, else the oldest.
    if (Records() > depth) {
        // With a depth of 4 and 6 records, Fifo drops records 0 and 1, the other modes 4 and 5.
        const std::size_t cut = (Records() - depth) * std::size_t{kStride};
        if (g_trace.mode == kFifo) m.erase(m.begin(), m.begin() + static_cast<std::ptrdiff_t>(cut));
        else m.resize(m.size() - cut);
    }
}

void Clear() {
    EnsureRing();
    SIM_TraceRingClear();
    g_trace.memory.clear();
    g_trace.full = false;
}

// Without `clear` the ring keeps its earlier cycles, so a further go while armed extends the same
// trace, and the next Stop rebuilds the memory from both runs.
void Start(bool clear) {
    if (clear) Clear();
    EnsureRing();
    SIM_TraceRingSelect(1, g_trace.mode != kFifo);
    g_trace.recording = true;
    g_trace.ended = false;
}

void Stop() {
    if (!g_trace.recording) return;
    SIM_TraceRingSelect(0, 0);
    g_trace.recording = false;
    // Read before autoStarted is reset: a recording counts as ended whether arming or AutoArm
    // started it.
    g_trace.ended = g_trace.armed || g_trace.autoStarted;
    g_trace.autoStarted = false;
    TakeRecords();
}

void Configure(LinkMessage* m) {
    const std::uint8_t* b = m->bytes;
    g_trace.log.configs.emplace_back(b + LM_COMMAND, b + LM_COMMAND + ANACFG_VOTH_LENGTH);
    g_trace.mode = b[ANACFG_MODE];
    g_trace.autoArm = b[ANACFG_AUTOARM] != 0;
    g_trace.size = LINK_Get32(m, ANACFG_SIZE);
    g_trace.poststore = b[ANACFG_POSTSTORE] != 0;
    const bool arm = b[ANACFG_RECORDING] != 0;
    // Only the step from disarmed to armed, or an explicit reset, empties the memory; repeating an
    // armed configuration keeps the records. A reset during a recording stops it here, and the
    // next check starts it anew if the target runs.
    if (b[ANACFG_PARAMETER] == kResetCounters || (arm && !g_trace.armed)) {
        Stop();
        Clear();
    }
    // Armed while the target runs, the recording starts at once; else with the next go.
    if (arm && !g_trace.recording && ISS_Context().run) Start(false);
    if (!arm) {
        Stop();
        // Stop has just set `ended` if a recording was running, since `armed` still holds its old
        // value; clearing it makes the state read as off.
        g_trace.ended = false;
    }
    // Set last, because the test for newly arming above needs the previous value.
    g_trace.armed = arm;
}

void QueryDepth(LinkMessage* m) {
    EnsureRing();
    LINK_Put32(m, LM_DATA, g_trace.settings.depth);
    LINK_Put16(m, LM_ANSWER, kDepthAnswer);
}

// The records so far: while recording the ring's cycles.
std::uint32_t Recorded() {
    // The memory is filled only at Stop, so during a recording the ring's count replaces it.
    std::uint32_t count = Records();
    if (g_trace.recording) SIM_TraceRingRange(&count);
    return count;
}

void Count(LinkMessage* m) {
    const std::uint32_t count = Recorded();
    const std::uint32_t depth = g_trace.settings.depth;
    std::memset(m->data(), 0, kCountAnswer);
    LINK_Put32(m, LM_DATA, std::min(count, depth));
    // Full once records were lost, or as soon as the count reaches the depth.
    m->data()[TRCOUNT_FULL] = (g_trace.full || count >= depth) ? 1 : 0;
    m->data()[TRCOUNT_STATE] = g_trace.recording ? 1 : 0;
    LINK_Put16(m, LM_ANSWER, kCountAnswer);
}

// Record index i of the upload: Fifo numbers the newest SIZE records from the oldest of them,
// Stack and Leach the memory from its start.
const std::uint8_t* UploadRecord(std::uint32_t i) {
    const std::uint32_t n = Records();
    // With 10 records and a size of 4 in Fifo mode, index 0 is record 6, index 3 is record 9 and
    // index 4 gives null. A size of 0 shows them all.
    const std::uint32_t shown = g_trace.mode == kFifo && g_trace.size ? std::min(n, g_trace.size) : n;
    if (i >= shown) return nullptr;
    return g_trace.memory.data() + std::size_t{n - shown + i} * kStride;
}

// The layout the records travel in: without the extra field while the port analyzer records on
// its own, with the extension under POSTSTORE.
std::uint32_t Base() { return g_trace.settings.portAlone ? LINK_TRACE_RECORD_SHORT : LINK_TRACE_RECORD; }
std::uint32_t RecordSize() { return Base() + (g_trace.poststore ? LINK_TRACE_EXTENSION : 0); }

void Upload(LinkMessage* m) {
    const std::uint32_t first = LINK_Get32(m, UPLOAD_FIRST);
    const std::uint32_t count = std::min(LINK_Get32(m, UPLOAD_COUNT), LINK_UPLOAD_RECORDS);
    const std::uint32_t size = RecordSize(), base = Base();
    // The block always has its full number of records; those not requested or not present stay
    // zero, so each column is coded at the same length.
    std::vector<std::uint8_t> block(std::size_t{LINK_UPLOAD_RECORDS} * size, 0);
    for (std::uint32_t i = 0; i < count; ++i)
        if (const std::uint8_t* r = UploadRecord(first + i)) {
            std::uint8_t* to = block.data() + std::size_t{i} * size;
            std::memcpy(to, r, base);
            // The extension is read from its fixed place in the stored record but written directly
            // behind the base, which may be the short one.
            if (g_trace.poststore) std::memcpy(to + base, r + LINK_TRACE_RECORD, LINK_TRACE_EXTENSION);
        }
    std::vector<std::uint8_t> coded;
    // Declared outside the loop, so it is handed on from column to column and not reset here.
    std::uint8_t last = 0;
    for (std::uint32_t column = 0; column < size; ++column)
        LINK_PackColumn(block.data() + column, LINK_UPLOAD_RECORDS, size, &last, &coded);
    std::memcpy(m->data(), coded.data(), coded.size());
    LINK_Put16(m, LM_ANSWER, static_cast<std::uint16_t>(coded.size()));
    ++g_trace.log.uploads;
}

// The first range holding the program counter wins, both bounds included, so order matters where
// ranges overlap.
std::uint8_t Level() {
    const SimVothTraceSettings& t = g_trace.settings;
    const std::uint32_t pc = ISS_Context().reg[ISS_PC];
    for (const SimVothTraceSettings::LevelRange& r : t.levelRanges)
        if (r.start <= pc && pc <= r.end) return r.level;
    return t.level;
}

void Status(LinkMessage* m) {
    std::uint8_t* d = m->data();
    const SimVothTraceSettings& t = g_trace.settings;
    std::memset(d, 0, kStatusAnswer);
    d[ANASTAT_LEVEL] = Level();
    d[ANASTAT_STATE] = g_trace.recording ? 1 : 0;
    std::memcpy(d + ANASTAT_COUNTER0, &t.counters[0], 8);
    std::memcpy(d + ANASTAT_COUNTER1, &t.counters[1], 8);
    // Counters 2 and 3 travel as their low 32 bits, so 0x100000005 is reported as 5; the first two
    // are copied whole in the host's byte order.
    LINK_Put32(m, LM_DATA + ANASTAT_COUNTER2, static_cast<std::uint32_t>(t.counters[2]));
    LINK_Put32(m, LM_DATA + ANASTAT_COUNTER3, static_cast<std::uint32_t>(t.counters[3]));
    LINK_Put32(m, LM_DATA + ANASTAT_RECORDS, std::min(Recorded(), g_trace.settings.depth));
    LINK_Put16(m, LM_ANSWER, kStatusAnswer);
}

}  // namespace

SimVothTraceSettings& LINK_SimVothTrace() { return g_trace.settings; }
const SimVothTraceLog& LINK_SimVothTraceLog() { return g_trace.log; }
const std::vector<std::uint8_t>& LINK_SimVothTraceMemory() { return g_trace.memory; }

// Returning 0 leaves the message unchanged for the caller; a refused request still returns 1, with
// the error in its status byte.
int LINK_SimVothTraceAnswer(LinkMessage* m) {
    const std::uint8_t sub = m->bytes[LM_SUBCODE];
    switch (m->bytes[LM_COMMAND]) {
    case LINK_CMD_ANALYZER:
        if (sub == LINK_ANA_SET_CONFIG) Configure(m);
        else if (sub == LINK_ANA_QUERY_DEPTH) QueryDepth(m);
        else return 0;
        break;
    case LINK_CMD_TRACE_UPLOAD:
        if (sub != LINK_UPLOAD_BLOCK) return 0;
        Upload(m);
        break;
    case LINK_CMD_TRACE_COUNT:
        if (g_trace.settings.refuseCount) {
            m->bytes[LM_STATUS] = kRefused;
            return 1;
        }
        Count(m);
        break;
    case LINK_CMD_ANALYZER_STATUS:
        if (g_trace.settings.refuseStatus) {
            m->bytes[LM_STATUS] = kRefused;
            return 1;
        }
        Status(m);
        break;
    default: return 0;
    }
    // Written after the handler has run, so a status set inside a handler would be overwritten.
    m->bytes[LM_STATUS] = 1;
    return 1;
}

void LINK_SimVothTraceGo() {
    if (g_trace.recording) return;
    // Arming takes precedence over AutoArm: it continues the trace, while AutoArm clears it on
    // each go.
    if (g_trace.armed) {
        Start(false);
    } else if (g_trace.autoArm) {
        Start(true);
        g_trace.autoStarted = true;
    }
}

void LINK_SimVothTraceFollow(bool running) {
    if (!running) Stop();
}

std::uint8_t LINK_SimVothTraceState() {
    constexpr std::uint8_t kOff = 0, kArmed = 1, kEnded = 2, kTriggered = 3;
    // Tested first, because `armed` may still be set after a stop and would otherwise report
    // armed.
    if (g_trace.ended) return kEnded;
    if (!g_trace.armed && !g_trace.recording) return kOff;
    // Stack and Leach end at SIZE, or when the ring stopped full.
    std::uint32_t count = 0;
    const bool ringRecording = SIM_TraceRingRange(&count) != 0;
    // This reports the end while `recording` is still set; the records are taken only when Stop
    // runs. A size of 0 leaves just the ring's own stop to end it.
    if (g_trace.recording && g_trace.mode != kFifo && (!ringRecording || (g_trace.size && count >= g_trace.size)))
        return kEnded;
    return g_trace.settings.triggered ? kTriggered : kArmed;
}

// Resets this state only; the simulator's ring keeps its contents and selection.
void LINK_ResetSimVothTraceForTests() { g_trace = TraceState{}; }
