#include "instruments/analyzers/integrator/setup.h"

#include <cctype>
#include <cstdlib>
#include <string>

#include "core/args.h"
#include "core/error.h"
#include "core/exprvalue.h"
#include "core/services.h"
#include "core/store.h"
#include "instruments/analyzers/integrator/settings.h"

namespace {

constexpr std::uint32_t K = CMD_KEYWORD, S_ = CMD_SUBCOMMAND;
constexpr int kMaxShare = 1000;
constexpr std::uint64_t kMaxWidth = 64000;
constexpr std::int32_t kClockTrigger = 0x10000;

const CommandEntry kLinePrompt[] = {{CMD_REMEMBER, nullptr, nullptr, " <line>  ", 0, nullptr, nullptr},
                                    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr}};
const CommandEntry kTimePrompt[] = {{CMD_REMEMBER, nullptr, nullptr, " <time>  ", 0, nullptr, nullptr},
                                    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr}};
const CommandEntry kSourceWords[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {K, "TSYNC", nullptr, "  TSYNC  ", INTEG_SRC_TSYNC, nullptr, nullptr},
    {K, "BA", "BUSA", "  BusA   ", INTEG_SRC_BUSA, nullptr, nullptr},
    {K, "P", "PROGRAM", " Program ", INTEG_SRC_PROGRAM, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
const CommandEntry kOutputWords[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {K, "BA", "BUSA", "  BusA   ", 0, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
const CommandEntry kDefaultWord[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {K, "DEFAULT", nullptr, " DEFAULT ", 0, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
const char* const kClockNames[] = {"TRIGGER", "ASYNC", "BUSA", "CLOCK"};
const CommandEntry kClockWords[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {K, "TRIGGER", nullptr, " TRIGGER ", kClockTrigger, nullptr, nullptr},
    {K, "ASYNC", nullptr, "  ASYNC  ", kClockTrigger + 1, nullptr, nullptr},
    {K, "BUSA", nullptr, "  BUSA   ", kClockTrigger + 2, nullptr, nullptr},
    {K, "CLOCK", nullptr, "  CLOCK  ", kClockTrigger + 3, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
const char* const kConditionNames[] = {" LOW", " HIGH", " FALLING", " RISING"};
const CommandEntry kConditionWords[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {K, "L", "LOW", "   Low   ", INTEG_COND_LOW, nullptr, nullptr},
    {K, "H", "HIGH", "  High   ", INTEG_COND_HIGH, nullptr, nullptr},
    {K, "F", "FALLING", " Falling ", INTEG_COND_FALLING, nullptr, nullptr},
    {K, "R", "RISING", " Rising  ", INTEG_COND_RISING, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

IntegSettings& S() { return INTEG_Settings(); }

std::string LineName(std::int32_t line) { return "i." + std::to_string(line); }

int ReadLine() {
    char word[81] = {};
    CBF_ReadWordArg(80, kLinePrompt, word);
    const std::string w = word;
    if (w.size() < 3 || (w[0] != 'i' && w[0] != 'I') || w[1] != '.' ||
        w.find_first_not_of("0123456789", 2) != std::string::npos)
        CBF_RaiseAtArgument("##cbf_serror");
    const long line = std::strtol(w.c_str() + 2, nullptr, 10);
    if (line >= INTEG_LINES) CBF_RaiseAtArgument("##cbf_valtoolarge");
    return static_cast<int>(line);
}

int Changed() {
    INTEG_SetupChanged();
    return 1;
}

void StoreDelay(const char* keyword, const IntegDelay& d) {
    const std::string k = keyword;
    if (d.share == INTEG_DELAY_DEFAULT) COM_StoreLine((k + " DEFAULT").c_str());
    else if (d.share == INTEG_DELAY_TIME) COM_StoreTime(keyword, static_cast<std::int64_t>(d.time));
    else COM_StoreLine((k + " " + std::to_string(d.share) + "%").c_str());
}

int TsyncCommand(CommandValue simple) {
    std::vector<IntegTsyncLine> lines;
    while (!CBF_AtArgumentEnd()) {
        const int line = ReadLine();
        const int condition = static_cast<int>(CBF_ReadKeywordArg(kConditionWords)->value);
        std::erase_if(lines, [&](const IntegTsyncLine& t) { return t.line == line; });
        if (lines.size() == INTEG_LINES) CBF_RaiseAtArgument("##cbf_valtoolarge");
        lines.push_back(IntegTsyncLine{line, condition});
    }
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    S().tsync = lines;
    if (simple) {
        S().sources = {1, 0, 0};
        S().delay = S().preDelay = IntegDelay{};
        S().width = 0;
        S().count = 0;
    }
    return Changed();
}

CommandEntry kTsyncTable[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {S_, "SEL", "SELECT", " SELect  ", 0, TsyncCommand, "emu:i.tsync.sel"},
    {S_, "SIMPLE", nullptr, " SIMPLE  ", 1, TsyncCommand, "emu:i.tsync.simple"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

}  // namespace

int INTEG_SourceCommand(CommandValue) {
    const int source = static_cast<int>(CBF_ReadKeywordArg(kSourceWords)->value);
    std::uint8_t on = S().sources[static_cast<std::size_t>(source)];
    CBF_ReadOnOff(&on);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    S().sources[static_cast<std::size_t>(source)] = on;
    return Changed();
}

int INTEG_OutputCommand(CommandValue) {
    CBF_ReadKeywordArg(kOutputWords);
    std::uint8_t on = S().toutBusA;
    CBF_ReadOnOff(&on);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    S().toutBusA = on;
    return Changed();
}

int INTEG_WidthCommand(CommandValue) {
    CBF_ReadArgument(PAR_BIT_TIME | PAR_BITS_INTCLASS);
    const ExprValue& v = CBF_Result();
    const std::int64_t t = v.type == PAR_BIT_TIME ? v.value.t.time : v.value.i;
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    if (t < 0) CBF_RaiseError("##cbf_valtoosmall");
    if (static_cast<std::uint64_t>(t) > kMaxWidth) CBF_RaiseError("##cbf_valtoolarge");
    S().width = static_cast<std::uint64_t>(t);
    return Changed();
}

int INTEG_CountCommand(CommandValue) {
    CBF_ReadNumberArg(nullptr);
    const std::int64_t n = CBF_Result().value.i;
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    if (n < 0) CBF_RaiseError("##cbf_valtoosmall");
    S().count = static_cast<std::int32_t>(n);
    return Changed();
}

// A share in thousandths of SIZE ("500%"), a time, or DEFAULT.
int INTEG_DelayCommand(CommandValue pre) {
    IntegDelay d;
    CBF_SkipBlanks();
    const char* c = CBF_Cursor();
    std::size_t digits = 0;
    while (std::isdigit(static_cast<unsigned char>(c[digits]))) ++digits;
    if (digits > 0 && c[digits] == '%') {
        const long share = std::strtol(std::string(c, digits).c_str(), nullptr, 10);
        if (digits > 4 || share > kMaxShare) CBF_RaiseAtArgument("##cbf_serror");
        CBF_SetCursor(c + digits + 1);
        d.share = static_cast<std::int32_t>(share);
    } else if (!CBF_TryKeyword(kDefaultWord)) {
        CBF_PushArgument(kTimePrompt);
        CBF_ReadArgument(PAR_BIT_TIME | PAR_BITS_INTCLASS);
        const ExprValue& v = CBF_Result();
        const std::int64_t t = v.type == PAR_BIT_TIME ? v.value.t.time : v.value.i;
        if (t < 0) CBF_RaiseAtArgument("##cbf_valtoosmall");
        d.time = static_cast<std::uint64_t>(t);
        d.share = INTEG_DELAY_TIME;
    }
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    (pre ? S().preDelay : S().delay) = d;
    return Changed();
}

int INTEG_ClockSelectCommand(CommandValue) {
    std::int32_t line = -1;
    if (CBF_TryKeyword(kClockWords)) line = static_cast<std::int32_t>(CBF_LastKeyword()->value);
    else if (!CBF_AtArgumentEnd()) line = ReadLine();
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    S().clockLine = line;
    return Changed();
}

int INTEG_TsyncGroup(CommandValue) { return CBF_DispatchGroup(CBF_TableValue(kTsyncTable)); }

void INTEG_StoreTrigger() {
    const IntegSettings& s = S();
    std::string clock;
    if (s.clockLine >= kClockTrigger) clock = kClockNames[(s.clockLine - kClockTrigger) & 3];
    else if (s.clockLine >= 0) clock = LineName(s.clockLine);
    COM_StoreLine(("I.CSELECT " + clock).c_str());
    static const char* const kSources[] = {"TSYNC", "BUSA", "PROGRAM"};
    for (int k = 0; k < INTEG_SOURCES; ++k)
        COM_StoreOnOff((std::string("I.TSELECT ") + kSources[k]).c_str(), s.sources[static_cast<std::size_t>(k)]);
    StoreDelay("I.TPREDELAY", s.preDelay);
    COM_StoreTime("I.TWIDTH", static_cast<std::int64_t>(s.width));
    COM_StoreDecimal("I.TCOUNT", s.count);
    StoreDelay("I.TDELAY", s.delay);
    std::string tsync = "I.TSYNC.SELECT";
    for (const IntegTsyncLine& t : s.tsync) tsync += " " + LineName(t.line) + kConditionNames[t.condition & 3];
    COM_StoreLine(tsync.c_str());
    COM_StoreOnOff("I.TOUT BUSA", s.toutBusA);
}
