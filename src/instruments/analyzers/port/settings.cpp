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

PortConfig PORT_MakeConfig(const PortSettings& s, std::int32_t size, bool stack, bool slave) {
    PortConfig c;
    c.enable = static_cast<std::uint8_t>(s.enable);
    c.rateKind = slave ? 0 : static_cast<std::uint8_t>(s.rateKind);
    c.stack = stack;
    c.rate = s.rate;
    c.size = static_cast<std::uint32_t>(std::max(size, 0));
    c.mhz100 = s.mhz100;
    c.latch = s.latch;
    c.clockBit = static_cast<std::int8_t>(s.clockLine < 0 ? -1 : s.clockLine == PORT_CLOCK_ASYNC ? PORT_CLOCK_ASYNC
                                                                                                  : s.clockLine & 63);
    c.asyncDataMask = s.asyncDataMask;
    c.asyncData = s.asyncData;
    c.asyncClockMask = s.asyncClockMask;
    c.asyncClock = s.asyncClock;
    c.asyncMode = static_cast<std::uint8_t>(s.asyncMode);
    c.asyncClockPol = s.asyncClockPol;
    c.asyncDataPol = s.asyncDataPol;
    c.asyncTime = s.asyncTime;
    for (const AmodTsyncLine& t : s.tsync) {
        if (t.line < 0 || t.line >= PORT_TSYNC_LINES) continue;
        const std::uint64_t bit = std::uint64_t{1} << t.line;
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
    c.preDelayShare = static_cast<std::uint8_t>(c.preDelayIsShare ? s.preDelay.share / 10 : 0);
    // The kind as sent: -1 DEFAULT, -2 a time, else the share (which the controller may adjust).
    c.delayKind = s.delay.share == AMOD_DELAY_DEFAULT ? -1 : s.delay.share == AMOD_DELAY_TIME ? -2 : s.delay.share;
    c.delayTime = s.delay.share == AMOD_DELAY_DEFAULT ? std::uint64_t(c.size) * PORT_QUANTUM / 20 : s.delay.time;
    c.width = s.width;
    c.count = static_cast<std::uint32_t>(s.count);
    c.tout = s.tout;
    c.slots.fill(-1);
    for (std::size_t i = 0; i < s.select.size() && i < PORT_SLOTS; ++i)
        c.slots[i] = static_cast<std::int16_t>(s.select[i] - PORT_DIRECT_LINES);
    return c;
}

void PORT_TakeConfig(const PortConfig& c, PortSettings* s) {
    s->rate = c.rate;
    s->asyncTime = c.asyncTime;
    if (c.preDelayIsShare) s->preDelay.share = c.preDelayShare * 10;
    if (s->delay.share != AMOD_DELAY_DEFAULT) s->delay.time = c.delayTime;
    if (c.delayKind >= 0) s->delay.share = c.delayKind;
    s->width = c.width;
    s->count = static_cast<std::int32_t>(c.count);
}
