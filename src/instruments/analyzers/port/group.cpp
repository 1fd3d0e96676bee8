/*
 * Runs the port analyzer: its command table, its module with the callbacks for the shared AMOD
 * code, the reading of live records, and the setup on attach. Setting commands parse their
 * arguments, return early outside execute mode, change the settings and end in Finish, which
 * reconfigures and initialises. PORT_LiveState numbers a finished recording, after which
 * PORT_ReadLive fetches its records by number. Most hardware access branches on Simulator(), with
 * the simulator keeping its own ring. PORT_OnAttach has to run first, since the module's state is
 * PORT_ABSENT until then.
 */
#include "instruments/analyzers/port/group.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/args.h"
#include "core/error.h"
#include "core/exprvalue.h"
#include "core/services.h"
#include "core/store.h"
#include "debug/commands.h"
#include "instruments/analyzers/displays.h"
#include "instruments/analyzers/module.h"
#include "instruments/analyzers/port/files.h"
#include "instruments/analyzers/port/hardware.h"
#include "instruments/analyzers/port/settings.h"
#include "instruments/analyzers/port/setup.h"
#include "instruments/analyzers/port/simulator.h"
#include "link/backend.h"
#include "trace/analyzer.h"
#include "trace/display/view.h"
#include "trace/names.h"
#include "trace/source.h"
#include "win/msgline.h"

namespace {

constexpr std::uint32_t K = CMD_KEYWORD, S_ = CMD_SUBCOMMAND, SL = CMD_SUBCOMMAND | CMD_LOCKGROUP1;   // locked on the simulator
constexpr std::uint8_t kOriginLive = 1, kOriginLatch = 16, kOriginMux = 32;
constexpr std::uint64_t kEarlierSample = 128;

const CommandEntry kRecordsPrompt[] = {{CMD_REMEMBER, nullptr, nullptr, "<records>", 0, nullptr, nullptr},
                                       {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr}};
const CommandEntry kLinePrompt[] = {{CMD_REMEMBER, nullptr, nullptr, " <line>  ", 0, nullptr, nullptr},
                                    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr}};
