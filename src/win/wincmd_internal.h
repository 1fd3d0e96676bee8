// The window commands' shared pieces: the handlers of the later commands (listed in the command
// table of wincmd.cpp), named windows and the pending column layout.
#pragma once

#include <cstdint>
#include <vector>

#include "core/cmd.h"
#include "win/display/screen_state.h"

struct WindowRecord;

int WIN_CmdWinBack(CommandValue);
int WIN_CmdWinResist(CommandValue);
int WIN_CmdWinPrint(CommandValue);
int WIN_CmdWinFont(CommandValue);
int WIN_CmdWinTrans(CommandValue);
int WIN_CmdWinFind(CommandValue);
int WIN_CmdWinTabs(CommandValue);
int WIN_CmdWinDuplicate(CommandValue);
int WIN_CmdWinTop(CommandValue);
int WIN_CmdWinPan(CommandValue);
int WIN_CmdWinResize(CommandValue);
int WIN_CmdWinPrt(CommandValue);
int WIN_CmdCmdPos(CommandValue);
int WIN_CmdFramePos(CommandValue);
// WINFIND's options.
int WIN_FindOptionBack(CommandValue);
int WIN_FindOptionCase(CommandValue);

// Runs the rest of the line as a command with the creation prefix flags for its window.
int WIN_RunUnderPrefix(int prefix);
// The state keywords behind the sizes of WinPOS, CmdPOS and FramePOS.
const CommandEntry* WIN_PositionStateTable();

// A window by its name (letters in either case), null when none.
WindowRecord* WIN_FindNamedWindow(const char* name);
// The named window, or the front-most one of the page without a name, made current;
// "#com_nowindow" / "#com_notfnd" unless optional.
WindowRecord* WIN_SelectNamedWindow(const char* name, bool optional);
// Redraws a window at once (not a frozen one).
void WIN_RedrawWindowNow(WindowRecord* window);
// WinTABS: the column widths for the next window that has a column layout.
void WIN_SetNextColumnLayout(const std::vector<std::int32_t>& tabs);
bool WIN_TakeNextColumnLayout(WindowRecord* window);
void WIN_ForgetFindWindow(const WindowRecord* window);
void WIN_ResetWindowCommandState();

inline bool WIN_DisplayLayoutFlag() { return WIN_DisplayInfo().layoutFlag; }
