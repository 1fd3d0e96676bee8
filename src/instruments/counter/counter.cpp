// The counter module: reset and the adapter check, configuration, the adapter messages, the
// measurement steps, GO, the value's scaling and formatting, and the settings writer.
#include "instruments/counter/counter.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/args.h"
#include "core/module.h"
#include "core/numformat.h"
#include "core/store.h"
#include "core/timing.h"
#include "link/adapter.h"
#include "link/backend.h"
#include "link/message.h"
#include "win/msgline.h"

namespace {

// The adapter's gate tick is 0.1 us: a gate of g units counts (g / 2,560 / 2) ticks, brought below
// 2^16 by a decimal prescaler.
constexpr std::int64_t kGateTickUnits = 2560;
// Used when the frequency mode meets a gate of 0, which it cannot divide by; a reset sets the
// longer gate below.
constexpr std::int64_t kDefaultFrequencyGate = 10 * CNT_UNITS_PER_MS;
constexpr std::int64_t kResetGate = 100 * CNT_UNITS_PER_MS;
// The frequency value is counts x (R / gate): R is two seconds, or 2,000 s for the long gates,
// whose readings have three decimals.
constexpr std::int64_t kFrequencyBase = 2 * CNT_UNITS_PER_SECOND;
constexpr std::int64_t kLongFrequencyBase = 2000 * CNT_UNITS_PER_SECOND;
// One count of a period or pulse is a 0.1 us tick, so this factor gives nanoseconds, the unit at
// exponent 0.
constexpr std::int32_t kPeriodFactor = 100;
// System kinds that have no adapter counter.
constexpr std::uint32_t kNoCounterKinds = 0x84 | 0x77210;

// One adapter serves all copies, so this state is kept once: whether it can be reached, whether it
// was tested, the BNC switch, and the tick of the start-up mark, where 0 means not yet sent.
struct Shared {
    int reachable = 0;
    int tested = 0;
    std::uint8_t bnc = 0;
    std::uint32_t startUpTick = 0;
};
Shared g_shared;

// Only the header is cleared, so a caller must set every further word it sends. The reply is read
// from the same message after sending.
LinkMessage* Message(std::uint8_t command, std::uint8_t subcode) {
    LinkMessage* m = LINK_GetModuleMessage();
    std::memset(m->bytes, 0, LINK_HEADER_SIZE);
    m->bytes[LM_COMMAND] = command;
    m->bytes[LM_SUBCODE] = subcode;
    return m;
}
int Send(LinkMessage* m, std::uint32_t length) { return LINK_SendAdapterMessage(m, LINK_Lengths(length, 32)); }
void SendCommand(std::uint8_t command) { Send(Message(command, 0), 16); }

// The three counter words: each one more than its 16 bits, the 48-bit value signed.
std::int64_t Reading(const LinkMessage* m) {
    // Words of 6, 1 and 1 give 5. Words of 0, 0 and 0 wrap to 0xFFFF each, and the sign extension
    // below makes that -1.
    std::uint64_t x = 0;
    for (int i = 0; i < 3; ++i)
        x |= std::uint64_t{static_cast<std::uint16_t>(LINK_Get16(m, CNTMSG_WORDS + 2 * i) - 1)} << (16 * i);
    // Bit 47 is the sign; it is copied into the upper 16 bits.
    if (x & (std::uint64_t{1} << 47)) x |= ~((std::uint64_t{1} << 48) - 1);
    return static_cast<std::int64_t>(x);
}

// Only exact gates have a class: 100 ms has its own, 99 ms falls under the last one.
std::uint8_t GateClass(std::int64_t gate) {
    switch (gate) {
    case 0: return CNT_GATE_ENDLESS;
    case 10 * CNT_UNITS_PER_MS: return CNT_GATE_10MS;
    case 100 * CNT_UNITS_PER_MS: return CNT_GATE_100MS;
    case CNT_UNITS_PER_SECOND: return CNT_GATE_1S;
    case 10 * CNT_UNITS_PER_SECOND: return CNT_GATE_10S;
    default: return CNT_GATE_OTHER;
    }
}

int ComputeReachable(const CounterInstance& c) {
    if (!LINK_AdapterConfigured()) return 0;
    // The kind of system matters to the debugger's copy alone; the others need just a configured
    // adapter.
    return !c.copy->debugger || CNT_DebuggerHasCounter();
}

void CheckAdapter() {
    LinkMessage* m = Message(ADAPTER_CMD_COUNTER_CHECK, 0);
    Send(m, 16);
    const std::uint8_t status = LINK_Status(m);
    // Status 1 is the one good answer. Of the rest, an adapter not on a parallel port gets the
    // address text, status 2 the BIOS text, and anything else the last one.
    if (status == 1) return;
    if (LINK_AdapterIsParallelPort() == 0)
        LINK_FatalAdapterExit("Cannot access VIMRA Adapter.\nCheck address configuration.");
    if (status == 2) LINK_FatalAdapterExit("Cannot access SOLTIX Adapter.\nCheck parallel port BIOS settings.");
    LINK_FatalAdapterExit("Cannot access SOLTIX Adapter reliable.\nCheck parallel port BIOS settings or try different one.");
}

void Start(CounterInstance& c) {
    CounterState& s = c.s;
    LinkMessage* m = Message(ADAPTER_CMD_COUNTER_START, s.mode);
    m->bytes[CNTMSG_BNC] = g_shared.bnc;
    LINK_Put16(m, CNTMSG_GATE_COUNT, s.gateCount);
    LINK_Put16(m, CNTMSG_PRESCALER, s.prescaler);
    // The start reading is kept negated and the counter runs downwards: a start at 1,000 stores
    // -1,000, and a later reading of 940 gives -(940 - 1,000) = 60 counts. Without an answer the
    // former start reading stays.
    if (Send(m, 20) == 1) c.startReading = -Reading(m);
    // An event count needs a further command to run, or to stand still when the hold mode is
    // chosen directly.
    if (CNT_IsEventMode(s.mode))
        SendCommand(s.mode == CNT_EVENTHOLD ? ADAPTER_CMD_COUNTER_HOLD : ADAPTER_CMD_COUNTER_RUN);
    // The period modes measure their timeout from here.
    c.startTick = static_cast<std::int32_t>(HOST_GetTickCount());
}

// A reading: its status byte (0 when the adapter did not answer). The count follows when the
// reading is not latched or a latched one is ready.
std::uint8_t Read(CounterInstance& c, std::uint8_t latch) {
    LinkMessage* m = Message(ADAPTER_CMD_COUNTER_READ, latch);
    // Without an answer the count and the time stamp keep their last values. The 0 has no ready
    // bit, so callers waiting for a result go on waiting.
    if (Send(m, 16) != 1) return 0;
    const std::uint8_t status = m->bytes[CNTMSG_STATUS];
    // Adapters of the first kind give no time stamp: the host's clock stands in.
    const bool ownClock = !LINK_AdapterIsDebugInterface() && LINK_AdapterGeneration() == 1;
    c.timeStamp = ownClock ? static_cast<std::uint32_t>(HOST_GetMicroseconds()) : LINK_Get32(m, CNTMSG_STAMP);
    if (latch == 0 || (status & CNTMSG_READY))
        c.s.count = static_cast<std::uint64_t>(-(Reading(m) + c.startReading));
    return status;
}

std::uint8_t LevelOf(std::uint8_t status) { return (status & CNTMSG_LEVEL) ? 1 : 0; }

}  // namespace

