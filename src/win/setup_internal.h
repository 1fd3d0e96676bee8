// The SETUP commands of the screen, the driver window and the colour window; the group's table in
// setup.cpp dispatches to them.
#pragma once

#include "core/cmd.h"
#include "win/setup.h"

// "<what>ON" or "<what>OFF" on the message line.
void SETUP_ShowOnOff(const char* what, bool on);

int SETUP_ReSize(CommandValue);
int SETUP_Softkey(CommandValue);
int SETUP_SoftName(CommandValue);
int SETUP_ScreenMode(CommandValue);
int SETUP_BarMode(CommandValue);
int SETUP_AsciiText(CommandValue);
int SETUP_TrackMode(CommandValue);
int SETUP_PullDown(CommandValue);
int SETUP_Driver(CommandValue);
// The colour window over the palette; its buttons run SETUP.COLOR or ask the GUI for a colour.
void SETUP_OpenColourWindow();
// A palette entry changed: the configuration file's section rewritten, the SCREEN driver given
// the palette, the screen redrawn.
void SETUP_SetColour(int index, const SetupColour& colour);
// Changes with every change of the palette.
unsigned SETUP_PaletteGeneration();
