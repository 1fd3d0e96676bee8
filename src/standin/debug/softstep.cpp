#include "standin/debug/softstep.h"

#include "debug/breakpoints.h"
#include "debug/go.h"
#include "link/target.h"
#include "link/emu_state.h"

namespace {
int g_stopKind = 0;
}

void EMU_SoftwareStep(std::uint32_t flags) { EMU_Go((flags & ~0xFu) | 3u); }
// Without the CPU's own classification the stop is looked up by the PC alone.
void EMU_ClassifyStop(int) {
    EMU_SetHitBreakpoint(nullptr);
    if (g_stopKind) {
        EMU_State().hitKind = g_stopKind;
        return;
    }
    LINK_ClassifyStopAtAddress(LINK_Registers(0).w[REG_XPC], 0);
}
int EMU_OnchipStepMoved() { return 0; }
void EMU_StandinSetStopKind(int hitKind) { g_stopKind = hitKind; }
