#include "instruments/pulse/probe_pulse.h"

#include <algorithm>

#include "instruments/analyzers/probe_method.h"
#include "instruments/probe/probe.h"
#include "instruments/pulse/pulse.h"
#include "link/message.h"
#include "link/simmodules/probe/probe_wire.h"

namespace {

constexpr std::uint32_t kCountLimit = 0xFFFF, kPeriodLimit = 65536;
constexpr int kPulseBytes = LM_ADDRESS + 8;
constexpr std::uint8_t kOutputDrivenByPulse = 2, kDrivesOutputA = 0x80;

// The debugger's copy drives the probe as the probe trace method does, on its settings.
bool ProbeThere() { return PROBE_Present() != 0; }

// Message 70 (settings) or 71 (one pulse) with the encoded settings; the state takes the values
// the hardware makes of them.
void SendPulse(PulseInstance& p, std::uint8_t code) {
    PulseState& s = p.s;
    std::uint64_t width = static_cast<std::uint64_t>(std::max<std::int64_t>(s.width, 0));
    std::uint64_t period = static_cast<std::uint64_t>(std::max<std::int64_t>(s.period, 0));
    const ZbPulseCounts c = ZB_PulseCounts(&width, &period, s.periodOn, s.polarity, ZB().d.tick);
    s.width = static_cast<std::int64_t>(width);
    s.period = static_cast<std::int64_t>(period);
    LinkMessage* m = ZB_Message(code, 0);
    LINK_Put16(m, PPULSE_WIDTH, static_cast<std::uint16_t>(c.w));
    LINK_Put16(m, PPULSE_PERIOD, static_cast<std::uint16_t>(c.p - 1));
    LINK_Put16(m, PPULSE_PRESCALER, static_cast<std::uint16_t>(c.f - 1));
    m->bytes[PPULSE_FLAGS] = static_cast<std::uint8_t>((s.periodOn ? PPULSE_PERIOD_ON : 0) | (s.busA ? PPULSE_BUSA : 0) |
                                                       (s.polarity == PULSE_SYM ? PPULSE_SYM : 0) |
                                                       (c.prescaled ? PPULSE_PRESCALED : 0));
    m->bytes[PPULSE_POLARITY] = static_cast<std::uint8_t>((s.polarity & 3) << 5 |
                                                          (ZB().s.outputs[ZB_OUT_A] == kOutputDrivenByPulse ? kDrivesOutputA : 0));
    ZB_Send(m, kPulseBytes);
}

// The device's copy: the configuration record carries its polarity too.
std::uint8_t g_configuredPolarity = PULSE_MINUS;
void DeviceChanged(PulseInstance& p) {
    if (!ZB_Available()) return;
    SendPulse(p, PROBE_MSG_PULSE);
    if (p.s.polarity != g_configuredPolarity) {
        g_configuredPolarity = p.s.polarity;
        ZB_Configure(0);
    }
}
bool DeviceSingle(PulseInstance& p) {
    if (!ZB_Available() || p.s.periodOn) return false;
    SendPulse(p, PROBE_MSG_SINGLE_PULSE);
    return true;
}
bool DeviceStored() { return ZB_Available(); }

void DebuggerChanged(PulseInstance& p) {
    if (!ProbeThere()) return;
    ZbUserScope method(ZB_USER_METHOD);
    SendPulse(p, PROBE_MSG_PULSE);
}
bool DebuggerSingle(PulseInstance& p) {
    if (!ProbeThere() || p.s.periodOn) return false;
    ZbUserScope method(ZB_USER_METHOD);
    SendPulse(p, PROBE_MSG_SINGLE_PULSE);
    return true;
}

constexpr std::uint32_t kHas = PULSE_HAS_PERIOD | PULSE_HAS_SYM | PULSE_HAS_BUSA;
const PulseKind kDevice = {"PULSE", "zb:puls.", kHas, PulseState{}, PULSE_AnyTime, PULSE_AnyPeriod,
                           DeviceChanged, DeviceSingle, DeviceStored, nullptr};
const PulseKind kDebugger = {"PULSEP", "zb:puls.", kHas, PulseState{}, PULSE_AnyTime, PULSE_AnyPeriod,
                             DebuggerChanged, DebuggerSingle, ProbeThere, nullptr};
PulseInstance g_device{&kDevice, PulseState{}, {}, {}};
PulseInstance g_debugger{&kDebugger, PulseState{}, {}, {}};

}  // namespace

ZbPulseCounts ZB_PulseCounts(std::uint64_t* width, std::uint64_t* period, bool periodOn, int polarity,
                             std::uint64_t tick) {
    ZbPulseCounts c;
    if (polarity != PULSE_SYM) {
        std::uint64_t w = *width / tick;
        std::uint64_t f = 1;
        while (w > kCountLimit) {
            w /= 10;
            f *= 10;
        }
        c.w = static_cast<std::uint32_t>(w);
        c.f = static_cast<std::uint32_t>(f);
        c.prescaled = f > 1;
    } else {
        c.w = static_cast<std::uint32_t>(std::min<std::uint64_t>(*period >> 1, kCountLimit));
    }
    if (periodOn) {
        std::uint64_t p = (*period / tick) / c.f;
        if (polarity == PULSE_SYM) p /= 2;
        while (p > kPeriodLimit) {
            p /= 10;
            c.f *= 10;
            if (c.prescaled) c.w /= 10;
        }
        c.p = static_cast<std::uint32_t>(p);
    }
    *width = (c.prescaled ? c.f : 1) * tick * c.w;
    if (periodOn) {
        *period = std::uint64_t{c.f} * tick * c.p;
        if (polarity == PULSE_SYM) {
            *width = *period;
            *period *= 2;
        }
    }
    return c;
}

int ZB_PulseGroup(CommandValue) { return PULSE_Group(g_device); }
void ZB_ResetPulse() { PULSE_Reset(g_device); }
int ZB_StorePulse(CommandValue) { return PULSE_Store(g_device); }
std::uint8_t ZB_PulsePolarityBits() { return static_cast<std::uint8_t>((g_device.s.polarity & 3) << 5); }

int PULSEP_Group(CommandValue) { return PULSE_Group(g_debugger); }
void PULSEP_Reset() { PULSE_Reset(g_debugger); }
int PULSEP_Store(CommandValue) { return PULSE_Store(g_debugger); }
