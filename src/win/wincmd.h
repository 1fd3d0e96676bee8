// The window commands of the general command table: the placement of the next window (WinPOS),
// the Win and WinFreeze creation prefixes, WinCLEAR and the WinPAGE group. These are the commands that the
// settings lines of STOre's window items replay.
#pragma once

#include "core/cmd.h"

// The include record's table: the window commands (label " windows ").
const CommandEntry* WIN_WindowCommandTable();

// A page name compared with the page records: blank-padded or cut to 9 characters.
void WIN_PadPageName(const char* name, char* padded /* 10 bytes */);
// The index of the page of that (unpadded) name, -1 when none.
int WIN_FindPage(const char* name);

struct WindowRecord;
// WinPAGE.List: the window of the page names; selecting a line selects that page, the line
// behind the last page creates one.
WindowRecord* WIN_OpenPageList();
