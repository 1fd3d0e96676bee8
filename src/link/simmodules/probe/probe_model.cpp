/*
 * Models a logic probe that samples 64 lines into a ring of records. Line changes come from the
 * port watcher or from a test and pass through ApplyLines to Record; messages come through Answer.
 * No timer drives the fixed rate: samples that are due are written later, when a line changes or a
 * message calls CatchUp. So whatever changes the lines or the configuration must first write the
 * samples due under the old ones. One global model holds all this, and its time never runs
 * backwards except by a reset.
 */
#include "link/simmodules/probe/probe_model.h"

#include <algorithm>
#include <array>
#include <map>
#include <cstring>
#include <string>

#include "link/adapter.h"
#include "link/column_code.h"
#include "link/message.h"
#include "link/simmodules/probe/probe_wire.h"
#include "sim/ports.h"
#include "sim/simtime.h"

namespace {

constexpr std::uint64_t kNever = ~std::uint64_t{0};
constexpr std::uint32_t kTick = 128, kHalfTick = 256;   // time units of a sample at 100 and 50 MHz
constexpr std::uint64_t kDelayStep = 10;                // TDelay counts ten ticks a step

struct Model {
    ProbeModelSettings s;
    ProbeModelLog log;
    std::vector<std::uint8_t> ram;
    std::uint8_t config[PROBE_CONFIG_MAX] = {};
    bool armed = false, triggered = false, stoppedByBreak = false;
    std::uint64_t written = 0;        // records written since the arm
    std::uint32_t startOffset = 0;
    // lines holds the levels as they are on the inputs, previous the value of the latest record in
    // its lane layout; the two differ when a record holds sub-samples or a multiplexer slot.
    // changed collects changes, in lanes, until a status reply clears it.
    std::uint64_t lines = 0, previous = 0, changed = 0;
    // The latest changes of the lines (time, levels from then on), newest last: a 200 or 400 MHz
    // record holds the levels of its earlier sub-samples too.
    std::array<std::pair<std::uint64_t, std::uint64_t>, 4> history{};
    std::array<std::uint32_t, 32> soc{};   // Mux rate: the levels of each multiplexer slot's 32 lines
    std::uint64_t now = 0;            // the latest time the model has seen
    // kNever stands for unset. It must be tested before arithmetic, as adding to it wraps round to
    // a small time.
    std::uint64_t nextSample = kNever, lastRecord = kNever, triggerTime = kNever, stopAt = kNever;
    std::uint8_t hits = 0;
    PatternPlayer pattern;
    // Module memory and the probe's registers: what was written reads back, the rest 0.
    std::map<std::uint32_t, std::uint8_t> module, registers;
};
Model g_model;

std::uint32_t Tick() { return g_model.config[PCFG_CLOCK] == PCFG_CLOCK_HALF ? kHalfTick : kTick; }
bool Transient() { return g_model.config[PCFG_DIVIDER] == PCFG_DIVIDER_TRANSIENT; }
// Divider 0 samples at every tick. Divider 4 with the 128-unit tick gives a period of 640.
std::uint64_t Period() { return std::uint64_t{g_model.config[PCFG_DIVIDER] + 1u} * Tick(); }
std::uint32_t Get32(const std::uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t{p[3]} << 24; }
// Stack mode fills the usable depth from the start offset and stops there.
std::uint64_t UsableDepth() {
    const std::uint32_t d = g_model.s.depth;
    return d == 262144 ? 261120 : d == 131072 ? 130560 : d;
}
bool Stack() { return (g_model.config[PCFG_MODES] & PCFG_MODE_STACK) != 0; }
// Mux rate: each sample records the direct lines and, in the upper lanes, the lines of the next
// multiplexer slot, its number in the flag byte.
bool Mux() { return (g_model.config[PCFG_MODES] & PCFG_MODE_MUX) != 0; }
std::uint64_t MuxSlot() {
    // The slot follows from the record's number, so with 4 slots records 0-5 hold slots 0, 1, 2,
    // 3, 0, 1. The count is held to 1-32: zero would divide by zero, and more would pass the end
    // of soc.
    return g_model.written % std::max<std::uint64_t>(1, std::min<std::uint64_t>(g_model.config[PCFG_SLOT_COUNT], 32));
}

// 200 and 400 MHz: a record holds two or four samples, the latest in the lowest lanes, each
// earlier one a group of lanes higher and one sample period before it.
int SubSamples() {
    const std::uint8_t f = g_model.config[PCFG_FLAGS];
    return f & PCFG_FLAG_QUAD ? 4 : f & PCFG_FLAG_DOUBLE ? 2 : 1;
}
std::uint64_t LinesAt(std::uint64_t t) {
    const auto& h = g_model.history;
    // Searches from the newest change back. When all four changes are later than t, the oldest
    // known levels must do.
    for (auto i = h.rbegin(); i != h.rend(); ++i)
        if (i->first <= t) return i->second;
    return h.front().second;
}
// The record's lanes from the lines of each of its sub-samples; a SOC probe keeps its upper lanes
// for the SOC lines.
template <typename LinesOf>
std::uint64_t InLanes(LinesOf linesOf) {
    const int subs = SubSamples();
    if (subs == 1) return linesOf(0);
    const bool soc = (g_model.config[PCFG_FLAGS] & PCFG_FLAG_SOC) != 0;
    // Two sub-samples get 32 lanes each and four get 16; with a SOC probe they share the lower 32
    // lanes, so 16 or 8. Lines above the group are dropped.
    const int group = (subs == 2 ? 32 : 16) >> (soc ? 1 : 0);
    const std::uint64_t low = (std::uint64_t{1} << group) - 1;
    std::uint64_t value = soc ? linesOf(0) & 0xFFFFFFFF00000000ull : 0;
    // For four samples without SOC, the latest takes bits 0-15 and the earliest bits 48-63.
    for (int k = 0; k < subs; ++k) value |= (linesOf(k) & low) << (group * k);
    return value;
}
std::uint64_t SubSampled(std::uint64_t t) {
    // 64 time units between two sub-samples, 32 between four.
    const std::uint64_t step = kTick / static_cast<std::uint64_t>(SubSamples());
    return InLanes([&](int k) {
        const std::uint64_t back = static_cast<std::uint64_t>(k) * step;
        return LinesAt(t >= back ? t - back : 0);
    });
}
// Masks and levels as the record's lanes hold them.
std::uint64_t AsLanes(std::uint64_t lines) {
    return InLanes([&](int) { return lines; });
}

// Positions wrap at the depth. The memory gets its size at the first use, so the depth has to be
// settled before that.
std::uint8_t* RamRecord(std::uint64_t position) {
    // The record memory is taken when it is first written or read, not when the model is set up:
    // most runs have no probe.
    if (g_model.ram.empty()) g_model.ram.assign(std::size_t{g_model.s.depth} * PROBE_RECORD_BYTES, 0);
    return g_model.ram.data() + (position % g_model.s.depth) * PROBE_RECORD_BYTES;
}

bool TriggerMatches(std::uint64_t before, std::uint64_t now) {
    const std::uint8_t* c = g_model.config;
    if (!c[PCFG_TRIGGER_ON] || (c[PCFG_SOURCES] & PCFG_SOURCE_NO_TSYNC)) return false;
    const std::uint64_t care = ~PROBE_Get64(c + PCFG_TSYNC_DONTCARE);
    const std::uint64_t level = PROBE_Get64(c + PCFG_TSYNC_LEVEL), edge = PROBE_Get64(c + PCFG_TSYNC_EDGE);
    // With every line masked out the level test below would hold for any record, so this counts as
    // no condition.
    if (!care) return false;
    if ((now ^ level) & care) return false;
    // All cared-for edge lines must have changed between the two records, and the level test fixes
    // the direction. With care 3, level 1 and edge 1, a step from 0 to 1 matches, while staying at
    // 1 does not.
    return ((before ^ now) & edge & care) == (edge & care);
}

void Stop(bool byBreak) {
    // The counters, times and trigger stay as they are, since the status reply reports them after
    // the stop.
    g_model.armed = false;
    g_model.stoppedByBreak = byBreak;
    g_model.nextSample = kNever;
}

// One record at time t: its delta to the record before, the trigger and the TDelay count.
void Record(std::uint64_t t, std::uint64_t value) {
    Model& m = g_model;
    if (!m.armed) return;
    // A record at stopAt itself is still written; the first one later ends the recording and is
    // dropped.
    if (m.triggered && t > m.stopAt) {
        Stop(false);
        return;
    }
    if (Stack() && m.startOffset + m.written >= UsableDepth()) {
        Stop(false);
        return;
    }
    std::uint64_t delta = 0;
    if (m.lastRecord != kNever) {
        // A gap longer than the delta holds is bridged by records of the level before.
        while (t - m.lastRecord > PROBE_MAX_DELTA * std::uint64_t{PROBE_DELTA_UNIT} + Tick()) {
            const std::uint64_t bridge = m.lastRecord + PROBE_MAX_DELTA * std::uint64_t{PROBE_DELTA_UNIT} + Tick();
            Record(bridge, m.previous);
            // A bridge record may itself end the recording, by the TDelay or a full Stack.
            if (!m.armed) return;
        }
        // Neighbouring records one tick apart have delta 0. t must lie at least a tick after
        // lastRecord, or the unsigned subtraction wraps.
        delta = (t - m.lastRecord - Tick()) / PROBE_DELTA_UNIT;
    }
    // Taken only after the bridging, because each bridge record advances written and with it the
    // slot.
    const std::uint64_t slot = Mux() ? MuxSlot() : 0;
    if (Mux()) value = (value & 0xFFFFFFFFu) | std::uint64_t{m.soc[slot]} << 32;
    else if (SubSamples() > 1) value = SubSampled(t);
    std::uint8_t* r = RamRecord(m.startOffset + m.written);
    PROBE_Put64(r, value);
    r[PROBE_DELTA] = static_cast<std::uint8_t>(delta);
    r[PROBE_DELTA + 1] = static_cast<std::uint8_t>(delta >> 8);
    r[PROBE_DELTA + 2] = static_cast<std::uint8_t>(delta >> 16);
    // The trigger is tested below, so the record that fires it doesn't carry the mark itself; the
    // next one does.
    r[PROBE_FLAGS] = static_cast<std::uint8_t>((m.triggered ? PROBE_FLAG_AFTER_TRIGGER : 0) | slot);
    ++m.written;
    if (!m.triggered && TriggerMatches(m.previous, value)) {
        m.triggered = true;
        m.hits |= 1;
        m.triggerTime = t;
        // A TDelay of 5 with the 128-unit tick stops 6,400 time units after the trigger. The
        // product is formed in 64 bits.
        m.stopAt = t + Get32(m.config + PCFG_TDELAY) * kDelayStep * Tick();
    }
    m.previous = value;
    m.lastRecord = t;
}

// Fix rate: the samples up to time t (exclusive) at the current level. A long steady stretch
// writes only the samples the RAM can still hold at its end.
void SampleUntil(std::uint64_t t) {
    Model& m = g_model;
    const std::uint64_t period = Period();
    int steady = 0;
    while (m.armed && m.nextSample < t) {
        // Two samples of the level are recorded by now, so an edge into it has been seen before
        // anything is skipped.
        if (++steady == 3) {
            std::uint64_t end = t;
            // Nothing after stopAt is recorded, so the samples to keep are those that end there
            // rather than at t.
            if (m.triggered) end = std::min(end, m.stopAt + 1);
            const std::uint64_t keep = std::uint64_t{m.s.depth} * period;
            // Stack mode keeps the first records, not the latest, so it may not skip.
            if (end > m.nextSample + keep && !Stack()) {
                // With depth 65,536, period 128, nextSample 0 and end 10,000,000, keep is
                // 8,388,608 and 12,589 samples are skipped; the 65,536 left just fill the memory.
                const std::uint64_t skip = (end - keep - m.nextSample) / period;
                m.written += skip;
                m.nextSample += skip * period;
                // The next record's delta is then the same as if the skipped samples had been
                // written.
                m.lastRecord = m.nextSample - period;
            }
        }
        Record(m.nextSample, m.lines);
        m.nextSample += period;
    }
}

std::uint64_t Now() {
    // A test may have fed lines at a time ahead of the simulator, hence the maximum.
    g_model.now = std::max(g_model.now, SIM_TimeStamp(SIM_Now()));
    return g_model.now;
}

void ApplyLines(std::uint64_t t, std::uint64_t lines) {
    Model& m = g_model;
    m.now = std::max(m.now, t);
    t = m.now;
    // Must run before the lines change: samples before t belong to the old levels, one due exactly
    // at t sees the new ones.
    if (!Transient()) SampleUntil(t);
    const std::uint64_t before = m.lines;
    if (lines != before) {
        // The history has to hold this change before Record runs, which looks up the sub-samples
        // in it.
        std::shift_left(m.history.begin(), m.history.end(), 1);
        m.history.back() = {t, lines};
    }
    m.changed |= AsLanes(lines ^ m.lines);
    m.lines = lines;
    const bool subSampled = SubSamples() > 1;
    // A record with sub-samples can't be compared with the raw lines, so there the levels before
    // this call decide.
    if (m.armed && Transient() && lines != (subSampled ? before : m.previous)) {
        // Sub-samples: the record whose latest sample is the first to see the change.
        const std::uint64_t at = subSampled ? (t + Tick() - 1) / Tick() * Tick() : t - t % Tick();
        if (m.triggered && t > m.stopAt) Stop(false);
        else Record(std::max(at, m.lastRecord == kNever ? 0 : m.lastRecord + Tick()), lines);
    }
}

// Starts a recording at t. startOffset must be set before, since a transient recording writes its
// first record right here; at the fixed rate the first sample is only made due.
void Arm(std::uint64_t t) {
    Model& m = g_model;
    m.armed = true;
    m.triggered = m.stoppedByBreak = false;
    m.written = 0;
    m.hits = 0;
    m.lastRecord = m.triggerTime = m.stopAt = kNever;
    // The current levels count as the record before, so lines that were already up don't pass for
    // an edge in a plain first record.
    m.previous = m.lines;
    if (Transient()) Record(t - t % Tick(), m.lines);
    else m.nextSample = t;
}

void CatchUp() {
    const std::uint64_t t = Now();
    if (!g_model.armed) return;
    // SampleUntil leaves out its end, so t + 1 includes a sample due right now.
    if (!Transient()) SampleUntil(t + 1);
    else if (g_model.triggered && t > g_model.stopAt) Stop(false);
}

void Put24(std::uint8_t* p, std::uint64_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v >> 16);
}

