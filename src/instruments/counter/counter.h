// The host adapter's counter: frequency, period, pulse width and events of the input that the
// module-bus owner routes to it. One module serves several devices (the debugger, the EPROM
// simulator, the probe, the stimuli generator): each device has a copy of its own, with its
// state, its command table and its window; the reachability, the adapter check, the BNC switch
// and the system-up mark are shared by all copies.
#pragma once
#include <cstdint>
#include <string>

#include "core/cmd.h"
#include "core/exprvalue.h"

enum CounterMode : std::uint8_t {
    CNT_FREQUENCY = 1, CNT_PERIOD = 2, CNT_PULSLOW = 4, CNT_PULSHIGH = 0x84,
    CNT_EVENTLOW = 0x88, CNT_EVENTHIGH = 8, CNT_EVENTHOLD = 0x48,
};
inline bool CNT_IsEventMode(std::uint8_t mode) { return (mode & 0x08) != 0; }
inline bool CNT_IsPeriodMode(std::uint8_t mode) { return !CNT_IsEventMode(mode) && (mode & 0x06) != 0; }

// Phases of a single measurement and the states of its result.
enum : std::int32_t { CNT_IDLE = 0, CNT_START = 1, CNT_MEASURING = 2, CNT_FINISHED = 3 };
enum : std::uint8_t { CNT_SHOWN = 0, CNT_NEW = 1, CNT_NONE = 2, CNT_DRAWN = 3 };
// Gate classes: the window's gate choices.
enum : std::uint8_t { CNT_GATE_OTHER = 0, CNT_GATE_ENDLESS = 1, CNT_GATE_10MS = 2, CNT_GATE_100MS = 3,
                      CNT_GATE_1S = 4, CNT_GATE_10S = 5 };

inline constexpr std::int64_t CNT_UNITS_PER_SECOND = 12800000000;
inline constexpr std::int64_t CNT_UNITS_PER_MS = 12800000;

struct CounterState {
    std::uint8_t mode = CNT_FREQUENCY;
    std::int64_t gate = 0;
    std::uint16_t gateCount = 0, prescaler = 0;
    std::uint16_t longGate = 0;     // 0xFFFF: a frequency gate of 1 s or more (three decimals in Hz)
    std::int32_t timeout = 0;       // the gate in milliseconds
    std::uint8_t gateClass = 0;
    std::uint8_t autoInit = 0;
    std::uint8_t inexact = 0;       // the factor is not exact
    std::int32_t markerTime = 0;    // tick until which the window shows the new-value marker
    std::int32_t exponent = 0;      // 0, 3, 6, 9 or 12
    std::int32_t factor = 0;
    std::int32_t phase = CNT_IDLE;
    std::uint8_t result = CNT_NONE;
    std::uint64_t count = 0;
    std::uint8_t level = 0;
    char source[10] = {};           // the module-bus owner's label last seen
    std::uint8_t reconfigured = 0;  // the window redraws fully
};

struct CounterInstance;
struct ModuleDescriptor;
// Where the copies differ.
struct CounterCopy {
    const char* groupHelp;          // "zb:c"
    CommandHandler select;          // the Select entry (value: the instance)
    bool profile;                   // the copy has the PROfile chart
    bool debugger;                  // the debugger's availability and lock rules
    void (*storeSelect)();          // a line the settings writer puts first (or null)
    void (*afterReset)(CounterInstance& c);   // the copy's own step after RESet (or null)
};

struct CounterInstance {
    const CounterCopy* copy;
    CounterState s{};
    CounterState snapshot{};        // the state at the last completed reading
    std::int64_t startReading = 0;  // the negated reading taken at the start
    std::uint64_t lastDrawn = 0;
    std::int32_t continuous = 0;    // measures without arming
    std::int32_t startTick = 0;
    std::uint8_t heldMode = 0;      // the event mode EventHOld interrupted
    std::uint8_t input = 0;         // the debugger's input
    std::uint32_t timeStamp = 0;    // of the last reading
    CommandEntry table[12] = {};    // the copy's command table, built at its first use
};

// ---- Shared words -----------------------------------------------------------------------------
int CNT_Reachable();
std::uint8_t& CNT_BncSwitch();     // 1: "BNC is COUNTER"
// The debugger's system has an adapter counter (no simulator, no kind without one).
int CNT_DebuggerHasCounter();
// The copy's counter can be used: reachable, and on the debugger's system there.
int CNT_Available(const CounterInstance& c);

