/*
 * Parses the port analyzer's set-up commands, shows its trigger and ASYNC views and writes the
 * settings out again as commands. Each handler that changes a setting reads its arguments to the
 * end first and touches the shared PortSettings only in execute mode. It then calls
 * PORT_SetupChanged, directly or through TriggerChanged, which also clears the activity history.
 * Lines from 32 up need a multiplexer slot, so the clock and TSYNC commands claim one before they
 * store the line. PORT_StoreSetup produces text that these same handlers read back.
 */
#include "instruments/analyzers/port/setup.h"

#include <algorithm>
#include <string>

#include "core/args.h"
#include "core/error.h"
#include "core/services.h"
#include "core/store.h"
#include "instruments/analyzers/module.h"
#include "instruments/analyzers/port/group.h"
#include "instruments/analyzers/port/hardware.h"
#include "instruments/analyzers/port/settings.h"
#include "instruments/analyzers/setup.h"
#include "instruments/analyzers/views.h"
#include "link/backend.h"
#include "trace/names.h"
#include "trace/state_window.h"
#include "win/msgline.h"

namespace {

constexpr std::uint32_t K = CMD_KEYWORD, S_ = CMD_SUBCOMMAND;
constexpr std::size_t kMaxSelect = PORT_SLOTS;
constexpr int kAsyncBits = 8;
constexpr std::uint32_t kStateWindowId = 0x7A510B01u;
constexpr std::uint32_t kTViewWindowId = 0x7A510B02u;
constexpr std::uint32_t kAsyncWindowId = 0x7A510B03u;

const CommandEntry kLinePrompt[] = {{CMD_REMEMBER, nullptr, nullptr, " <line>  ", 0, nullptr, nullptr},
                                    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr}};
