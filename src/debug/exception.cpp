/*
 * Keeps the state of the target's control lines in one static record, changes it from commands and
 * form fields, and sends it to the emulator. On a VOTH system a command changes its field and then
 * calls EMU_UpdateExceptionLines, which derives the summaries and passes the state on in one link
 * message; single pulses have a message of their own. The other systems use a second command table
 * over the module state and four serial switches. EMU_ExceptionGroup picks the table by system
 * kind at each call, and EMU_ExceptionStore writes the state out as commands.
 */
#include "debug/exception.h"

#include <cstring>
#include <string>
#include <vector>

#include "core/args.h"
#include "core/cmd.h"
#include "core/error.h"
#include "core/exprvalue.h"
#include "core/numformat.h"
#include "core/store.h"
#include "core/timing.h"
#include "debug/address.h"
#include "debug/commands.h"
#include "win/form_builder.h"
#include "debug/system.h"
#include "expr/expr.h"
#include "link/backend.h"
#include "link/emu_state.h"
#include "link/message.h"
#include "link/modules.h"
#include "win/msgline.h"

namespace {

// Run-time units in one millisecond, so the default width of 12800 units is one microsecond.
constexpr std::int64_t kMillisecond = 12800000;
// The data part is 28 bytes: two 8-byte times, four single bytes at 16 to 19, and the eight line
// bytes from offset 20.
constexpr int kLinesMessage = LINK_HEADER_SIZE + 28;
constexpr int kPulseMessage = 20;
// The message's offsets in its data.
constexpr int kWidthAt = 0, kPeriodAt = 8, kLineAt = 16, kPeriodicAt = 17, kPulsePolAt = 18, kPulse2PolAt = 19,
              kLineBytesAt = 20;
// These values go into the message as they are and also index kLineLabels, so the order here, the
// labels and the radio buttons of the Pulse frame must stay in step.
enum : std::uint8_t { LINE_NONE, LINE_RESET, LINE_STBY, LINE_NMI };

// The form fields hold pointers into this record and kEsiTable holds offsets into it. Resets
// therefore assign new values in place, and the four serial switches must stay single bytes.
struct ExceptionState {
    ExceptionLines v;
    EmuPulseWords pulse, pulse2;
    // The serial lines of the serial-monitor variant; the module-bus variant's polarities belong to
    // the modules that drive the lines.
    std::uint8_t resDtr = 0, resRts = 0, nmiDtr = 0, nmiRts = 0;
};
ExceptionState g_x;

bool Voth() { return (LINK_SystemKind() & SK_VOTH) != 0; }

// With n = 3, the bytes {0,0,0} give 0, {1,1,1} give 1 and {1,0,0} give 2. The forms have radio
// buttons for 0 and 1 only, so a mixed state matches none of them.
std::uint8_t Summary(const std::uint8_t* bytes, int n) {
    int set = 0;
    for (int i = 0; i < n; ++i) set += bytes[i] != 0;
    return set == 0 ? 0 : set == n ? 1 : 2;
}

// A length of zero or less from the formatter gives an empty string.
std::string TimeText(std::int64_t t) {
    char b[40] = {};
    const int n = WIN_FormatTimeTrimmed(b, t);
    return std::string(b, static_cast<std::size_t>(n > 0 ? n : 0));
}

// Copies byte by byte in the host's byte order, so the position in the message needs no alignment.
void Put64(std::uint8_t* p, std::int64_t v) { std::memcpy(p, &v, sizeof v); }
std::int64_t Get64(const std::uint8_t* p) {
    std::int64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The message has one width and one period, shared by the pulse line and the PULSE generator. A
// chosen pulse line takes them; with none chosen the generator's values go out, and the values
// that come back are stored with the same owner.
void SendLines() {
    ExceptionLines& v = g_x.v;
    const bool line = v.pulseLine != LINE_NONE;
    LinkMessage* m = LINK_GetMessage();
    m->bytes[LM_COMMAND] = LINK_CMD_EXCEPTION_LINES;
    m->bytes[LM_SUBCODE] = 0;
    std::uint8_t* d = m->data();
    Put64(d + kWidthAt, line ? v.width : g_x.pulse.width);
    Put64(d + kPeriodAt, line ? v.period : g_x.pulse.period);
    // A pulse line goes out only while the group is on, but its width and period are sent even
    // when it is off.
    d[kLineAt] = v.on ? v.pulseLine : 0;
    // Bit 1 is set only when the times are the generator's: its periodic flag 1 goes out as 3 and
    // 0 as 2, while a pulse line sends plain 0 or 1.
    d[kPeriodicAt] = line ? (v.on ? v.periodic : 0) : static_cast<std::uint8_t>(g_x.pulse.periodic | 2);
    d[kPulsePolAt] = g_x.pulse.polarity;
    d[kPulse2PolAt] = g_x.pulse2.polarity;
    const std::uint8_t bytes[8] = {v.activate[0], v.activate[1], v.activate[2], v.enable[0],
                                   v.enable[1],   v.enable[2],   v.enable[3],   v.nmiPolarity};
    // Switching the group off sends eight zeros but leaves the stored choices alone, so X.ON
    // brings the same lines back.
    for (int i = 0; i < 8; ++i) d[kLineBytesAt + i] = v.on ? bytes[i] : 0;
    int status = LINK_Transmit(m, LINK_Lengths(kLinesMessage, kLinesMessage), 16);
    // Status 0 from the transmit means that the result is still to be waited for; 1 is success.
    // Any other status is shown and the stored times stay as they were.
    if (status == 0) status = LINK_WaitResult(m);
    if (status != 1) {
        EMU_SetError(status);
        EMU_ShowError();
        return;
    }
    // The emulator tells the width and period it takes.
    std::int64_t& width = line ? v.width : g_x.pulse.width;
    // The reply is read from the same message buffer through d, so this must come before another
    // message is requested.
    std::int64_t& period = line ? v.period : g_x.pulse.period;
    width = Get64(d + kWidthAt);
    period = Get64(d + kPeriodAt);
}

const char* const kLineLabels[] = {"OFF", "RESET", "STBY", "NMI"};

void ShowPulse() {
    const ExceptionLines& v = g_x.v;
    // The mask keeps the index within the four labels.
    std::string text = std::string("puls: ") + kLineLabels[v.pulseLine & 3] + " width:" + TimeText(v.width);
    if (v.periodic) text += " period:" + TimeText(v.period);
    WIN_ShowMessageText(text.c_str());
}

// ---- Time arguments ---------------------------------------------------------------------------

bool ReadTime(std::int64_t* t) {
    // An empty argument returns false and leaves *t alone, which lets callers keep the time they
    // already have.
    if (EMU_ParseArg(PAR_BIT_TIME | PAR_BIT_EMPTY | CBF_ARG_EMPTY) == PAR_BIT_EMPTY) return false;
    *t = PAR_Result().value.i;
    return true;
}

int PeriodicOn(CommandValue v) {
    g_x.v.periodic = static_cast<std::uint8_t>(v);
    return 1;
}
const CommandEntry kOnOff[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {CMD_KEYWORD, "ON", nullptr, "   ON    ", 1, PeriodicOn, nullptr},
    {CMD_KEYWORD, "OFF", nullptr, "   OFF   ", 0, PeriodicOn, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
// ON, OFF, nothing or a period (which also makes the pulses periodic).
void ReadPeriod() {
    CBF_SkipBlanks();
    // The keywords are tried before a time is parsed. ON and OFF change only the flag, so after
    // OFF a later ON pulses with the period still stored.
    if (CBF_TryKeywordAndRun(kOnOff)) return;
    std::int64_t t = 0;
    if (ReadTime(&t)) {
        g_x.v.period = t;
        g_x.v.periodic = 1;
    }
}

// ---- VOTH commands ------------------------------------------------------------------------------

int SwitchCommand(CommandValue on) {
    // The end of the arguments is checked before the switch is stored and sent.
    CBF_EndOfArguments();
    g_x.v.on = static_cast<std::uint8_t>(on);
    EMU_UpdateExceptionLines();
    return 1;
}

// Prints the names of the nonzero bytes, such as "enable: RESET NMI", or "nothing". The name order
// is that of both arrays; Activate uses the first three.
void ShowSwitches(const char* text, const std::uint8_t* bytes, int n) {
    static const char* const kNames[] = {"RESET", "STBY", "NMI", "BRQ"};
    std::string line = text;
    bool any = false;
    for (int i = 0; i < n; ++i)
        if (bytes[i]) line += std::string(any ? " " : "") + kNames[i], any = true;
    if (!any) line += "nothing";
    WIN_ShowMessageText(line.c_str());
}

// Activate (the three lines) and Enable (four): OFF, ON (Enable only) or a line with ON or OFF.
std::uint8_t* g_switches = nullptr;
// LinesCommand sets the array and its count before it runs the keyword table, because the handlers
// receive only their table value. A count of 3 also tells them that the command is Activate.
int g_switchCount = 0;
int AllSwitches(CommandValue on) {
    if (on && g_switchCount == 3) CBF_RaiseError("##cbf_invkeyw");   // Activate has no ON
    CBF_EndOfArguments();
    // Every byte becomes 0 or 1, the value in the keyword's table entry.
    std::memset(g_switches, static_cast<int>(on), static_cast<std::size_t>(g_switchCount));
    return 1;
}
int OneSwitch(CommandValue index) {
    // BRQ has index 3, which lies past the end of the three Activate bytes; the check refuses it
    // there and lets it through for Enable.
    if (index >= g_switchCount) CBF_RaiseError("##cbf_invkeyw");
    CBF_ReadLastOnOff(&g_switches[index]);
    return 1;
}
const CommandEntry kSwitches[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {CMD_KEYWORD, "OFF", nullptr, "   OFF   ", 0, AllSwitches, nullptr},
    {CMD_KEYWORD, "ON", nullptr, "   ON    ", 1, AllSwitches, nullptr},
    {CMD_KEYWORD, "RESET", nullptr, "  RESET  ", 0, OneSwitch, nullptr},
    {CMD_KEYWORD, "STBY", nullptr, "  STBY   ", 1, OneSwitch, nullptr},
    {CMD_KEYWORD, "NMI", nullptr, "   NMI   ", 2, OneSwitch, nullptr},
    {CMD_KEYWORD, "BRQ", nullptr, "   BRQ   ", 3, OneSwitch, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
int LinesCommand(CommandValue enable) {
    g_switches = enable ? g_x.v.enable : g_x.v.activate;
    g_switchCount = enable ? 4 : 3;
    const char* text = enable ? "enable: " : "activate: ";
    ShowSwitches(text, g_switches, g_switchCount);
    // Without arguments the command only shows the switches and sends nothing.
    if (!CBF_SkipBlanks()) return 1;
    CBF_ReadKeywordAndRun(kSwitches);
    // The handlers change only the bytes; the update sends them, and the second display then shows
    // the new choice.
    EMU_UpdateExceptionLines();
    ShowSwitches(text, g_switches, g_switchCount);
    return 1;
}

int PulseLine(CommandValue line) {
    ExceptionLines& v = g_x.v;
    // OFF takes no times. The other lines take an optional width and then an optional period, and
    // a time left out keeps its stored value.
    if (line != LINE_NONE) {
        std::int64_t t = 0;
        if (ReadTime(&t)) v.width = t;
        ReadPeriod();
    }
    CBF_EndOfArguments();
    v.pulseLine = static_cast<std::uint8_t>(line);
    // The generator shares the message with the pulse line, so its periodic flag is dropped with
    // each new choice. After OFF the periodic byte thus goes out as 2, not 3.
    g_x.pulse.periodic = 0;
    EMU_UpdateExceptionLines();
    ShowPulse();
    return 1;
}
const CommandEntry kPulseLines[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {CMD_KEYWORD, "OFF", nullptr, "   OFF   ", LINE_NONE, PulseLine, nullptr},
    {CMD_KEYWORD, "RESET", nullptr, "  RESET  ", LINE_RESET, PulseLine, nullptr},
    {CMD_KEYWORD, "STBY", nullptr, "  STBY   ", LINE_STBY, PulseLine, nullptr},
    {CMD_KEYWORD, "NMI", nullptr, "   NMI   ", LINE_NMI, PulseLine, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
int PulseCommand(CommandValue) {
    ShowPulse();
    // The current pulse is shown first; the handler for the chosen line shows it again after the
    // change.
    return CBF_ReadKeywordAndRun(kPulseLines);
}

int WidthCommand(CommandValue) {
    std::int64_t t = 0;
    const bool given = ReadTime(&t);
    CBF_EndOfArguments();
    // Without an argument the width stays, but the lines are still sent and the pulse shown with
    // the values the emulator returned.
    if (given) g_x.v.width = t;
    EMU_UpdateExceptionLines();
    ShowPulse();
    return 1;
}

int PeriodCommand(CommandValue) {
    // ReadPeriod stores straight into the state, so only the update and the display remain to be
    // done here.
    ReadPeriod();
    CBF_EndOfArguments();
    EMU_UpdateExceptionLines();
    ShowPulse();
    return 1;
}

// Without a number one pulse is sent. A count of zero or less repeats until the user breaks, which
// is looked for only in the waits between pulses.
int SingleCommand(CommandValue) {
    const ExceptionLines& v = g_x.v;
    std::int64_t count = 1;
    if (CBF_ReadLastNumberArg() != PAR_BIT_EMPTY) count = PAR_Result().value.i;
    if (v.pulseLine == LINE_NONE) CBF_RaiseError("#emu_excpnopuls");
    ShowPulse();
    // The wait is twice the width in whole milliseconds plus one. A width of 5 ms is 64000000
    // units and gives 11; the default width divides to 0 and still gives 1.
    const std::uint32_t gap = static_cast<std::uint32_t>(2 * (v.width / kMillisecond) + 1);
    for (std::int64_t i = 0; count <= 0 || i < count; ++i) {
        if (i > 0) {
            const std::uint32_t start = HOST_GetTickCount();
            // The unsigned difference stays right when the tick count wraps round to zero.
            while (HOST_GetTickCount() - start < gap) {
                if (HOST_CheckBreak(0)) {
                    WIN_ShowMessageText("interrupted");
                    return 1;
                }
                HOST_Sleep(0);
            }
        }
        // A negative value asks for a plain pulse, without an address word. A link error is shown
        // there and does not end this loop.
        EMU_SendSinglePulse(-1);
    }
    return 1;
}

int PolarityKeyword(CommandValue v);
std::uint8_t* g_polarity = nullptr;
// The keyword handler receives only its value, so EMU_ReadPolarity must have set the target
// pointer first.
int PolarityKeyword(CommandValue v) {
    *g_polarity = static_cast<std::uint8_t>(v);
    return 1;
}
const CommandEntry kPolarity[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {CMD_KEYWORD, "+", nullptr, "    +    ", 0, PolarityKeyword, nullptr},
    {CMD_KEYWORD, "-", nullptr, "    -    ", 1, PolarityKeyword, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

int NmiPolCommand(CommandValue) {
    // Both command tables use this handler. The VOTH polarity is part of the line message, while
    // the other systems keep theirs in the module state and apply it separately.
    EMU_ReadPolarity(Voth() ? &g_x.v.nmiPolarity : &EMU_Modules().nmiPol);
    if (Voth()) EMU_UpdateExceptionLines();
    else EMU_ApplyNmiPolarity();
    return 1;
}

int ResetCommand(CommandValue) {
    CBF_EndOfArguments();
    EMU_ExceptionReset();
    return 1;
}

// ---- The state windows ---------------------------------------------------------------------

enum TimeField : std::int32_t { kWidthField, kPeriodField };
// Reads the state at each call, so the field shows the times as the emulator last returned them.
int TimeFieldText(const FormField* f, char* buffer, std::uint8_t* state) {
    return WIN_FormFieldText(buffer, state, TimeText(f->parameter == kWidthField ? g_x.v.width : g_x.v.period));
}

// Both forms are built in this one vector, and each builder clears it first, so building one form
// discards the fields of the other.
std::vector<FormField> g_form;

// The fields point at the live bytes of the state and name the command that changes them; those
// names must stay valid entries of kVothTable and its keyword tables.
FormField* VothForm() {
    g_form.clear();
    ExceptionLines& v = g_x.v;
    FormBuilder f{g_form};
    f.OffOnReset(0, 10, " exception", "X.OFF", "X.ON", "X.RES", &v.on);
    f.Frame(12, 0, 22, 5, " Activate");
    f.Radio(13, 1, "   OFF   ", "X.A.OFF", &v.activateSummary, 0);
    static const char* const kActivate[] = {"X.A.RESET", "X.A.STBY", "X.A.NMI"};
    static const char* const kActivateLabels[] = {"  RESET  ", "  STBY   ", "   NMI   "};
    for (int i = 0; i < 3; ++i) f.Check(13, 2 + i, kActivateLabels[i], kActivate[i], &v.activate[i]);
    f.Frame(24, 0, 34, 7, "  Enable");
    // Both buttons compare with the summary, not with the four bytes, so the summary must be
    // renewed after each change to the bytes.
    f.Radio(25, 1, "   OFF   ", "X.E.OFF", &v.enableSummary, 0);
    f.Radio(25, 2, "   ON    ", "X.E.ON", &v.enableSummary, 1);
    static const char* const kEnable[] = {"X.E.RESET", "X.E.STBY", "X.E.NMI", "X.E.BRQ"};
    static const char* const kEnableLabels[] = {"  RESET  ", "  STBY   ", "   NMI   ", "   BRQ   "};
    for (int i = 0; i < 4; ++i) f.Check(25, 3 + i, kEnableLabels[i], kEnable[i], &v.enable[i]);
    f.Frame(36, 0, 46, 5, "  Pulse");
    static const char* const kPulse[] = {"X.P.OFF", "X.P.RESET", "X.P.STBY", "X.P.NMI"};
    for (int i = 0; i < 4; ++i) f.Radio(37, 1 + i, kLineLabels[i], kPulse[i], &v.pulseLine, static_cast<std::uint32_t>(i));
    f.Frame(48, 0, 70, 5, "  Pulse");
    f.Button(49, 1, " Single  ", "X.S");
    f.Label(49, 2, "  Width  ");
    f.Text(59, 2, 69, "X.W ", TimeFieldText, kWidthField);
    f.Radio(49, 3, "   OFF   ", "X.PER OFF", &v.periodic, 0);
    f.Radio(59, 3, "   ON    ", "X.PER ON", &v.periodic, 1);
    f.Label(49, 4, " PERiod  ");
    f.Text(59, 4, 69, "X.PER ", TimeFieldText, kPeriodField);
    f.Frame(0, 8, 22, 10, "  NMIPOL");
    f.Radio(1, 9, "[:pulsehigh]    +    ", "X.NMIPOL +", &v.nmiPolarity, 0);
    f.Radio(11, 9, "[:pulselow]    -    ", "X.NMIPOL -", &v.nmiPolarity, 1);
    return f.Done();
}

FormField* ModuleBusForm() {
    g_form.clear();
    ModuleState& m = EMU_Modules();
    FormBuilder f{g_form};
    // The pointers must follow the member order of ExceptionFormSwitches, since all seven have the
    // same type and a swap would compile unnoticed.
    EMU_ExceptionLineFields(f, {&m.resetPol, &m.nmiPol, &m.nmiBreak, &g_x.resDtr, &g_x.resRts, &g_x.nmiDtr, &g_x.nmiRts},
                            false);
    return f.Done();
}

int StateCommand(CommandValue) {
    CBF_EndOfArguments();
    // Outside execute mode the arguments are checked but no window is opened.
    if (!CBF_ExecuteMode()) return 0;
    if (Voth()) WIN_OpenFormWindow(VothForm(), "eXception", -1, nullptr);
    else WIN_OpenFormWindow(ModuleBusForm(), "eXception", -1, nullptr);
    return 1;
}

constexpr std::uint32_t C = CMD_SUBCOMMAND;
// The fifth column is the value the handler receives: it tells Enable (1) from Activate (0) and ON
// from OFF, which share their handlers.
const CommandEntry kVothTable[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {C, "", "STATE", "  state  ", 0, StateCommand, "emu:x."},
    {C, "A", "ACTIVATE", "Activate ", 0, LinesCommand, "emu:x.a"},
    {C, "E", "ENABLE", " Enable  ", 1, LinesCommand, "emu:x.e"},
    {C, "S", "SINGLE", " Single  ", 0, SingleCommand, "emu:x.s"},
    {C, "P", "PULSE", "  Pulse  ", 0, PulseCommand, "emu:x.p"},
    {C, "W", "WIDTH", "  Width  ", 0, WidthCommand, "emu:x.w"},
    {C, "PER", "PERIOD", " PERiod  ", 0, PeriodCommand, "emu:x.per"},
    {C, "OFF", nullptr, "   OFF   ", 0, SwitchCommand, "emu:x.off"},
    {C, "ON", nullptr, "   ON    ", 1, SwitchCommand, "emu:x.on"},
    {C, "NMIPOL", nullptr, " NMIPOL  ", 0, NmiPolCommand, "esi:x.nmipol"},
    {C, "RES", "RESET", "  RESet  ", 0, ResetCommand, "emu:x.res"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

// ---- The module-bus variant ---------------------------------------------------------------------

int ResetPolCommand(CommandValue) {
    EMU_ReadPolarity(&EMU_Modules().resetPol);
    EMU_ForceSystemDown();
    return 1;
}
int EsiOnOff(CommandValue v) {
    // The table value is the byte offset of a switch in ExceptionState, so one handler serves all
    // four serial switches.
    CBF_ReadLastOnOff(reinterpret_cast<std::uint8_t*>(&g_x) + v);
    return 1;
}
int NmiBreakCommand(CommandValue) {
    CBF_ReadLastOnOff(&EMU_Modules().nmiBreak);
    return 1;
}
#define XO(field) static_cast<CommandValue>(offsetof(ExceptionState, field))
// This table is not const because EMU_ExceptionGroup locks and unlocks entries in it according to
// the system kind.
CommandEntry kEsiTable[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {C, "", "STATE", "  state  ", 0, StateCommand, "esi:x."},
    {C, "RESETPOL", "RESPOL", "RESETPOL ", 0, ResetPolCommand, "esi:x.respol"},
    {C, "NMIPOL", nullptr, " NMIPOL  ", 0, NmiPolCommand, "esi:x.nmipol"},
    {C | CMD_LOCKED, "NMIBREAK", nullptr, "NMIBREAK ", 0, NmiBreakCommand, "esi:x.nmibreak"},
    {C | CMD_LOCKED, "RESDTR", nullptr, " RESDTR  ", XO(resDtr), EsiOnOff, "esi:x.resdtr"},
    {C | CMD_LOCKED, "RESRTS", nullptr, " RESRTS  ", XO(resRts), EsiOnOff, "esi:x.resrts"},
    {C | CMD_LOCKED, "NMIDTR", nullptr, " NMIDTR  ", XO(nmiDtr), EsiOnOff, "esi:x.nmidtr"},
    {C | CMD_LOCKED, "NMIRTS", nullptr, " NMIRTS  ", XO(nmiRts), EsiOnOff, "esi:x.nmirts"},
    {C, "RES", "RESET", "  RESet  ", 0, ResetCommand, "esi:x.res"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
#undef XO

}  // namespace

void EMU_ReadPolarity(std::uint8_t* at) {
    // The pointer must be set before the keyword is read, since the handler writes through it.
    // Without a keyword the handler does not run and the byte keeps its value.
    g_polarity = at;
    CBF_SkipBlanks();
    CBF_ReadOptionalKeyword(kPolarity);
    CBF_EndOfArguments();
}

ExceptionLines& EMU_ExceptionLines() { return g_x.v; }
// Any number other than EMU_PULSE2 gives the first generator.
EmuPulseWords& EMU_PulseWords(int generator) { return generator == EMU_PULSE2 ? g_x.pulse2 : g_x.pulse; }

void EMU_UpdateExceptionLines() {
    ExceptionLines& v = g_x.v;
    // The summaries come first because linesChanged is derived from them.
    v.activateSummary = Summary(v.activate, 3);
    v.enableSummary = Summary(v.enable, 4);
    // The flag is 0 only for group on, nothing activated, all four enabled and no pulse line.
    // Disabling NMI alone makes the enable summary 2 and so sets it; width, period and NMI
    // polarity do not count.
    v.linesChanged = !(v.on && v.activateSummary == 0 && v.enableSummary == 1 && v.pulseLine == LINE_NONE);
    SendLines();
}

void EMU_SendSinglePulse(std::int64_t value) {
    LinkMessage* m = LINK_GetMessage();
    m->bytes[LM_COMMAND] = LINK_CMD_EXCEPTION_LINES;
    // Subcode 2 announces a value in the address word, and 0 is such a value; subcode 1 goes
    // without one. Only the low 32 bits of the value are sent.
    m->bytes[LM_SUBCODE] = value >= 0 ? 2 : 1;
    if (value >= 0) LINK_Put32(m, LM_ADDRESS, static_cast<std::uint32_t>(value));
    int status = LINK_Transmit(m, LINK_Lengths(kPulseMessage, 16), kPulseMessage);
    if (status == 0) status = LINK_WaitResult(m);
    if (status != 1) {
        EMU_SetError(status);
        EMU_ShowError();
    }
}

int EMU_ExceptionGroup(std::intptr_t) {
    const std::uint32_t kind = LINK_SystemKind();
    if (kind & SK_VOTH) return CBF_DispatchGroup(CBF_TableValue(kVothTable));
    // The locks are set anew before each dispatch, so a changed system kind takes effect with the
    // next command. The serial switches need the monitor, and NMIBREAK needs the module emulator.
    for (const char* name : {"RESDTR", "RESRTS", "NMIDTR", "NMIRTS"}) CBF_LockCommand(kEsiTable, name, !(kind & SK_MONITOR));
    CBF_LockCommand(kEsiTable, "NMIBREAK", !(kind & SK_MODULE_EMU));
    return CBF_DispatchGroup(CBF_TableValue(kEsiTable));
}

std::uint8_t EMU_MonitorResetLine() {
    // With polarity 1, DTR 1 and RTS 0 the result is 128 + 2 = 130. Each part must be 0 or 1 to
    // stay within its own bit.
    return static_cast<std::uint8_t>(EMU_Modules().resetPol * 128 + g_x.resDtr * 2 + g_x.resRts);
}
std::uint8_t EMU_MonitorNmiLine() {
    return static_cast<std::uint8_t>(EMU_Modules().nmiPol * 128 + g_x.nmiDtr * 2 + g_x.nmiRts);
}

// Locks the X group on systems without these lines, then restores the defaults: both polarities
// "-" and all serial switches off. The module state is reset on every kind, the line state only on
// VOTH, where it is also sent.
void EMU_ExceptionReset() {
    const std::uint32_t kind = LINK_SystemKind();
    CBF_LockCommand(EMU_DebuggerCommands(), "X", !(kind & (SK_MEMORY | SK_MONITOR | SK_VOTH)));
    EMU_Modules().resetPol = EMU_Modules().nmiPol = 1;
    EMU_Modules().nmiBreak = g_x.resDtr = g_x.resRts = g_x.nmiDtr = g_x.nmiRts = 0;
    EMU_SelectMapperModule(0);
    if (!(kind & SK_VOTH)) return;
    // The pulse words of the two generators are not part of this and keep their values.
    g_x.v = ExceptionLines{};
    EMU_UpdateExceptionLines();
}

int EMU_ExceptionStore(std::intptr_t) {
    const std::uint32_t kind = LINK_SystemKind();
    const ExceptionLines& v = g_x.v;
    if (kind & SK_VOTH) {
        // The reset comes first, so the following lines start from known defaults; OFF, for
        // example, is needed only when the group is off.
        COM_StoreLine("EXCEPTION.RESET");
        COM_StoreLine(v.nmiPolarity ? "EXCEPTION.NMIPOL -" : "EXCEPTION.NMIPOL +");
        if (!v.on) COM_StoreLine("EXCEPTION.OFF");
        static const char* const kNames[] = {"RESET", "STBY", "NMI", "BRQ"};
        for (int i = 0; i < 3; ++i)
            COM_StoreLine((std::string("EXCEPTION.ACTIVATE ") + kNames[i] + (v.activate[i] ? " ON" : " OFF")).c_str());
        for (int i = 0; i < 4; ++i)
            COM_StoreLine((std::string("EXCEPTION.ENABLE ") + kNames[i] + (v.enable[i] ? " ON" : " OFF")).c_str());
        // The line is stored without times, since width and period follow as commands of their
        // own.
        COM_StoreLine((std::string("EXCEPTION.PULSE ") + kLineLabels[v.pulseLine & 3]).c_str());
        COM_StoreTime("EXCEPTION.WIDTH", v.width);
        // A period given as a time also turns periodic pulses on, so no separate ON is stored.
        if (v.periodic) COM_StoreTime("EXCEPTION.PERIOD", v.period);
        else COM_StoreLine("EXCEPTION.PERIOD OFF");
        COM_StoreBlankLine();
    } else if (kind & (SK_MEMORY | SK_MONITOR)) {
        COM_StoreLine("EXCEPTION.RESET");
        // A kind with the memory bit stores the polarities and the NMI break; a monitor without
        // that bit stores the four serial switches instead. Kinds with neither bit store nothing.
        if (kind & SK_MEMORY) {
            const ModuleState& m = EMU_Modules();
            COM_StoreLine(m.resetPol ? "EXCEPTION.RESETPOL - " : "EXCEPTION.RESETPOL + ");
            COM_StoreLine(m.nmiPol ? "EXCEPTION.NMIPOL - " : "EXCEPTION.NMIPOL + ");
            COM_StoreOnOff("EXCEPTION.NMIBREAK", m.nmiBreak);
        } else {
            COM_StoreOnOff("EXCEPTION.RESDTR", g_x.resDtr);
            COM_StoreOnOff("EXCEPTION.RESRTS", g_x.resRts);
            COM_StoreOnOff("EXCEPTION.NMIDTR", g_x.nmiDtr);
            COM_StoreOnOff("EXCEPTION.NMIRTS", g_x.nmiRts);
        }
        COM_StoreBlankLine();
    }
    return 1;
}


void EMU_ExceptionLineFields(FormBuilder& f, const ExceptionFormSwitches& s, bool pictured) {
    const char* plus = pictured ? "[:pulsehigh]    +    " : "+";
    const char* minus = pictured ? "[:pulselow]    -    " : "-";
    // The pictured labels are wider: "-" then starts at column 11 instead of 6 in the first frame,
    // and at 35 instead of 30 in the second.
    const int minusAt = pictured ? 10 : 5;
    f.Frame(0, 0, 22, 3, "  RESPOL");
    f.Radio(1, 1, plus, "X.RESPOL +", s.resetPol, 0);
    f.Radio(1 + minusAt, 1, minus, "X.RESPOL -", s.resetPol, 1);
    f.Check(1, 2, "RESDTR", "X.RESDTR", s.resDtr);
    f.Check(11, 2, "RESRTS", "X.RESRTS", s.resRts);
    f.Frame(24, 0, 46, 4, "  NMIPOL");
    f.Radio(25, 1, plus, "X.NMIPOL +", s.nmiPol, 0);
    f.Radio(25 + minusAt, 1, minus, "X.NMIPOL -", s.nmiPol, 1);
    f.Check(25, 2, "NMIBREAK", "X.NMIBREAK", s.nmiBreak);
    f.Check(25, 3, "NMIDTR", "X.NMIDTR", s.nmiDtr);
    f.Check(35, 3, "NMIRTS", "X.NMIRTS", s.nmiRts);
}

// Clears the generators' pulse words and the serial switches as well, and sends nothing to the
// emulator.
void EMU_ResetExceptionForTests() { g_x = ExceptionState{}; }