void AnswerStatus(LinkMessage* msg) {
    // Without this the reply would miss the samples due since the last line change or message, and
    // perhaps the stop.
    CatchUp();
    Model& m = g_model;
    std::uint8_t* d = msg->data();
    std::memset(d, 0, PROBE_STATUS_BYTES);
    d[PST_ARMED] = m.armed ? PST_BIT : 0;
    d[PST_TRIGGERED] = m.armed && m.triggered ? PST_BIT : 0;
    d[PST_BREAK] = m.stoppedByBreak ? PST_BIT : 0;
    d[PST_HITS] = m.hits;
    const std::uint64_t position = m.startOffset + m.written;
    // Stack mode doesn't wrap, so the pointer is the plain position there; otherwise it is the
    // next place in the ring.
    Put24(d + PST_WRITE_POINTER, Stack() ? position : position % m.s.depth);
    d[PST_FULL] = !Stack() && m.written >= m.s.depth ? 1 : 0;
    PROBE_Put64(d + PST_CHANGED, m.changed);
    // Reading clears the changes, so each reply reports those since the reply before.
    m.changed = 0;
    PROBE_Put64(d + PST_LEVELS, AsLanes(m.lines));
    Put24(d + PST_TCOUNT, 0xFFFFFF);
    // Held at stopAt, so a finished recording shows the full delay: a TDelay of 5 reads 2 when
    // 3,000 units of 128-unit ticks have passed, and 5 from 6,400 on.
    const std::int32_t progress = m.triggered ? static_cast<std::int32_t>((std::min(m.now, m.stopAt) - m.triggerTime) /
                                                                           (kDelayStep * Tick()))
                                              : -1;
    std::memcpy(d + PST_TDELAY, &progress, 4);
    const std::int32_t none = -1;
    std::memcpy(d + PST_TPREDELAY, &none, 4);
    const std::uint64_t stop = (m.lastRecord == kNever ? m.now : m.lastRecord) / PROBE_STOP_TIME_UNIT;
    for (int i = 0; i < 6; ++i) d[PST_STOP_TIME + i] = static_cast<std::uint8_t>(stop >> (8 * i));
}

