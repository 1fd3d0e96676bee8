// What the window manager's own files share: the softkey tables of the modes and the texts the
// information line shows for them.
#pragma once

#include <string>

#include "core/cmd.h"

struct WindowRecord;

// The window-mode softkeys with their labels brought up to date for the window and mode.
const CommandEntry* WIN_WindowModeSoftkeys(WindowRecord* window, int mode);
const CommandEntry* WIN_MarkingSoftkeys();
const CommandEntry* WIN_WinFindSoftkeys();
// "move window" / "change window", the freeze state, the name, "automatic" / "manual".
std::string WIN_ModeInfoText(const WindowRecord* window, int mode);
bool WIN_NeighboursFollow();
bool WIN_PanByMouse();
void WIN_ResetModeSoftkeys();
// Replaces the softkeys of the mode in force (the WinFIND keys after a further second press).
