#include "standin/link/debug/onchip.h"

namespace {
OnchipRoutine g_onchip = nullptr;
}

OnchipRoutine EMU_OnchipRoutine() { return g_onchip; }
void EMU_OnchipClassifyRange(std::uint32_t*, std::uint32_t*, std::uint32_t*) {}
OnchipRoutine EMU_HardwareRoutine() { return nullptr; }
void EMU_OnchipReset() {}
void EMU_StandinSetOnchipRoutine(OnchipRoutine routine) { g_onchip = routine; }