void AnswerRead(LinkMessage* msg) {
    Model& m = g_model;
    const std::uint32_t first = LINK_Get32(msg, LM_ADDRESS), count = std::min<std::uint32_t>(LINK_Get32(msg, LM_LENGTH),
                                                                                               PROBE_BLOCK_RECORDS);
    const std::uint32_t lanes = LINK_Get32(msg, LM_ACCESS);
    // The low byte marks the line bytes to leave out, the next gives the bytes the host expects
    // per record. A mask of 0xF0 sends the lower four line bytes and then everything from
    // PROBE_DELTA on.
    const std::uint8_t skipped = static_cast<std::uint8_t>(lanes), perRecord = static_cast<std::uint8_t>(lanes >> 8);
    m.log.lastReadSubcodes.push_back(msg->bytes[LM_SUBCODE]);
    m.log.readLaneWords.push_back(lanes);
    std::vector<std::uint8_t> stream;
    stream.reserve(std::size_t{count} * perRecord);
    for (std::uint32_t k = 0; k < count; ++k) {
        std::uint8_t r[PROBE_RECORD_BYTES];
        std::memcpy(r, RamRecord(first + k), PROBE_RECORD_BYTES);
        // Sets the bit in each of the eight line bytes, but only in the copy that is sent.
        if (m.s.stuckBit >= 0)
            for (int b = 0; b < 8; ++b) r[b] = static_cast<std::uint8_t>(r[b] | 1u << m.s.stuckBit);
        for (int lane = 0; lane < 8; ++lane)
            if (!(skipped >> lane & 1)) stream.push_back(r[lane]);
        stream.insert(stream.end(), r + PROBE_DELTA, r + PROBE_RECORD_BYTES);
    }
    // Mask and record size must agree; if not, the read fails and the message's length stays as it
    // came. The packing below relies on this, as it steps by perRecord.
    if (stream.size() != std::size_t{count} * perRecord) {
        msg->bytes[LM_STATUS] = 2;
        return;
    }
    if (msg->bytes[LM_SUBCODE] == 1) {
        std::vector<std::uint8_t> packed;
        std::uint8_t last = 0;
        // One call per byte position, over all records. last and packed pass from one column to
        // the next, so the columns follow in one stream in this order.
        for (int column = 0; column < perRecord; ++column)
            LINK_PackColumn(stream.data() + column, count, perRecord, &last, &packed);
        stream.swap(packed);
    }
    const std::size_t n = std::min<std::size_t>(stream.size(), LINK_DATA_SIZE);
    std::memcpy(msg->data(), stream.data(), n);
    // The length becomes bytes, where the request gave records.
    LINK_Put32(msg, LM_LENGTH, static_cast<std::uint32_t>(n));
}

