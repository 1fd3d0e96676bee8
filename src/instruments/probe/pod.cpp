// The input thresholds of the probe's four pods.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/args.h"
#include "core/error.h"
#include "core/exprvalue.h"
#include "core/numformat.h"
#include "core/services.h"
#include "core/softfloat.h"
#include "core/store.h"
#include "core/timing.h"
#include "instruments/probe/probe.h"
#include "link/message.h"
#include "link/simmodules/probe/probe_wire.h"
#include "win/form_builder.h"

namespace {

// Holds one threshold level for each pod of sixteen lines and offers it as a command, a window and
// STOre lines. LevelCommand turns volts into steps of 10/256 V and keeps only one of two levels,
// low or high. The commands that change a level then call ZB_UpdateDeviceSettings, and
// ZB_PodLowMask reduces the levels to one bit per pod. On a probe with SOC lines the third and
// fourth pod are set together.
constexpr int kPods = 4;
// In steps of 10/256 V: 26 is 1.016 V, 36 is 1.406 V, and the largest accepted entry, 128, is 5 V.
constexpr std::uint32_t kLowLevel = 26, kHighLevel = 36, kLowLimit = 31, kMaxSteps = 128;

// Holds only kLowLevel or kHighLevel, as LevelCommand and ZB_ResetPod are the only writers.
std::uint32_t g_pods[kPods] = {kHighLevel, kHighLevel, kHighLevel, kHighLevel};

constexpr std::uint32_t S = CMD_SUBCOMMAND;

// The pod a word names (0-3), 4 for SOC (the third and fourth pod), -1 for none.
int PodOfWord(const std::string& w) {
    static const char* const kWords[] = {"0-15", "16-31", "32-47", "48-63", "SOC"};
    for (int i = 0; i < 5; ++i)
        if (w == kWords[i]) return i;
    return -1;
}

const CommandEntry kPodPrompt[] = {{CMD_REMEMBER, nullptr, nullptr, "  <pod>  ", 0, nullptr, nullptr},
                                   {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr}};

int LevelCommand(CommandValue) {
    char word[16] = {};
    CBF_ReadWordArg(15, kPodPrompt, word);
    std::string w = word;
    for (char& c : w) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const int pod = PodOfWord(w);
    // An unknown word, SOC on a probe without SOC lines and a missing probe all end in the same
    // error.
    if (pod < 0 || (pod == 4 && !ZB().id.soc) || ZB().id.state == ZB_NO_PROBE) CBF_RaiseAtArgument("##cbf_lockcomm");
    const std::uint32_t type = CBF_ReadArgument(PAR_BIT_FLOAT | PAR_BITS_INTCLASS);
    const ExprValue& v = CBF_Result();
    // An integer argument becomes a float, so that "1" and "1.0" take the same path.
    const SoftFloat volts = type == PAR_BIT_FLOAT ? v.value.f : FLOAT_FromInt64(v.value.i);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    // Adding 5 before the division rounds to the nearest step: 1.5 V is 384, and 389 / 10 gives
    // 38. Zero and negative volts end below 1 and are refused.
    const std::int32_t n = (FLOAT_ToInt(FLOAT_Multiply(volts, FLOAT_FromInt(256))) + 5) / 10;
    if (n < 1) CBF_RaiseError("##cbf_valtoosmall");
    if (n > static_cast<std::int32_t>(kMaxSteps)) CBF_RaiseError("##cbf_valtoolarge");
    // 1.1 V is step 28 and selects the low level; 1.2 V is step 31, no longer below the limit, and
    // selects the high one.
    const std::uint32_t level = n < static_cast<std::int32_t>(kLowLimit) ? kLowLevel : kHighLevel;
    // With SOC lines, "32-47" or "48-63" alone also sets both pods.
    if (pod == 4 || (ZB().id.soc && pod >= 2)) g_pods[2] = g_pods[3] = level;
    else g_pods[pod] = level;
    ZB_UpdateDeviceSettings();
    return 1;
}

int PodResetCommand(CommandValue) {
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    ZB_ResetPod();
    ZB_UpdateDeviceSettings();
    return 1;
}

// ---- The POD window --------------------------------------------------------------------------
// Per pod its lines, its level in volts (a typed level runs POD.L for the pod), a bar of the level
// and the live levels of its sixteen lines where the clock mode samples them.
constexpr int kBarCells = 25;
const char* const kPodWords[] = {"0-15", "16-31", "32-47", "48-63"};
std::vector<FormField> g_form;
std::vector<std::string> g_texts;
// Bit n is the level of line n, so each pod takes sixteen bits; valid only while g_liveRead is
// true.
std::uint64_t g_live = 0;
bool g_liveRead = false;

// Pod 0 is shown in every mode. Double rate drops pod 1 with SOC lines but pods 2 and 3 without
// them; quadruple rate drops pod 1 on both kinds, and pods 2 and 3 only without SOC lines.
bool Sampled(int pod) {
    const ZbDerived& d = ZB().d;
    const bool soc = ZB().id.soc;
    if (pod == 0) return true;
    if (pod == 1) return !(d.dbl && soc) && !d.quad;
    return soc || (!d.dbl && !d.quad);
}
int NameText(const FormField* f, char* buffer, std::uint8_t* state) {
    return WIN_FormFieldText(buffer, state, ZB().id.soc && f->parameter >= 2 ? "SOC" : kPodWords[f->parameter]);
}
int LevelText(const FormField* f, char* buffer, std::uint8_t* state) {
    // Rounded to tenths of a volt: level 36 gives 3728 / 256 = 14, shown as "1.4".
    const std::uint32_t tenths = (g_pods[f->parameter] * 100 + 128) / 256;
    return WIN_FormFieldText(buffer, state, std::to_string(tenths / 10) + "." + std::to_string(tenths % 10));
}
int BarText(const FormField* f, char* buffer, std::uint8_t* state) {
    // The level is scaled to 0-200 first, then to cells: 36 gives 56 and so 7 marks, 128 would
    // fill all 25.
    const std::uint32_t steps = g_pods[f->parameter] * 200 / kMaxSteps;
    return WIN_FormFieldText(buffer, state, std::string(steps * kBarCells / 200, '#'));
}
int LiveText(const FormField* f, char* buffer, std::uint8_t* state) {
    char text[8] = "";
    if (g_liveRead && Sampled(f->parameter))
        std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(g_live >> (16 * f->parameter) & 0xFFFF));
    return WIN_FormFieldText(buffer, state, text);
}
void ReadLive() { g_liveRead = ZB_ReadLiveInputs(&g_live); }

