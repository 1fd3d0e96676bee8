// The Analyzer group of "ZB::": the setup commands (each stores its setting, recomputes the
// derived settings and sends the configuration), the state commands that program the recording,
// the automatic arming around a program run, and the state polls.
#include <algorithm>
#include <cstring>
#include <string>

#include "core/args.h"
#include "core/error.h"
#include "core/exprvalue.h"
#include "core/services.h"
#include "core/timing.h"
#include "instruments/probe/probe.h"
#include "instruments/probe/views.h"
#include "link/message.h"
#include "link/simmodules/probe/probe_wire.h"
#include "trace/display/view.h"
#include "trigger/timing.h"
#include "win/msgline.h"

namespace {

// Turns the analyzer's commands into settings, probe states and link messages. A typical setup
// command reads its arguments, leaves before any change when execute mode is off, stores its
// setting and calls Apply; those that alter the recording itself also call ZB_Init. The state
// commands go through ZB_Off, ZB_Init and ZB_Arm, which set the state and start the matching probe
// program. ZB_CleanupPoll notices a state the probe reached by itself, while ZB_AnalyzerPoll
// advances the trigger history and re-arms for the automatic test. They share the record that ZB()
// returns.
constexpr std::uint32_t kHistoryMs = 500;
constexpr std::uint32_t kTestMs = 1000;
// The highest fixed rate in samples per second: 100000000 is accepted, 100000001 is refused.
constexpr std::uint32_t kMaxFixRate = 100000000;
constexpr std::uint32_t kTriggerProgramBytes = 4096;

const CommandEntry kNamePrompt[] = {{CMD_REMEMBER, nullptr, nullptr, " <name>  ", 0, nullptr, nullptr},
                                    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr}};
const CommandEntry kRecordsPrompt[] = {{CMD_REMEMBER, nullptr, nullptr, "<records>", 0, nullptr, nullptr},
                                       {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr}};