int CNT_Reachable() { return g_shared.reachable; }
int CNT_DebuggerHasCounter() { return (LINK_SystemKind() & kNoCounterKinds) == 0; }
int CNT_Available(const CounterInstance& c) {
    // The system kind is asked again at each call, since the shared flag may come from the reset
    // of another copy.
    return g_shared.reachable && (!c.copy->debugger || CNT_DebuggerHasCounter());
}
std::uint8_t& CNT_BncSwitch() { return g_shared.bnc; }

void CNT_Reset(CounterInstance& c) {
    const int reachable = ComputeReachable(c);
    c.s = CounterState{};
    c.snapshot = CounterState{};
    c.s.gate = kResetGate;
    c.continuous = 0;
    c.heldMode = 0;
    c.startReading = 0;
    // This only records index 0 and sends nothing; a copy with a default input selects it after
    // the reset.
    c.input = 0;
    g_shared.reachable = reachable;
    // The adapter is tested once, at the first reset that can reach it, because a failed test ends
    // in a fatal exit.
    if (reachable && !g_shared.tested) {
        CheckAdapter();
        g_shared.tested = 1;
    }
    // The gate words and the factor follow the reset gate at once (a frequency configuration
    // sends nothing), so that a measurement right after the reset has a gate.
    CNT_Configure(c, CNT_FREQUENCY);
}

