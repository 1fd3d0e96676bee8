/*
 * Plays the integrator's side of the message protocol over one global model. Samples enter through
 * LINK_IntegratorModelSample and, while armed, go through Record into a ring of trace records;
 * messages enter through Answer, which arms, triggers or stops the recording, reports its state
 * and reads the ring back through the encoders. Both paths share g_model without a lock. A
 * recording ends through Stop, which appends the closing time record, so the count then covers
 * more than the samples.
 */
#include "link/simmodules/integrator/integrator_model.h"

#include <algorithm>
#include <cstring>

#include "link/adapter.h"
#include "link/message.h"
#include "link/simmodules/integrator/integrator_code.h"
#include "link/simmodules/integrator/integrator_wire.h"

namespace {

constexpr std::uint32_t kModuleMemory = 0x10000;
constexpr std::uint32_t kDelayStep = 10;   // TDelay counts ten records a step
constexpr std::uint8_t kFailed = 2;
constexpr std::uint64_t kStackUsable = 261120;

struct Model {
    IntegratorModelSettings s;
    IntegratorModelLog log;
    std::vector<std::uint8_t> ram;       // allocated at the first use
    std::vector<std::uint8_t> memory;
    std::uint8_t config[INTEG_CONFIG_BYTES] = {};
    bool armed = false, triggered = false, stopped = false;
    // These three count records, not time. written goes on past INTEG_DEPTH, and Ram folds it into
    // the ring.
    std::uint64_t written = 0, triggerAt = 0, limit = ~std::uint64_t{0};
    // now and startTime are in time units, lastUnits in stamp base units (see Units).
    std::uint64_t now = 0, startTime = 0, lastUnits = 0;
    bool haveLast = false;
    std::uint8_t levels[INTEG_LEVEL_BYTES] = {};
};
Model g_model;

// The top byte is widened first, as shifting it as a signed int could reach the sign bit.
std::uint32_t Get32(const std::uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t{p[3]} << 24; }
bool Stack() { return (g_model.config[ICFG_MODES] & ICFG_MODE_STACK) != 0; }

// Addresses past the depth wrap, so 524,288 is record 0 again. The memory is allocated once per
// reset, so a returned pointer holds until the next reset.
std::uint8_t* Ram(std::uint64_t address) {
    if (g_model.ram.empty()) g_model.ram.assign(std::size_t{INTEG_DEPTH} * INTEG_HW_RECORD, 0);
    return g_model.ram.data() + (address % INTEG_DEPTH) * INTEG_HW_RECORD;
}

// Stamp base units: 2.5 per time unit.
std::uint64_t Units(std::uint64_t time) { return time * 5 / 2; }

std::uint8_t* NextRecord() {
    Model& m = g_model;
    std::uint8_t* r = Ram(m.written++);
    // A slot may hold an older record once the ring has wrapped or after a new arm. Clearing it
    // also leaves the fields a time record doesn't set at 0.
    std::memset(r, 0, INTEG_HW_RECORD);
    return r;
}

void PutStamp(std::uint8_t* r, std::uint64_t units) {
    const std::uint64_t q = units >> INTEG_STAMP_SHIFT;
    r[IREC_STAMP] = static_cast<std::uint8_t>(q);
    r[IREC_STAMP + 1] = static_cast<std::uint8_t>(q >> 8);
    r[IREC_STAMP + 2] = static_cast<std::uint8_t>(q >> 16);
}

// A time record: the stamp of the moment and its absolute value. The integrator ends every
// recording with one and writes one where the stamp alone cannot carry the time: a time record
// sets the host's base anew for itself and the records before it, so those must lie in its window.
void WriteTimeRecord(std::uint64_t units, std::uint8_t flags) {
    std::uint8_t* r = NextRecord();
    r[IREC_FLAGS] = static_cast<std::uint8_t>(IREC_KIND_ABSOLUTE | flags);
    PutStamp(r, units);
    // Only this value runs ahead by the skew, the stamp doesn't, so a skew makes the two disagree.
    const std::uint64_t absolute = (units + Units(g_model.s.absoluteSkew)) / INTEG_ABSOLUTE_UNIT;
    for (int i = 0; i < 6; ++i) r[IREC_DATA + i] = static_cast<std::uint8_t>(absolute >> (8 * i));
}

// The flags of a record at units after the last one: a wrap mark when the stamp wrapped once, a
// time record of the last one's moment first when that is not enough.
std::uint8_t Bridge(std::uint64_t units, bool timeRecord) {
    Model& m = g_model;
    if (!m.haveLast) return 0;
    // A window is the span one 24-bit stamp covers. Base units 0x7FFFFFFF and 0x80000000 lie in
    // windows 0 and 1, so a step of one unit already counts as a wrap.
    const std::uint64_t window = units >> INTEG_WINDOW_SHIFT, last = m.lastUnits >> INTEG_WINDOW_SHIFT;
    if (window == last) return 0;
    // A time record can't use the wrap mark, since it sets the base for the records before it. So
    // with timeRecord set, any change of window costs an extra record and the result is 0.
    if (window == last + 1 && !timeRecord) return IREC_WRAPPED;
    WriteTimeRecord(m.lastUnits, 0);
    return 0;
}

bool Full() {
    const Model& m = g_model;
    if (Stack() && m.written + 1 >= m.limit) return true;   // the last place holds the time record
    // Time records written since the trigger count too. A TDelay of 3 stops at 30 records, a
    // TDelay of 0 at once.
    return m.triggered && m.written - m.triggerAt >= std::uint64_t{Get32(m.config + ICFG_TDELAY)} * kDelayStep;
}

void Stop() {
    Model& m = g_model;
    const std::uint64_t units = Units(m.now);
    // Must come before the closing record: if the window has changed since the last sample, the
    // earlier records need a time record in their own window.
    Bridge(units, true);
    WriteTimeRecord(units, m.s.errorFlags);
    m.armed = false;
    m.stopped = true;
}

void Record(std::uint64_t time, const std::uint8_t* data, std::uint16_t status) {
    Model& m = g_model;
    const std::uint64_t units = Units(time);
    // Bridge may append a record of its own, so it has to run before NextRecord takes the place
    // for this sample.
    const std::uint8_t wrap = Bridge(units, false);
    std::uint8_t* r = NextRecord();
    r[IREC_FLAGS] = static_cast<std::uint8_t>(IREC_KIND_SAMPLE | wrap);
    PutStamp(r, units);
    r[IREC_STATUS] = static_cast<std::uint8_t>(status);
    r[IREC_STATUS + 1] = static_cast<std::uint8_t>(status >> 8);
    std::memcpy(r + IREC_DATA, data, INTEG_DATA_BYTES);
    // Set before Stop can run, because Stop bridges from the moment of this sample.
    m.lastUnits = units;
    m.haveLast = true;
    if (Full()) Stop();
}

void Put24(std::uint8_t* p, std::uint64_t v) {
    for (int i = 0; i < 3; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

void AnswerState(LinkMessage* msg) {
    const Model& m = g_model;
    // Fields not filled below, such as IST_ACTIVITY, are answered as 0.
    std::memset(msg->bytes + IST_ARMED, 0, IST_END - IST_ARMED);
    msg->bytes[IST_ARMED] = m.armed;
    // The trigger is reported only while armed, but the trigger counter and delay below stay
    // readable after the stop.
    msg->bytes[IST_TRIGGERED] = m.armed && m.triggered;
    msg->bytes[IST_STOPPED] = m.stopped;
    Put24(msg->bytes + IST_COUNT, m.written);
    msg->bytes[IST_WRAPPED] = !Stack() && m.written > INTEG_DEPTH;
    const std::uint64_t start = Units(m.startTime) >> INTEG_STAMP_SHIFT;
    for (int i = 0; i < 5; ++i) msg->bytes[IST_START_TIME + i] = static_cast<std::uint8_t>(start >> (8 * i));
    Put24(msg->bytes + IST_TRIGGER_COUNTER, m.triggered ? m.triggerAt : INTEG_NO_TRIGGER);
    const std::int32_t none = -1;
    // Whole steps of ten records: 25 records after the trigger read as 2. Without a trigger the
    // reply holds -1.
    const std::int32_t delay = m.triggered ? static_cast<std::int32_t>((m.written - m.triggerAt) / kDelayStep) : -1;
    std::memcpy(msg->bytes + IST_TPREDELAY, &none, 4);
    std::memcpy(msg->bytes + IST_TDELAY, &delay, 4);
    std::memcpy(msg->bytes + IST_LEVELS, m.levels, INTEG_LEVEL_BYTES);
}

void AnswerRead(LinkMessage* msg) {
    Model& m = g_model;
    const std::uint8_t form = msg->bytes[LM_SUBCODE];
    const std::uint32_t first = LINK_Get32(msg, LM_ADDRESS);
    const std::uint32_t most = form == INTEG_READ_STAMPS ? INTEG_STAMP_BLOCK : INTEG_DATA_BLOCK;
    const std::uint32_t count = std::min(LINK_Get32(msg, LM_LENGTH), most);
    m.log.readForms.push_back(form);
    // Kept between calls to reuse their storage; both are refilled on each read, so nothing is
    // carried over.
    static std::vector<std::uint8_t> records, stream;
    records.resize(std::size_t{count} * INTEG_HW_RECORD);
    for (std::uint32_t k = 0; k < count; ++k) {
        std::uint8_t* r = records.data() + std::size_t{k} * INTEG_HW_RECORD;
        std::memcpy(r, Ram(first + k), INTEG_HW_RECORD);
        // The stuck bit and the stream fault below change only this copy, so
        // LINK_IntegratorModelRecord still shows the record as written.
        if (m.s.stuckBit >= 0) r[IREC_DATA] = static_cast<std::uint8_t>(r[IREC_DATA] | 1u << m.s.stuckBit);
        // The fault goes in before the coding, and the next record is coded against the faulty
        // one. So only the record at this address decodes wrongly, unless a read begins right
        // after it.
        if (form == INTEG_READ_DATA && m.s.streamFault == static_cast<std::int64_t>((first + k) % INTEG_DEPTH))
            r[IREC_DATA] ^= 0x01;
    }
    stream.clear();
    if (form == INTEG_READ_RAW) stream = records;
    else if (form == INTEG_READ_DATA) INTEG_EncodeData(records.data(), INTEG_HW_RECORD, count, &stream);
    else if (form == INTEG_READ_STAMPS) INTEG_EncodeStamps(records.data(), INTEG_HW_RECORD, count, &stream);
    else {
        msg->bytes[LM_STATUS] = kFailed;
        return;
    }
    const std::size_t n = std::min<std::size_t>(stream.size(), LINK_DATA_SIZE);
    std::memcpy(msg->data(), stream.data(), n);
    // The request's length counted records, the reply's counts bytes of the stream.
    LINK_Put32(msg, LM_LENGTH, static_cast<std::uint32_t>(n));
}

void TakeConfig(LinkMessage* msg, std::uint32_t lengths) {
    const std::uint32_t sent = lengths & 0xFFFF;
    const std::uint32_t n =
        sent > LINK_HEADER_SIZE ? std::min<std::uint32_t>(sent - LINK_HEADER_SIZE, INTEG_CONFIG_BYTES) : 0;
    // A record shorter than INTEG_CONFIG_BYTES leaves the rest of the earlier configuration in
    // force, while the log keeps just the bytes received.
    std::memcpy(g_model.config, msg->data(), n);
    g_model.log.config.assign(msg->data(), msg->data() + n);
}

// Stack mode records from address 0 and stops where the usable depth less the pre-fill is written.
void Program(std::uint8_t command, std::uint32_t prefill) {
    Model& m = g_model;
    switch (command) {
    case INTEG_PROG_OFF:
        // Stop still writes the closing time record; clearing stopped afterwards makes the state
        // read as off.
        if (m.armed) Stop();
        m.stopped = false;
        break;
    case INTEG_PROG_ARM:
        // The trace memory isn't cleared, only the count. With haveLast false the first record
        // needs no bridge.
        m.armed = true;
        m.triggered = m.stopped = m.haveLast = false;
        m.written = 0;
        m.startTime = m.now;
        // A pre-fill of 1,000 leaves 260,120 places. One at or above the usable depth gives 0, so
        // the first record already ends the recording.
        m.limit = Stack() ? (prefill < kStackUsable ? kStackUsable - prefill : 0) : ~std::uint64_t{0};
        break;
    case INTEG_PROG_TRIGGER:
        if (m.armed && !m.triggered) {
            m.triggered = true;
            // The index of the next record to be written. A second trigger is ignored, so this
            // stays that of the first.
            m.triggerAt = m.written;
            if (Full()) Stop();
        }
        break;
    case INTEG_PROG_BREAK: if (m.armed) Stop(); break;
    default:
        m.armed = m.triggered = m.stopped = m.haveLast = false;
        m.written = 0;
        break;
    }
}

void AnswerMemory(LinkMessage* msg, bool write) {
    Model& m = g_model;
    if (m.memory.empty()) m.memory.assign(kModuleMemory, 0);
    const std::uint32_t address = LINK_Get32(msg, LM_ADDRESS) % kModuleMemory;
    // A transfer that reaches the end of the module memory is cut there and does not wrap, though
    // the start address does.
    const std::uint32_t n = std::min({LINK_Get32(msg, LM_LENGTH), std::uint32_t(LINK_DATA_SIZE), kModuleMemory - address});
    if (write) std::memcpy(m.memory.data() + address, msg->data(), n);
    else if (m.s.failMemoryRead) msg->bytes[LM_STATUS] = kFailed;
    else std::memcpy(msg->data(), m.memory.data() + address, n);
}

void Answer(LinkMessage* msg, std::uint32_t lengths, std::int32_t) {
    Model& m = g_model;
    const std::uint8_t code = msg->bytes[LM_COMMAND];
    m.log.codes.push_back(code);
    msg->bytes[LM_STATUS] = INTEG_STATUS_OK;
    switch (code) {
    case INTEG_MSG_READ: AnswerRead(msg); break;
    case INTEG_MSG_WRITE: {
        const std::uint32_t first = LINK_Get32(msg, LM_ADDRESS);
        const std::uint32_t n = std::min<std::uint32_t>(LINK_Get32(msg, LM_LENGTH), LINK_DATA_SIZE);
        // Each byte sent fills all 32 data bytes of one record; its flags, stamp and status stay.
        for (std::uint32_t k = 0; k < n; ++k) std::memset(Ram(first + k) + IREC_DATA, msg->data()[k], INTEG_DATA_BYTES);
        break;
    }
    case INTEG_MSG_PLD: {
        const std::uint32_t n = std::min<std::uint32_t>(LINK_Get32(msg, LM_LENGTH), LINK_DATA_SIZE);
        // The log's size is the number of this chunk. A refused chunk is logged as well, so
        // sending it again counts as the next one and passes.
        if (static_cast<int>(m.log.pldChunks.size()) == m.s.refuseChunk) msg->bytes[LM_STATUS] = kFailed;
        m.log.pldChunks.push_back({msg->bytes[LM_SUBCODE], msg->bytes[LM_PARAM1], LINK_Get32(msg, LM_ADDRESS), n});
        break;
    }
    case INTEG_MSG_CONFIGURE:
        TakeConfig(msg, lengths);
        msg->bytes[LM_STATUS] = m.s.configureStatus;
        break;
    case INTEG_MSG_STATE: AnswerState(msg); break;
    case INTEG_MSG_PROGRAM:
        // The configuration has to be in place before Program, which reads the Stack mode and
        // TDelay from it.
        TakeConfig(msg, lengths);
        m.log.prefill = LINK_Get32(msg, LM_ADDRESS);
        Program(msg->bytes[LM_SUBCODE], m.log.prefill);
        msg->bytes[LM_STATUS] = m.s.programStatus;
        break;
    case INTEG_MSG_MEMORY_READ: AnswerMemory(msg, false); break;
    case INTEG_MSG_MEMORY_WRITE: AnswerMemory(msg, true); break;
    default: break;
    }
}

// Ignores its argument. The reset also drops the settings, so a test must make them after this
// call.
void Configure(const char*) { LINK_ResetIntegratorModel(); }

}  // namespace

IntegratorModelSettings& LINK_IntegratorModel() { return g_model.s; }
const IntegratorModelLog& LINK_IntegratorModelLog() { return g_model.log; }

void LINK_IntegratorModelSample(std::uint64_t time, const std::uint8_t* data, std::uint16_t status) {
    Model& m = g_model;
    // A time earlier than the latest one is raised to it, so the stamps can't run backwards.
    m.now = std::max(m.now, time);
    std::memcpy(m.levels, data, INTEG_DATA_BYTES);
    m.levels[INTEG_DATA_BYTES] = static_cast<std::uint8_t>(status);
    m.levels[INTEG_DATA_BYTES + 1] = static_cast<std::uint8_t>(status >> 8);
    if (m.armed) Record(m.now, data, status);
}

std::uint64_t LINK_IntegratorModelWritten() { return g_model.written; }

std::array<std::uint8_t, 38> LINK_IntegratorModelRecord(std::uint32_t address) {
    std::array<std::uint8_t, 38> r{};
    std::memcpy(r.data(), Ram(address), INTEG_HW_RECORD);
    return r;
}

void LINK_ResetIntegratorModel() { g_model = Model{}; }

void LINK_RegisterIntegratorModel() { LINK_SimAdapterRegisterModel(INTEG_MODULE_TYPE, Answer, Configure); }
