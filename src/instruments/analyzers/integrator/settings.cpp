/*
 * Keeps the single settings object, derives hardware values from it and packs both into the
 * configuration record. INTEG_BuildConfig takes the set-up from the settings and the record size,
 * stack, self test and double sampling from the caller; it gets its delays from INTEG_DelayTens
 * and its line masks from LineMask. The fix rate, stack pre-fill and pod code are separate
 * calculations whose results the callers use.
 */
#include "instruments/analyzers/integrator/settings.h"

#include <algorithm>
#include <cstring>

#include "link/simmodules/integrator/integrator_wire.h"

namespace {

constexpr std::uint32_t kFixBase = 125000000;
constexpr std::uint32_t kMaxDivider = 65534;
constexpr std::uint8_t kTsyncActiveOff = 0x02, kProgramOff = 0x08, kBusAOff = 0x10;
constexpr std::uint8_t kSharesDelay = 0x04, kSharesPreDelay = 0x08;
constexpr std::uint8_t kManyEdges = 0x01, kLowHalfUsed = 0x02, kHighHalfUsed = 0x04;
constexpr int kStatusBytes = 2;
// The bytes from the last mask block's offset to the end of the record, so that this block stops
// with the record.
constexpr int kSentOfLastBlock = INTEG_CONFIG_BYTES - ICFG_ATTR_NOT34;

void Put32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// A mask over the 272 lines as a block: the status word's two bytes, then the 32 data bytes; with
// double sampling the first status byte and the first 16 data bytes twice.
struct LineMask {
    std::uint8_t data[INTEG_DATA_BYTES] = {};
    std::uint8_t status[kStatusBytes] = {};
    void Set(int line) {
        if (line < INTEG_DATA_LINES) data[line / 8] = static_cast<std::uint8_t>(data[line / 8] | 1u << (line % 8));
        else status[(line - INTEG_DATA_LINES) / 8] |= static_cast<std::uint8_t>(1u << ((line - INTEG_DATA_LINES) % 8));
    }
    void Put(std::uint8_t* out, bool doubled, bool inverted, int length = ICFG_MASK_BLOCK) const {
        std::uint8_t block[ICFG_MASK_BLOCK];
        block[0] = status[0];
        block[1] = doubled ? status[0] : status[1];
        for (int i = 0; i < INTEG_DATA_BYTES; ++i) block[kStatusBytes + i] = data[doubled ? i % 16 : i];
        for (int i = 0; i < length; ++i) out[i] = static_cast<std::uint8_t>(inverted ? ~block[i] : block[i]);
    }
};

}  // namespace

IntegSettings& INTEG_Settings() {
    static IntegSettings settings;
    return settings;
}

void INTEG_ResetSettings() {
    IntegSettings& s = INTEG_Settings();
    const auto pods = s.podCodes;
    s = IntegSettings{};
    s.podCodes = pods;
}

// Integer division picks the divider: 30,000,000 gives d = 3, so the rate becomes 31,250,000 and
// the period 409. The lower clamp keeps a rate of 0 from dividing by zero, and the divider limit
// makes 1,907 the slowest rate.
void INTEG_ApplyFixRate(IntegSettings* s) {
    if (s->rateKind != INTEG_RATE_FIX) return;
    const std::uint32_t rate = std::clamp<std::uint32_t>(s->rate, 1, kFixBase);
    const std::uint32_t d = std::min(kFixBase / rate - 1, kMaxDivider);
    s->rate = kFixBase / (d + 1);
    s->period = INTEG_UNITS_PER_SECOND / s->rate;
}

std::uint32_t INTEG_DelayTens(const AmodDelay& d, std::int32_t size, std::uint64_t period) {
    const std::uint64_t records = static_cast<std::uint64_t>(std::max(size, 0));
    // The default is half the records: 1,000 records give 50 tens, that is 500.
    if (d.share == AMOD_DELAY_DEFAULT) return static_cast<std::uint32_t>(records / 20);
    // A time of 128,000 at period 128 gives 100 tens, or 1,000 records; a zero period counts as 1.
    if (d.share == AMOD_DELAY_TIME) return static_cast<std::uint32_t>(d.time / 10 / std::max<std::uint64_t>(period, 1));
    // The share is in percent, and the divisor 1000 includes the step to tens: 25 percent of 2,000
    // records gives 50.
    return static_cast<std::uint32_t>(records * static_cast<std::uint64_t>(d.share) / 1000);
}

// What is left of the usable depth beyond the wanted size: depth 131,072 with size 100,000 gives
// 30,560. The difference is signed, so a size above the usable depth ends as 0 and does not wrap.
std::uint32_t INTEG_StackPrefill(std::uint32_t depth, std::int32_t size, bool stack) {
    if (!stack) return 0;
    const std::int64_t usable = depth == 262144 || depth == 524288 ? 261120 : depth == 131072 ? 130560 : depth;
    return static_cast<std::uint32_t>(std::max<std::int64_t>(usable - size, 0));
}

