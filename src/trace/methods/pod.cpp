/*
 * Keeps the threshold levels of the probe and integrator pods, sets them from voltages, shows them
 * beside the live inputs in a window and writes them out as commands. Commands, window and STOre
 * lines share one set of levels and one description of the units, which decides the pods that can
 * be named, shown and stored. Level changes made by command end in Changed, which asks an open
 * window to redraw.
 */
#include "trace/methods/pod.h"

#include <cstdio>
#include <string>
#include <vector>

#include "core/args.h"
#include "core/error.h"
#include "core/exprvalue.h"
#include "core/services.h"
#include "core/softfloat.h"
#include "core/store.h"
#include "trace/source.h"
#include "trace/list.h"
#include "win/output.h"
#include "win/window.h"

namespace {

PodLevels Defaults() {
    PodLevels l{};
    for (std::uint32_t& v : l.probe) v = POD_PROBE_DEFAULT;
    for (std::uint32_t& v : l.integrator) v = POD_INTEGRATOR_DEFAULT;
    return l;
}
PodLevels g_levels = Defaults();
PodUnits g_units;
// Null while the POD window is closed. Destroyed clears it, so Changed does not write to a window
// that is gone.
WindowRecord* g_window = nullptr;

constexpr const char* kProbePods[POD_PROBE_PODS] = {"0-15", "16-31", "32-47", "48-63"};
constexpr int kSocPartner = 2;   // the SOC layout ties pods 2 and 3
// The integrator pods by slot: A-F, then J-O after the two without a command.
constexpr const char kIntegratorPods[] = "ABCDEF  JKLMNO";
constexpr int kIntegratorCode = 0x10;
// Both upper ends stand for 5.0 V: 128 / 25.6 for the probe and 200 / 40 for the integrator.
constexpr std::uint32_t kProbeHigh = 128, kIntegratorHigh = 200, kLowest = 1, kProbeSplit = 31;

bool ProbeHasPods() { return g_units.probe && g_units.probeKind != POD_PROBE_WITHOUT_THRESHOLDS; }

void Changed() {
    if (g_window) g_window->changeFlags |= WIN_CH_REDRAW;
}

// A level from a voltage in steps of 1/scale V: the value's integer part of volts x scale x 10,
// rounded to the step.
std::uint32_t LevelOf(SoftFloat volts, int scaleTimesTen, std::uint32_t high) {
    // 1.4 V on the probe, with 256 as the factor, is 358.4, cut to 358; adding 5 and dividing by
    // 10 gives level 36.
    const std::int64_t tenths = FLOAT_ToInt64(FLOAT_Multiply(volts, FLOAT_FromInt(scaleTimesTen)));
    const std::int64_t level = (tenths + 5) / 10;
    // The checks run on the signed 64-bit value ahead of the cast, so a negative voltage counts as
    // too small instead of turning into a huge level.
    if (level < kLowest) CBF_RaiseValueTooSmall();
    if (level > high) CBF_RaiseValueTooLarge();
    return static_cast<std::uint32_t>(level);
}

constexpr std::uint32_t K = CMD_KEYWORD;
// The value is a probe pod's index, or kIntegratorCode plus the slot for an integrator pod. J is
// slot 8 because slots 6 and 7 have no letter.
CommandEntry kPods[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {K, "0-15", nullptr, "  0-15   ", 0, nullptr, nullptr},
    {K, "16-31", nullptr, "  16-31  ", 1, nullptr, nullptr},
    {K, "32-47", nullptr, "  32-47  ", 2, nullptr, nullptr},
    {K, "48-63", nullptr, "  48-63  ", 3, nullptr, nullptr},
    {K, "SOC", nullptr, "   SOC   ", 3, nullptr, nullptr},
    {K, "A", nullptr, "    A    ", kIntegratorCode + 0, nullptr, nullptr},
    {K, "B", nullptr, "    B    ", kIntegratorCode + 1, nullptr, nullptr},
    {K, "C", nullptr, "    C    ", kIntegratorCode + 2, nullptr, nullptr},
    {K, "D", nullptr, "    D    ", kIntegratorCode + 3, nullptr, nullptr},
    {K, "E", nullptr, "    E    ", kIntegratorCode + 4, nullptr, nullptr},
    {K, "F", nullptr, "    F    ", kIntegratorCode + 5, nullptr, nullptr},
    {K, "J", nullptr, "    J    ", kIntegratorCode + 8, nullptr, nullptr},
    {K, "K", nullptr, "    K    ", kIntegratorCode + 9, nullptr, nullptr},
    {K, "L", nullptr, "    L    ", kIntegratorCode + 10, nullptr, nullptr},
    {K, "M", nullptr, "    M    ", kIntegratorCode + 11, nullptr, nullptr},
    {K, "N", nullptr, "    N    ", kIntegratorCode + 12, nullptr, nullptr},
    {K, "O", nullptr, "    O    ", kIntegratorCode + 13, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

// The pods a missing unit does not have cannot be named.
void EnablePods() {
    // A disabled entry keeps CMD_KEYWORD, so its flags do not become zero and end this walk early.
    for (CommandEntry* e = kPods + 1; e->flags; ++e) {
        const bool present = e->value >= kIntegratorCode ? g_units.integrator : ProbeHasPods();
        e->flags = present ? (e->flags & ~CMD_DISABLED) : (e->flags | CMD_DISABLED);
    }
}

const CommandEntry kVoltPrompt[] = {{CMD_REMEMBER, nullptr, nullptr, "<voltage>", 0, nullptr, nullptr},
                                    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr}};

// One pod and its voltage; only a floating-point voltage sets a level.
void SetLevel() {
    const CommandEntry* pod = CBF_ReadKeywordArg(kPods);
    if (pod->flags & CMD_DISABLED) CBF_RaiseLockedAtArgument();
    const std::uint32_t type = CBF_ReadOptionalValue(PAR_BIT_FLOAT | PAR_BITS_INTCLASS | PAR_BIT_STRING, kVoltPrompt);
    // The voltage has been read by now, so a pair that sets nothing still moves the loop in
    // LevelCommand on.
    if (!CBF_ExecuteMode() || type != PAR_BIT_FLOAT) return;
    const SoftFloat volts = CBF_Result().value.f;
    const int code = static_cast<int>(pod->value);
    if (code >= kIntegratorCode) {
        g_levels.integrator[code & 15] = LevelOf(volts, 400, kIntegratorHigh);
    } else {
        // The probe knows two levels: 1.1 V gives 28, below the split, and stores 26, while 1.2 V
        // gives 31 and stores 36. LevelOf also does the range check here, so its result matters
        // even though the exact level is dropped.
        const std::uint32_t level = LevelOf(volts, 256, kProbeHigh) < kProbeSplit ? POD_PROBE_LOW : POD_PROBE_DEFAULT;
        g_levels.probe[code] = level;
        // Both entries are written because the window takes the SOC level from pod 2 and the STOre
        // line takes it from pod 3.
        if (g_units.socLayout && code >= kSocPartner) g_levels.probe[kSocPartner] = g_levels.probe[3] = level;
    }
    Changed();
}

// Pairs of pod and voltage, as many as given (the STOre line sets all pods at once).
int LevelCommand(CommandValue) {
    EnablePods();
    // In execute mode a pair takes effect as soon as it is read, before the next one is parsed.
    do SetLevel();
    while (!CBF_AtArgumentEnd());
    CBF_EndOfArguments();
    return CBF_ExecuteMode() ? 1 : 0;
}

int ResetCommand(CommandValue) {
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    POD_ResetLevels();
    return 1;
}

// A pod's 16 live levels (two bytes of the live record) as two groups of 8 binary digits, the
// highest line first; "not available" without an answer.
std::string LiveLevels(bool answered, const TraceRecord& r, int pod) {
    if (!answered) return "not available";
    std::string text;
    for (int byte = 2 * pod + 1; byte >= 2 * pod; --byte) {
        for (int bit = 7; bit >= 0; --bit) text += (r.raw[byte] >> bit & 1) ? '1' : '0';
        if (byte > 2 * pod) text += ' ';
    }
    return text;
}

// Tenths of a volt as "d.d".
std::string Volts(std::uint32_t tenths) { return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10); }

std::vector<std::string> WindowLines() {
    std::vector<std::string> lines;
    TraceRecord probe{}, integrator{};
    // Each unit is asked once per redraw, and its rows share that one reading.
    const bool probeLive = g_units.probeLive && g_units.probeLive(&probe);
    const bool integratorLive = g_units.integrator && g_units.integratorLive && g_units.integratorLive(&integrator);
    if (ProbeHasPods())
        for (int p = 0; p < POD_PROBE_PODS; ++p) {
            if (g_units.socLayout && p == 3) continue;
            const std::string name = g_units.socLayout && p == kSocPartner ? "SOC" : kProbePods[p];
            char text[96];
            // Level 36 shows as 1.4 V: 3600 + 128 over 256 is 14 tenths, the 128 rounding to the
            // nearest. The gauge stretches 0-128 to the integrator's 0-200, so 36 reads 56.
            std::snprintf(text, sizeof text, "%-6s %s V  gauge %3u  %s", name.c_str(),
                          Volts((g_levels.probe[p] * 100 + 128) / 256).c_str(), g_levels.probe[p] * 200 / 128,
                          LiveLevels(probeLive, probe, p).c_str());
            lines.push_back(text);
        }
    if (g_units.integrator)
        for (int slot : {8, 9, 10, 11, 12, 13, 0, 1, 2, 3, 4, 5}) {
            char text[96];
            // Four steps make a tenth of a volt, and adding 2 rounds to the nearest: level 64
            // gives 660 / 40 = 16, shown as 1.6 V.
            std::snprintf(text, sizeof text, "%-6c %s V  gauge %3u  %s", kIntegratorPods[slot],
                          Volts((g_levels.integrator[slot] + 2) * 10 / 40).c_str(), g_levels.integrator[slot],
                          LiveLevels(integratorLive, integrator, slot).c_str());
            lines.push_back(text);
        }
    return lines;
}

int Redraw(WindowRecord* w) {
    WIN_SelectOutputArea(3);
    WIN_ClearArea();
    const std::vector<std::string> lines = WindowLines();
    for (int line = 0; line < w->bufferLines && static_cast<std::size_t>(line) < lines.size(); ++line) {
        WIN_SetPosition(0, line);
        WIN_PutText(lines[static_cast<std::size_t>(line)]);
        WIN_FillToEndOfLine(WIN_BlankCell());
    }
    // The height is the full line count, even when the buffer was too short to draw every line.
    w->contentHeight = static_cast<std::int32_t>(lines.size());
    return 1;
}

void Destroyed(WindowRecord*) { g_window = nullptr; }

int StateCommand(CommandValue) {
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    // While the window is open a further call opens no second one, yet still returns 1.
    if (!g_window) g_window = TRACE_OpenTextWindow("POD", 0, 0, 60, Redraw, Destroyed);
    return 1;
}

constexpr std::uint32_t S = CMD_SUBCOMMAND;
CommandEntry kPodTable[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {S, "", "STATE", "  state  ", 0, StateCommand, "emu:pod"},
    {S, "L", "LEVEL", "  Level  ", 0, LevelCommand, "emu:pod.l"},
    {S, "RES", "RESET", "  RESet  ", 0, ResetCommand, "emu:pod.res"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

std::string VoltText(std::uint32_t level, int divisor, int multiplier) {
    char text[64];
    const int n = FLOAT_FormatDefault(text, FLOAT_Divide(FLOAT_FromInt(divisor), FLOAT_FromInt(static_cast<std::int32_t>(level) * multiplier)));
    return std::string(text, static_cast<std::size_t>(n > 0 ? n : 0));
}

}  // namespace

// The reference leads to the live levels. Writing through it does not mark the window for a
// redraw, unlike POD_ResetLevels.
PodLevels& POD_Levels() { return g_levels; }
PodUnits& POD_Units() { return g_units; }

void POD_ResetLevels() {
    g_levels = Defaults();
    Changed();
}

int POD_Group(CommandValue) { return CBF_DispatchGroup(CBF_TableValue(kPodTable)); }

int POD_StoreSettings(CommandValue) {
    if (ProbeHasPods()) {
        std::string line;
        // The first pod puts the command name in front and later ones just a blank, so a single
        // line carries the pairs that LevelCommand reads in its loop.
        auto add = [&](const char* name, int pod) {
            line += std::string(line.empty() ? "POD.LEVEL " : " ") + name + " " + VoltText(g_levels.probe[pod], 256, 10);
        };
        add(kProbePods[0], 0);
        add(kProbePods[1], 1);
        if (g_units.socLayout) add("SOC", 3);
        else add(kProbePods[2], 2), add(kProbePods[3], 3);
        COM_StoreLine(line.c_str());
        COM_StoreLine("");
    }
    if (g_units.integrator) {
        for (int slot = 0; slot < 14; ++slot) {
            // Slots 6 and 7 hold levels but have no letter, so no command could name them.
            if (kIntegratorPods[slot] == ' ') continue;
            const std::string line = std::string("POD.LEVEL ") + kIntegratorPods[slot] + " " + VoltText(g_levels.integrator[slot], 40, 1);
            COM_StoreLine(line.c_str());
        }
        COM_StoreLine("");
    }
    return 1;
}

void POD_ResetForTests() {
    // What the units report goes; how their live inputs are read stays with the units.
    const PodUnits kept = g_units;
    g_units = PodUnits{};
    g_units.probeLive = kept.probeLive;
    g_units.integratorLive = kept.integratorLive;
    // The window is forgotten before the levels are reset, so Changed finds nothing to mark.
    g_window = nullptr;
    POD_ResetLevels();
}
