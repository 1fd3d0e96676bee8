#include "link/simmodules/counter/counter_model.h"

#include "core/timing.h"
#include "link/message.h"

namespace {

constexpr std::uint64_t kMask48 = (std::uint64_t{1} << 48) - 1;
constexpr std::uint64_t kTicksPerSecond = 10000000;   // the gate and period clock
constexpr std::uint64_t kMilliHzTicks = kTicksPerSecond * 1000;
// Near zero, so that readings soon pass below it and need the sign of the 48-bit value.
constexpr std::uint64_t kFirstValue = 0x40;

struct Model {
    CounterModelInput input;
    CounterModelLog log;
    std::uint8_t checkStatus = 1;
    std::uint8_t mode = 0;
    std::uint32_t gateTicks = 0;
    std::uint64_t startValue = kFirstValue;   // the 48-bit down-counter at the last start
    std::uint64_t startUs = 0;
    std::uint64_t events = 0;
    bool held = false;
};
Model g;

bool EventMode() { return (g.mode & 0x08) != 0; }

// How far the counter has counted since the start, and whether a single measurement is done.
std::uint64_t Counted(bool* ready) {
    const std::uint64_t elapsedUs = HOST_GetMicroseconds() - g.startUs;
    const std::uint64_t f = g.input.frequencyMilliHz;
    *ready = false;
    if (EventMode()) return g.events;
    if (g.mode & 0x01) {
        *ready = elapsedUs * 10 >= g.gateTicks;
        return f * g.gateTicks / kMilliHzTicks;
    }
    if (f == 0) return 0;
    const std::uint64_t period = kMilliHzTicks / f;
    *ready = elapsedUs * 10 >= period;
    const std::uint64_t high = period * static_cast<std::uint64_t>(g.input.highPermille) / 1000;
    if (g.mode == 0x84) return high;
    if (g.mode == 0x04) return period - high;
    return period;
}

// The hardware words of a 48-bit value: each one more than its part.
void PutWords(LinkMessage* m, std::uint64_t value) {
    for (int i = 0; i < 3; ++i)
        LINK_Put16(m, CNTMSG_WORDS + 2 * i, static_cast<std::uint16_t>(((value >> (16 * i)) & 0xFFFF) + 1));
}

}  // namespace

CounterModelInput& LINK_CounterModelInput() { return g.input; }
void LINK_CounterModelAddEvents(std::uint64_t events) {
    if (!g.held) g.events += events;
}
void LINK_CounterModelSetCheckStatus(std::uint8_t status) { g.checkStatus = status; }
const CounterModelLog& LINK_CounterModelLog() { return g.log; }

int LINK_CounterModelAnswer(LinkMessage* m) {
    const std::uint8_t command = m->bytes[LM_COMMAND];
    switch (command) {
    case ADAPTER_CMD_COUNTER_READ: {
        bool ready = false;
        const std::uint64_t counted = Counted(&ready);
        const bool latch = m->bytes[LM_SUBCODE] != 0;
        std::uint8_t status = g.input.level ? CNTMSG_LEVEL : 0;
        if (ready) status |= CNTMSG_READY;
        if (!latch || ready) PutWords(m, (g.startValue - counted) & kMask48);
        m->bytes[CNTMSG_STATUS] = status;
        LINK_Put32(m, CNTMSG_STAMP, static_cast<std::uint32_t>(HOST_GetMicroseconds()));
        break;
    }
    case ADAPTER_CMD_COUNTER_START: {
        bool ready = false;
        g.startValue = (g.startValue - Counted(&ready)) & kMask48;
        g.mode = m->bytes[LM_SUBCODE];
        g.gateTicks = std::uint32_t{LINK_Get16(m, CNTMSG_GATE_COUNT)} * LINK_Get16(m, CNTMSG_PRESCALER);
        g.startUs = HOST_GetMicroseconds();
        g.events = 0;
        g.held = false;
        g.log.startModes.push_back(g.mode);
        g.log.gateCounts.push_back(LINK_Get16(m, CNTMSG_GATE_COUNT));
        g.log.prescalers.push_back(LINK_Get16(m, CNTMSG_PRESCALER));
        g.log.bnc = m->bytes[CNTMSG_BNC];
        PutWords(m, g.startValue);
        break;
    }
    case ADAPTER_CMD_COUNTER_CHECK:
        g.log.codes.push_back(command);
        m->bytes[LM_STATUS] = g.checkStatus;
        return 1;
    case ADAPTER_CMD_COUNTER_RUN: g.held = false; break;
    case ADAPTER_CMD_COUNTER_HOLD: g.held = true; break;
    case ADAPTER_CMD_COUNTER_STARTUP: break;
    default: return 0;
    }
    g.log.codes.push_back(command);
    m->bytes[LM_STATUS] = 1;
    return 1;
}

void LINK_ResetCounterModel() { g = Model{}; }
