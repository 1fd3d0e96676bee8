/*
 * Keeps one copy of the display's facts for the whole program and derives the double-byte flag
 * whenever it is replaced; the GUI mode is read back from the window system's flag, not from the
 * copy.
 */
#include "win/display/screen_state.h"

#include "win/window_system.h"

namespace {
WinDisplayInfo g_display;
bool g_doubleByte = false;
}

void WIN_SetDisplayInfo(const WinDisplayInfo& info) {
    g_display = info;
    g_doubleByte = false;
    for (unsigned char flag : info.leadBytes) g_doubleByte = g_doubleByte || flag != 0;
    WIN_SetGuiMode(info.gui);
}
const WinDisplayInfo& WIN_DisplayInfo() { return g_display; }
int WIN_DisplayVersion() { return g_display.version; }
bool WIN_DisplayGui() { return WIN_GuiMode(); }
void WIN_ResetDisplayInfo() { WIN_SetDisplayInfo(WinDisplayInfo{}); }
bool WIN_DoubleByteInUse() { return g_doubleByte; }
