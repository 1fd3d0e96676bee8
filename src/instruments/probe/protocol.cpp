// The probe's messages: the configuration record every setup command sends, the programming
// message that changes the recording state (and hands the probe between its two drivers), and
// the status poll through which the device follows a recording.
#include <algorithm>
#include <cstring>

#include "instruments/probe/probe.h"
#include "instruments/pulse/probe_pulse.h"
#include "link/adapter.h"
#include "link/message.h"
#include "link/simmodules/probe/probe_wire.h"
#include "win/msgline.h"

namespace {

constexpr std::uint32_t kStatusRequest = 16;
constexpr std::uint64_t kAsyncFast = 89, kAsyncStep = 72;   // 7.0 and 5.7 us in time units / 1000
constexpr std::uint64_t kSlowUnit = 1280;
constexpr std::uint32_t kHalfBase = 50000000, kFullBase = 100000000;
constexpr int kMaxDivider = 254;

// Goes out as a flag in the configuration record. ZB_Program clears it before building its record,
// so a programming message doesn't carry it.
bool g_ramAccess = false;

// Stores the low byte first whatever the host's order, and drops bits above 15. The inverted async
// values passed in below depend on that truncation.
void Put16(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
void Put32(std::uint8_t* p, std::uint32_t v) {
    Put16(p, v);
    Put16(p + 2, v >> 16);
}

// The reverse of ZB_ToLanes for masks and levels the probe reports: the sub-sample lanes ORed together.
std::uint64_t FromLanes(std::uint64_t m) {
    const ZbDerived& d = ZB().d;
    if (ZB().id.soc) {
        // On a SOC probe just the low 32 bits are split into lanes; the high half passes through
        // unchanged.
        const std::uint64_t high = m & 0xFFFFFFFF00000000ull;
        // Four lanes of 8 bits fold into one: 0x01000002 gives 0x03. A line counts as set if any
        // of its sub-samples is set.
        if (d.quad) return high | ((m | m >> 8 | m >> 16 | m >> 24) & 0xFF);
        if (d.dbl) return high | ((m | m >> 16) & 0xFFFF);
        return m;
    }
    if (d.quad) return (m | m >> 16 | m >> 32 | m >> 48) & 0xFFFF;
    if (d.dbl) return (m | m >> 32) & 0xFFFFFFFF;
    return m;
}

void PutMask(std::uint8_t* p, std::uint64_t m) { PROBE_Put64(p, ZB_ToLanes(m)); }

void ShowReply(LinkMessage* m) {
    const std::uint8_t status = LINK_Status(m);
    if (status == PROBE_STATUS_OK) return;
    // A status other than the two named ones shows the fatal error text. The message is shown and
    // not raised as an error here.
    WIN_ShowMessage(status == PROBE_STATUS_NOSYNC    ? "#zmbx_nosync"
                    : status == PROBE_STATUS_MUXFAIL ? "#zmbx_muxfail"
                                                     : "#zmbx_faterr");
}

// The hardware divider fixes the Fix-mode rate.
std::uint8_t Divider() {
    // Besides returning the divider, this writes the rate and period really obtained back into the
    // settings. The transient and mux modes leave both as they are.
    ZbSettings& s = ZB().s;
    if (s.rateMode == ZB_RATE_TRANSIENT) return PCFG_DIVIDER_TRANSIENT;
    if (s.rateMode == ZB_RATE_MUX) return 0;
    const std::uint32_t base = ZB().d.half ? kHalfBase : kFullBase;
    const std::uint32_t rate = std::clamp<std::uint32_t>(s.rate, 1, base);
    // The truncating division picks a rate at or above the request: 30 MHz from a 100 MHz base
    // gives d = 2 and a rate of 33333333. The divider's limit is the exception, because slower
    // requests end at base / 255, which is 392156 for that base.
    const int d = std::min<int>(static_cast<int>(base / rate) - 1, kMaxDivider);
    s.rate = base / static_cast<std::uint32_t>(d + 1);
    s.period = ZB_UNITS_PER_SECOND / s.rate;
    return static_cast<std::uint8_t>(d);
}

std::uint32_t DelayCount(const AmodDelay& delay, bool pre) {
    const ZbSettings& s = ZB().s;
    // A negative size becomes 0 before the conversion to unsigned, which would otherwise make it
    // huge.
    const std::uint64_t tick = ZB().d.tick, size = static_cast<std::uint64_t>(std::max(s.size, 0));
    // The default is a twentieth of the size, so a size of 1000 gives 50 whatever the tick.
    if (delay.share == AMOD_DELAY_DEFAULT) return static_cast<std::uint32_t>((size * tick / 20) / tick);
    if (delay.share == AMOD_DELAY_TIME) return static_cast<std::uint32_t>((delay.time / 10) / tick);
    if (pre && delay.share <= 0) return 0;
    // The share is in thousandths of the size: 500 of 4096 gives 2048.
    return static_cast<std::uint32_t>(size * static_cast<std::uint64_t>(delay.share) / 1000);
}

void AsyncTime(std::uint8_t* out) {
    // Picks one of three encodings by the length of the time. The tick must not be zero.
    const std::uint64_t t = ZB().s.asyncTime, q = t / ZB().d.tick;
    std::uint32_t count;
    std::uint8_t mode;
    if (q <= 0xFFFF) {
        // Very short times, up to 664 units, use mode 3, where each further step halves the count:
        // t = 300 gives s = 211 / 72 = 2 and a count of 0x1FFF.
        const std::uint64_t s = (t > kAsyncFast ? t - kAsyncFast : 0) / kAsyncStep;
        if (s < 8) {
            count = 0x7FFFu >> s;
            mode = 3;
        } else {
            // The count is the distance below 0xFFFF: 100 ticks give 0xFF9B.
            count = static_cast<std::uint32_t>(0xFFFF - q);
            mode = 0;
        }
    } else {
        // Times too long for 16 bits of ticks are counted in units of 1280 instead. Beyond 65535
        // such units the count stays at 0 and doesn't wrap.
        count = static_cast<std::uint32_t>(0xFFFF - std::min<std::uint64_t>(t / kSlowUnit, 0xFFFF));
        mode = 4;
    }
    out[PCFG_ASYNC_TIME] = static_cast<std::uint8_t>(count);
    out[PCFG_ASYNC_TIME + 1] = static_cast<std::uint8_t>(count >> 8);
    out[PCFG_ASYNC_TIME + 2] = static_cast<std::uint8_t>(count >> 16);
    out[PCFG_ASYNC_TIME_MODE] = mode;
}

// Rounds up: 4 gives 2, 5 gives 3, and 1 gives 0.
int Log2(int n) {
    int l = 0;
    while ((1 << l) < n) ++l;
    return l;
}

// Returns the offset just past the last code, which ZB_BuildConfig passes on as the length of the
// record.
int SlotCodes(std::uint8_t* out) {
    const ZbDerived& d = ZB().d;
    const int used = static_cast<int>(d.slots.size()), s = d.slotCount;
    out[PCFG_SLOT_COUNT] = static_cast<std::uint8_t>(used);
    // The extra bit makes room for the value s itself, which is used as a code below: s = 8 needs
    // four bits, not three.
    const int bits = Log2(std::max(s, 1)) + 1;
    out[PCFG_SLOT_CODE_SIZE] = static_cast<std::uint8_t>(bits * s);
    std::uint8_t* p = out + PCFG_SLOT_CODES;
    for (int k = 0; k < s; ++k) {
        // When the list is shorter than slotCount, its last entry is sent as s in place of its own
        // slot number, and the places after it are 0xFF. With s = 4 and two slots the codes are
        // slots[0], 4, 0xFF, 0xFF.
        const int code = k >= used ? 0xFF : (k == used - 1 && used < s) ? s : d.slots[static_cast<std::size_t>(k)];
        // Each bit takes a whole byte, lowest bit first, so code 4 in three bits becomes 0, 0, 1.
        // A filler code writes 0xFF in place of each bit.
        for (int b = 0; b < bits; ++b) *p++ = code == 0xFF ? 0xFF : static_cast<std::uint8_t>((code >> b) & 1);
    }
    return static_cast<int>(p - out);
}

}  // namespace
std::uint64_t ZB_ToLanes(std::uint64_t m) {
    const ZbDerived& d = ZB().d;
    if (ZB().id.soc) {
        const std::uint64_t high = m & 0xFFFFFFFF00000000ull;
        // The multiplication copies the masked low byte into four lanes: 0x05 becomes 0x05050505.
        // Masking first keeps a copy from running into the next lane.
        if (d.quad) return high | (m & 0xFF) * 0x01010101ull;
        if (d.dbl) return high | (m & 0xFFFF) * 0x00010001ull;
        return m;
    }
    if (d.quad) return (m & 0xFFFF) * 0x0001000100010001ull;
    if (d.dbl) return (m & 0xFFFFFFFF) * 0x0000000100000001ull;
    return m;
}

bool ZB_Available() { return !(ZB().id.state & ZB_UNAVAILABLE); }
void ZB_SetRamAccess(bool on) { g_ramAccess = on; }
bool ZB_RamAccess() { return g_ramAccess; }

// Clears the header alone, so a caller must fill whatever data bytes it sends.
LinkMessage* ZB_Message(std::uint8_t code, std::uint8_t subcode) {
    LinkMessage* m = LINK_GetProbeMessage();
    std::memset(m->bytes, 0, LINK_HEADER_SIZE);
    m->bytes[LM_COMMAND] = code;
    m->bytes[LM_SUBCODE] = subcode;
    return m;
}

// The length counts the header too. The reply comes back in the same message, which callers then
// read for status and data.
int ZB_Send(LinkMessage* m, int length) {
    return LINK_SendProbeMessage(m, LINK_Lengths(static_cast<std::uint32_t>(length), LINK_HEADER_SIZE + LINK_DATA_SIZE));
}

std::uint32_t ZB_StartOffset() {
    const ZbProbe& p = ZB();
    // In stack mode the recording is placed so that it ends at the end of the usable memory: depth
    // 131072 leaves 130560, and a size of 100000 starts at 30560. A size above the usable depth
    // starts at 0. ZB_Program sends this offset and ZB_PollStatus subtracts it, so the size must
    // not change between the two.
    if (p.s.memoryMode != ZB_STACK) return 0;
    const std::uint32_t depth = p.id.depth;
    const std::int64_t usable = depth == 262144 ? 261120 : depth == 131072 ? 130560 : depth;
    return static_cast<std::uint32_t>(std::max<std::int64_t>(usable - p.s.size, 0));
}

// Fills the record and returns how many of its bytes to send. It has side effects: it notes the
// clock setting as sent, and Divider adjusts the rate. Build a record only to send it, or the next
// one will fail to report a changed clock setting.
int ZB_BuildConfig(std::uint8_t* out) {
    ZbProbe& p = ZB();
    const ZbSettings& s = p.s;
    const ZbDerived& d = p.d;
    std::memset(out, 0, PROBE_CONFIG_MAX);
    out[PCFG_CLOCK] = d.half ? PCFG_CLOCK_HALF : PCFG_CLOCK_FULL;
    out[PCFG_POD] = ZB_Traits().podLowMask ? ZB_Traits().podLowMask() : ZB_PodLowMask();
    if (d.syncLines) {
        out[2] = s.syncEdges[4];
        // The high nibble has a bit set for each sync word bit that is not compared: mask 0x3 with
        // word 0x1 gives 0xC1.
        out[3] = static_cast<std::uint8_t>(((~s.syncWordMask) & 0xF) << 4 | (s.syncWord & 0xF));
        std::uint8_t e = 0;
        if (s.syncEdges[0] & 1) e |= 1;
        if ((s.syncEdges[1] | s.syncEdges[2] | s.syncEdges[3]) & 1) e |= 2;
        for (int i = 0; i < 4; ++i)
            if (s.syncEdges[static_cast<std::size_t>(i)] & 2) e = static_cast<std::uint8_t>(e | 0x10 << i);
        out[4] = e;
    }
    out[5] = out[6] = 3;
    out[8] = s.clockLine == ZB_CLOCK_CLOCK ? 1 : 0;
    // Set on the first record built and whenever the setting differs from the previous record's.
    // It must be worked out before halfSent is updated.
    out[PCFG_HALF_CHANGED] = !p.halfKnown || p.halfSent != d.half ? 1 : 0;
    p.halfKnown = true;
    p.halfSent = d.half;
    out[PCFG_PULSE] = ZB_PulsePolarityBits();
    Put16(out + PCFG_ASYNC_DATA_MASK, s.asyncData.mask);
    Put16(out + PCFG_ASYNC_DATA, ~s.asyncData.value);
    Put16(out + PCFG_ASYNC_CLOCK_MASK, s.asyncClock.mask);
    Put16(out + PCFG_ASYNC_CLOCK, ~s.asyncClock.value);
    AsyncTime(out);
    out[PCFG_ASYNC_DATA_POL] = s.asyncDataPol;
    out[PCFG_ASYNC_CLOCK_POL] = s.asyncClockPol;
    out[PCFG_ASYNC_MODE] = static_cast<std::uint8_t>(s.asyncMode);
    out[PCFG_ASYNC_USED] = s.asyncData.mask == 0xFF && s.asyncClock.mask == 0xFF ? 0 : 1;
    // With no line to compare, the source counts as off, both for the trigger flag and in the
    // source bits.
    const bool tsync = s.sources[ZB_SRC_TSYNC] && d.tsyncCare != 0;
    out[PCFG_TRIGGER_ON] = tsync || s.sources[ZB_SRC_ASYNC] || s.sources[ZB_SRC_BUSA] || s.sources[ZB_SRC_PROGRAM] ||
                                   s.sources[ZB_SRC_PATTERN]
                               ? 1
                               : 0;
    // Bit 7 tells a real code from none: code 0 is sent as 0x80, a negative code as 0.
    out[PCFG_CLOCK_CODE] = d.clockCode < 0 ? 0 : static_cast<std::uint8_t>(0x80 | (d.clockCode & 0x7F));
    // The source bits are active low, so an enabled source clears its bit. With async alone
    // enabled the byte is 0xFB.
    out[PCFG_SOURCES] = static_cast<std::uint8_t>(0xC1 | (tsync ? 0 : 2) | (s.sources[ZB_SRC_ASYNC] ? 0 : 4) |
                                                  (s.sources[ZB_SRC_PROGRAM] ? 0 : 8) | (s.sources[ZB_SRC_BUSA] ? 0 : 0x10) |
                                                  (s.sources[ZB_SRC_PATTERN] ? 0 : 0x20));
    out[PCFG_TOUT] = static_cast<std::uint8_t>((s.outputs[ZB_OUT_A] ? 0x10 : 0) | (s.outputs[ZB_OUT_B] ? 0x20 : 0) |
                                               (s.outputs[ZB_OUT_BUSA] ? 0x40 : 0));
    PutMask(out + PCFG_TSYNC_DONTCARE, ~d.tsyncCare);
    PutMask(out + PCFG_TSYNC_LEVEL, d.tsyncLevel);
    PutMask(out + PCFG_TSYNC_EDGE, d.tsyncEdge);
    out[PCFG_FLAGS] = static_cast<std::uint8_t>((d.dbl ? PCFG_FLAG_DOUBLE : 0) | (g_ramAccess ? PCFG_FLAG_RAM_ACCESS : 0) |
                                                (p.id.soc ? PCFG_FLAG_SOC : 0) | (d.quad ? PCFG_FLAG_QUAD : 0) |
                                                (d.edgeConditions > 1 ? PCFG_FLAG_EDGES : 0));
    const bool delayShare = s.delay.share >= 0, preShare = s.preDelay.share >= 0;
    out[PCFG_MODES] = static_cast<std::uint8_t>((s.rateMode == ZB_RATE_MUX ? PCFG_MODE_MUX : 0) |
                                                (s.memoryMode == ZB_STACK ? PCFG_MODE_STACK : 0) |
                                                (delayShare ? PCFG_MODE_TDELAY_SHARE : 0) |
                                                (preShare ? PCFG_MODE_TPREDELAY_SHARE : 0));
    out[PCFG_DIVIDER] = Divider();
    out[PCFG_TWIDTH] = static_cast<std::uint8_t>(s.width / d.tick);
    Put32(out + PCFG_TPREDELAY, DelayCount(s.preDelay, true));
    Put32(out + PCFG_TDELAY, DelayCount(s.delay, false));
    Put32(out + PCFG_TCOUNT, static_cast<std::uint32_t>(s.count));
    // In the other rate modes this mask stays zero from the memset.
    if (s.rateMode == ZB_RATE_TRANSIENT) PutMask(out + PCFG_PRESENT, d.present);
    PutMask(out + PCFG_SYNC_LINES, d.syncLines);
    const bool mux = s.rateMode == ZB_RATE_MUX;
    for (int k = 0; k < ZB_SELECT_SLOTS; ++k) {
        const std::int32_t line = d.positions[static_cast<std::size_t>(k)];
        out[PCFG_SOC_LINES + k] = mux ? static_cast<std::uint8_t>(k) : line < 0 ? 0xFF : static_cast<std::uint8_t>(line & 31);
    }
    for (std::size_t k = 0; k < d.slots.size() && k < 32; ++k) {
        std::uint32_t bits = mux ? 0xFFFFFFFFu : 0;
        if (!mux)
            for (int n = 0; n < ZB_SELECT_SLOTS; ++n) {
                const std::int32_t line = d.positions[static_cast<std::size_t>(n)];
                if (line >= 32 && (line - 32) / 32 == d.slots[k]) bits |= 1u << n;
            }
        Put32(out + PCFG_SLOT_LINES + 4 * static_cast<int>(k), bits);
    }
    return p.id.soc ? SlotCodes(out) : PCFG_SLOT_CODES;
}

void ZB_Configure(std::uint8_t extra) {
    if (!ZB_Available()) return;
    const std::int8_t state = ZB().id.state;
    // The subcode is 1 while no recording is under way (disabled, off or break) and 0 in the other
    // states.
    LinkMessage* m = ZB_Message(PROBE_MSG_CONFIGURE, state == ZB_DISABLED || state == ZB_OFF || state == ZB_BREAK ? 1 : 0);
    m->bytes[LM_PARAM1] = extra;
    const int n = ZB_BuildConfig(m->data());
    ZB_Send(m, LINK_HEADER_SIZE + n);
    ShowReply(m);
}

void ZB_Program(std::uint8_t subcode) {
    if (!ZB_Available()) return;
    ZbProbe& p = ZB();
    // The claim: the other driver of the probe locks its commands while this one uses it.
    const int active = p.id.state == ZB_DISABLED ? 0 : 1;
    // A claim holds either 1, for a driver that is using the probe, or the address of that
    // driver's lock function. Values of 0 and 1 must therefore not be called.
    if (ZB_OtherClaim() > 1) reinterpret_cast<void (*)(int)>(ZB_OtherClaim())(active);
    ZB_OwnClaim() = active ? 1 : reinterpret_cast<std::uintptr_t>(ZB_Traits().lock);
    g_ramAccess = false;
    LinkMessage* m = ZB_Message(PROBE_MSG_PROGRAM, subcode);
    LINK_Put32(m, LM_ADDRESS, ZB_StartOffset());
    const int n = ZB_BuildConfig(m->data());
    ZB_Send(m, LINK_HEADER_SIZE + n);
    ShowReply(m);
}

bool ZB_ReadLiveInputs(std::uint64_t* levels) {
    if (!ZB_Available()) return false;
    // Reads the levels without touching the stored hits, activity or counters. The output is
    // written just on success.
    LinkMessage* m = ZB_Message(PROBE_MSG_STATUS, 0);
    ZB_Send(m, kStatusRequest);
    if (LINK_Status(m) != PROBE_STATUS_OK) return false;
    *levels = FromLanes(PROBE_Get64(m->data() + PST_LEVELS));
    return true;
}

// Returns the state it reads but doesn't store it in id.state; that is left to the caller.
int ZB_PollStatus(std::int32_t* count) {
    ZbProbe& p = ZB();
    LinkMessage* m = ZB_Message(PROBE_MSG_STATUS, 0);
    ZB_Send(m, kStatusRequest);
    const std::uint8_t* d = m->data();
    if (LINK_Status(m) != PROBE_STATUS_OK) {
        // After a failed poll the count is 0 and the state is the last one stored, so a link error
        // doesn't look like a stopped recording.
        if (count) *count = 0;
        return p.id.state;
    }
    // Hits and activity gather over successive polls, while the levels are replaced by each one.
    p.hits |= d[PST_HITS];
    const std::uint64_t changed = FromLanes(PROBE_Get64(d + PST_CHANGED));
    p.activity |= changed;
    p.levels = FromLanes(PROBE_Get64(d + PST_LEVELS));
    p.writePointer = d[PST_WRITE_POINTER] | d[PST_WRITE_POINTER + 1] << 8 | static_cast<std::uint32_t>(d[PST_WRITE_POINTER + 2]) << 16;
    p.full = (d[PST_FULL] & 1) != 0;
    std::memcpy(&p.delayProgress, d + PST_TDELAY, 4);
    std::memcpy(&p.preDelayProgress, d + PST_TPREDELAY, 4);
    std::uint64_t stop = 0;
    // The stop time is a 48-bit number with its low byte first, so the loop starts from the
    // highest byte.
    for (int i = 5; i >= 0; --i) stop = stop << 8 | d[PST_STOP_TIME + i];
    p.stopTime = stop * PROBE_STOP_TIME_UNIT;
    if (count) {
        const std::uint32_t offset = ZB_StartOffset();
        std::uint32_t wp = p.writePointer;
        if (p.s.memoryMode == ZB_STACK) wp = std::min<std::uint32_t>(wp, offset + static_cast<std::uint32_t>(p.s.size));
        // Signed 64-bit arithmetic lets a write pointer below the offset come out negative and be
        // clamped to 0. With offset 30560 and pointer 31560 the count is 1000. A full memory
        // reports the whole size regardless.
        const std::int64_t c = static_cast<std::int64_t>(wp) - offset;
        *count = p.full ? p.s.size : static_cast<std::int32_t>(std::clamp<std::int64_t>(c, 0, p.s.size));
    }
    // The order matters when more than one bit is set: break wins over trigger, and trigger over
    // arm.
    if (d[PST_BREAK] & PST_BIT) return ZB_BREAK;
    if (d[PST_TRIGGERED] & PST_BIT) return ZB_TRIGGER;
    if (d[PST_ARMED] & PST_BIT) return ZB_ARM;
    return ZB_OFF;
}
