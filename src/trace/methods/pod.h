// The input thresholds of the logic-analyzer probe's four pods and of the bus integrator's pods:
// the POD group, its window and its STOre lines.
#pragma once
#include <cstdint>

#include "core/cmd.h"

inline constexpr int POD_PROBE_PODS = 4, POD_INTEGRATOR_SLOTS = 16;
inline constexpr std::uint32_t POD_PROBE_DEFAULT = 36, POD_PROBE_LOW = 26, POD_INTEGRATOR_DEFAULT = 64;
// The probe kind whose pods have no thresholds.
inline constexpr int POD_PROBE_WITHOUT_THRESHOLDS = 16;

struct PodLevels {
    std::uint32_t probe[POD_PROBE_PODS];
    std::uint32_t integrator[POD_INTEGRATOR_SLOTS];
};

// What the probe and integrator units report of themselves (until they do: the probe with
// threshold pods in its plain layout, no integrator; a probe found absent shows no pods), and
// their live inputs: a record of the current levels of the pods' lines, 0 when the unit does not
// answer.
struct TraceRecord;
struct PodUnits {
    int probeKind = 0;
    bool socLayout = false;
    bool integrator = false;
    bool probe = true;
    int (*probeLive)(TraceRecord* out) = nullptr;
    int (*integratorLive)(TraceRecord* out) = nullptr;
};

PodLevels& POD_Levels();
PodUnits& POD_Units();
void POD_ResetLevels();
int POD_Group(CommandValue);
int POD_StoreSettings(CommandValue);
void POD_ResetForTests();
