#include "standin/debug/softstep.h"

#include "debug/go.h"
#include "link/emu_state.h"

namespace {
int g_stopKind = 0;
}

void EMU_SoftwareStep(std::uint32_t flags) { EMU_Go((flags & ~0xFu) | 3u); }
void EMU_ClassifyStop(int) { EMU_State().hitKind = g_stopKind; }
int EMU_OnchipStepMoved() { return 0; }
void EMU_StandinSetStopKind(int hitKind) { g_stopKind = hitKind; }
