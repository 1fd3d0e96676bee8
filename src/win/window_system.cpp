// The window system's start, display hand-shake and wait, forced redraw and screen update.
#include "win/window_system.h"

#include <string>

#include "core/cmd.h"
#include "core/timing.h"

#include "win/display/dlist.h"
#include "win/display/screen_state.h"
#include "win/display/startup.h"
#include "win/display/update.h"
#include "win/marks.h"
#include "win/page.h"
#include "win/window.h"
#include "win/winmgr.h"

namespace {

struct WindowSystemState {
    bool gui = true;
    std::uint32_t stateWord = 0;
    std::string sentPrompt;   // the prompt the GUI command line shows
};
WindowSystemState g_win;

}  // namespace

bool WIN_GuiMode() { return g_win.gui; }
void WIN_SetGuiMode(bool on) { g_win.gui = on; }
std::uint32_t WIN_StateWord() { return g_win.stateWord; }
void WIN_SetStateWord(std::uint32_t word) { g_win.stateWord = word; }

void WIN_InitWindowSystem() {
    WIN_InitWindowRecords();
    WIN_StartDisplay();
    WIN_ResetPages();   // again, now that the display can be sent the page list
    AREA_ResetAll();
}
void WIN_FlushDisplay() {}
void WIN_SendDisplayHandshake() {
    WIN_RequestDisplaySync();
}
void WIN_WaitForDisplay() { WIN_WaitRequestsDone(); }
void WIN_ForceRedraw() {
    WIN_ForceFullRedraw();
}
void WIN_SetBusy() {
    WIN_SetBusyMode();
}
void WIN_TrackMarking() {}
void WIN_UpdateScreen() {
    WIN_RefreshScreen();
}
std::uint32_t WIN_LastDisplayListTime() { return WIN_LastSubmitTick(); }
void WIN_ClearScreen() {}
void WIN_ComputeMarkHighlight() {
    // Character mode: the tagged run under the cursor, when the cursor moved since the last one.
    if (WIN_DisplayGui() || !WIN_MarkHighlightState().requested) return;
    const WinScreenState& s = WIN_Screen();
    if (s.image.empty() || s.cursorLine < 0 || s.cursorLine >= s.lines) return;
    WIN_ComputeMarkHighlight(s.image.data() + static_cast<std::size_t>(s.cursorLine * s.columns), s.columns, s.cursorColumn,
                             s.cursorLine);
}
void WIN_ClearPendingEventHandler() {}
// In GUI mode the prompt is the front end's: a prompt that changed (another device took the command
// line) is sent to its command-line window.
void WIN_RedrawPrompt() {
    if (!WIN_DisplayGui()) return;
    const char* prompt = CBF_PromptBuffer();
    if (g_win.sentPrompt == prompt) return;
    g_win.sentPrompt = prompt;
    WIN_SendCommandLine(DL_COMMAND_PROMPT, prompt, "", 0);
}

void WIN_ResetWindowSystem() {
    g_win = WindowSystemState{};
    AREA_ResetForTests();
    WIN_ResetEventQueue();
    WIN_ResetMessageLine();
    WIN_ResetGuiEvents();
    WIN_ResetWindowModes();
}