void TakeConfig(LinkMessage* msg, std::uint32_t lengths) {
    const std::uint32_t sent = lengths & 0xFFFF;
    const std::uint32_t n = sent > LINK_HEADER_SIZE ? std::min<std::uint32_t>(sent - LINK_HEADER_SIZE, PROBE_CONFIG_MAX) : 0;
    CatchUp();   // what was sampled so far keeps the configuration it was sampled with
    // A shorter record changes only the front of the configuration and leaves the rest as it was.
    std::memcpy(g_model.config, msg->data(), n);
    g_model.log.config.assign(msg->data(), msg->data() + n);
}

void Answer(LinkMessage* msg, std::uint32_t lengths, std::int32_t) {
    Model& m = g_model;
    const std::uint8_t code = msg->bytes[LM_COMMAND];
    m.log.codes.push_back(code);
    msg->bytes[LM_STATUS] = PROBE_STATUS_OK;
    // The pattern player has the first go, so its three codes don't reach the switch below. Its
    // replies keep the OK status set above.
    if (PATPLAY_Answer(m.pattern, msg, lengths)) return;
    switch (code) {
    case PROBE_MSG_INFO:
        msg->data()[0] = m.s.depth == 131072 ? PROBE_DEPTH_128K : m.s.depth == 262144 ? PROBE_DEPTH_256K : 0;
        msg->data()[1] = m.s.soc ? 0x80 : 0;
        break;
    case PROBE_MSG_KIND:
        msg->data()[0] = static_cast<std::uint8_t>((m.s.soc ? PROBE_KIND_SOC : 0) | (m.s.large ? PROBE_KIND_LARGE : 0));
        break;
    case PROBE_MSG_READ_RAM: AnswerRead(msg); break;
    case PROBE_MSG_WRITE_RAM: {
        const std::uint32_t first = LINK_Get32(msg, LM_ADDRESS);
        const std::uint32_t n = std::min<std::uint32_t>(LINK_Get32(msg, LM_LENGTH), LINK_DATA_SIZE);
        // Writes the eight line bytes of each record and leaves its delta and flags.
        for (std::uint32_t k = 0; k < n; ++k) std::memset(RamRecord(first + k), msg->data()[k], 8);
        break;
    }
    case PROBE_MSG_PLD: {
        const std::uint32_t n = std::min<std::uint32_t>(LINK_Get32(msg, LM_LENGTH), LINK_DATA_SIZE);
        // Counted by the log, into which a refused chunk goes too: the same chunk sent again has
        // the next number and is accepted, and its bytes then stand twice in pldImage.
        if (static_cast<int>(m.log.pldChunks.size()) == m.s.refuseChunk) msg->bytes[LM_STATUS] = 2;
        m.log.pldChunks.push_back({msg->bytes[LM_SUBCODE], LINK_Get32(msg, LM_ADDRESS), n});
        m.log.pldImage.insert(m.log.pldImage.end(), msg->data(), msg->data() + n);
        break;
    }
    case PROBE_MSG_CONFIGURE:
        TakeConfig(msg, lengths);
        msg->bytes[LM_STATUS] = m.s.configureStatus;
        break;
    case PROBE_MSG_STATUS: AnswerStatus(msg); break;
    case PROBE_MSG_PROGRAM: {
        // Comes first because arming and the TDelay read the new clock, mode and delay.
        TakeConfig(msg, lengths);
        const std::uint64_t t = Now();
        switch (msg->bytes[LM_SUBCODE]) {
        case PROBE_PROG_STOP: if (m.armed) Stop(false); break;
        case PROBE_PROG_ARM:
            m.startOffset = LINK_Get32(msg, LM_ADDRESS);
            m.log.startOffset = m.startOffset;
            Arm(t);
            break;
        case PROBE_PROG_TRIGGER:
            // Ignored when not armed or already triggered. hits stays 0, as it shows only a match
            // of the lines, and the recording ends later, in Record or CatchUp.
            if (m.armed && !m.triggered) {
                m.triggered = true;
                m.triggerTime = t;
                m.stopAt = t + Get32(m.config + PCFG_TDELAY) * kDelayStep * Tick();
            }
            break;
        // Differs from PROBE_PROG_STOP only in the break mark of the status reply.
        case PROBE_PROG_BREAK: if (m.armed) Stop(true); break;
        default:
            m.armed = m.triggered = m.stoppedByBreak = false;
            m.written = 0;
            m.startOffset = LINK_Get32(msg, LM_ADDRESS);
            m.log.startOffset = m.startOffset;
            break;
        }
        msg->bytes[LM_STATUS] = m.s.programStatus;
        break;
    }
    case PROBE_MSG_MODULE_READ:
    case PROBE_MSG_REG_READ:
    case PROBE_MSG_MODULE_WRITE:
    case PROBE_MSG_REG_WRITE: {
        const bool module = code == PROBE_MSG_MODULE_READ || code == PROBE_MSG_MODULE_WRITE;
        const bool write = code == PROBE_MSG_MODULE_WRITE || code == PROBE_MSG_REG_WRITE;
        // The set failure hits the registers alone; module memory goes on working.
        if (!module && m.s.registerStatus != PROBE_STATUS_OK) {
            msg->bytes[LM_STATUS] = m.s.registerStatus;
            break;
        }
        std::map<std::uint32_t, std::uint8_t>& space = module ? m.module : m.registers;
        const std::uint32_t at = LINK_Get32(msg, LM_ADDRESS);
        const std::uint32_t n = std::min<std::uint32_t>(LINK_Get32(msg, LM_LENGTH), LINK_DATA_SIZE);
        for (std::uint32_t k = 0; k < n; ++k) {
            if (write) space[at + k] = msg->data()[k];
            else msg->data()[k] = space.contains(at + k) ? space[at + k] : 0;
        }
        break;
    }
    case PROBE_MSG_PULSE:
    case PROBE_MSG_SINGLE_PULSE: {
        // The message code and the eight message bytes from LM_ADDRESS on, kept unread for the
        // tests.
        std::array<std::uint8_t, 9> p{};
        p[0] = code;
        std::memcpy(p.data() + 1, msg->bytes + LM_ADDRESS, 8);
        m.log.pulses.push_back(p);
        break;
    }
    default: break;
    }
}