// One code step is 25 mV, rounded to the nearest: 1.5 V gives 600, then 605 / 10 = 60. Codes 1 to
// 200 stand for 0.025 V to 5 V.
int INTEG_PodCode(double level) {
    const int code = (static_cast<int>(level * 400) + 5) / 10;
    return code < 1 || code > 200 ? 0 : code;
}

void INTEG_BuildConfig(const IntegSettings& s, const IntegRecordState& r, std::uint8_t* out) {
    // Fields not written below stay zero, and the channel bytes are built up with OR from this
    // zero.
    std::memset(out, 0, INTEG_CONFIG_BYTES);
    out[ICFG_DOUBLE] = r.doubleFlag ? 1 : 0;
    out[ICFG_MODES] = static_cast<std::uint8_t>(ICFG_MODE_ALWAYS | (r.stack ? ICFG_MODE_STACK : 0) |
                                                (r.selfTest ? ICFG_MODE_SELFTEST : 0));
    out[ICFG_CONSTANT] = ICFG_CONSTANT_VALUE;
    LineMask care, level, edge;
    int edges = 0;
    std::uint8_t use = 0;
    for (const AmodTsyncLine& t : s.tsync) {
        // Skipped here because LineMask::Set would index outside its arrays.
        if (t.line < 0 || t.line >= INTEG_LINES) continue;
        care.Set(t.line);
        // Rising sets level and edge, falling only edge, high only level; another condition leaves
        // just the care bit.
        if (t.condition == AMOD_COND_HIGH || t.condition == AMOD_COND_RISING) level.Set(t.line);
        if (t.condition == AMOD_COND_FALLING || t.condition == AMOD_COND_RISING) {
            edge.Set(t.line);
            ++edges;
        }
        const bool low = t.line < INTEG_DATA_LINES ? t.line < 128 : t.line < INTEG_DATA_LINES + 8;
        use |= low ? kLowHalfUsed : kHighHalfUsed;
    }
    out[ICFG_TSYNC_USE] = static_cast<std::uint8_t>((edges > 1 ? kManyEdges : 0) | use);
    std::memcpy(out + ICFG_POD_CODES, s.podCodes.data(), INTEG_PODS);
    // TSYNC counts as a source only with lines selected; the default settings have it on but
    // empty, which leaves the trigger off.
    const bool tsync = s.sources[INTEG_SRC_TSYNC] && !s.tsync.empty();
    out[ICFG_TRIGGER_ON] = tsync || s.sources[INTEG_SRC_BUSA] || s.sources[INTEG_SRC_PROGRAM] ? 1 : 0;
    // A source in use clears its bit: TSYNC with BusA gives 0xFF & ~0x12 = 0xED.
    out[ICFG_SOURCES] = static_cast<std::uint8_t>(0xFF & ~((tsync ? kTsyncActiveOff : 0) |
                                                           (s.sources[INTEG_SRC_PROGRAM] ? kProgramOff : 0) |
                                                           (s.sources[INTEG_SRC_BUSA] ? kBusAOff : 0)));
    out[ICFG_TOUT] = s.toutBusA;
    for (int c = 0; c < INTEG_CHANNELS; ++c) {
        if (s.channels[static_cast<std::size_t>(c)]) out[ICFG_CHANNELS] |= static_cast<std::uint8_t>(1u << c);
        // A channel value of 2 sets the bit in both masks, a 1 in the first only.
        if (s.channels[static_cast<std::size_t>(c)] == 2) out[ICFG_CHANNELS2] |= static_cast<std::uint8_t>(1u << c);
    }
    out[ICFG_SHARES] = static_cast<std::uint8_t>((s.delay.share >= 0 ? kSharesDelay : 0) |
                                                 (s.preDelay.share >= 0 ? kSharesPreDelay : 0));
    // The quantum is 51 by integer division, so a width of 5,100 becomes 100.
    out[ICFG_TWIDTH] = static_cast<std::uint8_t>(s.width / INTEG_QUANTUM);
    out[ICFG_TWIDTH_HIGH] = 0;
    Put32(out + ICFG_TPREDELAY, INTEG_DelayTens(s.preDelay, r.size, s.period));
    Put32(out + ICFG_TDELAY, INTEG_DelayTens(s.delay, r.size, s.period));
    Put32(out + ICFG_TCOUNT, static_cast<std::uint32_t>(s.count));
    // Inverted, because the record wants ones for the lines that do not matter; without TSYNC
    // lines the block is all ones.
    care.Put(out + ICFG_TSYNC_DONTCARE, r.doubleFlag, true);
    level.Put(out + ICFG_TSYNC_LEVEL, r.doubleFlag, false);
    edge.Put(out + ICFG_TSYNC_EDGE, r.doubleFlag, false);
    // No line carries the attributes 3, 4 or 5 until names give them: every line is in both.
    LineMask all;
    for (int line = 0; line < INTEG_LINES; ++line) all.Set(line);
    all.Put(out + ICFG_ATTR_NOT35, r.doubleFlag, false);
    all.Put(out + ICFG_ATTR_NOT34, r.doubleFlag, false, kSentOfLastBlock);
    // Written after the mask blocks, so that no block of ones can overwrite it.
    out[ICFG_LAST_ZERO] = 0;
}
