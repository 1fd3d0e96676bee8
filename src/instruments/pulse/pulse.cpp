// The commands every pulse generator shares: their argument forms, the state text, RESet, the
// wait between single pulses and the STOre lines; the instance's kind gives the rest.
#include "instruments/pulse/pulse.h"

#include <string>

#include "core/args.h"
#include "core/error.h"
#include "core/exprvalue.h"
#include "core/numformat.h"
#include "core/services.h"
#include "core/store.h"
#include "core/timing.h"
#include "expr/expr.h"
#include "win/form_builder.h"
#include "win/msgline.h"

namespace {

PulseInstance* g_current = nullptr;
PulseInstance& Cur() { return *g_current; }

constexpr std::uint32_t K = CMD_KEYWORD;
const CommandEntry kPolarityWords[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {K, "+", nullptr, "    +    ", PULSE_PLUS, nullptr, nullptr},
    {K, "-", nullptr, "    -    ", PULSE_MINUS, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
const CommandEntry kSymWords[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {K, "+", nullptr, "    +    ", PULSE_PLUS, nullptr, nullptr},
    {K, "-", nullptr, "    -    ", PULSE_MINUS, nullptr, nullptr},
    {K, "S", "SYM", "   SYM   ", PULSE_SYM, nullptr, nullptr},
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

const CommandEntry* PolarityWords() { return (Cur().kind->has & PULSE_HAS_SYM) ? kSymWords : kPolarityWords; }

std::string TimeText(std::int64_t t) {
    char b[64] = {};
    const int n = WIN_FormatTimeTrimmed(b, t);
    return std::string(b, static_cast<std::size_t>(n > 0 ? n : 0));
}

// A time argument; false when it was left out.
bool ReadTime(std::int64_t* t) {
    CBF_SkipBlanks();
    if (CBF_AtArgumentEnd()) return false;
    const std::uint32_t type = CBF_ReadArgument(PAR_BIT_TIME | PAR_BITS_INTCLASS | PAR_BIT_EMPTY | CBF_ARG_EMPTY);
    if (type == PAR_BIT_EMPTY) return false;
    const ExprValue& v = PAR_Result();
    *t = type == PAR_BIT_TIME ? v.value.t.time : v.value.i;
    return true;
}

void TakeWidth(PulseState& next, std::int64_t t) {
    next.width = Cur().kind->width(t);
    if (next.polarity == PULSE_SYM) next.polarity = PULSE_MINUS;
}
void TakePeriod(PulseState& next, std::int64_t t) {
    next.period = Cur().kind->period(t, next.width);
    next.periodOn = 1;
}

bool TryPolarity(PulseState& next) {
    CBF_SkipBlanks();
    if (!CBF_TryKeyword(PolarityWords())) return false;
    next.polarity = static_cast<std::uint8_t>(CBF_LastKeyword()->value);
    return true;
}

int Apply(const PulseState& next) {
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    Cur().s = next;
    Cur().kind->changed(Cur());
    return 1;
}

// ---- The state form ------------------------------------------------------------------------
std::vector<FormField> g_form;
std::vector<std::string> g_commands;
PulseInstance* g_shown = nullptr;

enum : std::int32_t { kWidthField, kPeriodField };
int TimeField(const FormField* f, char* buffer, std::uint8_t* state) {
    return WIN_FormFieldText(buffer, state, TimeText(f->parameter == kWidthField ? g_shown->s.width : g_shown->s.period));
}

FormField* StateForm(PulseInstance& p) {
    g_form.clear();
    g_commands.clear();
    const std::string g = std::string(p.kind->group) + ".";
    for (const char* c : {"S", "W ", "PER OFF", "PER ON", "PER ", "P +", "P -", "P SYM", "RES", "BUSA"}) g_commands.push_back(g + c);
    auto cmd = [](int i) { return g_commands[static_cast<std::size_t>(i)].c_str(); };
    FormBuilder f{g_form};
    f.Frame(0, 0, 24, 7, std::string(p.kind->group) == "PULSE2" ? "  PULSE2" : "  PULSE");
    f.Button(1, 1, " Single  ", cmd(0));
    if (p.kind->has & PULSE_HAS_BUSA) f.Check(11, 1, "  BusA   ", cmd(9), &p.s.busA);
    f.Label(1, 2, "  Width  ");
    f.Text(11, 2, 23, cmd(1), TimeField, kWidthField);
    if (p.kind->has & PULSE_HAS_PERIOD) {
        f.Radio(1, 3, "   OFF   ", cmd(2), &p.s.periodOn, 0);
        f.Radio(11, 3, "   ON    ", cmd(3), &p.s.periodOn, 1);
        f.Label(1, 4, " PERiod  ");
        f.Text(11, 4, 23, cmd(4), TimeField, kPeriodField);
    }
    f.Radio(1, 5, "    +    ", cmd(5), &p.s.polarity, PULSE_PLUS);
    f.Radio(11, 5, "    -    ", cmd(6), &p.s.polarity, PULSE_MINUS);
    if (p.kind->has & PULSE_HAS_SYM) f.Radio(1, 6, "   SYM   ", cmd(7), &p.s.polarity, PULSE_SYM);
    f.Button(11, 6, "  RESet  ", cmd(8));
    return f.Done();
}

int StateCommand(CommandValue) {
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    g_shown = &Cur();
    WIN_OpenFormWindow(StateForm(Cur()), Cur().kind->group, -1, nullptr);
    return 1;
}

int WidthCommand(CommandValue) {
    PulseState next = Cur().s;
    std::int64_t t = 0;
    if (ReadTime(&t)) TakeWidth(next, t);
    return Apply(next);
}

int PeriodCommand(CommandValue) {
    PulseState next = Cur().s;
    CBF_SkipBlanks();
    std::int64_t t = 0;
    if (CBF_TryKeyword(kPeriodWords)) next.periodOn = static_cast<std::uint8_t>(CBF_LastKeyword()->value);
    else if (ReadTime(&t)) TakePeriod(next, t);
    return Apply(next);
}

// A polarity or a width, then a polarity or a period (ON, OFF or a time), then a polarity.
int PulseCommand(CommandValue) {
    PulseState next = Cur().s;
    std::int64_t t = 0;
    if (!TryPolarity(next) && ReadTime(&t)) TakeWidth(next, t);
    if (!TryPolarity(next) && (Cur().kind->has & PULSE_HAS_PERIOD)) {
        CBF_SkipBlanks();
        if (CBF_TryKeyword(kPeriodWords)) next.periodOn = static_cast<std::uint8_t>(CBF_LastKeyword()->value);
        else if (ReadTime(&t)) TakePeriod(next, t);
        TryPolarity(next);
    }
    return Apply(next);
}

int BusACommand(CommandValue) {
    PulseState next = Cur().s;
    CBF_ReadOnOff(&next.busA);
    return Apply(next);
}

int SelectCommand(CommandValue) {
    if (Cur().kind->select) Cur().kind->select(Cur());
    return 1;
}

int SingleCommand(CommandValue) {
    std::int64_t n = 1;
    CBF_SkipBlanks();
    if (!CBF_AtArgumentEnd()) {
        CBF_ReadNumberArg(kRepeatPrompt);
        n = PAR_Result().value.i;
    }
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    PulseInstance& p = Cur();
    for (std::int64_t i = 0; i < n; ++i) {
        const std::uint32_t start = HOST_GetTickCount();
        if (!p.kind->single(p)) break;
        if (i + 1 < n && !PULSE_WaitAfter(p, start)) break;
    }
    return 1;
}

int ResetCommand(CommandValue) {
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    PULSE_Reset(Cur());
    return 1;
}

struct Row {
    std::uint32_t needs;   // 0: every instance
    const char* keyword;
    const char* alias;
    const char* label;
    CommandHandler handler;
    const char* help;      // behind the kind's prefix
};
const Row kRows[] = {
    {0, "", "STATE", "  state  ", StateCommand, ""},
    {PULSE_HAS_SELECT, "SEL", "SELECT", " SELect  ", SelectCommand, "sel"},
    {0, "S", "SINGLE", " Single  ", SingleCommand, "s"},
    {0, "P", "PULSE", "  Pulse  ", PulseCommand, "p"},
    {PULSE_HAS_PULS, "PULS", nullptr, nullptr, PulseCommand, "p"},
    {0, "W", "WIDTH", "  Width  ", WidthCommand, "w"},
    {PULSE_HAS_PERIOD, "PER", "PERIOD", " PERiod  ", PeriodCommand, "per"},
    {PULSE_HAS_BUSA, "BA", "BUSA", "   BusA   ", BusACommand, "ba"},
    {0, "RES", "RESET", "  RESet  ", ResetCommand, "res"},
};

void BuildTable(PulseInstance& p) {
    if (!p.table.empty()) return;
    p.helps.reserve(sizeof kRows / sizeof kRows[0]);
    p.table.push_back({CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"});
    for (const Row& r : kRows) {
        if (r.needs && !(p.kind->has & r.needs)) continue;
        p.helps.push_back(std::string(p.kind->help) + r.help);
        p.table.push_back({CMD_SUBCOMMAND, r.keyword, r.alias, r.label, 0, r.handler, p.helps.back().c_str()});
    }
    p.table.push_back({0, nullptr, nullptr, nullptr, 0, nullptr, nullptr});
}

}  // namespace

std::int64_t PULSE_AnyTime(std::int64_t t) { return t; }
std::int64_t PULSE_AnyPeriod(std::int64_t t, std::int64_t) { return t; }

std::string PULSE_StateText(const PulseInstance& p) {
    std::string text = "width:" + TimeText(p.s.width);
    if ((p.kind->has & PULSE_HAS_PERIOD) && p.s.periodOn) text += " period:" + TimeText(p.s.period);
    return text + " pol: " + (p.s.polarity == PULSE_PLUS ? "+" : "-");
}

CommandEntry* PULSE_Table(PulseInstance& p) {
    BuildTable(p);
    return p.table.data();
}

int PULSE_Group(PulseInstance& p) {
    BuildTable(p);
    g_current = &p;
    if (CBF_ExecuteMode()) WIN_ShowMessageText(PULSE_StateText(p).c_str());
    const int r = CBF_DispatchGroup(CBF_TableValue(p.table.data()));
    if (CBF_ExecuteMode()) WIN_ShowMessageText(PULSE_StateText(p).c_str());
    return r;
}

void PULSE_Reset(PulseInstance& p) {
    p.s = p.kind->reset;
    p.kind->changed(p);
}

bool PULSE_WaitAfter(const PulseInstance& p, std::uint32_t start) {
    const std::uint32_t pause = static_cast<std::uint32_t>(p.s.width / PULSE_UNITS_PER_MS + 1);
    while (HOST_GetTickCount() - start < pause) {
        if (HOST_CheckBreak(0)) {
            WIN_ShowMessageText("interrupted");
            return false;
        }
        HOST_Sleep(0);
    }
    return true;
}

int PULSE_Store(PulseInstance& p) {
    if (p.kind->stored && !p.kind->stored()) return 1;
    const std::string g = p.kind->group;
    if (p.kind->has & PULSE_HAS_SELECT || p.kind->has & PULSE_HAS_BUSA) COM_StoreLine((g + ".RESET").c_str());
    std::string line = g + ".PULSE " + TimeText(p.s.width);
    if ((p.kind->has & PULSE_HAS_PERIOD) && p.s.periodOn) line += " " + TimeText(p.s.period);
    line += p.s.polarity == PULSE_PLUS ? " +" : p.s.polarity == PULSE_MINUS ? " -" : " SYM";
    COM_StoreLine(line.c_str());
    if (p.kind->has & PULSE_HAS_BUSA) COM_StoreOnOff((g + ".BUSA").c_str(), p.s.busA);
    if ((p.kind->has & PULSE_HAS_SELECT) && p.s.line >= 0) {
        const char name[3] = {static_cast<char>('A' + p.s.line / 8), static_cast<char>('0' + p.s.line % 8), 0};
        COM_StoreLine((g + ".SELECT " + name).c_str());
    }
    COM_StoreBlankLine();
    return 1;
}