// The value of each entry is used directly as the index into tselect, so it has to be a
// PortTsource below PORT_TSOURCES.
const CommandEntry kSourceWords[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {K, "BUSA", nullptr, "  BusA   ", PORT_TS_BUSA, nullptr, nullptr},
    {K, "BUSB", nullptr, "  BusB   ", PORT_TS_BUSB, nullptr, nullptr},
    {K, "BUSC", nullptr, "  BusC   ", PORT_TS_BUSC, nullptr, nullptr},
    {K, "BUSD", nullptr, "  BusD   ", PORT_TS_BUSD, nullptr, nullptr},
    {K, "TSYNC", nullptr, "  TSYNC  ", PORT_TS_TSYNC, nullptr, nullptr},
    {K, "ASYNC", nullptr, "  ASYNC  ", PORT_TS_ASYNC, nullptr, nullptr},
    {K, "T", "TRIGGER", " Trigger ", PORT_TS_TRIGGER, nullptr, nullptr},
    {K, "B", "BREAK", "  Break  ", PORT_TS_BREAK, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
// Indices into the five bytes of tout, which go into the configure record in this order.
enum PortOutput : int { OUT_BUSA, OUT_BUSB, OUT_BUSC, OUT_BUSD, OUT_TRIGGER };
const CommandEntry kOutputWords[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {K, "BUSA", nullptr, "  BusA   ", OUT_BUSA, nullptr, nullptr},
    {K, "BUSB", nullptr, "  BusB   ", OUT_BUSB, nullptr, nullptr},
    {K, "BUSC", nullptr, "  BusC   ", OUT_BUSC, nullptr, nullptr},
    {K, "BUSD", nullptr, "  BusD   ", OUT_BUSD, nullptr, nullptr},
    {K, "T", "TRIGGER", " Trigger ", OUT_TRIGGER, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
const CommandEntry kClockWords[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {K, "ASYNC", nullptr, "  ASYNC  ", PORT_CLOCK_ASYNC, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
// Indexed by the values of kAsyncModes below, which are also stored as asyncMode and sent to the
// controller; a new mode has to be added to both tables in the same place.
const char* const kAsyncModeNames[] = {"DATA", "CLOCK", "SYNC", "LONGER", "SHORTER", "GLITCH"};
const CommandEntry kAsyncModes[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {K, "DATA", nullptr, "  DATA   ", 0, nullptr, nullptr},
    {K, "CLOCK", nullptr, "  CLOCK  ", 1, nullptr, nullptr},
    {K, "SYNC", nullptr, "  SYNC   ", 2, nullptr, nullptr},
    {K, "LONGER", nullptr, " LONGER  ", 3, nullptr, nullptr},
    {K, "SHORTER", nullptr, " SHORTER ", 4, nullptr, nullptr},
    {K, "GLITCH", nullptr, " GLITCH  ", 5, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

PortSettings& S() { return PORT_Settings(); }
AmodModule& M() { return PORT_Module(); }

int ReadLine() {
    char word[81] = {};
    CBF_ReadWordArg(80, kLinePrompt, word);
    const int line = NAME_FindLine(word);
    // Callers use the result as a line number without a check, so an unknown name has to end in
    // the error here.
    if (line < 0) CBF_RaiseAtArgument("##ANA_NOSCHAN");
    return line;
}

// A multiplexed line that a trigger or the clock needs takes the first free slot.
void EnterSelect(std::int32_t line) {
    auto& sel = S().select;
    // Direct lines, and the -1 that stands for no clock line, need no slot; a line already in the
    // list keeps the one it has.
    if (line < PORT_DIRECT_LINES || std::find(sel.begin(), sel.end(), line) != sel.end()) return;
    // The error must not come back here: the append below would exceed the 32 slots of the
    // configure record.
    if (sel.size() == kMaxSelect) CBF_RaiseError("#port_nofreemux");
    sel.push_back(line);
}

// A trigger setting changed: its activity history starts again.
int TriggerChanged() {
    // The history is cleared before the new settings are sent, so activity seen under the old
    // trigger does not mix with the new one. The false asks for no Init.
    AMOD_ClearHistory(M());
    PORT_SetupChanged(false);
    return 1;
}

int TsyncCommand(CommandValue simple) {
    std::vector<AmodTsyncLine> lines = AMOD_ReadTsyncLines(ReadLine, PORT_TSYNC_LINES);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    // Slots are claimed before the lines are stored: when the multiplexer is full, the error
    // leaves the previous TSYNC lines in force.
    for (const AmodTsyncLine& t : lines) EnterSelect(t.line);
    S().tsync = std::move(lines);
    if (simple) {
        // SIMPLE makes TSYNC the only trigger source, index 4 of the array, and puts both delays,
        // the width and the count back to their defaults. Outputs and ASYNC settings stay.
        S().tselect = {0, 0, 0, 0, 1, 0, 0, 0};
        S().preDelay = S().delay = AmodDelay{};
        S().width = 0;
        S().count = 0;
    }
    return TriggerChanged();
}

int AsyncModeCommand(CommandValue) {
    const CommandEntry* e = CBF_ReadKeywordArg(kAsyncModes);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    S().asyncMode = static_cast<std::int8_t>(e->value);
    WIN_PrintInfo((std::string("mode: ") + kAsyncModeNames[e->value]).c_str());
    return TriggerChanged();
}

int AsyncValueCommand(CommandValue clock) {
    // Value and mask are cut to 8 bits when stored, one for each ASYNC line. The table entry's
    // value chooses the pattern: 0 for data, 1 for clock.
    const AmodValueMask v = AMOD_ReadValueMask();
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    (clock ? S().asyncClock : S().asyncData) = static_cast<std::uint8_t>(v.value);
    (clock ? S().asyncClockMask : S().asyncDataMask) = static_cast<std::uint8_t>(v.mask);
    return TriggerChanged();
}

int AsyncPolarityCommand(CommandValue clock) {
    const std::uint8_t polarity = AMOD_ReadPolarity();
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    (clock ? S().asyncClockPol : S().asyncDataPol) = polarity;
    return TriggerChanged();
}

// The reader, the field and the follow-up are handed over together; TWidth and TCount work the
// same way.
int AsyncTimeCommand(CommandValue) { return AMOD_SetupValue(AMOD_ReadTime, S().asyncTime, TriggerChanged); }

// The ASYNC view: its clicks run the Port group's own commands (the probe's "P." would reach the
// probe's settings instead).
AmodValueMask AsyncSetting(bool clock) {
    // Reads the settings at the time of the call, so the view shows a pattern changed by a command
    // as well as one changed by a click.
    return clock ? AmodValueMask{S().asyncClock, S().asyncClockMask} : AmodValueMask{S().asyncData, S().asyncDataMask};
}
AmodAsyncView g_asyncView{kAsyncBits, "PORT.ASYNC.D", "PORT.ASYNC.C", AsyncSetting, {}};

int AsyncViewCommand(CommandValue) {
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    // The refresh function is empty, as the view shows settings alone and needs nothing from the
    // controller.
    return TRACE_OpenStateForm(AMOD_AsyncViewForm(g_asyncView), "Port ASYNC", kAsyncWindowId, [](std::uint32_t) {});
}

// Marks a subcommand that PORT_LockSetup can lock. VIEW goes without the mark, since it changes no
// setting.
constexpr std::uint32_t SL = S_ | CMD_LOCKGROUP1;
// Not const, because locking works on the entries themselves. The value column reaches
// TsyncCommand as its argument, so the 1 of SIMPLE asks for the reset.
CommandEntry kTsyncTable[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {SL, "SEL", "SELECT", " SELect  ", 0, TsyncCommand, "emu:p.tsync.sel"},
    {SL, "SIMPLE", nullptr, " SIMPLE  ", 1, TsyncCommand, "emu:p.tsync.simple"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
CommandEntry kAsyncTable[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {S_, "", "VIEW", "  VIEW   ", 0, AsyncViewCommand, "emu:tp.view"},
    {SL, "M", "MODE", "  Mode   ", 0, AsyncModeCommand, "emu:tp.m"},
    {SL, "D", "DATA", "  Data   ", 0, AsyncValueCommand, "emu:tp.d"},
    {SL, "DPOL", "DATAPOL", " DataPOL ", 0, AsyncPolarityCommand, "emu:tp.dpol"},
    {SL, "C", "CLOCK", "  Clock  ", 1, AsyncValueCommand, "emu:tp.c"},
    {SL, "CPOL", "CLOCKPOL", "ClockPOL ", 1, AsyncPolarityCommand, "emu:tp.cpol"},
    {SL, "T", "TIME", "  Time   ", 0, AsyncTimeCommand, "emu:tp.t"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

// The trigger view's history rows, in the order of the activity bits of the state reply.
AmodTriggerView g_triggerView({"TSYNC", "ASYNC", "BusA", "BusB", "BusC", "BusD", "Trigger", "Break"});

// Progress in records: a share of SIZE while the setting is one, else the time of the records.
std::string ProgressText(const AmodDelay& d, std::int32_t records) {
    // -1 stands for progress that could not be read and gives an empty text instead of a false
    // zero. It also keeps the unsigned conversion below from seeing a negative number.
    if (records < 0) return "";
    // At least 1, because the size is a divisor in the next line.
    const std::int64_t size = std::max<std::int64_t>(M().size, 1);
    if (d.share >= 0) return std::to_string((size / 2 + std::int64_t{records} * 1000) / size) + "%";
    // One record lasts 256 units at 12.8 units a nanosecond, which is 20 ns: 50 records give
    // 12,800 units, or 1 us.
    return AMOD_DelayText(AmodDelay{AMOD_DELAY_TIME, static_cast<std::uint64_t>(records) * PORT_QUANTUM});
}

void RefreshTriggerView(std::uint32_t) {
    PortStateReply r;
    // Preset for the cases in which no reply arrives: the simulator, an absent analyzer or a
    // failed exchange. The view then leaves the progress blank.
    r.progress[0] = r.progress[1] = -1;
    // The order of the tests matters: no message is sent on the simulator or to an absent
    // analyzer, and activity is noted only from a fresh reply.
    if (!(LINK_SystemKind() & SK_SIMULATOR) && M().state != PORT_ABSENT && PORT_ReadState(&r)) AMOD_NoteActivity(M(), r.activity);
    const PortSettings& s = S();
    // Runs on every refresh, with or without a reply, and after the new activity has been noted.
    AMOD_AdvanceHistory(M());
    AMOD_RefreshTriggerView(g_triggerView, M().history,
                            AmodTriggerState{s.preDelay, s.delay, ProgressText(s.preDelay, r.progress[0]),
                                             ProgressText(s.delay, r.progress[1]), s.count, s.width});
}

std::string LineName(std::int32_t line) { return NAME_LineName(line); }

}  // namespace

int PORT_SelectCommand(CommandValue) {
    std::vector<std::int32_t> lines;
    while (!CBF_AtArgumentEnd()) {
        const int line = ReadLine();
        // Direct lines are accepted but take no slot, and a repeated line counts once. Only the
        // 33rd different multiplexed line raises the error below.
        if (line >= PORT_DIRECT_LINES && std::find(lines.begin(), lines.end(), line) == lines.end()) {
            if (lines.size() == kMaxSelect) CBF_RaiseAtArgument("##cbf_valtoolarge");
            lines.push_back(line);
        }
    }
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    // The new list replaces the old one as a whole, so the command without arguments frees every
    // slot.
    S().select = std::move(lines);
    PORT_DropUnrecorded(&S());
    PORT_SetupChanged(true);
    return 1;
}

int PORT_ClockSelectCommand(CommandValue) {
    // Stays -1 when no argument follows, which switches the clock line off.
    std::int32_t line = -1;
    if (CBF_TryKeyword(kClockWords)) line = PORT_CLOCK_ASYNC;
    else if (!CBF_AtArgumentEnd()) line = ReadLine();
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    // PORT_CLOCK_ASYNC is 64 and would pass for a multiplexed line, so it must not reach
    // EnterSelect.
    if (line != PORT_CLOCK_ASYNC) EnterSelect(line);
    S().clockLine = line;
    PORT_SetupChanged(false);
    return 1;
}

int PORT_SourceCommand(CommandValue) {
    const auto source = static_cast<std::size_t>(CBF_ReadKeywordArg(kSourceWords)->value);
    // Starts from the present state, so CBF_ReadOnOff has it to work from; the setting itself
    // changes only in execute mode.
    std::uint8_t on = S().tselect[source];
    CBF_ReadOnOff(&on);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    S().tselect[source] = on;
    return TriggerChanged();
}

int PORT_OutputCommand(CommandValue) {
    const auto output = static_cast<std::size_t>(CBF_ReadKeywordArg(kOutputWords)->value);
    std::uint8_t on = S().tout[output];
    CBF_ReadOnOff(&on);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    S().tout[output] = on;
    // Outputs are no part of the trigger condition, so the activity history is kept, unlike in
    // PORT_SourceCommand.
    PORT_SetupChanged(false);
    return 1;
}

// TDelay keeps the activity history; the pre-delay starts it again.
int PORT_DelayCommand(CommandValue pre) {
    const AmodDelay d = AMOD_ReadDelay();
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    // Zero selects the delay after the trigger, anything else the pre-delay.
    if (!pre) {
        S().delay = d;
        PORT_SetupChanged(false);
        return 1;
    }
    S().preDelay = d;
    return TriggerChanged();
}

int PORT_WidthCommand(CommandValue) { return AMOD_SetupValue(AMOD_ReadWidth, S().width, TriggerChanged); }
int PORT_CountCommand(CommandValue) { return AMOD_SetupValue(AMOD_ReadCount, S().count, TriggerChanged); }

int PORT_TsyncGroup(CommandValue) { return CBF_DispatchGroup(CBF_TableValue(kTsyncTable)); }
int PORT_AsyncGroup(CommandValue) { return CBF_DispatchGroup(CBF_TableValue(kAsyncTable)); }

int PORT_StateCommand(CommandValue) {
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    // Static, so that the description outlives this call for as long as the window may refer to
    // it.
    static const AmodWindow kStateWindow = {"Port", kStateWindowId, "PORT.", nullptr, nullptr, false};
    return AMOD_OpenStateWindow(PORT_Module(), kStateWindow);
}

int PORT_TriggerViewCommand(CommandValue) {
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    // RefreshTriggerView goes along as the refresh function, so opening the view is what starts
    // the state queries to the controller.
    return TRACE_OpenStateForm(AMOD_TriggerViewForm(g_triggerView), "Port TView", kTViewWindowId, RefreshTriggerView);
}

void PORT_LockSetup(bool locked) {
    // Affects the entries marked with SL; the rest of both tables stays usable.
    CBF_LockMarkedCommands(kTsyncTable, locked);
    CBF_LockMarkedCommands(kAsyncTable, locked);
}

void PORT_StoreSetup() {
    const PortSettings& s = S();
    // SELECT comes first: run again, it replaces the whole list, so the lines of CSELECT and
    // TSYNC.SELECT after it find their slots in place and need not claim any.
    std::string select = "PORT.SELECT";
    for (std::int32_t line : s.select) select += " " + LineName(line);
    COM_StoreLine(select.c_str());
    // No clock line gives a bare PORT.CSELECT, which PORT_ClockSelectCommand reads back as none.
    std::string clock = s.clockLine == PORT_CLOCK_ASYNC ? "ASYNC" : s.clockLine >= 0 ? LineName(s.clockLine) : "";
    COM_StoreLine(("PORT.CSELECT " + clock).c_str());
    // In these tables the value is the address of the switch byte, not an index as in
    // kSourceWords. The parameter is a reference so that the address is that of the setting and
    // not of a copy.
    auto flag = [](const std::uint8_t& f) { return reinterpret_cast<CommandValue>(const_cast<std::uint8_t*>(&f)); };
    const CommandEntry sources[] = {
        {K, "BUSA", nullptr, "BUSA", flag(s.tselect[PORT_TS_BUSA]), nullptr, nullptr},
        {K, "BUSB", nullptr, "BUSB", flag(s.tselect[PORT_TS_BUSB]), nullptr, nullptr},
        {K, "BUSC", nullptr, "BUSC", flag(s.tselect[PORT_TS_BUSC]), nullptr, nullptr},
        {K, "BUSD", nullptr, "BUSD", flag(s.tselect[PORT_TS_BUSD]), nullptr, nullptr},
        {K, "TSYNC", nullptr, "TSYNC", flag(s.tselect[PORT_TS_TSYNC]), nullptr, nullptr},
        {K, "ASYNC", nullptr, "ASYNC", flag(s.tselect[PORT_TS_ASYNC]), nullptr, nullptr},
        {K, "TRIGGER", nullptr, "TRIGGER", flag(s.tselect[PORT_TS_TRIGGER]), nullptr, nullptr},
        {K, "BREAK", nullptr, "BREAK", flag(s.tselect[PORT_TS_BREAK]), nullptr, nullptr},
        {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
    };
    COM_StoreSwitchTable("PORT.TSELECT ", sources);
    AMOD_StoreDelay("PORT.TPREDELAY", s.preDelay);
    COM_StoreTime("PORT.TWIDTH", static_cast<std::int64_t>(s.width));
    COM_StoreDecimal("PORT.TCOUNT", s.count);
    AMOD_StoreDelay("PORT.TDELAY", s.delay);
    // Written as SELECT and not SIMPLE, which would undo the sources, delays, width and count
    // stored just above.
    AMOD_StoreTsync("PORT.TSYNC.SELECT", s.tsync, LineName);
    const CommandEntry outputs[] = {
        {K, "BUSA", nullptr, "BUSA", flag(s.tout[OUT_BUSA]), nullptr, nullptr},
        {K, "BUSB", nullptr, "BUSB", flag(s.tout[OUT_BUSB]), nullptr, nullptr},
        {K, "BUSC", nullptr, "BUSC", flag(s.tout[OUT_BUSC]), nullptr, nullptr},
        {K, "BUSD", nullptr, "BUSD", flag(s.tout[OUT_BUSD]), nullptr, nullptr},
        {K, "TRIGGER", nullptr, "TRIGGER", flag(s.tout[OUT_TRIGGER]), nullptr, nullptr},
        {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
    };
    COM_StoreSwitchTable("PORT.TOUT ", outputs);
    // The remainder keeps the index within the six names whatever the byte holds.
    COM_StoreLine((std::string("PORT.ASYNC.MODE ") + kAsyncModeNames[static_cast<std::size_t>(s.asyncMode) % 6]).c_str());
    COM_StoreTime("PORT.ASYNC.TIME", static_cast<std::int64_t>(s.asyncTime));
    COM_StoreLine(("PORT.ASYNC.DATA " + AMOD_BitMask(s.asyncData, s.asyncDataMask, kAsyncBits)).c_str());
    // The polarity byte is 0 for plus and 1 for minus, the form in which AsyncPolarityCommand
    // stores it.
    COM_StoreLine(s.asyncDataPol ? "PORT.ASYNC.DATAPOL - " : "PORT.ASYNC.DATAPOL + ");
    COM_StoreLine(("PORT.ASYNC.CLOCK " + AMOD_BitMask(s.asyncClock, s.asyncClockMask, kAsyncBits)).c_str());
    COM_StoreLine(s.asyncClockPol ? "PORT.ASYNC.CLOCKPOL - " : "PORT.ASYNC.CLOCKPOL + ");
}