// ---- The module ------------------------------------------------------------------------------
// The copy's command table (writable: the group locks and unlocks it).
CommandEntry* CNT_Table(CounterInstance& c);
// The device's group record C / COUNT: locks or unlocks by reachability, then dispatches.
int CNT_DispatchGroup(CounterInstance& c);
// Select of a copy without an input choice; OUT of a copy (value: the instance), which the
// trigger bus's COUNTER runs too.
int CNT_SelectNothing(CommandValue);
int CNT_OutCommand(CommandValue value);
// The reset of RESet and of the device's start: reachability, the adapter check (a failure ends
// the program), the state at its start.
void CNT_Reset(CounterInstance& c);
void CNT_Configure(CounterInstance& c, std::uint8_t mode);
void CNT_Reconfigure(CounterInstance& c);
// One measurement until done (1) or broken off (0).
int CNT_Measure(CounterInstance& c);
void CNT_Arm(CounterInstance& c);
void CNT_Step(CounterInstance& c);
int CNT_CheckDone(CounterInstance& c);
// The count times the factor of the current owner's prescale, and that factor.
std::int64_t CNT_ScaledValue(const CounterInstance& c, const CounterState& s);
std::int32_t CNT_Factor(const CounterInstance& c, bool* inexact);
int CNT_IsContinuous(const CounterInstance& c);
// A reading for the profile chart: the scaled value and its time stamp (0 and 0 when none).
std::int64_t CNT_ReadForProfile(CounterInstance& c, std::uint32_t* stamp);
// COUNT.VALUE() and COUNT.LEVEL() of the copy.
std::int64_t CNT_Value(CounterInstance& c);
std::int64_t CNT_Level(const CounterInstance& c);
int CNT_StoreSettings(CounterInstance& c);
// Message 11 once per session, when the counter is reachable.
void CNT_MarkStartUp();
// The mode keywords and their labels.
const CommandEntry* CNT_ModeWords();
const char* CNT_ModeLabel(std::uint8_t mode);
// The value in 15 columns with the window's decimal point before the exponent's digits (17
// bytes with the end); the unit of the mode.
void CNT_FormatValue(CounterInstance& c, char* out);
const char* CNT_Unit(const CounterState& s);

// ---- Windows --------------------------------------------------------------------------------
int CNT_ViewWindow(CounterInstance& c);
// The window's value line as its draw step makes it: marker, value, unit, input, factor, level.
std::string CNT_DisplayLine(CounterInstance& c);
void CNT_PollWindow(CounterInstance& c);

// ---- The copies -------------------------------------------------------------------------------
CounterInstance& CNT_ProbeCounter();
CounterInstance& CNT_EsiCounter();
CounterInstance& CNT_StgCounter();
CounterInstance& CNT_DebuggerCounter();
// The group handlers of the copies, for the devices' C / COUNT records.
int CNT_ProbeGroup(CommandValue);
int CNT_EsiGroup(CommandValue);
int CNT_StgGroup(CommandValue);
// STOre items of the copies.
int CNT_StoreProbe(CommandValue);
int CNT_StoreStg(CommandValue);
// Resets of the copies, run by their devices' starts.
void CNT_ResetEsi();
void CNT_ResetStg();
// COUNT.VALUE() and COUNT.LEVEL() of the stimuli generator's copy.
void CNT_StgValue(void* result, void* const* args);
void CNT_StgLevel(void* result, void* const* args);
// The EPROM simulator's COUNT.VALUE() and COUNT.LEVEL() follow the device's own functions.
void CNT_JoinEsiFunctions(ModuleDescriptor* device);

// ---- The debugger's copy ------------------------------------------------------------------------
int EMU_CounterIsActive();
std::int64_t EMU_CounterReadForProfile(std::uint32_t* stamp);
void EMU_CounterUpdateIfActive();
void EMU_CounterStartOnUp();
void EMU_CounterCheckAdapter();
int EMU_CounterDispatch();
int EMU_CounterStore(std::intptr_t);
int EMU_CounterOut();
FunctionEntry* EMU_CounterFunctions();

void CNT_ResetShared();
void CNT_ResetForTests();
