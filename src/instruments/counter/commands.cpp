// The commands of a counter copy: each copy's table is one template whose records carry the copy
// in their value word, its Select the device's own input choice.
#include <cstdio>
#include <cstring>
#include <string>

#include "core/args.h"
#include "core/error.h"
#include "core/exprvalue.h"
#include "core/services.h"
#include "instruments/counter/counter.h"
#include "link/backend.h"
#include "trace/profile/profile.h"
#include "win/msgline.h"

namespace {

// The value word is the address of the counter copy, put there by CNT_Table.
CounterInstance& Of(CommandValue v) { return *reinterpret_cast<CounterInstance*>(v); }

void ShowMode(const CounterInstance& c) {
    WIN_PrintInfo((std::string("mode: ") + CNT_ModeLabel(c.s.mode)).c_str());
}

int ViewCommand(CommandValue v) {
    // The arguments are checked to their end before the mode is asked, so a line that is only
    // being checked is fully parsed but changes nothing. The other commands here keep the same
    // order.
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    return CNT_ViewWindow(Of(v));
}

int ModeCommand(CommandValue v) {
    // Without an argument the pointer stays null and the command only shows the mode; with one it
    // shows the old mode, configures and shows the new.
    const CommandEntry* mode = CBF_AtArgumentEnd() ? nullptr : CBF_ReadKeywordArg(CNT_ModeWords());
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    CounterInstance& c = Of(v);
    ShowMode(c);
    if (mode) {
        CNT_Configure(c, static_cast<std::uint8_t>(mode->value));
        ShowMode(c);
    }
    return 1;
}

int GateCommand(CommandValue v) {
    // -1 stands for no gate given, which ends the command below without a change. Zero is a valid
    // gate: it is the endless one, though the frequency mode replaces it with a default.
    std::int64_t gate = -1;
    if (CBF_ReadArgument(PAR_BIT_TIME | PAR_BITS_INTCLASS | PAR_BIT_EMPTY | CBF_ARG_EMPTY) != PAR_BIT_EMPTY) {
        const ExprValue& r = CBF_Result();
        // A plain number is taken in the gate's own units, unscaled.
        gate = r.type == PAR_BIT_TIME ? r.value.t.time : r.value.i;
        if (gate < 0) CBF_RaiseAtArgument("##cbf_valtoosmall");
    }
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode() || gate < 0) return 0;
    CounterInstance& c = Of(v);
    c.s.gate = gate;
    // The gate count, prescaler, timeout and factor are all derived from the gate, so storing it
    // alone would leave them at the old gate.
    CNT_Reconfigure(c);
    return 1;
}

int GoCommand(CommandValue v) {
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    CounterInstance& c = Of(v);
    // A measurement broken off, or one that saw no edge in time, shows nothing.
    if (!CNT_Measure(c) || c.snapshot.result == CNT_NONE) return 1;
    char line[32];
    std::snprintf(line, sizeof line, "%15lld.", static_cast<long long>(CNT_ScaledValue(c, c.snapshot)));
    WIN_PrintInfo(line);
    return 1;
}

int InitCommand(CommandValue v) {
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    CNT_Reconfigure(Of(v));
    return 1;
}

int AutoInitCommand(CommandValue v) {
    CounterInstance& c = Of(v);
    // Starting from the present setting makes a call without an argument keep it, so both lines
    // then show the same state.
    std::uint8_t on = c.s.autoInit;
    CBF_TryOnOff(&on);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    WIN_PrintInfo(c.s.autoInit ? "autoinit is ON" : "autoinit is OFF");
    c.s.autoInit = on;
    WIN_PrintInfo(c.s.autoInit ? "autoinit is ON" : "autoinit is OFF");
    return 1;
}

}  // namespace

