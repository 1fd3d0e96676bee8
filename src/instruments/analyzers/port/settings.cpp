/*
 * Holds the one set of port analyzer settings and translates it to and from the controller's
 * configure record. PORT_SampleBit is the centre of it: trigger lines, clock line and line mask
 * are all expressed in sample bits, which depend on the multiplexer list and the 100MHZ and LATCH
 * modes. After a change to any of these, PORT_DropUnrecorded removes what no longer has a bit.
 * PORT_MakeConfig builds the record, and PORT_TakeConfig copies back what the controller adjusted.
 */
#include "instruments/analyzers/port/settings.h"

#include <algorithm>

PortSettings& PORT_Settings() {
    static PortSettings settings;
    return settings;
}

void PORT_ResetSettings() { PORT_Settings() = PortSettings{}; }

bool PORT_IsTableRate(std::uint64_t rate) {
    return std::find(PORT_RATES.begin(), PORT_RATES.end(), rate) != PORT_RATES.end();
}

std::int32_t PORT_SampleBit(const PortSettings& s, std::int32_t line) {
    if (line < 0) return -1;
    if (line < PORT_DIRECT_LINES) return line < PORT_DirectLines(s) ? line : -1;
    const auto slot = std::find(s.select.begin(), s.select.end(), line);
    return slot == s.select.end() ? -1 : PORT_DIRECT_LINES + static_cast<std::int32_t>(slot - s.select.begin());
}

void PORT_DropUnrecorded(PortSettings* s) {
    std::erase_if(s->tsync, [&](const AmodTsyncLine& t) { return PORT_SampleBit(*s, t.line) < 0; });
    // PORT_CLOCK_ASYNC is no line number, so it is kept out of the lookup, which could drop it as
    // unrecorded.
    if (s->clockLine != PORT_CLOCK_ASYNC && PORT_SampleBit(*s, s->clockLine) < 0) s->clockLine = -1;
}

PortConfig PORT_MakeConfig(const PortSettings& s, std::int32_t size, bool stack, bool slave,
                           bool (*notRecorded)(std::int32_t line)) {
    PortConfig c;
    c.enable = static_cast<std::uint8_t>(s.enable);
    c.rateKind = slave ? 0 : static_cast<std::uint8_t>(s.rateKind);
    c.stack = stack;
    c.rate = s.rate;
    c.size = static_cast<std::uint32_t>(std::max(size, 0));
    c.mhz100 = s.mhz100;
    c.latch = s.latch;
    c.clockBit = static_cast<std::int8_t>(s.clockLine == PORT_CLOCK_ASYNC ? PORT_CLOCK_ASYNC : PORT_SampleBit(s, s.clockLine));
    c.asyncDataMask = s.asyncDataMask;
    c.asyncData = s.asyncData;
    c.asyncClockMask = s.asyncClockMask;
    c.asyncClock = s.asyncClock;
    c.asyncMode = static_cast<std::uint8_t>(s.asyncMode);
    c.asyncClockPol = s.asyncClockPol;
    c.asyncDataPol = s.asyncDataPol;
    c.asyncTime = s.asyncTime;
    for (const AmodTsyncLine& t : s.tsync) {
        const std::int32_t sample = PORT_SampleBit(s, t.line);
        if (sample < 0) continue;
        const std::uint64_t bit = std::uint64_t{1} << sample;
        c.tsyncDontCare &= ~bit;
        if (t.condition == AMOD_COND_HIGH || t.condition == AMOD_COND_RISING) c.tsyncLevel |= bit;
        if (t.condition == AMOD_COND_FALLING || t.condition == AMOD_COND_RISING) c.tsyncEdge |= bit;
    }
    for (int b = 0; b < 4; ++b) c.tselectBus[static_cast<std::size_t>(b)] = s.tselect[static_cast<std::size_t>(b)];
    c.tsyncActive = s.tselect[PORT_TS_TSYNC] && !s.tsync.empty();
    c.tselectAsync = s.tselect[PORT_TS_ASYNC];
    c.tselectTrigger = s.tselect[PORT_TS_TRIGGER];
    c.tselectBreak = s.tselect[PORT_TS_BREAK];
    c.preDelayIsShare = s.preDelay.share >= 0;
    // The setting counts tenths of a percent and the record whole ones: 500 is sent as 50, and
    // PORT_TakeConfig multiplies by 10 again. The share of the trigger delay below is sent
    // undivided.
    c.preDelayShare = static_cast<std::uint8_t>(c.preDelayIsShare ? s.preDelay.share / 10 : 0);
    // The kind as sent: -1 DEFAULT, -2 a time, else the share (which the controller may adjust).
    c.delayKind = s.delay.share == AMOD_DELAY_DEFAULT ? -1 : s.delay.share == AMOD_DELAY_TIME ? -2 : s.delay.share;
    // DEFAULT is a twentieth of the recording time: a size of 65,536 gives 65,536 * 256 / 20 =
    // 838,860 units. The product is formed in 64 bits, as large sizes would overflow 32.
    c.delayTime = s.delay.share == AMOD_DELAY_DEFAULT ? std::uint64_t(c.size) * PORT_QUANTUM / 20 : s.delay.time;
    c.width = s.width;
    c.count = static_cast<std::uint32_t>(s.count);
    c.tout = s.tout;
    c.slots.fill(-1);
    for (std::size_t i = 0; i < s.select.size() && i < PORT_SLOTS; ++i)
        c.slots[i] = static_cast<std::int16_t>(s.select[i] - PORT_DIRECT_LINES);
    if (notRecorded)
        for (int b = 0; b < PORT_TSYNC_LINES; ++b) {
            // Below 32 this wraps round, but the next line uses it only from 32 up. An empty slot
            // gives line -1 and keeps its mask bit.
            const auto index = static_cast<std::size_t>(b - PORT_DIRECT_LINES);
            const std::int32_t line = b < PORT_DIRECT_LINES ? b : index < s.select.size() ? s.select[index] : -1;
            if (line >= 0 && notRecorded(line)) c.lineMask &= ~(std::uint64_t{1} << b);
        }
    return c;
}

void PORT_TakeConfig(const PortConfig& c, PortSettings* s) {
    s->rate = c.rate;
    s->asyncTime = c.asyncTime;
    if (c.preDelayIsShare) s->preDelay.share = c.preDelayShare * 10;
    // Tests the share as it was before the next line may replace it; a DEFAULT delay does not take
    // over the computed time.
    if (s->delay.share != AMOD_DELAY_DEFAULT) s->delay.time = c.delayTime;
    if (c.delayKind >= 0) s->delay.share = c.delayKind;
    s->width = c.width;
    s->count = static_cast<std::int32_t>(c.count);
}