constexpr std::uint32_t K = CMD_KEYWORD;
// Not const, because RateCommand locks or unlocks the MUX row according to the probe.
CommandEntry kRateWords[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {K, "F", "FIX", "   Fix   ", ZB_RATE_FIX, nullptr, nullptr},
    {K | CMD_LOCKED, "MUX", "M", "   Mux   ", ZB_RATE_MUX, nullptr, nullptr},
    {K, "T", "TRANSIENT", "Transient", ZB_RATE_TRANSIENT, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
// Mode words: memory modes 0x100 + n, clock modes 0x200 + n, the channel layouts themselves.
const CommandEntry kModeWords[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {K, "F", "FIFO", "  Fifo   ", 0x100 + ZB_FIFO, nullptr, "zb:a.m.f"},
    {K, "S", "STACK", "  Stack  ", 0x100 + ZB_STACK, nullptr, "zb:a.m.s"},
    {K, "50MHZ", nullptr, "  50MHZ  ", 0x200 + ZB_CLOCK_50, nullptr, "zb:a.m.50mhz"},
    {K, "100MHZ", nullptr, " 100MHZ  ", 0x200 + ZB_CLOCK_100, nullptr, "zb:a.m.100mhz"},
    {K, "200MHZ", nullptr, " 200MHZ  ", 0x200 + ZB_CLOCK_200, nullptr, "zb:a.m.200mhz"},
    {K, "400MHZ", nullptr, " 400MHZ  ", 0x200 + ZB_CLOCK_400, nullptr, "zb:a.m.400mhz"},
    {K, "1X32", nullptr, "  1X32   ", 0x40, nullptr, "zb:a.m.1x32"},
    {K, "2X32", nullptr, "  2X32   ", 0x41, nullptr, "zb:a.m.1x32"},
    {K, "4X32", nullptr, "  4X32   ", 0x42, nullptr, "zb:a.m.1x32"},
    {K, "8X32", nullptr, "  8X32   ", 0x43, nullptr, "zb:a.m.1x32"},
    {K, "16X32", nullptr, "  16X32  ", 0x44, nullptr, "zb:a.m.1x32"},
    {K, "32X32", nullptr, "  32X32  ", 0x45, nullptr, "zb:a.m.1x32"},
    {K, "1X16", nullptr, "  1X16   ", 0x20, nullptr, "zb:a.m.1x32"},
    {K, "2X16", nullptr, "  2X16   ", 0x21, nullptr, "zb:a.m.1x32"},
    {K, "4X16", nullptr, "  4X16   ", 0x22, nullptr, "zb:a.m.1x32"},
    {K, "8X16", nullptr, "  8X16   ", 0x23, nullptr, "zb:a.m.1x32"},
    {K, "16X16", nullptr, "  16X16  ", 0x24, nullptr, "zb:a.m.1x32"},
    {K, "32X16", nullptr, "  32X16  ", 0x25, nullptr, "zb:a.m.1x32"},
    {K, "1X8", nullptr, "   1X8   ", 0x10, nullptr, "zb:a.m.1x32"},
    {K, "2X8", nullptr, "   2X8   ", 0x11, nullptr, "zb:a.m.1x32"},
    {K, "4X8", nullptr, "   4X8   ", 0x12, nullptr, "zb:a.m.1x32"},
    {K, "8X8", nullptr, "   8X8   ", 0x13, nullptr, "zb:a.m.1x32"},
    {K, "16X8", nullptr, "  16X8   ", 0x14, nullptr, "zb:a.m.1x32"},
    {K, "32X8", nullptr, "  32X8   ", 0x15, nullptr, "zb:a.m.1x32"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
// The values index the sources array of the settings, so they must stay within its five places.
const CommandEntry kSourceWords[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {K, "TSYNC", nullptr, "  TSYNC  ", ZB_SRC_TSYNC, nullptr, nullptr},
    {K, "ASYNC", nullptr, "  ASYNC  ", ZB_SRC_ASYNC, nullptr, nullptr},
    {K, "BA", "BUSA", "  BusA   ", ZB_SRC_BUSA, nullptr, nullptr},
    {K, "P", "PROGRAM", " Program ", ZB_SRC_PROGRAM, nullptr, nullptr},
    {K, "PATTERN", nullptr, " PATTERN ", ZB_SRC_PATTERN, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
const CommandEntry kOutputWords[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {K, "A", nullptr, "    A    ", ZB_OUT_A, nullptr, nullptr},
    {K, "B", nullptr, "    B    ", ZB_OUT_B, nullptr, nullptr},
    {K, "BA", "BUSA", "  BusA   ", ZB_OUT_BUSA, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
const CommandEntry kOutputLevels[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {K, "ON", nullptr, "   ON    ", 1, nullptr, nullptr},
    {K, "OFF", nullptr, "   OFF   ", 0, nullptr, nullptr},
    {K, "+", nullptr, "    +    ", 1, nullptr, nullptr},
    {K, "-", nullptr, "    -    ", 1, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

const CommandEntry kAsyncModes[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {K, "DATA", nullptr, "  DATA   ", 0, nullptr, nullptr},
    {K, "CLOCK", nullptr, "  CLOCK  ", 1, nullptr, nullptr},
    {K, "SYNC", nullptr, "  SYNC   ", 2, nullptr, nullptr},
    {K, "LONGER", nullptr, " LONGER  ", 3, nullptr, nullptr},
    {K, "SHORTER", nullptr, " SHORTER ", 4, nullptr, nullptr},
    {K, "GLITCH+", nullptr, " GLITCH+ ", 5, nullptr, nullptr},
    {K, "GLITCH-", nullptr, " GLITCH- ", 6, nullptr, nullptr},
    {K, "GLITCH", nullptr, " GLITCH  ", 7, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
// The clock-line words beyond the lines, in code order from ZB_CLOCK_TRIGGER.
const CommandEntry kClockWords[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {K, "TRIGGER", nullptr, " TRIGGER ", ZB_CLOCK_TRIGGER, nullptr, nullptr},
    {K, "ASYNC", nullptr, "  ASYNC  ", ZB_CLOCK_TRIGGER + 1, nullptr, nullptr},
    {K, "BUSA", nullptr, "  BUSA   ", ZB_CLOCK_TRIGGER + 2, nullptr, nullptr},
    {K, "CLOCK", nullptr, "  CLOCK  ", ZB_CLOCK_CLOCK, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

ZbSettings& S() { return ZB().s; }

// A stopped recording waits for its time-stamp pass.
void Stopped() {
    // Sets only the two flags. The caller sets the state and must judge from the old state whether
    // a recording was running at all.
    ZB().newRecording = true;
    ZB().processing = true;
}

// A setup command's end: the derived settings recomputed and the configuration sent.
int Apply() {
    // The fixed result 1 lets a command end with "return Apply()" and lets AMOD_SetupValue take
    // the function as its callback.
    ZB_UpdateDeviceSettings();
    return 1;
}

// A single line by its name (a word or group is refused where one line stands).
int ReadLine(int mode) {
    std::vector<std::int32_t> lines;
    // With a result other than 1 the error is raised first, so front() is never reached on an
    // empty list.
    if (ZB_ReadLineList(mode, &lines) != 1) CBF_RaiseAtArgument("##cbf_serror");
    return lines.front();
}

// The SELect list takes a SOC line at its first free place.
void EnterSelect(std::int32_t line) {
    if (!ZB().id.soc || line < 32) return;
    auto& sel = S().select;
    // A line already listed keeps its place, so naming it again does not use up a second one.
    if (std::find(sel.begin(), sel.end(), line) != sel.end()) return;
    auto free = std::find(sel.begin(), sel.end(), -1);
    // A full list is an error; no older line is pushed out.
    if (free == sel.end()) CBF_RaiseError("#port_nofreemux");
    *free = line;
}

int SizeCommand(CommandValue) {
    CBF_ReadNumberArg(kRecordsPrompt);
    const std::int64_t n = CBF_Result().value.i;
    CBF_EndOfArguments();
    // Without execute mode the line is only checked: its arguments have been read, but no setting
    // may change.
    if (!CBF_ExecuteMode()) return 0;
    const int shift = ZB().d.shift;
    if (n < 1) CBF_RaiseError("##cbf_valtoosmall");
    // The limit is compared in records as the user counts them. The 64-bit cast keeps the shift
    // from overflowing; a depth of 4096 with shift 3 allows 4095 * 8 = 32760.
    if (n > (static_cast<std::int64_t>(ZB().id.depth) - 1) << shift) CBF_RaiseError("##cbf_valtoolarge");
    // The setting is kept in units of 2^shift records and the remainder is dropped: with shift 2,
    // both 1000 and 1003 give 250.
    S().size = static_cast<std::int32_t>(n >> shift);
    ZB_MarkChanged();
    Apply();
    ZB_Init();
    return 1;
}

int ModeCommand(CommandValue) {
    const CommandEntry* e = CBF_ReadKeywordArg(kModeWords);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    const int v = static_cast<int>(e->value);
    // The offset tells which setting a word belongs to, so the larger one is tested first. 0x42
    // (4X32) is below both offsets and is stored as the layout itself.
    if (v >= 0x200) S().clockMode = static_cast<std::int8_t>(v - 0x200);
    else if (v >= 0x100) S().memoryMode = static_cast<std::int8_t>(v - 0x100);
    else S().layout = static_cast<std::int8_t>(v);
    Apply();
    ZB_Init();
    return 1;
}

// A frequency literal ("10.MHZ", "4.9152MHZ", "500.KHZ", "50HZ") rather than a time ("10.ms") or
// an expression: digits, then K or M with an optional HZ, or HZ alone, then the argument's end.
bool AtFrequencyLiteral() {
    // Only looks ahead on a copy of the cursor, so whichever reader is chosen afterwards still
    // starts at the first digit.
    const char* p = CBF_Cursor();
    const char* digits = p;
    while ((*p >= '0' && *p <= '9') || *p == '.') ++p;
    if (p == digits) return false;
    const auto up = [](char c) { return static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c); };
    bool multiplied = false;
    // The comma ties both actions to the condition. In "10.ms" the m is taken here too, but the s
    // that follows is no argument end, and the text is left to the time reader.
    if (up(*p) == 'K' || up(*p) == 'M') ++p, multiplied = true;
    // The second character is read only after an H, so the test does not run past the end of the
    // text.
    const bool hz = up(p[0]) == 'H' && up(p[1]) == 'Z';
    if (hz) p += 2;
    // Bare digits fail because a unit is required, and "50HZ+1" fails at the plus sign, so both go
    // to the expression reader.
    return (hz || multiplied) && (*p == 0 || *p == ' ' || *p == '\t' || *p == '/');
}

int RateCommand(CommandValue) {
    // Set on each call, so the keyword table matches the probe present now: MUX is open on a SOC
    // probe only.
    CBF_LockCommand(kRateWords, "MUX", !ZB().id.soc);
    // Starting from the stored mode leaves it unchanged when the argument is empty.
    std::int8_t mode = S().rateMode;
    std::uint64_t rate = 0;
    bool given = false;
    if (CBF_TryKeyword(kRateWords)) {
        mode = static_cast<std::int8_t>(CBF_LastKeyword()->value);
    } else if (AtFrequencyLiteral()) {
        CBF_ReadFrequencyArg(&rate);
        given = true;
    } else if (CBF_ReadArgument(PAR_BIT_TIME | PAR_BITS_INTCLASS | PAR_BIT_EMPTY | CBF_ARG_EMPTY) != PAR_BIT_EMPTY) {
        const ExprValue& v = CBF_Result();
        given = true;
        if (v.type == PAR_BIT_TIME) {
            // Refused here because the time is the divisor below.
            if (v.value.t.time == 0) CBF_RaiseAtArgument("##cbf_serror");
            // A time is the period between samples, so its reciprocal is the rate; a negative time
            // counts as one unit.
            rate = ZB_UNITS_PER_SECOND / static_cast<std::uint64_t>(std::max<std::int64_t>(v.value.t.time, 1));
        } else {
            // Negative numbers become 0 and are then refused as too small, instead of wrapping to
            // a huge unsigned rate.
            rate = static_cast<std::uint64_t>(std::max<std::int64_t>(v.value.i, 0));
        }
    }
    if (given) {
        // Any numeric form selects the fixed mode, even if Mux or Transient was set before.
        mode = ZB_RATE_FIX;
        if (rate > 0xFFFFFFFFull) CBF_RaiseAtArgument("##cbf_valtoolarge");
        // The divider cannot divide by a rate of 0, nor reach above its base.
        if (rate < 1) CBF_RaiseAtArgument("##cbf_valtoosmall");
        if (rate > kMaxFixRate) CBF_RaiseAtArgument("##cbf_valtoolarge");
    }
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    S().rateMode = mode;
    // A mode word alone keeps the stored rate and period; here the rate is at least 1, so the
    // division is defined.
    if (given) {
        S().rate = static_cast<std::uint32_t>(rate);
        S().period = ZB_UNITS_PER_SECOND / rate;
    }
    // A running recording is stopped before the new rate is sent, so that it does not continue
    // with mixed timing.
    ZB_Off();
    Apply();
    ZB_Init();
    return 1;
}

// TSYNC.SELect and SIMPLE: pairs of a line and a condition; a line named again keeps its last pair.
std::array<AmodTsyncLine, ZB_TSYNC_PAIRS> ReadPairs() {
    std::array<AmodTsyncLine, ZB_TSYNC_PAIRS> pairs{};
    std::size_t n = 0;
    while (!CBF_AtArgumentEnd()) {
        const int line = ReadLine(1);
        const int condition = AMOD_ReadCondition();
        auto same = std::find_if(pairs.begin(), pairs.begin() + static_cast<std::ptrdiff_t>(n),
                                 [&](const AmodTsyncLine& p) { return p.line == line; });
        if (same != pairs.begin() + static_cast<std::ptrdiff_t>(n)) {
            // The older pair is closed up and the new one goes to the end: A high, B low, A low
            // becomes B low, A low. The slot freed at the end is overwritten just below.
            std::move(same + 1, pairs.begin() + static_cast<std::ptrdiff_t>(n), same);
            --n;
        }
        // Tested after the removal, so a line can be given a new condition even when all the pairs
        // are taken.
        if (n == ZB_TSYNC_PAIRS) CBF_RaiseAtArgument("##cbf_valtoolarge");
        pairs[n++] = AmodTsyncLine{line, condition};
    }
    return pairs;
}

int TsyncCommand(CommandValue simple) {
    const auto pairs = ReadPairs();
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    for (const AmodTsyncLine& p : pairs)
        if (p.line >= 0) EnterSelect(p.line);
    // Stored after the lines have found their SELect places; if the list is full, the error leaves
    // the old pairs in force.
    S().tsync = pairs;
    // SIMPLE also clears the delays, the width and the count and leaves only the first source on,
    // so the trigger depends on the pairs alone.
    if (simple) {
        S().sources = {1, 0, 0, 0, 0};
        S().delay = S().preDelay = AmodDelay{};
        S().width = 0;
        S().count = 0;
    }
    ZB_ClearHistory();
    return Apply();
}

int SelectCommand(CommandValue) {
    std::vector<int> lines;
    while (!CBF_AtArgumentEnd() && lines.size() < ZB_SELECT_SLOTS) ZB_ReadLineList(0, &lines);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    if (ZB().id.soc) {
        auto& sel = S().select;
        sel.fill(-1);
        std::size_t n = 0;
        for (int line : lines)
            if (line >= 32 && std::find(sel.begin(), sel.end(), line) == sel.end()) sel[n++] = line;
        Apply();
    }
    // Runs for other probes too, although they have no list to change.
    ZB_Init();
    return 1;
}

int SourceCommand(CommandValue) {
    const int source = static_cast<int>(CBF_ReadKeywordArg(kSourceWords)->value);
    // The present value is handed to the on/off reader as its starting value, and the setting
    // changes only after the whole line was accepted.
    std::uint8_t on = S().sources[static_cast<std::size_t>(source)];
    CBF_ReadOnOff(&on);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    S().sources[static_cast<std::size_t>(source)] = on;
    ZB_ClearHistory();
    return Apply();
}

int OutputCommand(CommandValue) {
    const int output = static_cast<int>(CBF_ReadKeywordArg(kOutputWords)->value);
    const int on = static_cast<int>(CBF_ReadKeywordArg(kOutputLevels)->value);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    S().outputs[static_cast<std::size_t>(output)] = static_cast<std::uint8_t>(on);
    return Apply();
}

// A trigger setting changed: its activity history starts again.
int TriggerChanged() {
    // Hits recorded under the old setting would be misleading beside the new one.
    ZB_ClearHistory();
    return Apply();
}

// TDelay and TPreDelay: a share ("500%"), a time, or DEFAULT.
int DelayCommand(CommandValue pre) { return AMOD_SetupValue(AMOD_ReadDelay, pre ? S().preDelay : S().delay, TriggerChanged); }
int WidthCommand(CommandValue) { return AMOD_SetupValue(AMOD_ReadWidth, S().width, TriggerChanged); }
int CountCommand(CommandValue) { return AMOD_SetupValue(AMOD_ReadCount, S().count, TriggerChanged); }
// Uses Apply as the callback, so unlike the delay, width and count the history is kept.
int AsyncTimeCommand(CommandValue) { return AMOD_SetupValue(AMOD_ReadTime, S().asyncTime, Apply); }

int SwitchCommand(CommandValue which) {
    std::uint8_t* flag = which == 0 ? &S().autoArm : which == 1 ? &S().autoInit : &S().autoTest;
    // The reader works on a copy, so a faulty line or a mere check leaves the switch alone. No
    // configuration is sent, since the switches act only in this program: on go and break and in
    // the polls.
    std::uint8_t v = *flag;
    CBF_ReadOnOff(&v);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    *flag = v;
    ZB_MarkChanged();
    return 1;
}

int SyncClockCommand(CommandValue) {
    const AmodSyncClock c = AMOD_ReadSyncClock();
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    AMOD_ApplySyncClock(c, &S().syncEdges, &S().syncWord, &S().syncWordMask);
    return Apply();
}

int ClockSelectCommand(CommandValue) {
    // Without an argument the clock line becomes -1, meaning none chosen.
    std::int32_t line = -1;
    if (CBF_TryKeyword(kClockWords)) line = static_cast<std::int32_t>(CBF_LastKeyword()->value);
    else if (!CBF_AtArgumentEnd()) line = ReadLine(2);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    // Must be worked out before EnterSelect, which would put the line into the list and make the
    // search succeed. The upper bound keeps the clock words, whose codes lie beyond the lines, out
    // of the list.
    const bool newSlot = line >= ZB().d.directLines && line < ZB_LINES &&
                         std::find(S().select.begin(), S().select.end(), line) == S().select.end();
    if (newSlot) EnterSelect(line);
    S().clockLine = line;
    Apply();
    // The extra configuration is needed only for a line new to the list, and comes after Apply so
    // that the clock line is already part of it.
    if (newSlot) ZB_Configure(1);
    return 1;
}

int AsyncModeCommand(CommandValue) {
    const CommandEntry* e = CBF_ReadKeywordArg(kAsyncModes);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    S().asyncMode = static_cast<std::int8_t>(e->value);
    return Apply();
}

// The table passes 1 for Clock and 0 for Data, so one handler serves both patterns.
int AsyncValueCommand(CommandValue clock) {
    const AmodValueMask v = AMOD_ReadValueMask();
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    (clock ? S().asyncClock : S().asyncData) = v;
    return Apply();
}

int AsyncPolarityCommand(CommandValue clock) {
    const std::uint8_t polarity = AMOD_ReadPolarity();
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    (clock ? S().asyncClockPol : S().asyncDataPol) = polarity;
    return Apply();
}

int XTrackCommand(CommandValue) {
    // Room for the 80 characters that may be read and the terminating zero.
    char name[81] = {};
    if (!CBF_AtArgumentEnd()) CBF_ReadWordArg(80, kNamePrompt, name);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    ZB().changeFlags |= 2;
    // No InterCom name resolves until the window system's InterCom targets reach this device.
    if (name[0]) CBF_RaiseError("#win_icnnf");
    return 1;
}

// State commands: nothing more while the probe is not available.
int StateCommand(CommandValue which) {
    CBF_EndOfArguments();
    // Returns 1 rather than 0 here, so a script that switches the state runs on without a probe.
    if (!CBF_ExecuteMode() || !ZB_Available()) return 1;
    ZbProbe& p = ZB();
    switch (which) {
    case ZB_DISABLED:
        p.id.state = ZB_DISABLED;
        ZB_Program(PROBE_PROG_STOP);
        break;
    case ZB_OFF:
        // Cleared first, or the next ZB_AnalyzerPoll would arm the recording again.
        p.s.autoTest = 0;
        ZB_Off();
        break;
    case ZB_ARM: ZB_Arm(); break;
    case ZB_TRIGGER:
        // A forced trigger leaves the recording running, so it counts as new data but is not yet
        // handed to processing as Stopped would do.
        p.newRecording = true;
        p.id.state = ZB_TRIGGER;
        ZB_Program(PROBE_PROG_TRIGGER);
        break;
    case ZB_BREAK:
        Stopped();
        p.id.state = ZB_BREAK;
        ZB_Program(PROBE_PROG_BREAK);
        break;
    default: break;
    }
    return 1;
}

int InitCommand(CommandValue) {
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 1;
    // The automatic test is ended, otherwise the poll would soon replace the initialised state
    // with an armed one.
    ZB().s.autoTest = 0;
    ZB_Init();
    return 1;
}

int TestCommand(CommandValue) {
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode() || !ZB_Available()) return 1;
    ZbProbe& p = ZB();
    p.s.autoTest = 0;
    ZB_Init();
    ZB_Arm();
    const std::uint32_t start = HOST_GetTickCount();
    // The unsigned difference stays right when the tick counter wraps: from 0xFFFFFF00 to
    // 0x00000100 it gives 512 ms. If the time runs out, the recording stays armed.
    while (HOST_GetTickCount() - start < kTestMs) {
        std::int32_t count = 0;
        const int state = ZB_PollStatus(&count);
        // A state other than armed means that the probe went on by itself, so the test has nothing
        // left to wait for.
        if (state != ZB_ARM) break;
        // Once the wanted size is filled the recording is stopped at once rather than at the end
        // of the second.
        if (count >= p.s.size) {
            ZB_Off();
            break;
        }
        // The loop holds up the command line, so the windows are refreshed from here.
        HOST_RefreshDisplay();
    }
    return 1;
}

int ResetCommand(CommandValue) {
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 1;
    // The settings are restored before ZB_Init, so that the probe starts afresh on the default
    // values.
    ZB_ResetDeviceSettings(0);
    ZB_Init();
    return 1;
}

// What the probe timing analyser's compiler asks of this analyzer.
void WriteTriggerProgram(const std::uint8_t* image) {
    // The image must hold the full 4096 bytes, as the copy has no length of its own to go by.
    if (!ZB_Available()) return;
    LinkMessage* m = ZB_Message(PROBE_MSG_TRIGGER_PROGRAM, 0);
    LINK_Put32(m, LM_LENGTH, kTriggerProgramBytes);
    std::memcpy(m->data(), image, kTriggerProgramBytes);
    // The length field counts the data only, while the send length includes the header.
    ZB_Send(m, LINK_HEADER_SIZE + static_cast<int>(kTriggerProgramBytes));
}
// The counters' kinds and presets; the request covers the header only, the data are prepared.
void SetTimingValues(std::uint32_t kind0, std::uint8_t kind1, std::uint8_t kind2, std::uint64_t preset0,
                     std::uint64_t preset1, std::uint64_t preset2) {
    if (!ZB_Available()) return;
    LinkMessage* m = ZB_Message(PROBE_MSG_TA_GLOBALS, 0);
    std::uint8_t* d = m->data();
    // The three kinds take one byte each and the presets start at offset 4, so they lie at 4, 12
    // and 20.
    d[0] = static_cast<std::uint8_t>(kind0);
    d[1] = kind1;
    d[2] = kind2;
    const std::uint64_t presets[] = {preset0, preset1, preset2};
    for (int i = 0; i < 3; ++i) {
        // The low word goes first whatever the host's byte order of 64-bit values: 0x100000002 is
        // sent as 2, then 1. The copy avoids an unaligned 64-bit write at offset 4.
        const std::uint32_t words[] = {static_cast<std::uint32_t>(presets[i]), static_cast<std::uint32_t>(presets[i] >> 32)};
        std::memcpy(d + 4 + 8 * i, words, sizeof words);
    }
    ZB_Send(m, 16);
}
// Answers from the state kept here and does not poll the probe, so a trigger shows only after the
// next ZB_CleanupPoll.
int IsArmed() { return ZB().id.state == ZB_ARM ? 1 : 0; }
const ZbtaCallbacks kTimingCallbacks = {ZB_Off, ZB_Init, ZB_Arm, WriteTriggerProgram, SetTimingValues, IsArmed};

int ProgramCommand(CommandValue reprogram) {
    return reprogram ? COMZMBX_ReProgram_Parse(kTimingCallbacks) : COMZMBX_Program_Parse(kTimingCallbacks);
}

// The trigger view and the ASYNC view over the device's settings.
const std::string& DeviceHistory() { return ZB().history; }
// The device's ASYNC patterns are over 8 lines.
std::int8_t DeviceState() {
    // The view may ask while another user is selected; the scope covers the ZB() call and ends
    // after the state has been copied.
    ZbUserScope user(ZB_USER_DEVICE);
    return ZB().id.state;
}
const ZbViewUser kViews{ZB_USER_DEVICE, "A.", 8, "ZB::Analyzer.TView", "ZB::Analyzer.ASYNC", 0x7A510D02u,
                        0x7A510D03u, DeviceHistory, DeviceState};
int TriggerViewCommand(CommandValue) { return ZB_OpenTriggerView(kViews); }
int AsyncViewCommand(CommandValue) { return ZB_OpenAsyncView(kViews); }

// The underscore keeps it apart from the settings accessor S() above.
constexpr std::uint32_t S_ = CMD_SUBCOMMAND;
// The value column reaches TsyncCommand as its argument, which makes the second row the SIMPLE
// form.
CommandEntry kTsyncTable[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {S_, "SEL", "SELECT", " SELect  ", 0, TsyncCommand, "zb:a.tsync.sel"},
    {S_, "SIMPLE", nullptr, " SIMPLE  ", 1, TsyncCommand, "zb:a.tsync.simple"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
CommandEntry kAsyncTable[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {S_, "", "VIEW", "  VIEW   ", 0, AsyncViewCommand, "zb:a.async.view"},
    {S_, "M", "MODE", "  Mode   ", 0, AsyncModeCommand, "zb:a.async.m"},
    {S_, "D", "DATA", "  Data   ", 0, AsyncValueCommand, "zb:a.async.d"},
    {S_, "DPOL", "DATAPOL", " DataPOL ", 0, AsyncPolarityCommand, "zb:a.async.dpol"},
    {S_, "C", "CLOCK", "  Clock  ", 1, AsyncValueCommand, "zb:a.async.c"},
    {S_, "CPOL", "CLOCKPOL", "ClockPOL ", 1, AsyncPolarityCommand, "zb:a.async.cpol"},
    {S_, "T", "TIME", "  Time   ", 0, AsyncTimeCommand, "zb:a.async.t"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
int TsyncGroup(CommandValue) { return CBF_DispatchGroup(CBF_TableValue(kTsyncTable)); }
int AsyncGroup(CommandValue) { return CBF_DispatchGroup(CBF_TableValue(kAsyncTable)); }

// The value column is the handler's argument: the state for StateCommand, the switch number for
// SwitchCommand, 1 for the pre-delay and for ReProgram. The timing analyser's include must stay
// directly above the closing row, because ZB_AnalyzerTable finds it by counting back from the end.
CommandEntry kAnalyzerTable[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {S_, "", "STATE", "  state  ", 0, ZB_StateWindowCommand, "zb:a."},
    {S_, "L", "LIST", "  List   ", 0, ZB_ListCommand, "zb:a.l"},
    {S_, "T", "TIMING", " Timing  ", 0, ZB_TimingCommand, "zb:a.t"},
    {CMD_GROUP, "C", "CHART", "  Chart  ", 0, ZB_ChartGroup, "zb:a.c"},
    {S_, "STAT", "STATISTIC", "STATistic", 0, ZB_StatisticGroup, "zb:a.c"},
    {CMD_GROUP, "PROTO", "PROTOCOL", "PROTOcol ", 0, ZB_ProtocolGroup, "zb:a.proto"},
    {S_, "G", "GET", "   Get   ", TRACE_LIVE_PROBE, ZB_GetCommand, "zb:a.g"},
    {S_, "SIZE", nullptr, "  SIZE   ", 0, SizeCommand, "zb:a.size"},
    {S_, "M", "MODE", "  Mode   ", 0, ModeCommand, "zb:a.m"},
    {S_, "SEL", "SELECT", " SELect  ", 0, SelectCommand, "zb:a.sel"},
    {S_, "R", "RATE", "  Rate   ", 0, RateCommand, "zb:a.r"},
    {S_, "SC", "SYNCCLOCK", "SyncClock", 0, SyncClockCommand, "zb:a.sc"},
    {S_, "CSEL", "CSELECT", " CSELect ", 0, ClockSelectCommand, "zb:a.cs"},
    {CMD_GROUP, "ASYNC", nullptr, "  ASYNC  ", 0, AsyncGroup, "zb:a.async"},
    {CMD_GROUP, "TSYNC", nullptr, "  TSYNC  ", 0, TsyncGroup, "zb:a.tsync"},
    {S_, "TV", "TVIEW", "  TView  ", 0, TriggerViewCommand, "zb:a.tview"},
    {S_, "TS", "TSELECT", " TSelect ", 0, SourceCommand, "zb:a.ts"},
    {S_, "TW", "TWIDTH", " TWidth  ", 0, WidthCommand, "zb:a.tw"},
    {S_, "TC", "TCOUNT", " TCount  ", 0, CountCommand, "zb:a.tc"},
    {S_, "TD", "TDELAY", " TDelay  ", 0, DelayCommand, "zb:a.td"},
    {S_, "TPD", "TPREDELAY", "TPreDelay", 1, DelayCommand, "zb:a.tpd"},
    {S_, "TO", "TOUT", "  TOut   ", 0, OutputCommand, "zb:a.to"},
    {S_, "P", "PROGRAM", " Program ", 0, ProgramCommand, "zb:a.p"},
    {S_, "RP", "REPROGRAM", "ReProgram", 1, ProgramCommand, "zb:a.rp"},
    {S_, "DIS", "DISABLE", " DISable ", ZB_DISABLED, StateCommand, "zb:a.dis"},
    {S_, "OFF", nullptr, "   OFF   ", ZB_OFF, StateCommand, "zb:a.off"},
    {S_, "A", "ARM", "   Arm   ", ZB_ARM, StateCommand, "zb:a.a"},
    {S_, "TRIGGER", nullptr, " TRIGGER ", ZB_TRIGGER, StateCommand, "zb:a.trigger"},
    {S_, "B", "BREAK", "  Break  ", ZB_BREAK, StateCommand, "zb:a.b"},
    {S_, "I", "INIT", "  Init   ", 0, InitCommand, "zb:a.i"},
    {S_, "TEST", nullptr, "  TEST   ", 0, TestCommand, "zb:a.test"},
    {S_, "AA", "AUTOARM", " AutoArm ", 0, SwitchCommand, "zb:a.aa"},
    {S_, "AI", "AUTOINIT", "AutoInit ", 1, SwitchCommand, "zb:a.ai"},
    {S_, "ATEST", "AUTOTEST", "AutoTEST ", 2, SwitchCommand, "zb:a.atest"},
    {S_, "REF", nullptr, "   REF   ", 0, ZB_RefCommand, "zb:a.ref"},
    {S_, "F", "FIND", "  Find   ", 0, ZB_FindCommand, "zb:a.f"},
    {S_, "FA", "FINDALL", " FindAll ", 0, ZB_FindAllCommand, "zb:a.fa"},
    {S_, "CP", "COMPARE", " ComPare ", 0, ZB_CompareCommand, "zb:a.cp"},
    {S_, "V", "VIEW", "  View   ", 0, ZB_ViewCommand, "zb:a.v"},
    {S_, "GOTO", nullptr, "  GOTO   ", 0, ZB_GotoCommand, "zb:a.goto"},
    {S_, "LOAD", nullptr, "  LOAD   ", 0, ZB_LoadCommand, "zb:a.load"},
    {S_, "SAVE", nullptr, "  SAVE   ", 0, ZB_SaveCommand, "zb:a.save"},
    {S_, "EXPORT", nullptr, " EXPORT  ", 0, ZB_ExportCommand, "zb:a.export"},
    {S_, "XT", "XTRACK", " XTrack  ", 0, XTrackCommand, "zb:a.xt"},
    {S_, "RES", "RESET", "  RESet  ", 0, ResetCommand, "zb:a.res"},
    {S_, "LOADPLD", nullptr, nullptr, 0, ZB_LoadPldCommand, "zb:a.loadpld"},
    {S_, "PLOAD", nullptr, nullptr, 0, ZB_PloadCommand, "emu:a.res"},
    {CMD_INCLUDE, nullptr, nullptr, nullptr, 0, nullptr, "timectrl"},   // the timing analyser's settings
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

void AdvanceHistory() {
    ZbProbe& p = ZB();
    const std::uint32_t now = HOST_GetTickCount();
    // The poll may come far more often than this; one column stands for at least 500 ms, so ten
    // columns cover about five seconds or more.
    if (now - p.lastHistoryTick < kHistoryMs) return;
    p.lastHistoryTick = now;
    // The string holds eight lanes of ten characters. Removing the first and adding one at the end
    // moves all lanes one column to the left and keeps the length at 80.
    p.history.erase(0, 1);
    p.history.push_back(' ');
    const bool tsyncSet = p.d.tsyncCare != 0;
    for (int bit = 0; bit < 8; ++bit) {
        // Bit 0 counts only while the TSYNC pattern cares about some line, since an empty pattern
        // would match constantly.
        const bool hit = (p.hits >> bit & 1) && (bit != 0 || tsyncSet);
        // Writes the newest column of the lane, index 9 for bit 0 and 79 for bit 7. A blank must
        // be written too, because the shift has moved the next lane's oldest mark into this place.
        p.history[static_cast<std::size_t>(bit * 10 + 9)] = hit ? '\x05' : ' ';
    }
    // Cleared after use, so that a column shows only the hits since the one before it.
    p.hits = 0;
}

}  // namespace

CommandEntry* ZB_AsyncTable() { return kAsyncTable; }

CommandEntry* ZB_AnalyzerTable() {
    // Size minus 2 is the last row before the closing one; the timing commands are linked in on
    // each call.
    kAnalyzerTable[sizeof kAnalyzerTable / sizeof kAnalyzerTable[0] - 2].value = CBF_TableValue(ZBTA_TimingCommands());
    return kAnalyzerTable;
}

int ZB_AnalyzerGroup(CommandValue) {
    ZbProbe& p = ZB();
    // A claim by the other side puts the probe into the held state, in which ZB_AnalyzerPoll and
    // ZB_AutoArmOnGo leave it alone.
    if (ZB_OtherClaim() == 1) p.id.state = ZB_HELD;
    // Set on each entry, as the pattern group points the same display commands at its own steps.
    ZB_CurrentSource() = ZB_GroupSource() = ZB_LiveSource();
    return CBF_DispatchGroup(CBF_TableValue(ZB_AnalyzerTable()));
}

void ZB_MarkChanged() { ZB().changeFlags |= 1; }
// The length must stay 80, since AdvanceHistory writes into it by index.
void ZB_ClearHistory() { ZB().history.assign(80, ' '); }

void ZB_Off() {
    // A device variant with its own handler replaces the whole function, including the
    // availability test.
    if (ZB_Traits().off) return ZB_Traits().off();
    ZbProbe& p = ZB();
    if (!ZB_Available()) return;
    // Judged before the state is overwritten: only a recording that was running leaves new data to
    // process, so switching off twice does not mark it again.
    if (p.id.state == ZB_ARM || p.id.state == ZB_TRIGGER) Stopped();
    p.id.state = ZB_OFF;
    ZB_Program(PROBE_PROG_STOP);
}

void ZB_Init() {
    if (ZB_Traits().init) return ZB_Traits().init();
    ZbProbe& p = ZB();
    if (!ZB_Available()) return;
    // Stopping first goes through ZB_Off, which marks the recording as new; that is why the flag
    // is cleared only further down.
    if (p.id.state != ZB_OFF) ZB_Off();
    ZB_MarkChanged();
    ZB_ResetProcessing();
    // The initialised probe holds no recording, so a mark left by ZB_Off must not survive.
    p.newRecording = false;
    p.id.state = ZB_OFF;
    ZB_Program(PROBE_PROG_INIT);
}

void ZB_Arm() {
    if (ZB_Traits().arm) return ZB_Traits().arm();
    ZbProbe& p = ZB();
    if (!ZB_Available()) return;
    if (p.id.state != ZB_OFF) ZB_Off();
    // A memory test put off earlier runs before the first recording starts. The flag is dropped
    // beforehand, so it runs once.
    if (p.ramTestPending) {
        p.ramTestPending = false;
        ZB_TestTraceRam(false);
    }
    // The results of the last recording are discarded before the new one begins to fill the
    // memory.
    ZB_ResetProcessing();
    p.activity = 0;
    p.newRecording = true;
    p.id.state = ZB_ARM;
    ZB_Program(PROBE_PROG_ARM);
}

void ZB_CleanupPoll() {
    ZbProbe& p = ZB();
    if (p.id.state == ZB_ARM || p.id.state == ZB_TRIGGER) {
        // Only the state is wanted here, so no place for the record count is given.
        const int state = ZB_PollStatus(nullptr);
        if (state != p.id.state) {
            p.id.state = static_cast<std::int8_t>(state);
            // Reaching the trigger is not the end of a recording; the other changes of state are,
            // and they start the time-stamp pass.
            if (state != ZB_TRIGGER) Stopped();
            ZB_MarkChanged();
            // The automatic test re-arms over and over, and a message for each round would flood
            // the message line.
            if (!p.s.autoTest)
                WIN_ShowMessage(state == ZB_TRIGGER ? "!!timing analyzer triggerd" : "!!timing analyzer stopped");
        }
    }
    // Cleared on each pass, even when nothing is recording, which lets ZB_AnalyzerPoll re-arm
    // again after a display has run.
    p.displayRan = false;
}

void ZB_AnalyzerPoll() {
    ZbProbe& p = ZB();
    // The decrement applies to the counter the pointer leads to, and happens even when the probe
    // is disabled or held.
    for (ProbeSource* s : {ZB_LiveSource(), ZB_FileSource()}) --*s->request;
    const std::int8_t state = p.id.state;
    if (state == ZB_DISABLED || state == ZB_NO_PROBE || state == ZB_HELD) return;
    AdvanceHistory();
    // Re-arms only at the value 1, while higher values count down by one per poll. After a
    // suspension sets 3, two polls bring it to 1 and the third arms, unless a display ran in
    // between.
    if (p.s.autoTest == 1 && !p.displayRan && state != ZB_ARM) ZB_Arm();
    else if (p.s.autoTest > 1) --p.s.autoTest;
}

void ZB_SuspendDeviceAutoTest() {
    ZbProbe& p = ZB();
    // Noted before the early return, so it is set even while the automatic test is off.
    p.displayRan = true;
    if (!p.s.autoTest || p.id.state == ZB_DISABLED) return;
    // At 1 the test may have a recording running, which must stop so that the display can read
    // steady data. At 2 or 3 it is already waiting, and only the countdown starts again.
    if (p.s.autoTest == 1) {
        ZB_Off();
        p.pendingChange |= 1;
    }
    p.s.autoTest = 3;
}

void ZB_AutoArmOnGo() {
    ZbProbe& p = ZB();
    const std::int8_t state = p.id.state;
    // An armed recording is left alone, since arming again would throw away what it has collected
    // so far.
    if (p.s.autoArm && state != ZB_DISABLED && state != ZB_ARM && state != ZB_HELD && ZB_Available()) ZB_Arm();
}

void ZB_AutoStopOnBreak() {
    ZbProbe& p = ZB();
    // Stops only an armed recording; one that has already triggered runs on to its own end.
    if (!p.s.autoArm || p.id.state != ZB_ARM) return;
    ZB_Off();
}