void OnPorts(std::uint64_t now) {
    std::uint64_t v = 0;
    // Ports that can't be read change nothing, so the last levels stand.
    if (SIM_GetPort(0, SIM_WATCHED_PORT_BITS, &v, SIM_WATCHED_PORT_BITS) == 1) ApplyLines(SIM_TimeStamp(now), v);
}

}  // namespace

ProbeModelSettings& LINK_ProbeModel() { return g_model.s; }
const ProbeModelLog& LINK_ProbeModelLog() { return g_model.log; }
const PatternPlayer& LINK_ProbeModelPattern() { return g_model.pattern; }

void LINK_ResetProbeModel() { g_model = Model{}; }

// Takes words parted by colons on top of the default settings. "128K:SOC" gives a depth of 131,072
// and a SOC probe; unknown words are passed over, and of two that conflict the later one holds.
// suffix may be empty but not null.
void LINK_ProbeModelConfigure(const char* suffix) {
    LINK_ResetProbeModel();
    ProbeModelSettings& s = g_model.s;
    std::string rest = suffix;
    while (!rest.empty()) {
        const std::size_t colon = rest.find(':');
        const std::string word = rest.substr(0, colon);
        rest = colon == std::string::npos ? "" : rest.substr(colon + 1);
        if (word == "64K") s.depth = 65536;
        else if (word == "128K") s.depth = 131072;
        else if (word == "256K") s.depth = 262144;
        else if (word == "SMALL") s.large = false;
        else if (word == "LARGE") s.large = true;
        else if (word == "SOC") s.soc = true;
    }
}

void LINK_ProbeModelLines(std::uint64_t time, std::uint64_t lines) { ApplyLines(time, lines); }
void LINK_ProbeModelSocLines(std::uint64_t time, int slot, std::uint32_t levels) {
    Model& m = g_model;
    m.now = std::max(m.now, time);
    // The samples due before now still belong to the old levels of the slot.
    if (!Transient()) SampleUntil(m.now);
    m.soc[static_cast<std::size_t>(slot) % m.soc.size()] = levels;
}
// Also moves the model's time up to the simulator's, but writes no samples.
std::uint64_t LINK_ProbeModelTime() { return Now(); }

void LINK_RegisterProbeModel() {
    LINK_SimAdapterRegisterModel(PROBE_MODULE_TYPE, Answer, LINK_ProbeModelConfigure);
    SIM_SetPortWatcher(OnPorts);
}
