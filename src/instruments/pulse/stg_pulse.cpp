// The stimuli generator's pulse output: widths in 0.1 us steps, periods in 0.2 us steps, the
// output line that carries the pulse (whose output bit is the polarity), message 8 with its scaled
// counts and message 9 for one pulse.
#include "instruments/pulse/stg_pulse.h"

#include "core/args.h"
#include "core/error.h"
#include "instruments/pulse/pulse.h"
#include "instruments/stimuli/stimuli.h"
#include "link/message.h"
#include "link/simmodules/stimuli/stimuli_wire.h"

namespace {

constexpr std::int64_t kWidthStep = 1280, kPeriodStep = 2560;
constexpr std::int64_t kWidthLimit = 0xFFFF;
constexpr std::uint8_t kNoLine = 255;
enum : int { kWidthAt = 16, kWidthScaleAt = 18, kPeriodOnAt = 20, kPeriodAt = 24, kPeriodScaleAt = 26, kLineAt = 28 };

std::int64_t Width(std::int64_t t) {
    const std::int64_t n = t / kWidthStep;
    if (n < 1) CBF_RaiseAtArgument("##cbf_valtoosmall");
    if (n > kWidthLimit) CBF_RaiseAtArgument("##cbf_valtoolarge");
    return n * kWidthStep;
}

std::int64_t Period(std::int64_t t, std::int64_t width) {
    const std::int64_t m = t / kPeriodStep;
    if (m < 0 || m > static_cast<std::int64_t>(UINT32_MAX)) CBF_RaiseAtArgument("##cbf_valtoolarge");
    if (t < width) CBF_RaiseAtArgument("##cbf_valtoosmall");
    return m * kPeriodStep;
}

bool OutputBit(int line) { return (STG().state.output[static_cast<std::size_t>(line / 8)] >> (line % 8) & 1) != 0; }

// The polarity is what the selected line's output bit makes of the pulse.
void ReadPolarity(PulseInstance& p) {
    if (p.s.line >= 0) p.s.polarity = OutputBit(p.s.line) ? PULSE_PLUS : PULSE_MINUS;
}

// A count and its scale: the count halved and the scale doubled until it fits 16 bits.
void PutScaled(LinkMessage* m, int at, int scaleAt, std::int64_t count) {
    std::uint32_t scale = 2;
    while (count > 0xFFFF) {
        count >>= 1;
        scale <<= 1;
    }
    LINK_Put16(m, at, static_cast<std::uint16_t>(count));
    LINK_Put16(m, scaleAt, static_cast<std::uint16_t>(scale));
}

PulseInstance g_pulse;

void Changed(PulseInstance& p) {
    if (p.s.line >= 0 && OutputBit(p.s.line) != (p.s.polarity == PULSE_PLUS)) {
        std::uint8_t& port = STG().state.output[static_cast<std::size_t>(p.s.line / 8)];
        port = static_cast<std::uint8_t>(port ^ (1u << (p.s.line % 8)));
        STG_SendConfig();
    }
    if (STG_Attached() && !STG().kind16) {
        LinkMessage* m = STG_Message(STIM_MSG_PULSE);
        PutScaled(m, kWidthAt, kWidthScaleAt, p.s.width / kPeriodStep);
        m->bytes[kPeriodOnAt] = p.s.periodOn;
        PutScaled(m, kPeriodAt, kPeriodScaleAt, (p.s.period / kPeriodStep) >> 1);
        m->bytes[kLineAt] = p.s.line < 0 ? kNoLine : static_cast<std::uint8_t>(8 * (7 - p.s.line / 8) + p.s.line % 8);
        STG_Send(m, STIM_PULSE_LENGTH);
    }
    ReadPolarity(p);
}

bool Single(PulseInstance& p) {
    if (p.s.periodOn || !STG_Attached()) return false;
    STG_Send(STG_Message(STIM_MSG_SINGLE_PULSE), STIM_SINGLE_PULSE_LENGTH);
    ReadPolarity(p);
    return true;
}

void Select(PulseInstance& p) {
    const int line = STG_ReadLineArg(STG_TABLE_ALL);
    if (line >= STG_FIRST_PORT) CBF_RaiseAtArgument("##cbf_serror");
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return;
    p.s.line = line;
    STG().changed |= 1;
    Changed(p);
}

bool Stored() { return true; }

PulseState ResetState() { return PulseState{}; }

const PulseKind kStg = {"PULSE", "stg:puls.", PULSE_HAS_PERIOD | PULSE_HAS_SELECT, ResetState(), Width, Period,
                        Changed, Single, Stored, Select};

int Group(CommandValue) { return PULSE_Group(g_pulse); }
int Store(CommandValue) { return PULSE_Store(g_pulse); }
void Reset() { PULSE_Reset(g_pulse); }
void ConfigSent() { ReadPolarity(g_pulse); }

}  // namespace

void STG_RegisterPulse() {
    g_pulse.kind = &kStg;
    StgUnits& u = STG_Units();
    u.pulseGroup = Group;
    u.storePulse = Store;
    u.resetPulse = Reset;
    u.configSent = ConfigSent;
}

PulseState& STG_PulseState() { return g_pulse.s; }