const CommandEntry kRateWords[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {K, "F", "FIX", "   Fix   ", PORT_RATE_FIX, nullptr, nullptr},
    {K, "M", "MUX", "   Mux   ", PORT_RATE_MUX, nullptr, nullptr},
    {K, "T", "TRANSIENT", "Transient", PORT_RATE_TRANSIENT, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
// The order matters: ModeCommand treats words up to MODE_STACK as the buffer mode and words from
// MODE_100MHZ on as switches with an on/off argument.
enum ModeWord : int { MODE_FIFO, MODE_STACK, MODE_100MHZ, MODE_LATCH };
const CommandEntry kModeWords[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {K, "F", "FIFO", "  Fifo   ", MODE_FIFO, nullptr, "emu:p.m.f"},
    {K, "S", "STACK", "  Stack  ", MODE_STACK, nullptr, "emu:p.m.s"},
    {K, "100MHZ", nullptr, " 100MHZ  ", MODE_100MHZ, nullptr, "emu:p.m.100mhz"},
    {K, "LATCH", nullptr, "  LATCH  ", MODE_LATCH, nullptr, "emu:p.m.latch"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
const CommandEntry kEnableWords[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {K, "AL", "ALWAYS", " ALways  ", PORT_ENABLE_ALWAYS, nullptr, nullptr},
    {K, "R", "RUNNING", " Running ", PORT_ENABLE_RUNNING, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
const CommandEntry kLevelWords[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {K, "L", "LOW", "   Low   ", 0, nullptr, nullptr},
    {K, "H", "HIGH", "  High   ", 1, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
const char* const kEnableNames[] = {"ALWAYS", "RUNNING"};

bool Simulator() { return (LINK_SystemKind() & SK_SIMULATOR) != 0; }

// Declared ahead because kMember below stores pointers to both.
void Hardware(int command);
std::int8_t ReadState(std::int32_t* fill);
void AfterInit() {
    if (Simulator()) PORT_SimClear();
}

// The initialiser is positional, so its entries have to follow the order of AmodMember's fields.
// The two masks group OFF with STOPPED and ARMED with TRIGGERED. Hardware, ReadState and AfterInit
// are the callbacks into this file, and the closing lambda tells whether any TSYNC setup exists.
const AmodMember kMember{
    "Port",
    TRACE_KIND_PORT,
    AmodStates{AMOD_NO_STATE, PORT_OFF, PORT_ARMED, PORT_TRIGGERED, PORT_STOPPED, PORT_SLAVE, PORT_ABSENT,
               AMOD_NO_STATE},
    AMOD_StateBit(PORT_OFF) | AMOD_StateBit(PORT_STOPPED),
    AMOD_StateBit(PORT_ARMED) | AMOD_StateBit(PORT_TRIGGERED),
    "!!port analyzer triggerd",
    "!!port analyzer stopped",
    false,
    false,
    false,
    false,
    false,
    Hardware,
    ReadState,
    nullptr,
    nullptr,
    AfterInit,
    nullptr,
    nullptr,
    [] { return !PORT_Settings().tsync.empty(); },
};

AmodModule& M() { return PORT_Module(); }

// At least 1 even when the store has no records, so that the Depth() - 1 in SizeCommand does not
// fall below 0.
std::uint32_t Depth() { return Simulator() ? PORT_SIM_DEPTH : std::max<std::uint32_t>(PORT_Store().depth, 1); }

// Every state change: the simulator's ring set up, or the emulator's command.
void Program(std::uint8_t command) {
    if (Simulator()) PORT_SimSetup(M().state == PORT_SLAVE, M().state == PORT_ARMED, M().stack != 0);
    else PORT_SendCommand(command);
}
// The shared command numbers count from the port's OFF command, so command 0 is sent as
// PORT_CMD_OFF.
void Hardware(int command) { Program(static_cast<std::uint8_t>(command + PORT_CMD_OFF)); }

// Returns the state and, if fill is given, the number of records held. On hardware a wrapped
// buffer counts as full: with size 4095 the fill is 4095 whatever the count says. Reported states
// other than ARMED and TRIGGERED become PORT_OFF. If the reply can't be read, the module's known
// state is returned and fill stays untouched, so callers preset it.
std::int8_t ReadState(std::int32_t* fill) {
    if (Simulator()) {
        if (fill) *fill = static_cast<std::int32_t>(PORT_SimCount());
        return M().state;
    }
    PortStateReply s;
    if (!PORT_ReadState(&s)) return M().state;
    AMOD_NoteActivity(M(), s.activity);
    if (fill) *fill = s.wrapped ? M().size : static_cast<std::int32_t>(s.count);
    return s.state == PORT_ARMED || s.state == PORT_TRIGGERED ? static_cast<std::int8_t>(s.state) : std::int8_t{PORT_OFF};
}

// Lets PORT_ReadLive replace a record's multiplexer word by the words of its whole run;
// PortMuxPause switches this off for a while.
bool g_gatherMux = true;

// The working line table: the direct lines by their bits, each multiplexer slot's line on lanes
// 4-7 by the slot.
void FillLineTable() {
    if (M().tables.empty()) return;
    const PortSettings& s = PORT_Settings();
    std::int32_t* table = AMOD_Table(M(), AMOD_WORKING);
    // Clearing first drops the lines of an earlier selection, which would otherwise keep pointing
    // at slots that now carry something else.
    std::fill(table, table + AMOD_LINES, -1);
    for (int i = 0; i < PORT_DirectLines(s); ++i) table[i] = AMOD_LineEntry(i);
    // Slot j carries line select[j]: with select[10] = 70, entry 70 points to slot 10. Values of
    // AMOD_LINES or more name no line and would index past the table. If two slots select the same
    // line, the later slot wins.
    for (std::size_t j = 0; j < s.select.size(); ++j)
        if (s.select[j] < AMOD_LINES) table[s.select[j]] = AMOD_LineEntry(static_cast<int>(j), 4);
}

// The table the recording was made with; in Mux rate every multiplexed line by its slot bits.
void CaptureLineTable() {
    if (Simulator() || M().tables.empty()) return;
    const std::int32_t* working = AMOD_Table(M(), AMOD_WORKING);
    std::int32_t* captured = AMOD_Table(M(), AMOD_CAPTURED);
    if (PORT_Settings().rateKind != PORT_RATE_MUX) {
        std::copy(working, working + AMOD_LINES, captured);
        return;
    }
    std::copy(working, working + AMOD_DIRECT_TABLE_LINES, captured);
    // In Mux rate PORT_ReadLive puts the gathered words side by side from lane 4 on, so a line's
    // place follows from its number and not from the selection: the multiplexed line with i = 35
    // has entry 35.
    for (int i = 0; i + AMOD_DIRECT_TABLE_LINES < AMOD_LINES; ++i) captured[AMOD_DIRECT_TABLE_LINES + i] = AMOD_LineEntry(i, 4);
}

// A line its name marks as not recorded.
bool NotRecorded(std::int32_t line) { return line < NAME_PORT_LINES && NAME_Line(line).configuration == NAME_NOTRANSIENT; }

// Settings changed: the configure record (the simulator has none).
void Recompute() {
    const PortSettings& s = PORT_Settings();
    M().shift = PORT_Shift(s);
    M().period = PORT_QUANTUM;
    FillLineTable();
    if (Simulator() || AMOD_Unavailable(M())) return;
    PortConfig c = PORT_MakeConfig(s, M().size, M().stack != 0, M().state == PORT_SLAVE, NotRecorded);
    // On success the settings are updated from the configuration record; on failure they stay as
    // requested.
    if (PORT_Configure(&c)) PORT_TakeConfig(c, &PORT_Settings());
}

// The common start of a record: zeroed, with every bit of laneMask set and no time. Readers that
// fail later leave it in this form.
void Clear(TraceRecord* out) {
    std::memset(out, 0, sizeof *out);
    out->laneMask = -1;
    out->time = TRACE_NO_TIME;
}


// ---- Commands ------------------------------------------------------------------------------

int Finish() {
    Recompute();
    AMOD_Init(M());
    return 1;
}

int RateCommand(CommandValue) {
    PortSettings& s = PORT_Settings();
    std::int8_t kind = s.rateKind;
    // 0 stands for no number given, so choosing MUX or TRANSIENT leaves the stored rate as it was.
    std::uint64_t rate = 0;
    if (CBF_TryKeyword(kRateWords)) {
        kind = static_cast<std::int8_t>(CBF_LastKeyword()->value);
    } else {
        CBF_ReadArgument(PAR_BIT_TIME | PAR_BITS_INTCLASS);
        const ExprValue& v = CBF_Result();
        kind = PORT_RATE_FIX;
        // A time is taken as a period and inverted: a tenth of a second gives a rate of 10. Times
        // of 0 or less become 0 and so avoid a division by zero, and negative integers become 0 as
        // well.
        rate = v.type == PAR_BIT_TIME
                   ? (v.value.t.time > 0 ? PORT_UNITS_PER_SECOND / static_cast<std::uint64_t>(v.value.t.time) : 0)
                   : static_cast<std::uint64_t>(std::max<std::int64_t>(v.value.i, 0));
        // Checked before the execute-mode test, so a rate outside the table is already reported
        // when the command is merely parsed.
        if (!PORT_IsTableRate(rate)) CBF_RaiseAtArgument("##cbf_serror");
    }
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    // Recording is switched off before the settings it runs with are changed.
    AMOD_Off(M());
    s.rateKind = kind;
    if (rate) s.rate = static_cast<std::uint32_t>(rate);
    return Finish();
}

int ModeCommand(CommandValue) {
    const int word = static_cast<int>(CBF_ReadKeywordArg(kModeWords)->value);
    PortSettings& s = PORT_Settings();
    // For FIFO and STACK this value is neither read from the arguments nor stored.
    std::uint8_t on = word == MODE_100MHZ ? s.mhz100 : s.latch;
    if (word >= MODE_100MHZ) CBF_ReadOnOff(&on);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    if (word <= MODE_STACK) M().stack = word == MODE_STACK;
    else if (word == MODE_100MHZ) s.mhz100 = on;
    else s.latch = on;
    return Finish();
}

// Mode.100MHZ and Mode.LATCH, as STOre writes them.
int ModeSwitchCommand(CommandValue word) {
    PortSettings& s = PORT_Settings();
    std::uint8_t on = word == MODE_100MHZ ? s.mhz100 : s.latch;
    CBF_ReadOnOff(&on);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    (word == MODE_100MHZ ? s.mhz100 : s.latch) = on;
    return Finish();
}

CommandEntry kModeTable[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {S_, "", nullptr, nullptr, 0, ModeCommand, "emu:p.m"},
    {S_, "100MHZ", nullptr, " 100MHZ  ", MODE_100MHZ, ModeSwitchCommand, "emu:p.m.100mhz"},
    {S_, "LATCH", nullptr, "  LATCH  ", MODE_LATCH, ModeSwitchCommand, "emu:p.m.latch"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
int ModeGroup(CommandValue) { return CBF_DispatchGroup(CBF_TableValue(kModeTable)); }

int EnableCommand(CommandValue) {
    const CommandEntry* e = CBF_ReadKeywordArg(kEnableWords);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    AMOD_Off(M());
    PORT_Settings().enable = static_cast<std::int8_t>(e->value);
    // The mask keeps the index within the two names.
    WIN_PrintInfo((std::string("enable: ") + kEnableNames[e->value & 1]).c_str());
    return Finish();
}

int SizeCommand(CommandValue) {
    CBF_ReadNumberArg(kRecordsPrompt);
    const std::int64_t n = CBF_Result().value.i;
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    const int shift = PORT_Shift(PORT_Settings());
    // The size is measured in stored records: with a shift of 1, a size of 1 gives 0 and is
    // refused, while 2 gives 1 and passes. The test follows the execute-mode check because it
    // depends on the settings in force at that moment.
    if ((n >> shift) < 1) CBF_RaiseError("##cbf_valtoosmall");
    if ((n >> shift) > (static_cast<std::int64_t>(Depth()) - 1) << shift) CBF_RaiseError("##cbf_valtoolarge");
    M().size = static_cast<std::int32_t>(n);
    return Finish();
}

// TRIGGER and Break tell the hardware; the port's own state follows with the next poll.
int ForceCommand(CommandValue command) {
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode() || AMOD_Unavailable(M())) return 0;
    ANA_Settings().state = static_cast<std::int8_t>(command);
    if (!Simulator()) PORT_SendCommand(static_cast<std::uint8_t>(command));
    return 1;
}

// The state is set before Program, because the simulator's setup reads it, and before Recompute,
// because the configuration record says whether the port is a slave.
int SlaveCommand(CommandValue) {
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode() || AMOD_Unavailable(M())) return 0;
    AMOD_Off(M());
    M().state = PORT_SLAVE;
    Program(PORT_CMD_SLAVE);
    ANA_RecordingOff();
    Recompute();
    return 1;
}

// SET: lines with their levels, driven on the simulation's port pins.
int SetCommand(CommandValue) {
    std::vector<int> lines;
    std::vector<std::uint8_t> levels;
    while (!CBF_AtArgumentEnd() && lines.size() < 256) {
        // One byte more than the 80 characters allowed, for the terminating zero.
        char word[81] = {};
        CBF_ReadWordArg(80, kLinePrompt, word);
        const int line = NAME_FindLine(word);
        if (line < 0) CBF_RaiseAtArgument("##ANA_NOSCHAN");
        lines.push_back(line);
        levels.push_back(static_cast<std::uint8_t>(CBF_ReadKeywordArg(kLevelWords)->value));
    }
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode() || M().state == PORT_ABSENT) return 0;
    PORT_SimSetPins(lines, levels);
    return 1;
}

// Repeats the whole attach, so beyond the default settings it also closes a loaded file, looks for
// the hardware again and leaves a present port in slave state.
int ResetCommand(CommandValue) {
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    PORT_OnAttach();
    ANA_RecordingOff();
    return 1;
}

// The port analyzer has no bus cycles to decode: neither COVerage nor DisConfig.
const AmodDisplayTable kDisplays{AmodDisplays{"emu:p.", TRACE_LIVE_PORT, nullptr}};

// The number before the handler is the CommandValue it receives, which lets TRIGGER and BREAK
// share ForceCommand, and TPD and TD share PORT_DelayCommand. Entries with SL or CMD_LOCKGROUP1
// carry the mark that CBF_LockMarkedCommands acts on in PORT_OnAttach, so a command that must not
// run on the simulator needs it.
CommandEntry kTable[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {S_, "", "DEFAULT", nullptr, 0, AMOD_NothingCommand, nullptr},
    {S_, "STATE", nullptr, "  STATE  ", 0, PORT_StateCommand, "emu:p.state"},
    kDisplays.include(),
    {S_, "SIZE", nullptr, "  SIZE   ", 0, SizeCommand, "emu:p.size"},
    {CMD_GROUP | CMD_LOCKGROUP1, "M", "MODE", "  Mode   ", 0, ModeGroup, "emu:p.m"},
    {SL, "R", "RATE", "  Rate   ", 0, RateCommand, "emu:p.r"},
    {SL, "E", "ENABLE", " Enable  ", 0, EnableCommand, "emu:p.e"},
    {SL, "TRIGGER", nullptr, " TRIGGER ", PORT_CMD_TRIGGER, ForceCommand, "emu:p.trigger"},
    {SL, "B", "BREAK", "  Break  ", PORT_CMD_BREAK, ForceCommand, "emu:p.b"},
    {SL, "SLAVE", nullptr, "  SLAVE  ", 0, SlaveCommand, "emu:p.slave"},
    {S_, "OFF", nullptr, "   OFF   ", AMOD_CMD_OFF, AMOD_StateCommand, "emu:p.off"},
    {S_, "A", "ARM", "   Arm   ", AMOD_CMD_ARM, AMOD_StateCommand, "emu:p.a"},
    {S_, "I", "INIT", "  Init   ", AMOD_CMD_INIT, AMOD_StateCommand, "emu:p.i"},
    {S_, "TEST", nullptr, "  TEST   ", AMOD_CMD_TEST, AMOD_StateCommand, "emu:p.test"},
    {S_, "AA", "AUTOARM", " AutoArm ", AMOD_AUTOARM, AMOD_SwitchCommand, "emu:p.aa"},
    {S_, "ATEST", "AUTOTEST", "AutoTEST ", AMOD_AUTOTEST, AMOD_SwitchCommand, "emu:p.atest"},
    {S_, "SET", nullptr, "   SET   ", 0, SetCommand, "emu:p.set"},
    {SL, "SEL", "SELECT", " SELect  ", 0, PORT_SelectCommand, "emu:p.sel"},
    {SL, "CSEL", "CSELECT", " CSELect ", 0, PORT_ClockSelectCommand, "emu:p.cs"},
    {SL, "TS", "TSELECT", " TSelect ", 0, PORT_SourceCommand, "emu:p.ts"},
    {SL, "TO", "TOUT", "  TOut   ", 0, PORT_OutputCommand, "emu:p.to"},
    {SL, "TPD", "TPREDELAY", "TPreDelay", 1, PORT_DelayCommand, "emu:p.tpd"},
    {SL, "TD", "TDELAY", " TDelay  ", 0, PORT_DelayCommand, "emu:p.td"},
    {SL, "TW", "TWIDTH", " TWidth  ", 0, PORT_WidthCommand, "emu:p.tw"},
    {SL, "TC", "TCOUNT", " TCount  ", 0, PORT_CountCommand, "emu:p.tc"},
    {CMD_GROUP, "TSYNC", nullptr, "  TSYNC  ", 0, PORT_TsyncGroup, "emu:p.tsync"},
    {CMD_GROUP, "ASYNC", nullptr, "  ASYNC  ", 0, PORT_AsyncGroup, "emu:tp"},
    {S_, "TV", "TVIEW", "  TView  ", 0, PORT_TriggerViewCommand, "emu:p.tview"},
    {S_, "SAVE", nullptr, "  SAVE   ", 0, PORT_SaveCommand, "emu:p.save"},
    {S_, "LOAD", nullptr, "  LOAD   ", 0, PORT_LoadCommand, "emu:p.load"},
    {S_, "EXPORT", nullptr, " EXPORT  ", 0, PORT_ExportCommand, "emu:p.export"},
    {S_, "RES", "RESET", "  RESet  ", 0, ResetCommand, "emu:p.res"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

}  // namespace

// With init false the configuration is renewed but the module is not initialised.
void PORT_SetupChanged(bool init) {
    Recompute();
    if (init) AMOD_Init(M());
}

AmodModule& PORT_Module() {
    static AmodModule module;
    // A null member means the module has not been set up. This is the case on the first call and
    // again after PORT_ResetForTests has assigned an empty module, so the callbacks are then
    // installed anew.
    if (!module.member) {
        AMOD_InitModule(module, &kMember, PORT_ReadLive, PORT_LiveState, PORT_ReadFileRecord, PORT_FileState);
        module.state = PORT_ABSENT;
    }
    return module;
}

int PORT_Group(CommandValue) { return AMOD_DispatchGroup(M(), kTable); }

int PORT_RunCommand(const char* keyword) {
    AMOD_EnterGroup(M());
    return AMOD_RunGroupCommand(kTable, kDisplays, keyword);
}

// Fetches live record n, counted back from the newest: b is 0 for the last record. Numbers past
// the newest, or records that the ring or store doesn't have, return status[0] = 255.
void PORT_ReadLive(std::int32_t n, TraceRecord* out) {
    Clear(out);
    const std::int64_t b = static_cast<std::int64_t>(*M().live.lastRecord) - n;
    if (b < 0) {
        out->status[0] = 255;
        return;
    }
    if (Simulator()) {
        if (!PORT_SimRecord(static_cast<std::uint32_t>(b), out)) out->status[0] = 255;
        return;
    }
    const bool doubled = PORT_Settings().mhz100 != 0;
    // At double rate two record numbers share one stored record: b = 6 and b = 7 both read record
    // 3.
    const std::uint8_t* r = PORT_StoreRecord(static_cast<std::uint32_t>(doubled ? b >> 1 : b));
    if (!r) {
        out->status[0] = 255;
        return;
    }
    std::memcpy(out->raw, r + PREC_LANES, 8);
    std::uint64_t time = 0;
    // The time is 7 bytes, lowest first, so the loop starts at the highest: bytes 1, 2 and then
    // zeros give 2 * 256 + 1 = 513.
    for (int i = 6; i >= 0; --i) time = time << 8 | r[PREC_TIME + i];
    // Counting back from the newest makes the odd b the earlier sample of a pair, whereas
    // PORT_ReadFileRecord counts from the oldest and finds it at the even index. Its lanes are in
    // bytes 2 and 3.
    if (doubled && (b & 1)) {
        std::memcpy(out->raw, out->raw + 2, 2);
        time -= kEarlierSample;
    }
    out->time = time;
    out->aux[0] = r[PREC_FLAGS];
    const PortSettings& s = PORT_Settings();
    if (s.rateKind == PORT_RATE_MUX && g_gatherMux) {
        // The run's words from the store (newest first, as the records are numbered).
        std::uint32_t words[AMOD_MUX_WORDS] = {};
        const auto count = static_cast<std::int32_t>(PORT_Store().depth);
        auto record = [](std::int32_t i) { return PORT_StoreRecord(static_cast<std::uint32_t>(i)); };
        AMOD_GatherMuxWords(
            static_cast<std::int32_t>(doubled ? b >> 1 : b), count,
            [&](std::int32_t i) { const std::uint8_t* x = record(i); return x ? x[PREC_FLAGS] : std::uint8_t{0}; },
            [&](std::int32_t i) {
                std::uint32_t w = 0;
                if (const std::uint8_t* x = record(i)) std::memcpy(&w, x + PREC_MUX_LANES, 4);
                return w;
            },
            words);
        std::memcpy(out->raw + 4, words, sizeof words);
    }
    out->recordState[2] = static_cast<std::uint8_t>(kOriginLive | (s.latch ? kOriginLatch : 0) |
                                                    (s.rateKind == PORT_RATE_MUX ? kOriginMux : 0));
    out->cycleClass = TRACE_CYCLE_NO_BUS;
}

// Reads the inputs as they are now, independent of any recording. It returns 0 if the port is
// absent or the hardware gives no reply, with the record already cleared.
int PORT_ReadLiveInputs(TraceRecord* out) {
    Clear(out);
    if (M().state == PORT_ABSENT) return 0;
    if (Simulator()) {
        PORT_SimLive(out);
    } else {
        PortStateReply reply;
        if (!PORT_ReadState(&reply)) return 0;
        // The reply packs four lanes into each 32-bit word, lowest lane first: lane 5 is bits 8 to
        // 15 of levels[1].
        for (int lane = 0; lane < 8; ++lane) out->raw[lane] = static_cast<std::uint8_t>(reply.levels[lane / 4] >> 8 * (lane % 4));
    }
    out->cycleClass = TRACE_CYCLE_NO_BUS;
    return 1;
}

// Returns 1 when a finished recording has just been numbered, 0 when there is nothing new, and -1
// when the records can't be read, as in slave state or while recording.
int PORT_LiveState(int) {
    AmodModule& m = M();
    // First 0 and last -1 form the same empty range that PORT_CloseFile sets for the file source.
    if (m.state == PORT_SLAVE || m.state == PORT_ABSENT) {
        *m.live.firstRecord = 0;
        *m.live.lastRecord = -1;
        return -1;
    }
    if (m.state == PORT_ARMED || m.state == PORT_TRIGGERED) {
        // Preset because ReadState leaves it alone when the hardware gives no reply.
        std::int32_t fill = 0;
        ReadState(&fill);
        AMOD_ShowFill(m, fill);
        return -1;
    }
    if (!m.toRead) return 0;
    // The request is used up here, so later calls return 0 and don't number the same recording
    // again.
    m.toRead = false;
    std::int32_t count = 0, trigger = 0;
    if (Simulator()) {
        count = static_cast<std::int32_t>(PORT_SimCount());
    } else {
        PortStateReply s;
        if (!PORT_ReadState(&s)) return -1;
        count = s.wrapped ? m.size : static_cast<std::int32_t>(s.count);
        trigger = s.triggerIndex;
        // Records read from the store earlier belong to the previous recording and must not be
        // served under the new numbers.
        PORT_InvalidateStore();
    }
    AMOD_NumberRecords(m, count, trigger);
    TRACE_ResetTimeMarks(&m.live);
    ++m.generation;
    CaptureLineTable();
    return 1;
}

// Keeps the earlier value instead of assuming true, so that an inner pause, when it ends, doesn't
// switch the gathering back on for an outer one.
PortMuxPause::PortMuxPause() : saved_(g_gatherMux) { g_gatherMux = false; }
PortMuxPause::~PortMuxPause() { g_gatherMux = saved_; }

// Brings the port to its defaults and finds out whether it exists. The state stays PORT_ABSENT
// unless the simulator is in use or the hardware replies with a depth other than 0, and without a
// port the function ends after adjusting commands and line names.
void PORT_OnAttach() {
    AmodModule& m = M();
    PORT_CloseFile();
    m.autoTest = 0;
    m.autoArm = 1;
    m.stack = 0;
    m.state = PORT_ABSENT;
    PORT_ResetSettings();
    PortStateReply s;
    const bool simulator = Simulator();
    // The reply s is filled only on the hardware path, which is why the depth below is taken from
    // it only when there is no simulator.
    const bool present = simulator || ((LINK_SystemKind() & SK_CONTROLLER_KINDS) && PORT_ReadState(&s) && s.depth);
    CBF_DisableCommand(EMU_DebuggerStoreItems(), "PORT", !present);
    NameInstruments lines = NAME_InstrumentsPresent();
    lines.portLines = present;
    NAME_SetInstruments(lines);
    CBF_LockMarkedCommands(kTable, simulator);
    PORT_LockSetup(simulator);
    if (!present) return;
    const std::uint32_t depth = simulator ? PORT_SIM_DEPTH : s.depth;
    if (!simulator) PORT_AllocateStore(depth);
    AMOD_AllocateTables(m);
    m.state = PORT_SLAVE;
    // One record less than the depth: a depth of 4096 gives a size of 4095. State and size are
    // both set before Recompute puts them into the configuration.
    m.size = static_cast<std::int32_t>(depth) - 1;
    Recompute();
    Program(PORT_CMD_SLAVE);
    AMOD_ClearHistory(m);
}

// Writes the commands that restore the present settings. PORT.RESET comes first so that the
// following lines start from the defaults, and an absent port writes nothing.
int PORT_StoreSettings(CommandValue) {
    if (M().state == PORT_ABSENT) return 1;
    const PortSettings& s = PORT_Settings();
    const AmodModule& m = M();
    COM_StoreLine("PORT.RESET");
    COM_StoreOnOff("PORT.AUTOTEST", m.autoTest != 0);
    COM_StoreOnOff("PORT.AUTOARM", m.autoArm);
    COM_StoreDecimal("PORT.SIZE", m.size);
    if (!Simulator()) {
        // The number has to precede the rate kind, because RateCommand sets the kind to FIX
        // whenever it reads a number. For the same reason FIX needs no line of its own.
        COM_StoreDecimal("PORT.RATE", s.rate);
        if (s.rateKind == PORT_RATE_TRANSIENT) COM_StoreLine("PORT.RATE TRANSIENT");
        if (s.rateKind == PORT_RATE_MUX) COM_StoreLine("PORT.RATE MUX");
    }
    if (!Simulator()) {
        // The simulator locks the mode commands: a stored mode line would fail when replayed.
        COM_StoreLine(m.stack ? "PORT.MODE STACK" : "PORT.MODE FIFO");
        COM_StoreOnOff("PORT.MODE.100MHZ", s.mhz100);
        COM_StoreOnOff("PORT.MODE.LATCH", s.latch);
        COM_StoreLine((std::string("PORT.ENABLE ") + kEnableNames[s.enable & 1]).c_str());
        PORT_StoreSetup();
    }
    COM_StoreBlankLine();
    return 1;
}

void PORT_ResetForTests() {
    PORT_CloseFile();
    // The empty module has no member, so the next PORT_Module() call sets it up again with state
    // PORT_ABSENT, and PORT_OnAttach is needed before the port can be used.
    PORT_Module() = AmodModule{};
    PORT_ResetSettings();
    PORT_AllocateStore(0);
}
