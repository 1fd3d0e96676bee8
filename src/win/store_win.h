// Settings lines of one window: the default store procedures a window record points at.
#pragma once

#include "core/cmd.h"

struct WindowRecord;

// "WINPOS x y width height fixed-columns header-lines name [NORMAL|ICONIC] ["title"]" and the
// command that re-creates the window (its title without the command-line prompt, "wf." when
// frozen; none when the title holds no ':').
void COM_StoreWinPos(WindowRecord* window);
void COM_StoreWindowPosPan(WindowRecord* window);   // and WINPAN when scrolled
void COM_StoreWindowPan(WindowRecord* window);      // and a blank line
void COM_StoreWindowLine(WindowRecord* window);     // WINPOS, command, a blank line

// The Win and WinPAGE items of the general device's STOre.
int COM_StoreWinItem(CommandValue);
int COM_StoreWinPageItem(CommandValue);