// Three paths: holding a running event count, letting it run on, and a full configuration. The
// settings after the branches are renewed on all three.
void CNT_Configure(CounterInstance& c, std::uint8_t mode) {
    CounterState& s = c.s;
    if (CNT_IsEventMode(s.mode) && s.mode != CNT_EVENTHOLD && mode == CNT_EVENTHOLD) {
        // The hold keeps the start reading and remembers the mode, so the count can go on from
        // where it stood.
        c.heldMode = s.mode;
        s.mode = CNT_EVENTHOLD;
        SendCommand(ADAPTER_CMD_COUNTER_HOLD);
    } else if (s.mode == CNT_EVENTHOLD && CNT_IsEventMode(mode) && mode == c.heldMode) {
        // Only a return to the mode that was held resumes the count. Another event mode takes the
        // full path and starts from a new reading.
        s.mode = mode;
        SendCommand(ADAPTER_CMD_COUNTER_RUN);
    } else {
        c.heldMode = 0;
        s.phase = CNT_IDLE;
        s.result = CNT_NONE;
        // The frequency factor is divided by the gate further down, so it must not be 0.
        if (mode == CNT_FREQUENCY && s.gate == 0) s.gate = kDefaultFrequencyGate;
        // A gate of 100 ms is 1,000,000 ticks: q starts at 500,000, one division brings it to
        // 50,000, and p becomes 20. Their product is again 1,000,000 ticks. The halving is made up
        // for by p starting at 2.
        std::int64_t q = s.gate / kGateTickUnits / 2;
        std::int64_t p = 2;
        while (q >= 65536) {
            q /= 10;
            p *= 10;
        }
        s.gateCount = static_cast<std::uint16_t>(q);
        s.prescaler = static_cast<std::uint16_t>(p);
        s.mode = mode;
        if (CNT_IsEventMode(mode)) {
            // Event counting begins with the configuration itself and has no end, so the count can
            // be shown at once.
            Start(c);
            s.phase = CNT_START;
            s.result = CNT_SHOWN;
            c.continuous = 1;
        } else if (q == 0) {
            // A gate below two ticks, zero included, leaves no gate count. The copy is then read
            // continuously, and CNT_Step passes it over.
            s.phase = CNT_FINISHED;
            s.result = CNT_NONE;
            c.continuous = 1;
        } else {
            // Nothing is measured until CNT_Arm and CNT_Step start it.
            c.continuous = 0;
        }
    }
    s.markerTime = 0;
    s.exponent = 0;
    s.longGate = 0;
    s.inexact = 0;
    // The gate in milliseconds, which the period modes take as their time limit for an edge.
    s.timeout = static_cast<std::int32_t>(s.gate / CNT_UNITS_PER_MS);
    s.gateClass = GateClass(s.gate);
    if (s.mode == CNT_FREQUENCY) {
        std::int64_t base = kFrequencyBase;
        // From one second on, the factor is a thousand times larger and CNT_FormatValue puts the
        // point before three decimals. A gate of 100 ms gives the factor 20, one of 10 s gives
        // 200.
        if (s.gate >= CNT_UNITS_PER_SECOND) {
            base = kLongFrequencyBase;
            s.longGate = 0xFFFF;
        }
        s.factor = static_cast<std::int32_t>(base / s.gate);
        // Marks a factor that was rounded down: for 300 ms, 2,000 / 300 gives 6, and 6 x 300 is
        // 1,800, not 2,000.
        s.inexact = std::int64_t{s.factor} * s.gate != base;
    } else {
        s.factor = CNT_IsPeriodMode(s.mode) ? kPeriodFactor : 1;
    }
    s.reconfigured = 1;
}

