// The VOTH emulator's two pulse generators as the debugger's groups PULSE and PULSE2 (their
// width, period and polarity travel in the debugger's target-line message), with PULSEP, the
// probe's copy, beside them in the debugger's table.
#include "instruments/pulse/debugger_pulse.h"

#include "core/cmd.h"
#include "core/error.h"
#include "debug/commands.h"
#include "debug/exception.h"
#include "instruments/pulse/probe_pulse.h"
#include "instruments/pulse/pulse.h"
#include "link/backend.h"

namespace {

constexpr std::int64_t kPulse2Limit = 1000000;   // microseconds

bool Voth() { return (LINK_SystemKind() & SK_VOTH) != 0; }

// The instance's settings into the line message, and what the emulator took back.
void Exchange(PulseInstance& p, int generator) {
    EmuPulseWords& w = EMU_PulseWords(generator);
    w.width = p.s.width;
    w.period = p.s.period;
    w.periodic = p.s.periodOn;
    w.polarity = p.s.polarity;
    if (Voth()) EMU_UpdateExceptionLines();
    else EMU_ExceptionLines().linesChanged = 1;
    p.s.width = w.width;
    p.s.period = w.period;
}

CommandEntry* Table(PulseInstance& p);

void PulseChanged(PulseInstance& p) {
    Exchange(p, EMU_PULSE);
    if (!Voth()) return;
    // The eXception group may have given the pulse output to a target line.
    const bool assigned = EMU_ExceptionLines().pulseLine != 0;
    CBF_LockCommand(Table(p), "S", assigned || p.s.periodOn);
    CBF_LockCommand(Table(p), "P", assigned);
}
bool PulseSingle(PulseInstance&) {
    EMU_SendSinglePulse(-1);
    return true;
}

std::int64_t Pulse2Width(std::int64_t t) {
    const std::int64_t n = t / PULSE_UNITS_PER_US;
    if (n < 1) CBF_RaiseAtArgument("##cbf_valtoosmall");
    if (n > kPulse2Limit) CBF_RaiseAtArgument("##cbf_valtoolarge");
    return n * PULSE_UNITS_PER_US;
}
void Pulse2Changed(PulseInstance& p) { Exchange(p, EMU_PULSE2); }
bool Pulse2Single(PulseInstance& p) {
    EMU_SendSinglePulse(p.s.width / PULSE_UNITS_PER_US);
    return true;
}

PulseState Reset(std::int64_t width, std::int64_t period) {
    PulseState s;
    s.width = width;
    s.period = period;
    return s;
}

const PulseKind kPulse = {"PULSE", "emu:pulse.", PULSE_HAS_PERIOD | PULSE_HAS_PULS,
                          Reset(PULSE_UNITS_PER_US, PULSE_UNITS_PER_MS), PULSE_AnyTime, PULSE_AnyPeriod,
                          PulseChanged, PulseSingle, Voth, nullptr};
const PulseKind kPulse2 = {"PULSE2", "emu:pulse2.", PULSE_HAS_PULS, Reset(10 * PULSE_UNITS_PER_MS, 0),
                           Pulse2Width, PULSE_AnyPeriod, Pulse2Changed, Pulse2Single, Voth, nullptr};
PulseInstance g_pulse{&kPulse, kPulse.reset, {}, {}};
PulseInstance g_pulse2{&kPulse2, kPulse2.reset, {}, {}};

CommandEntry* Table(PulseInstance& p) { return PULSE_Table(p); }

int PulseGroup(CommandValue) { return PULSE_Group(g_pulse); }
int Pulse2Group(CommandValue) { return PULSE_Group(g_pulse2); }
int StorePulse(CommandValue) { return PULSE_Store(g_pulse); }
int StorePulse2(CommandValue) { return PULSE_Store(g_pulse2); }

constexpr std::uint32_t G = CMD_GROUP;
CommandEntry kGroups[] = {
    {G, "PULSE", nullptr, "  PULSE  ", 0, PulseGroup, "emu:pulse"},
    {G, "PULSE2", nullptr, " PULSE2  ", 0, Pulse2Group, "emu:pulse2"},
    {G, "PULSEP", "PULSEPROBE", "PULSEProbe", 0, PULSEP_Group, "emu:pulsep"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

// The debugger's reset: the VOTH emulator's generators exist only there.
void ResetAll() {
    PULSE_Reset(g_pulse);
    PULSE_Reset(g_pulse2);
    PULSEP_Reset();
    CBF_LockCommand(kGroups, "PULSE", !Voth());
    CBF_LockCommand(kGroups, "PULSE2", !Voth());
}

}  // namespace

void PULSE_RegisterDebuggerGroups() {
    EMU_SetPulseGroups(EmuPulseGroups{kGroups, StorePulse, StorePulse2, PULSEP_Store, ResetAll});
}

void PULSE_ResetDebuggerForTests() {
    g_pulse.s = kPulse.reset;
    g_pulse2.s = kPulse2.reset;
    CBF_LockCommand(kGroups, "PULSE", 0);
    CBF_LockCommand(kGroups, "PULSE2", 0);
}
