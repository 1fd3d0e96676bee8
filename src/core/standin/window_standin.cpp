#include "core/standin/window_standin.h"
#include "core/timing.h"

#include "core/standin/standin_log.h"
#include "win/display/dlist.h"
#include "win/display/update.h"
#include "win/page.h"
#include "win/window.h"
#include "win/winmgr.h"

namespace {

struct WindowStandin {
    bool gui = true;
    std::uint32_t stateWord = 0;
};
WindowStandin g_win;

}  // namespace

bool WIN_GuiMode() { return g_win.gui; }
void WIN_SetGuiMode(bool on) { g_win.gui = on; }
std::uint32_t WIN_StateWord() { return g_win.stateWord; }
void WIN_SetStateWord(std::uint32_t word) { g_win.stateWord = word; }

void WIN_InitWindowSystem() {
    STANDIN_Note("win-init");
    WIN_InitWindowRecords();
    WIN_StartDisplay();
    WIN_ResetPages();   // again, now that the display can be sent the page list
    AREA_ResetAll();
}
void WIN_FlushDisplay() { STANDIN_Note("display-flush"); }
void WIN_SendDisplayHandshake() {
    STANDIN_Note("display-handshake");
    WIN_RequestDisplaySync();
}
void WIN_WaitForDisplay() { WIN_WaitRequestsDone(); }
void WIN_ForceRedraw() {
    STANDIN_Note("force-redraw");
    WIN_ForceFullRedraw();
}
void WIN_SetBusy() {
    STANDIN_Note("display-busy");
    WIN_SetBusyMode();
}
void WIN_TrackMarking() { STANDIN_Note("track-marking"); }
void WIN_UpdateScreen() {
    STANDIN_Note("screen-update");
    WIN_RefreshScreen();
}
std::uint32_t WIN_LastDisplayListTime() { return WIN_LastSubmitTick(); }
void WIN_ClearScreen() { STANDIN_Note("clear-screen"); }
void WIN_ComputeMarkHighlight() {}
void WIN_ClearPendingEventHandler() {}
void WIN_RedrawPrompt() {}

void WIN_ResetStandin() {
    g_win = WindowStandin{};
    AREA_ResetForTests();
    WIN_ResetEventQueue();
    WIN_ResetMessageLine();
    WIN_ResetGuiEvents();
    WIN_ResetWindowModes();
}