void CNT_Reconfigure(CounterInstance& c) {
    const std::uint8_t mode = c.s.mode;
    // With the old mode cleared, CNT_Configure neither holds nor resumes but configures in full.
    // An event count therefore starts again, and a held mode is forgotten.
    c.s.mode = 0;
    CNT_Configure(c, mode);
}

void CNT_Arm(CounterInstance& c) {
    const CounterState& s = c.s;
    // These measurements already run by themselves, and a start would have no gate to end it.
    if (CNT_IsEventMode(s.mode) || (CNT_IsPeriodMode(s.mode) && s.gateCount == 0)) return;
    c.s.phase = CNT_START;
}

// Does at most one step a call and never waits, so a caller can poll it: the first step starts the
// measurement, later ones look for the result.
void CNT_Step(CounterInstance& c) {
    CounterState& s = c.s;
    if (c.continuous) return;
    if (s.phase == CNT_START) {
        Start(c);
        s.phase = CNT_MEASURING;
    } else if (s.phase == CNT_MEASURING) {
        const std::uint8_t status = Read(c, 1);
        if (status & CNTMSG_READY) {
            s.phase = CNT_FINISHED;
            s.level = LevelOf(status);
            s.result = CNT_NEW;
        } else if (CNT_IsPeriodMode(s.mode) &&
                   static_cast<std::int32_t>(HOST_GetTickCount() - static_cast<std::uint32_t>(c.startTick)) >= s.timeout) {
            // No edge came within the gate time, so the measurement ends without a result. The
            // tick difference is taken unsigned, so it stays right when the tick counter wraps. A
            // frequency has no such limit and is polled until it is ready.
            s.phase = CNT_FINISHED;
            s.level = LevelOf(status);
            s.result = CNT_NONE;
        }
    }
}

int CNT_CheckDone(CounterInstance& c) {
    CounterState& s = c.s;
    if (CNT_IsEventMode(s.mode)) {
        // An event count can be read at any moment, so it is read unlatched and is always done.
        s.level = LevelOf(Read(c, 0));
        s.result = CNT_NEW;
        return 1;
    }
    if (c.continuous) {
        const std::uint8_t status = Read(c, 1);
        if (!(status & CNTMSG_READY)) return 0;
        s.level = LevelOf(status);
        s.result = CNT_NEW;
        s.phase = CNT_IDLE;
        return 1;
    }
    // A finished measurement is reported once: the phase goes back to idle, and a second call
    // returns 0 until the counter is armed again.
    if (s.phase != CNT_FINISHED) return 0;
    s.phase = CNT_IDLE;
    return 1;
}

int CNT_Measure(CounterInstance& c) {
    c.s.phase = CNT_IDLE;
    CNT_Arm(c);
    for (;;) {
        CNT_Step(c);
        if (CNT_CheckDone(c)) break;
        // A period with an endless gate might never see an edge, so one look is all it gets.
        if (c.s.gateClass == CNT_GATE_ENDLESS && CNT_IsPeriodMode(c.s.mode)) return 0;
        if (HOST_CheckBreak(0)) return 0;
    }
    // Reached only by a completed measurement; one broken off leaves the former snapshot in place.
    c.snapshot = c.s;
    return 1;
}

