// The window system's steps that the main loop and the start-up call: start, display hand-shake
// and wait, forced redraw, screen update; its mode words.
#pragma once
#include <cstdint>
#include <string>

#include "win/display/startup.h"
#include "win/guievent.h"
#include "win/input_queue.h"
#include "win/msgline.h"
#include "win/refresh.h"
#include "win/winmgr.h"

#include "win/area.h"

// ---- Window system steps the core calls -----------------------------------------------------
bool WIN_GuiMode();
void WIN_SetGuiMode(bool on);
std::uint32_t WIN_StateWord();
void WIN_SetStateWord(std::uint32_t word);
void WIN_InitWindowSystem();
void WIN_FlushDisplay();
void WIN_SendDisplayHandshake();
void WIN_WaitForDisplay();
void WIN_ForceRedraw();
void WIN_SetBusy();
void WIN_TrackMarking();
void WIN_UpdateScreen();
std::uint32_t WIN_LastDisplayListTime();  // tick of the last display list sent
void WIN_ClearScreen();
void WIN_ComputeMarkHighlight();
void WIN_ClearPendingEventHandler();
void WIN_RedrawPrompt();
// Tests: empty queue and message line, counters 0, GUI mode, no sinks kept.
void WIN_ResetWindowSystem();