// The BNC switch is shared: a copy's OUT and the trigger bus's COUNTER run it.
int CNT_OutCommand(CommandValue v) {
    std::uint8_t on = CNT_BncSwitch();
    CBF_TryOnOff(&on);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    WIN_PrintInfo(CNT_BncSwitch() ? "BNC is COUNTER" : "BNC is TRIGGER");
    CNT_BncSwitch() = on;
    WIN_PrintInfo(CNT_BncSwitch() ? "BNC is COUNTER" : "BNC is TRIGGER");
    // The switch travels in the start message: an event mode restarts at once and sends it, while
    // other modes send it with their next measurement. Only the copy given is reconfigured,
    // although all copies share the switch.
    CNT_Reconfigure(Of(v));
    return 1;
}

namespace {

// The chart reads the copy through the routines handed to it.
int ProfileCommand(CommandValue v) {
    // The arguments are left unread here for the chart's command to parse.
    ProfileCounter counter;
    counter.counter = &Of(v);
    counter.active = [](void* c) { return CNT_IsContinuous(*static_cast<CounterInstance*>(c)) != 0; };
    counter.read = [](void* c, std::uint32_t* stamp) { return CNT_ReadForProfile(*static_cast<CounterInstance*>(c), stamp); };
    return PROF_CounterCommand(counter);
}

int ResetCommand(CommandValue v) {
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    CounterInstance& c = Of(v);
    CNT_Reset(c);
    // This runs after the reset because the reset sets the input to 0, which would undo an input
    // chosen earlier.
    if (c.copy->afterReset) c.copy->afterReset(c);
    return 1;
}

constexpr std::uint32_t S = CMD_SUBCOMMAND, L = CMD_LOCKED;
// kSelect and kProfile are positions in this list, counted from the header record at 0, so a
// record added or moved above them means changing them too.
const CommandEntry kTemplate[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {S | L, "VIEW", nullptr, "  view   ", 0, ViewCommand, "emu:c."},
    {S, "S", "SELECT", " Select  ", 0, nullptr, "emu:c.s"},
    {S | L, "M", "MODE", "  Mode   ", 0, ModeCommand, "emu:c.m"},
    {S | L, "G", "GATE", "  Gate   ", 0, GateCommand, "emu:c.g"},
    {S | L, "GO", nullptr, "   GO    ", 0, GoCommand, "emu:c.go"},
    {S | L, "I", "INIT", "  Init   ", 0, InitCommand, "emu:c.i"},
    {S | L, "AI", "AUTOINIT", "AutoInit ", 0, AutoInitCommand, "emu:c.ai"},
    {S | L, "OUT", nullptr, "   OUT   ", 0, CNT_OutCommand, "emu:c.out"},
    {S | L, "PRO", "PROFILE", " PROfile ", 0, ProfileCommand, "emu:c.pro"},
    {S | L, "RES", "RESET", "  RESet  ", 0, ResetCommand, "emu:c.res"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
// CNT_Table copies the template by its full size, so a record added here needs room in the
// instance's table as well.
static_assert(sizeof kTemplate / sizeof kTemplate[0] == sizeof(CounterInstance::table) / sizeof(CommandEntry));
constexpr int kSelect = 2, kProfile = 9;

}  // namespace

CommandEntry* CNT_Table(CounterInstance& c) {
    // A first record without flags means that the table has not been filled yet. Each copy has its
    // own table since the value word, the Select handler and the locks differ between copies.
    if (c.table[0].flags == 0) {
        std::memcpy(c.table, kTemplate, sizeof kTemplate);
        for (CommandEntry& e : c.table)
            if (e.flags) e.value = reinterpret_cast<CommandValue>(&c);
        c.table[kSelect].handler = c.copy->select;
        if (!c.copy->profile) c.table[kProfile].flags |= CMD_HIDDEN;
    }
    return c.table;
}

int CNT_DispatchGroup(CounterInstance& c) {
    CommandEntry* table = CNT_Table(c);
    if (CNT_Available(c)) CBF_UnlockAllCommands(table);
    else if (!c.copy->debugger || !(LINK_SystemKind() & SK_SIMULATOR)) CBF_LockAllCommands(table);
    return CBF_DispatchGroup(CBF_TableValue(table));
}

// For a copy with no input to choose: it takes no argument and changes nothing.
int CNT_SelectNothing(CommandValue) {
    CBF_EndOfArguments();
    return CBF_ExecuteMode() ? 1 : 0;
}
