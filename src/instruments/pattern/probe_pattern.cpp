// The logic probe's pattern generator: nine pattern lines, 128 steps, shown through the probe's
// own displays as if they were recorded data (the value in the record's first data word, the
// delay counter in the third, the flags behind them, the step's time as the record's time).
#include <array>
#include <cctype>
#include <string>

#include "core/cmd.h"
#include "instruments/pattern/generator.h"
#include "instruments/pattern/probe_pattern.h"
#include "instruments/probe/probe.h"

namespace {

// Runs the shared pattern module on the probe and lets the probe's display commands show the steps
// as records. ZB_PatternGroup makes g_generator the current instance and g_source the source, then
// dispatches the command. The displays fetch steps through ReadStep, within the range g_source
// points to, and ask for the state through StepState. ComputeTimes is the hook run after a load
// and brings the end and reference times in line with the new steps.
constexpr int kCapacity = 128, kPatternLines = 9;
// Indexes into a record's data words. The value and the counter each take a pair, of which
// ReadStep sets the second word to 0.
constexpr int kValueWord = 0, kCounterWord = 2, kFlagsWord = 4;

// The cast to unsigned char is needed because toupper is undefined for negative char values.
std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The pattern lines by their names (the default names 0 to 8 or the names NAME gave them), with
// or without "PATTERN." or "P.".
bool Channel(const std::string& given, int* position, std::uint64_t* mask) {
    std::string name = Upper(given);
    // At most one prefix is taken off, so "p.clk" is looked up as "CLK", while "PATTERN.P.CLK" is
    // looked up as "P.CLK".
    for (const char* prefix : {"PATTERN.", "P."})
        if (name.rfind(prefix, 0) == 0) {
            name = name.substr(std::char_traits<char>::length(prefix));
            break;
        }
    const int line = ZB_PatternLine(name);
    // On an unknown name the two outputs stay unwritten, so a caller may use them only after true.
    if (line < 0) return false;
    *position = line;
    *mask = 1;
    return true;
}

bool Present() { return ZB().id.state != ZB_NO_PROBE; }

// A reference of -1 means that no step is marked; g_source hands these variables to the displays
// by address.
std::int32_t g_ref = -1, g_requested = 0, g_request = 0;
std::uint64_t g_start = 0, g_end = 0, g_refTime = ZB_NO_TIME;

PatternGenerator g_generator;

// Works on g_generator itself and not on the current instance, so it does not depend on who
// triggered the load.
void ComputeTimes() {
    const PatternGenerator& g = g_generator;
    g_start = 0;
    // An empty program has last at -1; leaving here keeps that value from being used as an index.
    if (g.last < 0) {
        g_end = 0;
        g_refTime = ZB_NO_TIME;
        return;
    }
    g_end = static_cast<std::uint64_t>(g.steps[static_cast<std::size_t>(g.last)].time);
    // A reference that the new program no longer reaches gets no time: with steps 0 to 9 and g_ref
    // 12 the result is ZB_NO_TIME.
    g_refTime = g_ref >= g.first && g_ref <= g.last ? static_cast<std::uint64_t>(g.steps[static_cast<std::size_t>(g_ref)].time)
                                                    : ZB_NO_TIME;
}

void ReadStep(std::int32_t n, ProbeRecord* out) {
    const PatternGenerator& g = g_generator;
    // Outside the loaded range the record is left as the caller prepared it, without the sample
    // flag.
    if (n < g.first || n > g.last) return;
    const PatternStep& s = g.steps[static_cast<std::size_t>(n)];
    out->data[kValueWord] = static_cast<std::uint32_t>(s.value);
    out->data[kValueWord + 1] = 0;
    out->data[kCounterWord] = s.counter;
    out->data[kCounterWord + 1] = 0;
    out->data[kFlagsWord] = s.flags;
    out->time = static_cast<std::uint64_t>(s.time);
    out->flags = ZB_REC_SAMPLE;
}

int StepState(int) {
    // The displays may ask while another instance is current; PAT_On switches to this one for the
    // poll and puts the other back.
    return PAT_On(g_generator, [] { return PAT_PollState(); });
}

// The steps' value bits are the pattern lines.
std::array<std::int32_t, ZB_LINES> LineMap() {
    std::array<std::int32_t, ZB_LINES> map{};
    map.fill(-1);
    for (int line = 0; line < 32; ++line) map[static_cast<std::size_t>(line)] = (1 << (line % 8)) | (line / 8) << 8 | line << 16;
    return map;
}
const std::array<std::int32_t, ZB_LINES> kLineMap = LineMap();

// The range pointers lead straight into g_generator, so a load is visible to the displays without
// copying. The object must therefore stay at its address; assigning a new value to it is fine.
ProbeSource g_source = {
    0, 1, &g_requested, &g_request, &g_generator.first, &g_generator.last, &g_ref,
    &g_start, &g_end, &g_refTime, &g_start, ReadStep, StepState, {0x80, 0, 0}, &kLineMap,
};

constexpr std::uint32_t S = CMD_SUBCOMMAND;
const CommandEntry kTSelectWords[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {S, "OFF", nullptr, "   OFF   ", 0, PAT_TSelectWord, nullptr},
    {S, "X26", nullptr, "   X26   ", 16, PAT_TSelectWord, nullptr},
    {S, "X27", nullptr, "   X27   ", 17, PAT_TSelectWord, nullptr},
    {S, "X28", nullptr, "   X28   ", 18, PAT_TSelectWord, nullptr},
    {S, "X29", nullptr, "   X29   ", 19, PAT_TSelectWord, nullptr},
    {S, "TRIGGER", nullptr, " TRIGGER ", 21, PAT_TSelectWord, nullptr},
    {S, "BA", "BUSA", "  BusA   ", 22, PAT_TSelectWord, nullptr},
    {S, "RESTART", nullptr, " RESTART ", 23, PAT_TSelectWord, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
// The values are the PAT_CMODE codes that PAT_CModeWord receives; SYnch is offered here but not by
// the stimuli generator.
const CommandEntry kCModeWords[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {S, "I", "INTERN", " Intern  ", PAT_CMODE_INTERN, PAT_CModeWord, nullptr},
    {S, "S", "SINGLE", " Single  ", PAT_CMODE_SINGLE, PAT_CModeWord, nullptr},
    {S, "R", "RISING", " Rising  ", PAT_CMODE_RISING, PAT_CModeWord, nullptr},
    {S, "F", "FALLING", " Falling ", PAT_CMODE_FALLING, PAT_CModeWord, nullptr},
    {S, "SY", "SYNCH", "  SYnch  ", PAT_CMODE_SYNCH, PAT_CModeWord, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

// The initialisers follow the member order of PatternKind. A bare Set value covers (1 << 9) - 1 =
// 0x1FF, the nine pattern lines, although the value mask lets 32 bits through.
const PatternKind kProbeKind = {
    "ZB", kCapacity, 0xFFFFFFFFull, (1u << kPatternLines) - 1, 0xFFFF, true, true, Channel, nullptr, Present,
    ZB_Message, ZB_Send, ZB_MarkChanged, ComputeTimes, kTSelectWords, kCModeWords,
};

constexpr std::uint32_t SC = CMD_SUBCOMMAND;
// Not const, because ZB_PatternGroup fills the two include rows at index 4 and 9; a row added
// above them shifts those indexes.
CommandEntry kTable[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {SC, "", "STATE", "  state  ", 0, PAT_StateCommand, "zb:p."},
    {SC, "L", "LIST", "  List   ", 0, ZB_ListCommand, "zb:p.l"},
    {SC, "T", "TIMING", " Timing  ", 0, ZB_TimingCommand, "zb:p.t"},
    {CMD_INCLUDE, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
    {SC, "REF", nullptr, "   REF   ", 0, ZB_RefCommand, "zb:p.ref"},
    {SC, "F", "FIND", "  Find   ", 0, ZB_FindCommand, "zb:a.f"},
    {SC, "FA", "FINDALL", " FindAll ", 0, ZB_FindAllCommand, "zb:a.fa"},
    {SC, "GOTO", nullptr, "  GOTO   ", 0, ZB_GotoCommand, "zb:p.goto"},
    {CMD_INCLUDE, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

}  // namespace

int ZB_PatternGroup(CommandValue) {
    kTable[4].value = CBF_TableValue(PAT_CommonCommands());
    kTable[9].value = CBF_TableValue(PAT_ResetCommand());
    g_generator.kind = &kProbeKind;
    PAT_Current() = &g_generator;
    // Both sources are set before the dispatch, since List, Timing, Find and the others are shared
    // with the Analyzer group and would otherwise work on its data.
    ZB_CurrentSource() = ZB_GroupSource() = &g_source;
    return CBF_DispatchGroup(CBF_TableValue(kTable));
}

void ZB_PatternReset() {
    // The kind is set here as well because a reset at start-up can come before the first group
    // command.
    g_generator.kind = &kProbeKind;
    g_ref = -1;
    PAT_On(g_generator, [] { PAT_Reset(); });
}

int ZB_StorePattern(CommandValue) {
    // Returns 1 without writing any lines when the probe is missing or is not a large one.
    if (!ZB().id.large || ZB().id.state == ZB_NO_PROBE) return 1;
    return PAT_On(g_generator, [] { return PAT_StoreSettings(0); });
}

PatternGenerator& ZB_PatternGenerator() { return g_generator; }
ProbeSource* ZB_PatternSource() { return &g_source; }

void ZB_ResetPatternForTests() {
    // The generator is overwritten in place, which keeps the pointers in g_source valid.
    g_generator = PatternGenerator{};
    g_generator.kind = &kProbeKind;
    g_ref = -1;
    g_start = g_end = 0;
    g_refTime = ZB_NO_TIME;
}