std::int32_t CNT_Factor(const CounterInstance& c, bool* inexact) {
    const CounterState& s = c.s;
    // The bus value is the prescale of the selected input, with 0 taken as 1.
    const auto owner = static_cast<std::int32_t>(HOST_ModuleBusValue() ? HOST_ModuleBusValue() : 1);
    *inexact = s.inexact != 0;
    // A prescaled input shows fewer edges, so frequencies and event counts are multiplied by the
    // prescale. A period lasts longer by it and is divided: 100 / 16 gives 6 and is marked
    // inexact.
    if (!CNT_IsPeriodMode(s.mode)) return s.factor * owner;
    if (s.factor % owner) *inexact = true;
    return s.factor / owner;
}

std::int64_t CNT_ScaledValue(const CounterInstance& c, const CounterState& s) {
    bool inexact = false;
    // The count comes from the state passed in but the factor from the copy's present settings, so
    // a snapshot is scaled by the configuration of now.
    return static_cast<std::int64_t>(s.count) * CNT_Factor(c, &inexact);
}

int CNT_IsContinuous(const CounterInstance& c) { return c.continuous; }

std::int64_t CNT_ReadForProfile(CounterInstance& c, std::uint32_t* stamp) {
    *stamp = 0;
    // A stamp of 0 tells the caller that there is no new reading, which the value 0 alone would
    // not.
    if (!c.continuous || !CNT_CheckDone(c)) return 0;
    c.snapshot = c.s;
    *stamp = c.timeStamp;
    return CNT_ScaledValue(c, c.s);
}

std::int64_t CNT_Value(CounterInstance& c) {
    // Only the endless period is polled here, giving 0 until a new value arrives. In every other
    // case this returns the last snapshot and measures nothing.
    if (c.s.gateClass == CNT_GATE_ENDLESS && CNT_IsPeriodMode(c.s.mode)) {
        CNT_Step(c);
        if (!CNT_CheckDone(c)) return 0;
        c.snapshot = c.s;
    }
    return CNT_ScaledValue(c, c.snapshot);
}

std::int64_t CNT_Level(const CounterInstance& c) { return c.snapshot.level; }

void CNT_MarkStartUp() {
    // Sent once only, until the shared state is cleared.
    if (!g_shared.reachable || g_shared.startUpTick != 0) return;
    SendCommand(ADAPTER_CMD_COUNTER_STARTUP);
    const std::uint32_t now = HOST_GetTickCount();
    // A tick count of 0 is stored as 1, because 0 means that the mark was not sent.
    g_shared.startUpTick = now ? now : 1;
}

// ---- Modes and texts --------------------------------------------------------------------------

