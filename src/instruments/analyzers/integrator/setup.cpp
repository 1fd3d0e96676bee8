/*
 * Parses the trigger and clock commands into the shared settings and writes those settings back as
 * command lines. A handler reads its arguments into locals, closes the argument list and returns 0
 * outside execute mode, so a mere parse changes nothing. Handlers that alter the trigger or clock
 * selection then report through Changed; width, count and delay hand the same steps to
 * AMOD_SetupValue. INTEG_StoreTrigger produces line names that INTEG_ReadLines can read again.
 */
#include "instruments/analyzers/integrator/setup.h"

#include <cstdlib>
#include <string>

#include "core/args.h"
#include "core/error.h"
#include "core/exprvalue.h"
#include "core/services.h"
#include "core/store.h"
#include "instruments/analyzers/integrator/settings.h"
#include "instruments/analyzers/setup.h"
#include "trace/item_ops.h"

namespace {

constexpr std::uint32_t K = CMD_KEYWORD, S_ = CMD_SUBCOMMAND;
// Lies far above the last line number, 271, so clockLine can hold a line, a named clock such as
// 0x10002 for BUSA, or -1 for none.
constexpr std::int32_t kClockTrigger = 0x10000;

const CommandEntry kLinePrompt[] = {{CMD_REMEMBER, nullptr, nullptr, " <line>  ", 0, nullptr, nullptr},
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
// In the order of the offsets in kClockWords, because INTEG_StoreTrigger indexes this array with
// them.
const char* const kClockNames[] = {"TRIGGER", "ASYNC", "BUSA", "CLOCK"};
const CommandEntry kClockWords[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {K, "TRIGGER", nullptr, " TRIGGER ", kClockTrigger, nullptr, nullptr},
    {K, "ASYNC", nullptr, "  ASYNC  ", kClockTrigger + 1, nullptr, nullptr},
    {K, "BUSA", nullptr, "  BUSA   ", kClockTrigger + 2, nullptr, nullptr},
    {K, "CLOCK", nullptr, "  CLOCK  ", kClockTrigger + 3, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

IntegSettings& S() { return INTEG_Settings(); }

// A line by its name ("i.A3", "i.CLKE"); a sample bit without one by its number.
std::string LineName(std::int32_t line) {
    // The first entry for the bit gives the name, so later aliases are not used.
    for (const TraceIntegratorLine& l : TRACE_IntegratorLines())
        if (l.bit == line) return "i." + l.id;
    return "i." + std::to_string(line);
}

}  // namespace

// Appends to the list and returns how many lines were added. A known name is tried first and may
// stand for several lines; the numeric form gives exactly one.
int INTEG_ReadLines(std::vector<std::int32_t>* out) {
    char word[81] = {};
    CBF_ReadWordArg(80, kLinePrompt, word);
    const std::string w = word;
    if (const int named = TRACE_IntegratorLineBits(w, out)) return named;
    // The numeric form needs "i." or "I." and at least one digit, digits only: "i.12" passes, "i."
    // and "i.1x" are syntax errors.
    if (w.size() < 3 || (w[0] != 'i' && w[0] != 'I') || w[1] != '.' ||
        w.find_first_not_of("0123456789", 2) != std::string::npos)
        CBF_RaiseAtArgument("##cbf_serror");
    const long line = std::strtol(w.c_str() + 2, nullptr, 10);
    // "i.271" is the last line accepted. Digits alone cannot give a negative number, and strtol
    // returns its maximum on overflow, which is refused here too.
    if (line >= INTEG_LINES) CBF_RaiseAtArgument("##cbf_valtoolarge");
    out->push_back(static_cast<std::int32_t>(line));
    return 1;
}

int INTEG_ReadLine() {
    std::vector<std::int32_t> lines;
    // A name covering several lines is refused, as the callers have room for one.
    if (INTEG_ReadLines(&lines) != 1) CBF_RaiseAtArgument("##cbf_serror");
    return lines.front();
}

namespace {

int Changed() {
    INTEG_SetupChanged();
    return 1;
}

// The table value tells the two commands apart: 0 for SELECT, 1 for SIMPLE.
int TsyncCommand(CommandValue simple) {
    std::vector<AmodTsyncLine> lines = AMOD_ReadTsyncLines(INTEG_ReadLine, INTEG_LINES);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    S().tsync = std::move(lines);
    // SIMPLE leaves TSYNC as the one active source and drops delays, width and count, so the
    // chosen lines alone decide the trigger; SELECT keeps all of these.
    if (simple) {
        S().sources = {1, 0, 0};
        S().delay = S().preDelay = AmodDelay{};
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
    // Starts from the present state, so that is what gets stored if the read leaves the variable
    // alone.
    std::uint8_t on = S().sources[static_cast<std::size_t>(source)];
    CBF_ReadOnOff(&on);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    S().sources[static_cast<std::size_t>(source)] = on;
    return Changed();
}

int INTEG_OutputCommand(CommandValue) {
    // The result is not needed, since the table has a single output; the call just consumes and
    // checks the word.
    CBF_ReadKeywordArg(kOutputWords);
    std::uint8_t on = S().toutBusA;
    CBF_ReadOnOff(&on);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    S().toutBusA = on;
    return Changed();
}

int INTEG_WidthCommand(CommandValue) { return AMOD_SetupValue(AMOD_ReadWidth, S().width, Changed); }
int INTEG_CountCommand(CommandValue) { return AMOD_SetupValue(AMOD_ReadCount, S().count, Changed); }
// A nonzero command value selects the pre-delay, zero the delay.
int INTEG_DelayCommand(CommandValue pre) { return AMOD_SetupValue(AMOD_ReadDelay, pre ? S().preDelay : S().delay, Changed); }

int INTEG_ClockSelectCommand(CommandValue) {
    std::int32_t line = -1;
    // Keywords are tried before line names. With no argument the line stays -1, which clears the
    // clock selection.
    if (CBF_TryKeyword(kClockWords)) line = static_cast<std::int32_t>(CBF_LastKeyword()->value);
    else if (!CBF_AtArgumentEnd()) line = INTEG_ReadLine();
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    S().clockLine = line;
    return Changed();
}

int INTEG_SyncClockCommand(CommandValue) {
    const AmodSyncClock c = AMOD_ReadSyncClock();
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    // No call to Changed here: INTEG_BuildConfig does not use these three fields, so the
    // configuration record stays the same.
    AMOD_ApplySyncClock(c, &S().syncEdges, &S().syncWord, &S().syncWordMask);
    return 1;
}

int INTEG_TsyncGroup(CommandValue) { return CBF_DispatchGroup(CBF_TableValue(kTsyncTable)); }

void INTEG_StoreTrigger() {
    const IntegSettings& s = S();
    std::string clock;
    // Named clocks are tested first because their codes are also above zero; the mask keeps the
    // index within the four names, and 0x10002 gives "BUSA". With -1 the word stays empty, and
    // I.CSELECT without an argument reads back as no clock.
    if (s.clockLine >= kClockTrigger) clock = kClockNames[(s.clockLine - kClockTrigger) & 3];
    else if (s.clockLine >= 0) clock = LineName(s.clockLine);
    COM_StoreLine(("I.CSELECT " + clock).c_str());
    // Must follow the order of IntegSource, since k indexes both the names and the settings.
    static const char* const kSources[] = {"TSYNC", "BUSA", "PROGRAM"};
    for (int k = 0; k < INTEG_SOURCES; ++k)
        COM_StoreOnOff((std::string("I.TSELECT ") + kSources[k]).c_str(), s.sources[static_cast<std::size_t>(k)]);
    AMOD_StoreDelay("I.TPREDELAY", s.preDelay);
    COM_StoreTime("I.TWIDTH", static_cast<std::int64_t>(s.width));
    COM_StoreDecimal("I.TCOUNT", s.count);
    AMOD_StoreDelay("I.TDELAY", s.delay);
    // LineName is passed in so that each line is stored by name, or as a number such as "i.200"
    // when it has none.
    AMOD_StoreTsync("I.TSYNC.SELECT", s.tsync, LineName);
    COM_StoreOnOff("I.TOUT BUSA", s.toutBusA);
}
