#include "win/display/screen_state.h"

#include "core/standin/window_standin.h"

namespace {
WinDisplayInfo g_display;
}

void WIN_SetDisplayInfo(const WinDisplayInfo& info) {
    g_display = info;
    WIN_SetGuiMode(info.gui);
}
const WinDisplayInfo& WIN_DisplayInfo() { return g_display; }
int WIN_DisplayVersion() { return g_display.version; }
bool WIN_DisplayGui() { return WIN_GuiMode(); }
void WIN_ResetDisplayInfo() { WIN_SetDisplayInfo(WinDisplayInfo{}); }