namespace {

constexpr std::uint32_t K = CMD_KEYWORD;
const CommandEntry kModes[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {K, "F", "FREQUENCY", "Frequency", CNT_FREQUENCY, nullptr, nullptr},
    {K, "P", "PERIOD", " Period  ", CNT_PERIOD, nullptr, nullptr},
    {K, "PL", "PULSLOW", " PulsLow ", CNT_PULSLOW, nullptr, nullptr},
    {K, "PH", "PULSHIGH", "PulsHigh ", CNT_PULSHIGH, nullptr, nullptr},
    {K, "EL", "EVENTLOW", "EventLow ", CNT_EVENTLOW, nullptr, nullptr},
    {K, "EH", "EVENTHIGH", "EventHigh", CNT_EVENTHIGH, nullptr, nullptr},
    {K, "EHO", "EVENTHOLD", "EventHOld", CNT_EVENTHOLD, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

// Unit texts by exponent 0, 3, 6, 9 and above.
const char* const kFrequencyUnits[] = {"Hz    ", "KHz   ", "MHz    ", "GHz    ", "THz    "};
const char* const kPeriodUnits[] = {"ns    ", "us   ", "ms    ", "s     ", "ks    "};
const char* const kLowUnits[] = {"ns -_-", "us -_-", "ms -_-", "s -_- ", "ks -_-"};
const char* const kHighUnits[] = {"ns _-_", "us _-_", "ms _-_", "s _-_ ", "ks _-_"};

}  // namespace

const CommandEntry* CNT_ModeWords() { return kModes; }

const char* CNT_ModeLabel(std::uint8_t mode) {
    // The search skips the header record; a mode that is not listed gets blanks of the same width.
    for (const CommandEntry* e = kModes + 1; e->flags; ++e)
        if (e->value == mode) return e->label;
    return "         ";
}

const char* CNT_Unit(const CounterState& s) {
    const int k = s.exponent >= 12 ? 4 : s.exponent / 3;
    switch (s.mode) {
    // A long gate's value always carries three decimals of a hertz, so its exponent of 3 does not
    // mean kilohertz.
    case CNT_FREQUENCY: return s.longGate ? kFrequencyUnits[0] : kFrequencyUnits[k];
    case CNT_PERIOD: return kPeriodUnits[k];
    case CNT_PULSLOW: return kLowUnits[k];
    case CNT_PULSHIGH: return kHighUnits[k];
    case CNT_EVENTLOW: return "evt -_";
    case CNT_EVENTHIGH: return "evt _-";
    case CNT_EVENTHOLD: return "hold  ";
    default: return "      ";
    }
}

// Also sets the exponent that CNT_Unit reads, so the unit must be asked for after this call. `out`
// needs 17 bytes: 15 digits or blanks, the point and the end.
void CNT_FormatValue(CounterInstance& c, char* out) {
    CounterState& s = c.s;
    char d[16];
    std::snprintf(d, sizeof d, "%15lld", static_cast<long long>(CNT_ScaledValue(c, s)));
    if (s.result <= CNT_NEW) {
        if (s.mode == CNT_FREQUENCY && s.longGate) {
            s.exponent = 3;
            // A value of 5 becomes 005 in the last three places and is shown as .005.
            for (int i : {12, 13})
                if (d[i] == ' ') d[i] = '0';
        } else {
            int digits = 0;
            for (int i = 0; i < 15; ++i) digits += d[i] >= '0' && d[i] <= '9';
            // The exponent stays when there are exactly four digits before the point, so a value
            // near a limit does not flicker between units. From exponent 0, 1234 stays as it is,
            // while 12345 moves to exponent 3 and shows 12.345; a fall back to 1234 then shows
            // 1.234.
            if (digits != s.exponent + 4) s.exponent = (digits > 0 ? (digits - 1) / 3 : 0) * 3;
            if (d[14 - s.exponent] == ' ') d[14 - s.exponent] = '0';
        }
    }
    // The point stands before the exponent's digits.
    const int point = 15 - s.exponent;
    std::memcpy(out, d, static_cast<std::size_t>(point));
    out[point] = '.';
    std::memcpy(out + point + 1, d + point, static_cast<std::size_t>(s.exponent));
    out[16] = 0;
}

int CNT_StoreSettings(CounterInstance& c) {
    // A copy that cannot be used stores nothing, which still counts as success.
    if (!CNT_Available(c)) return 1;
    if (c.copy->storeSelect) c.copy->storeSelect();
    COM_StoreOnOff("COUNT.AUTOINIT", c.s.autoInit);
    COM_StoreOnOff("COUNT.OUT", g_shared.bnc);
    COM_StoreTime("COUNT.GATE", c.s.gate);
    std::string mode = CNT_ModeLabel(c.s.mode);
    // The labels are padded for the softkeys, so the blanks on both sides are cut off. An
    // all-blank label becomes empty here, and the next step copes with that.
    mode.erase(0, mode.find_first_not_of(' '));
    mode.erase(mode.find_last_not_of(' ') + 1);
    COM_StoreLine(("COUNT.MODE " + mode).c_str());
    COM_StoreBlankLine();
    return 1;
}

// Also forgets that the adapter was tested, so the next reset that can reach it tests it again.
void CNT_ResetShared() { g_shared = Shared{}; }