int PodWindowCommand(CommandValue) {
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    g_form.clear();
    g_texts.clear();
    // All texts are added before the loop below takes their c_str pointers, as growing the vector
    // later could invalidate them. The first character '3' or '4' picks the two upper pods.
    for (const char* w : kPodWords) g_texts.push_back(std::string("POD.L ") + (ZB().id.soc && w[0] >= '3' ? "SOC" : w) + " ");
    FormBuilder f{g_form};
    for (int pod = 0; pod < kPods; ++pod) {
        f.Text(0, pod, 6, nullptr, NameText, pod);
        f.Text(8, pod, 12, g_texts[static_cast<std::size_t>(pod)].c_str(), LevelText, pod);
        f.Text(14, pod, 14 + kBarCells, nullptr, BarText, pod);
        f.Text(16 + kBarCells, pod, 21 + kBarCells, nullptr, LiveText, pod);
    }
    // Read once before the window opens, so that its first drawing does not show levels from an
    // earlier one.
    ReadLive();
    WIN_OpenFormWindow(f.Done(), "POD", -1, ReadLive);
    return 1;
}

CommandEntry kPodTable[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {S, "", "STATE", "  state  ", 0, PodWindowCommand, "emu:pod."},
    {S, "L", "LEVEL", "  Level  ", 0, LevelCommand, "emu:pod.l"},
    {S, "RES", "RESET", "  RESet  ", 0, PodResetCommand, "emu:pod.res"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

std::string Volts(std::uint32_t level) {
    char buffer[32];
    // Three decimals are finer than a step of 0.039 V, so a stored level survives the replay: 26
    // is written as 1.016, which LevelCommand turns into step 26 and the low level again.
    std::snprintf(buffer, sizeof buffer, "%.3f", level * 10.0 / 256.0);
    return buffer;
}

}  // namespace

// Pod i sets bit i: with only the two upper pods low the mask is 12.
std::uint8_t ZB_PodLowMask() {
    std::uint8_t m = 0;
    for (int i = 0; i < kPods; ++i)
        if (g_pods[i] <= kLowLimit) m = static_cast<std::uint8_t>(m | 1 << i);
    return m;
}

int ZB_PodGroup(CommandValue) { return CBF_DispatchGroup(CBF_TableValue(kPodTable)); }

// Changes the levels only; a caller that wants them applied must call ZB_UpdateDeviceSettings
// afterwards, as PodResetCommand does.
void ZB_ResetPod() { std::fill(std::begin(g_pods), std::end(g_pods), kHighLevel); }

int ZB_StorePod(CommandValue) {
    // LevelCommand refuses every pod without a probe, so stored lines would fail on replay.
    if (ZB().id.state == ZB_NO_PROBE) return 1;
    COM_StoreLine(("POD.LEVEL 0-15 " + Volts(g_pods[0])).c_str());
    COM_StoreLine(("POD.LEVEL 16-31 " + Volts(g_pods[1])).c_str());
    // One line is enough, because the word SOC sets both upper pods; a probe without SOC lines
    // refuses that word and gets two lines.
    if (ZB().id.soc) {
        COM_StoreLine(("POD.LEVEL SOC " + Volts(g_pods[2])).c_str());
    } else {
        COM_StoreLine(("POD.LEVEL 32-47 " + Volts(g_pods[2])).c_str());
        COM_StoreLine(("POD.LEVEL 48-63 " + Volts(g_pods[3])).c_str());
    }
    COM_StoreBlankLine();
    return 1;
}
