// The probe's pulse output (single pulses or a pulse train of a width, period and polarity) and
// the input thresholds of its four pods.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/args.h"
#include "core/error.h"
#include "core/exprvalue.h"
#include "core/numformat.h"
#include "core/services.h"
#include "core/softfloat.h"
#include "core/store.h"
#include "core/timing.h"
#include "instruments/probe/probe.h"
#include "link/message.h"
#include "link/simmodules/probe/probe_wire.h"

namespace {

enum : int { kPlus = 0, kMinus = 1, kSym = 2 };
// At 12800000 units per millisecond, this is one microsecond.
constexpr std::uint64_t kDefaultWidth = 12800;
// The limits differ by one because the period is sent less one, so 65536 still fits 16 bits, while
// the width count is sent as it is.
constexpr std::uint32_t kCountLimit = 0xFFFF, kPeriodLimit = 65536;
constexpr std::uint64_t kUnitsPerMs = 12800000;
constexpr int kPods = 4;
// Levels are in steps of 10/256 V: 26 is about 1.016 V and 36 about 1.406 V. The limit of 31
// separates the two.
constexpr std::uint32_t kLowLevel = 26, kHighLevel = 36, kLowLimit = 31, kMaxSteps = 128;

// The initial values double as the reset state, and ZB_ResetPulse assigns a fresh object.
struct Pulse {
    std::uint64_t width = kDefaultWidth, period = 0;
    std::uint8_t periodOn = 0, busA = 0;
    int polarity = kMinus;
};
Pulse g_pulse;
std::uint32_t g_pods[kPods] = {kHighLevel, kHighLevel, kHighLevel, kHighLevel};

constexpr std::uint32_t K = CMD_KEYWORD;
const CommandEntry kPolarityWords[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {K, "+", nullptr, "    +    ", kPlus, nullptr, nullptr},
    {K, "-", nullptr, "    -    ", kMinus, nullptr, nullptr},
    {K, "S", "SYM", "   SYM   ", kSym, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
const CommandEntry kPeriodWords[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {K, "ON", nullptr, "   ON    ", 1, nullptr, nullptr},
    {K, "OFF", nullptr, "   OFF   ", 0, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
const CommandEntry kRepeatPrompt[] = {{CMD_REMEMBER, nullptr, nullptr, "<repeat> ", 0, nullptr, nullptr},
                                      {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr}};

std::uint64_t ReadTime() {
    CBF_ReadArgument(PAR_BIT_TIME | PAR_BITS_INTCLASS);
    const ExprValue& v = CBF_Result();
    // A plain integer is taken directly as time units, and a negative value becomes 0.
    return static_cast<std::uint64_t>(std::max<std::int64_t>(v.type == PAR_BIT_TIME ? v.value.t.time : v.value.i, 0));
}

void SendPulse() {
    if (!ZB_Available()) return;
    Pulse& g = g_pulse;
    // Rounds the stored width and period to what the counters can produce, so later reads and
    // ZB_StorePulse see the real values. Without a usable probe this is not reached and they stay
    // as entered.
    const ZbPulseCounts c = ZB_PulseCounts(&g.width, &g.period, g.periodOn, g.polarity, ZB().d.tick);
    LinkMessage* m = ZB_Message(PROBE_MSG_PULSE, 0);
    LINK_Put16(m, PPULSE_WIDTH, static_cast<std::uint16_t>(c.w));
    // Sent less one: a period of 65536 counts goes out as 0xFFFF.
    LINK_Put16(m, PPULSE_PERIOD, static_cast<std::uint16_t>(c.p - 1));
    LINK_Put16(m, PPULSE_PRESCALER, static_cast<std::uint16_t>(c.f - 1));
    m->bytes[PPULSE_FLAGS] = static_cast<std::uint8_t>((g.periodOn ? PPULSE_PERIOD_ON : 0) | (g.busA ? PPULSE_BUSA : 0) |
                                                       (g.polarity == kSym ? PPULSE_SYM : 0) |
                                                       (c.prescaled ? PPULSE_PRESCALED : 0));
    // Taken from g_pulse, so callers must store the new settings before sending.
    m->bytes[PPULSE_POLARITY] = ZB_PulsePolarityBits();
    ZB_Send(m, 24);
}

int PulseCommand(CommandValue) {
    // Works on a copy, so that neither an argument error nor a run outside execute mode changes
    // the live settings.
    Pulse next = g_pulse;
    bool widthRead = false;
    while (!CBF_AtArgumentEnd()) {
        if (CBF_TryKeyword(kPolarityWords)) {
            next.polarity = static_cast<int>(CBF_LastKeyword()->value);
        } else if (CBF_TryKeyword(kPeriodWords)) {
            next.periodOn = static_cast<std::uint8_t>(CBF_LastKeyword()->value);
        } else if (!widthRead) {
            next.width = ReadTime();
            widthRead = true;
            // In SYM the width follows from the period, so an explicit width goes back to minus. A
            // SYM typed after the width still takes effect.
            if (next.polarity == kSym) next.polarity = kMinus;
        } else {
            // A time after the first is the period, and giving one also turns the pulse train on.
            next.period = ReadTime();
            next.periodOn = 1;
        }
    }
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    // Must be compared before g_pulse is overwritten.
    const bool polarity = next.polarity != g_pulse.polarity;
    g_pulse = next;
    SendPulse();
    // The configuration record carries the polarity too.
    if (polarity) ZB_Configure(0);
    return 1;
}

int WidthCommand(CommandValue) {
    const std::uint64_t t = ReadTime();
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    g_pulse.width = t;
    SendPulse();
    return 1;
}

int PeriodCommand(CommandValue) {
    Pulse next = g_pulse;
    if (CBF_TryKeyword(kPeriodWords)) {
        // ON and OFF keep the period last set, so a train can be stopped and resumed without
        // entering it again.
        next.periodOn = static_cast<std::uint8_t>(CBF_LastKeyword()->value);
    } else {
        next.period = ReadTime();
        next.periodOn = 1;
    }
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    g_pulse = next;
    SendPulse();
    return 1;
}

int BusACommand(CommandValue) {
    std::uint8_t on = g_pulse.busA;
    CBF_ReadOnOff(&on);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    g_pulse.busA = on;
    SendPulse();
    return 1;
}

int SingleCommand(CommandValue) {
    std::int64_t n = 1;
    if (!CBF_AtArgumentEnd()) {
        CBF_ReadNumberArg(kRepeatPrompt);
        n = CBF_Result().value.i;
    }
    CBF_EndOfArguments();
    // Single pulses are not sent while a pulse train is on; the command then does nothing and
    // reports no error.
    if (!CBF_ExecuteMode() || !ZB_Available() || g_pulse.periodOn) return 1;
    // Whole milliseconds plus one, so the pause is longer than the pulse: a width of 2.5 ms gives
    // 3 ms.
    const std::uint32_t pause = static_cast<std::uint32_t>(g_pulse.width / kUnitsPerMs + 1);
    for (std::int64_t i = 0; i < n; ++i) {
        // The pause and the break check come between pulses, so the first goes out at once. A
        // count of zero or less sends none.
        if (i > 0) {
            HOST_Sleep(pause);
            if (HOST_CheckBreak(0)) CBF_RaiseError("interrupted");
        }
        ZB_Send(ZB_Message(PROBE_MSG_SINGLE_PULSE, 0), 24);
    }
    return 1;
}

int PulseResetCommand(CommandValue) {
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    ZB_ResetPulse();
    return 1;
}

constexpr std::uint32_t S = CMD_SUBCOMMAND;
CommandEntry kPulseTable[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {S, "S", "SINGLE", " Single  ", 0, SingleCommand, "zb:puls.s"},
    {S, "P", "PULSE", "  Pulse  ", 0, PulseCommand, "zb:puls.p"},
    {S, "W", "WIDTH", "  Width  ", 0, WidthCommand, "zb:puls.w"},
    {S, "PER", "PERIOD", " PERiod  ", 0, PeriodCommand, "zb:puls.per"},
    {S, "BA", "BUSA", "  BusA   ", 0, BusACommand, "zb:puls.ba"},
    {S, "RES", "RESET", "  RESet  ", 0, PulseResetCommand, "zb:puls.res"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

// The pod a word names (0-3), 4 for SOC (the third and fourth pod), -1 for none.
int PodOfWord(const std::string& w) {
    static const char* const kWords[] = {"0-15", "16-31", "32-47", "48-63", "SOC"};
    for (int i = 0; i < 5; ++i)
        if (w == kWords[i]) return i;
    return -1;
}

const CommandEntry kPodPrompt[] = {{CMD_REMEMBER, nullptr, nullptr, "  <pod>  ", 0, nullptr, nullptr},
                                   {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr}};

int LevelCommand(CommandValue) {
    char word[16] = {};
    CBF_ReadWordArg(15, kPodPrompt, word);
    std::string w = word;
    for (char& c : w) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const int pod = PodOfWord(w);
    // The word SOC is accepted on a SOC probe alone. The check runs before the voltage is read and
    // outside execute mode too.
    if (pod < 0 || (pod == 4 && !ZB().id.soc) || ZB().id.state == ZB_NO_PROBE) CBF_RaiseAtArgument("##cbf_lockcomm");
    const std::uint32_t type = CBF_ReadArgument(PAR_BIT_FLOAT | PAR_BITS_INTCLASS);
    const ExprValue& v = CBF_Result();
    const SoftFloat volts = type == PAR_BIT_FLOAT ? v.value.f : FLOAT_FromInt64(v.value.i);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    // Rounds the voltage to steps of 10/256 V: 1.0 V gives (256 + 5) / 10 = 26, and 5.0 V gives
    // 128, the highest step accepted.
    const std::int32_t n = (FLOAT_ToInt(FLOAT_Multiply(volts, FLOAT_FromInt(256))) + 5) / 10;
    if (n < 1) CBF_RaiseError("##cbf_valtoosmall");
    if (n > static_cast<std::int32_t>(kMaxSteps)) CBF_RaiseError("##cbf_valtoolarge");
    // Only two levels are kept, whatever voltage was entered: 1.0 V (step 26) selects the low one,
    // 1.2 V (step 31) already the high one.
    const std::uint32_t level = n < static_cast<std::int32_t>(kLowLimit) ? kLowLevel : kHighLevel;
    // On a SOC probe the third and fourth pods move together, also when just one of them is named.
    // ZB_StorePod relies on this when it writes a single line for both.
    if (pod == 4 || (ZB().id.soc && pod >= 2)) g_pods[2] = g_pods[3] = level;
    else g_pods[pod] = level;
    ZB_UpdateDeviceSettings();
    return 1;
}

int PodResetCommand(CommandValue) {
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    ZB_ResetPod();
    ZB_UpdateDeviceSettings();
    return 1;
}

CommandEntry kPodTable[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {S, "L", "LEVEL", "  Level  ", 0, LevelCommand, "emu:pod.l"},
    {S, "RES", "RESET", "  RESet  ", 0, PodResetCommand, "emu:pod.res"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

std::string TimeText(std::uint64_t t) {
    char buffer[64] = {};
    WIN_FormatTimeTrimmed(buffer, static_cast<std::int64_t>(t));
    return buffer;
}

std::string Volts(std::uint32_t level) {
    char buffer[32];
    // Three decimals are enough for the text to lead back to the same level: 1.016 rounds to step
    // 26 and 1.406 to step 36.
    std::snprintf(buffer, sizeof buffer, "%.3f", level * 10.0 / 256.0);
    return buffer;
}

}  // namespace

ZbPulseCounts ZB_PulseCounts(std::uint64_t* width, std::uint64_t* period, bool periodOn, int polarity,
                             std::uint64_t tick) {
    ZbPulseCounts c;
    if (polarity != kSym) {
        std::uint64_t w = *width / tick;
        std::uint64_t f = 1;
        // Divides the width by ten until it fits 16 bits and gathers the factor as prescaler. A
        // width of 1000000 ticks becomes 10000 with f = 100. Digits lost here are also lost from
        // the width written back.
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
        // The period runs on the prescaled clock, so the factor found for the width applies first.
        // In SYM the counter covers half a period, hence the halving.
        std::uint64_t p = (*period / tick) / c.f;
        if (polarity == kSym) p /= 2;
        while (p > kPeriodLimit) {
            p /= 10;
            c.f *= 10;
            // A long period can raise the prescaler further. The width count shrinks along with it
            // just when the width runs on the prescaled clock too; otherwise it stays in plain
            // ticks. A width of 1000 and a period of 200000 ticks give p = 20000, f = 10 and w
            // still 1000.
            if (c.prescaled) c.w /= 10;
        }
        c.p = static_cast<std::uint32_t>(p);
    }
    *width = (c.prescaled ? c.f : 1) * tick * c.w;
    if (periodOn) {
        *period = std::uint64_t{c.f} * tick * c.p;
        // Here the period written back is still the half counted by p, so it serves as the width
        // and is then doubled. With tick 128, a period of 128000 gives p = 500, width 64000 and
        // period 128000 again.
        if (polarity == kSym) {
            *width = *period;
            *period *= 2;
        }
    }
    return c;
}

// The polarity sits in bits 5 and 6: plus is 0, minus 0x20 and SYM 0x40. The pulse message and the
// configuration record both use this byte, so a change of polarity needs both sent.
std::uint8_t ZB_PulsePolarityBits() { return static_cast<std::uint8_t>((g_pulse.polarity & 3) << 5); }

// A pod at the low level sets its bit; with all pods at the reset level the mask is 0.
std::uint8_t ZB_PodLowMask() {
    std::uint8_t m = 0;
    for (int i = 0; i < kPods; ++i)
        if (g_pods[i] <= kLowLimit) m = static_cast<std::uint8_t>(m | 1 << i);
    return m;
}

int ZB_PulseGroup(CommandValue) { return CBF_DispatchGroup(CBF_TableValue(kPulseTable)); }
int ZB_PodGroup(CommandValue) { return CBF_DispatchGroup(CBF_TableValue(kPodTable)); }

void ZB_ResetPulse() {
    // Compared before the reset overwrites it. The configuration record is sent again just for a
    // changed polarity, because it carries no other pulse setting.
    const bool polarity = g_pulse.polarity != Pulse{}.polarity;
    g_pulse = Pulse{};
    SendPulse();
    if (polarity) ZB_Configure(0);
}

// Changes the stored levels only. PodResetCommand follows it with ZB_UpdateDeviceSettings to pass
// them on.
void ZB_ResetPod() { std::fill(std::begin(g_pods), std::end(g_pods), kHighLevel); }

int ZB_StorePulse(CommandValue) {
    if (!ZB_Available()) return 1;
    // Starts the stored script from the defaults, so a period left out below because the train is
    // off reads back as off.
    COM_StoreLine("PULSE.RESET");
    std::string line = "PULSE.PULSE " + TimeText(g_pulse.width);
    if (g_pulse.periodOn) line += " " + TimeText(g_pulse.period);
    // The polarity must come after the width, because PulseCommand turns SYM back to minus when it
    // reads a width.
    line += g_pulse.polarity == kPlus ? " +" : g_pulse.polarity == kMinus ? " -" : " SYM";
    COM_StoreLine(line.c_str());
    COM_StoreOnOff("PULSE.BUSA", g_pulse.busA);
    COM_StoreBlankLine();
    return 1;
}

int ZB_StorePod(CommandValue) {
    if (ZB().id.state == ZB_NO_PROBE) return 1;
    COM_StoreLine(("POD.LEVEL 0-15 " + Volts(g_pods[0])).c_str());
    COM_StoreLine(("POD.LEVEL 16-31 " + Volts(g_pods[1])).c_str());
    if (ZB().id.soc) {
        COM_StoreLine(("POD.LEVEL SOC " + Volts(g_pods[2])).c_str());
    } else {
        COM_StoreLine(("POD.LEVEL 32-47 " + Volts(g_pods[2])).c_str());
        COM_StoreLine(("POD.LEVEL 48-63 " + Volts(g_pods[3])).c_str());
    }
    COM_StoreBlankLine();
    return 1;
}
