// The input thresholds of the probe's four pods.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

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

namespace {

constexpr int kPods = 4;
constexpr std::uint32_t kLowLevel = 26, kHighLevel = 36, kLowLimit = 31, kMaxSteps = 128;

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
    if (pod < 0 || (pod == 4 && !ZB().id.soc) || ZB().id.state == ZB_NO_PROBE) CBF_RaiseAtArgument("##cbf_lockcomm");
    const std::uint32_t type = CBF_ReadArgument(PAR_BIT_FLOAT | PAR_BITS_INTCLASS);
    const ExprValue& v = CBF_Result();
    const SoftFloat volts = type == PAR_BIT_FLOAT ? v.value.f : FLOAT_FromInt64(v.value.i);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    const std::int32_t n = (FLOAT_ToInt(FLOAT_Multiply(volts, FLOAT_FromInt(256))) + 5) / 10;
    if (n < 1) CBF_RaiseError("##cbf_valtoosmall");
    if (n > static_cast<std::int32_t>(kMaxSteps)) CBF_RaiseError("##cbf_valtoolarge");
    const std::uint32_t level = n < static_cast<std::int32_t>(kLowLimit) ? kLowLevel : kHighLevel;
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

CommandEntry kPodTable[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {S, "L", "LEVEL", "  Level  ", 0, LevelCommand, "emu:pod.l"},
    {S, "RES", "RESET", "  RESet  ", 0, PodResetCommand, "emu:pod.res"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

std::string Volts(std::uint32_t level) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.3f", level * 10.0 / 256.0);
    return buffer;
}

}  // namespace

std::uint8_t ZB_PodLowMask() {
    std::uint8_t m = 0;
    for (int i = 0; i < kPods; ++i)
        if (g_pods[i] <= kLowLimit) m = static_cast<std::uint8_t>(m | 1 << i);
    return m;
}

int ZB_PodGroup(CommandValue) { return CBF_DispatchGroup(CBF_TableValue(kPodTable)); }

void ZB_ResetPod() { std::fill(std::begin(g_pods), std::end(g_pods), kHighLevel); }

int ZB_StorePod(CommandValue) {
    if (ZB().id.state == ZB_NO_PROBE) return 1;
    COM_StoreLine(("POD.LEVEL 0-15 " + Volts(g_pods[0])).c_str());
    COM_StoreLine(("POD.LEVEL 16-31 " + Volts(g_pods[1])).c_str());
    if (ZB().id.soc) {
        COM_StoreLine(("POD.LEVEL SOC " + Volts(g_pods[2])).c_str());
    } else {
        COM_StoreLine(("POD.LEVEL 32-47 " + Volts(g_pods[2])).c_str());
        COM_StoreLine(("POD.LEVEL 48-63 " + Volts(g_pods[3])).c_str());
    }
    COM_StoreBlankLine();
    return 1;
}
