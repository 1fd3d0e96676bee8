// The device shell of "STG::": its descriptor and hooks, the expression functions, the top
// command table, the STOre items, the reset sequence and the start-up.
#include <cstring>

#include "core/args.h"
#include "core/error.h"
#include "core/exprvalue.h"
#include "core/history.h"
#include "core/module.h"
#include "core/softfloat.h"
#include "core/store.h"
#include "core/timing.h"
#include "expr/expr.h"
#include "instruments/stimuli/stimuli.h"
#include "win/store_win.h"

namespace {

constexpr const char kBanner[] = "Jul 11 2003   Stimuli Generator";
// AfterCommand compares with "greater than", so a new detection comes with the eleventh command at
// the earliest, and not before kPollIntervalMs has passed as well.
constexpr std::int32_t kPollAfterCommands = 10;
constexpr std::uint32_t kPollIntervalMs = 1000;

// The one generator state, which the other files reach through STG().
Stg g_stg;
// Hooks of the count, pulse and pattern units. A member may be null until its unit fills it in, so
// callers test it or rely on the locks set by STG_LockUnits.
StgUnits g_units;

// The result buffer is untyped, so the bytes are copied rather than written through a cast
// pointer.
void PutI64(void* r, std::int64_t v) { std::memcpy(r, &v, sizeof v); }

// The line a function names, or "##STG_NOSPOD".
int NamedLine(void* const* a) {
    // The search covers default and user names in either case, and also the analog lines, so a
    // function that needs a certain kind of line must check the index itself.
    const int line = STG_FindLine(static_cast<const char*>(a[0]));
    if (line < 0) CBF_RaiseError("##STG_NOSPOD");
    return line;
}
// The state of a fresh poll, or "##STG_NOSPOD" without a generator.
const StgState& PolledState() {
    // Checked first because STG_PollState returns silently without a generator, and stale data
    // would then pass as fresh.
    if (!STG_Attached()) CBF_RaiseError("##STG_NOSPOD");
    STG_PollState();
    return g_stg.state;
}

// Returns the line's input bits with its first port in the low byte. An analog line has no ports
// and yields 0; the eight-port line uses all 64 bits, so it reads as negative when H7 is high.
void FnPod(void* r, void* const* a) {
    const int line = NamedLine(a);
    PutI64(r, static_cast<std::int64_t>(STG_LineValue(line, PolledState().input)));
}
void FnTrigger(void* r, void* const* a) {
    const int line = NamedLine(a);
    const std::uint8_t ports = STG_LinePorts(line), wait = PolledState().wait;
    // The wait bits of the line's ports, packed from its first port on.
    std::int64_t v = 0;
    // Counts the line's own ports, not the port number. For CD with only D waiting, C takes bit 0
    // and D takes bit 1, so the result is 2.
    int bit = 0;
    for (int p = 0; p < 8; ++p)
        if (ports >> p & 1) v |= static_cast<std::int64_t>(wait >> p & 1) << bit++;
    PutI64(r, v);
}
void FnIn(void* r, void* const* a) {
    const int line = NamedLine(a);
    // Only the analog inputs lie between these two indexes; digital lines and analog outputs get
    // the same error as an unknown name.
    if (line < STG_FIRST_INPUT || line >= STG_FIRST_OUTPUT) CBF_RaiseError("##STG_NOSPOD");
    const int channel = STG_Lines()[line].code & 7;
    // Reads the channel in the mode last chosen with IN.MODE, or Single after a reset.
    const int v = STG_ReadAnalogInput(channel, g_stg.state.analogModes[static_cast<std::size_t>(channel)]);
    const SoftFloat volts = FLOAT_Divide(FLOAT_FromInt(STG_VOLT_STEPS), FLOAT_FromInt(v * 10));
    std::memcpy(r, &volts, sizeof volts);
}
// Translates the module's level code to the function's own numbering: HI-Z gives 3, HIGH 1, LOW 0
// and FREQ 2, as named in STG_FormatStateLine. Codes from 4 on give -1. The level is that of the
// last poll; no new one is made here.
void FnLevel(void* r, void* const*) {
    static const std::int64_t kLevels[] = {3, 1, 0, 2};
    const std::uint8_t level = g_stg.state.level;
    PutI64(r, level < 4 ? kLevels[level] : -1);
}
// Returns the conflict byte as the last poll left it.
void FnCon(void* r, void* const*) { PutI64(r, g_stg.state.conflict); }
// Until the count unit has supplied its hook the function answers 0 rather than failing.
void FnCountValue(void* r, void* const* a) {
    if (g_units.countValue) g_units.countValue(r, a);
    else PutI64(r, 0);
}
void FnCountLevel(void* r, void* const* a) {
    if (g_units.countLevel) g_units.countLevel(r, a);
    else PutI64(r, 0);
}
void FnBuild(void* r, void* const*) { PutI64(r, STG_BUILD); }

constexpr std::uint32_t I = PAR_INTEGER, A = PAR_ADDRESS, S = PAR_STRING, F = PAR_FLOAT;
// STG_Descriptor fills the first three rows by index, so they must stay in front and in this
// order. That is also why the table is not const.
FunctionEntry g_functions[] = {
    {0, "_SYMBOL", nullptr, nullptr, A, 1, 1, {S}},
    {0, "_ACCESS", nullptr, nullptr, 0, 0, 0, {}},
    {0, "_SEGMENT", nullptr, nullptr, A, 1, 1, {S}},
    {0, "POD", FnPod, nullptr, I, 1, 1, {S}},
    {0, "TRIGGER", FnTrigger, nullptr, I, 1, 1, {S}},
    {0, "IN", FnIn, nullptr, F, 1, 1, {S}},
    {0, "LEVEL", FnLevel, nullptr, I, 0, 0, {}},
    {0, "CON", FnCon, nullptr, I, 0, 0, {}},
    {0, "COUNT.VALUE", FnCountValue, nullptr, I, 0, 0, {}},
    {0, "COUNT.LEVEL", FnCountLevel, nullptr, I, 0, 0, {}},
    {0, "VERSION.BUILD", FnBuild, nullptr, I, 0, 0, {}},
    {0, "", nullptr, nullptr, 0, 0, 0, {}},
};

// A unit that is not there counts as stored with success, so a STOre goes on with its other items.
int StoreUnit(CommandHandler item, CommandValue v) { return item ? item(v) : 1; }
int StoreCount(CommandValue v) { return StoreUnit(g_units.storeCount, v); }
int StorePulse(CommandValue v) { return StoreUnit(g_units.storePulse, v); }
int StorePattern(CommandValue v) { return StoreUnit(g_units.storePattern, v); }
// The names come first, led by their NAME.RESET line, and the modes precede the output data, so a
// replay runs in that order. The window pages and the history are not part of ALL; they have items
// of their own.
int StoreAll(CommandValue) {
    STG_StoreNames(0);
    StoreCount(0);
    STG_StoreModes(0);
    STG_StoreData(0);
    StorePulse(0);
    StorePattern(0);
    return COM_StoreWinItem(0);
}

constexpr std::uint32_t K = CMD_KEYWORD;
CommandEntry kStoreItems[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {K, "ALL", nullptr, "   ALL   ", 0, StoreAll, nullptr},
    {K, "NAME", nullptr, "  NAME   ", 0, STG_StoreNames, nullptr},
    {K, "C", "COUNT", "  Count  ", 0, StoreCount, nullptr},
    {K, "M", "MODE", "  Mode   ", 0, STG_StoreModes, nullptr},
    {K, "S", "SET", "   Set   ", 0, STG_StoreData, nullptr},
    {K, "PULS", "PULSE", "  PULSE  ", 0, StorePulse, nullptr},
    {K, "P", "PATTERN", " Pattern ", 0, StorePattern, nullptr},
    {K, "W", "WIN", "   Win   ", 0, COM_StoreWinItem, nullptr},
    {K, "WPAGE", "WINPAGE", " WinPAGE ", 0, COM_StoreWinPageItem, nullptr},
    {K, "HIST", "HISTORY", " HISTory ", 0, COM_StoreHistory, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

// The table value tells the two commands apart: STOre passes 0 and AutoSTOre 1.
int StoreCommand(CommandValue mode) { return COM_StoreModules(kStoreItems, static_cast<int>(mode)); }

int ResetCommand(CommandValue) {
    CBF_EndOfArguments();
    if (CBF_ExecuteMode()) STG_Reset();
    return 1;
}

// The groups of the generator's own units run through the units record.
int CountGroup(CommandValue v) { return g_units.countGroup(v); }
// Calls the hook without a null test, as its two neighbours do. The lock on the table row has to
// stand for as long as the hook is null.
int PulseGroup(CommandValue v) { return g_units.pulseGroup(v); }
int PatternGroup(CommandValue v) { return g_units.patternGroup(v); }

constexpr std::uint32_t G = CMD_GROUP, C = CMD_COMMAND;
// STG_LockUnits finds its rows by the short names C, PULS and P, so a change of one of these must
// be made there too.
CommandEntry kTopTable[] = {
    {C, "M", "MODE", "  Mode   ", 0, STG_ModeCommand, "stg:m"},
    {C, "S", "SET", "   Set   ", 0, STG_SetCommand, "stg:s"},
    {C, "G", "GET", "   Get   ", 0, STG_GetCommand, "stg:g"},
    // The groups of the generator's own units: locked until their units fill STG_Units().
    {G | CMD_LOCKED, "C", "COUNT", "  Count  ", 0, CountGroup, "stg:c"},
    {G | CMD_LOCKED, "PULS", "PULSE", "  PULSE  ", 0, PulseGroup, "stg:pulse"},
    {G | CMD_LOCKED, "P", "PATTERN", " Pattern ", 0, PatternGroup, "stg:p"},
    {G, "IN", nullptr, "   IN    ", 0, STG_InGroup, "stg:in"},
    {G, "OUT", nullptr, "   OUT   ", 0, STG_OutGroup, "stg:out"},
    {C, "CON", nullptr, "   CON   ", 0, STG_ConCommand, "stg:con"},
    {G, "NAME", nullptr, "  NAME   ", 0, STG_NameGroup, "stg:name"},
    {C, "STO", "STORE", "  STOre  ", 0, StoreCommand, "stg:sto"},
    {C, "ASTO", "AUTOSTORE", "AutoSTOre", 1, StoreCommand, "stg:asto"},
    {C, "RES", "RESET", "  RESet  ", 0, ResetCommand, "stg:res"},
    {C, "PLDLOAD", nullptr, nullptr, 0, STG_PldLoadCommand, "stg:pldload"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

int NoEvent(int) { return 0; }
int NoKey(int) { return 0; }
void NoExit() {}
int NoModuleInfo(int) { return 0; }

// Runs after a command, looks for an attached or removed generator from time to time, and moves
// the line LEDs on by one step.
void AfterCommand(int executed) {
    if (executed) g_stg.changed = 0;
    // The counter goes up on each call, even while the time is not yet reached. Both limits have
    // to be passed, so neither a fast script nor a lone command after a long pause starts a
    // detection.
    if (++g_stg.pollCount > kPollAfterCommands && HOST_GetTickCount() > g_stg.nextPollTime) {
        g_stg.nextPollTime = HOST_GetTickCount() + kPollIntervalMs;
        g_stg.pollCount = 0;
        STG_DetectModule(true);
    }
    STG_StepLeds();
}

// With valid cleared, the next state line polls the generator instead of showing the old state.
void CleanUp() { g_stg.state.valid = 0; }

ModuleDescriptor g_device = {
    0, 0, 0, 0, "S::", "STG::", "stg:", "S", "STG", "   Stg   ",
    NoEvent, STG_FormatStateLine, "_stg_stateline", NoKey,
    AfterCommand, CleanUp, STG_Init, NoExit, NoModuleInfo,
    HOST_SelectByPrefixValue, kTopTable, g_functions, 0, kBanner,
};

}  // namespace

Stg& STG() { return g_stg; }

StgUnits& STG_Units() { return g_units; }

// A row is locked while its hook is null. PATTERN also needs a type-28 generator, so this has to
// run again whenever a detection may have changed kind28; STG_DetectModule ends with it.
void STG_LockUnits() {
    CBF_LockCommand(kTopTable, "C", !g_units.countGroup);
    CBF_LockCommand(kTopTable, "PULS", !g_units.pulseGroup);
    CBF_LockCommand(kTopTable, "P", !(g_stg.kind28 && g_units.patternGroup));
}

ModuleDescriptor* STG_Descriptor() {
    // The device has no symbols: the general table's readers answer.
    const FunctionEntry* base = PAR_GeneralBaseTable();
    // Both tables must keep these three functions at the same indexes. _ACCESS is taken over
    // through its link, the other two through their handlers.
    g_functions[0].handler = base[0].handler;
    g_functions[1].link = base[1].link;
    g_functions[2].handler = base[2].handler;
    return &g_device;
}

// Brings the generator and its state to the defaults: ports as inputs, outputs at 0, analog inputs
// Single, user names gone.
void STG_Reset() {
    Stg& g = g_stg;
    // Must come before the state is cleared, since counterLine is what tells that the bus is held.
    if (g.state.counterLine != STG_NO_LINE) HOST_ReleaseModuleBus();
    // A type-28 generator gets its PLD image and start message here, ahead of the configuration.
    STG_StartModule();
    g.state = StgState{};
    // With in set and out enable clear, STG_ModeCode gives 1, IN, for all eight ports.
    g.state.in = 0xFF;
    STG_SendConfig();
    STG_ResetNames();
    g.state.analogModes.fill(1);
    for (int c = 0; c < 4; ++c) STG_WriteAnalogOutput(c, 0);
    if (g_units.resetPulse) g_units.resetPulse();
    if (g_units.resetPattern) g_units.resetPattern();
    g.conflictBeep = 0;
    if (g_units.resetCount) g_units.resetCount();
}

// Order matters: the fields that STG_DetectModule compares are set first, and STG_Reset comes
// after it because it sends to whatever was found.
void STG_Init() {
    Stg& g = g_stg;
    // -1 stands for "not detected yet". It differs from both 0 and 1, so the first detection
    // always records its result.
    g.attached = -1;
    g.changed = ~0u;
    g.attachTime = 0;
    // Without a report attachTime stays 0, so the detection does not start the module itself;
    // STG_Reset below does.
    STG_DetectModule(false);
    // State 2 makes the following step switch the LEDs off at once.
    g.ledState = 2;
    STG_StepLeds();
    STG_Reset();
    // The banner is kept only if a generator answered.
    g_device.banner = STG_Attached() ? kBanner : nullptr;
}

// Puts the state and the names back without detecting anything. The hooks in g_units stay, and the
// locks are worked out again because kind28 has been cleared with the state.
void STG_ResetForTests() {
    g_stg = Stg{};
    STG_ResetNames();
    STG_LockUnits();
    g_device.banner = kBanner;
}
