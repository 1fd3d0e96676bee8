// The least of the display's state that window records, the list writer and the screen update
// need: the mode, the display version and the screen and cell sizes. Display start-up fills it
// from the capability answer through WIN_SetDisplayInfo.
#pragma once

struct WinDisplayInfo {
    bool gui = true;              // GUI mode (else character mode)
    int version = 66;
    int columns = 80, lines = 25;         // screen size in cells
    int maxColumns = 0, maxLines = 0;     // the largest screen the display takes (0: the size above)
    int cellWidth = 8, cellHeight = 16;   // font class 0
    int fontWidth[3] = {8, 8, 8};
    int fontHeight[3] = {16, 16, 16};
    int frameStyle = 0;           // character mode: nonzero draws frames around windows
    bool polled = false;          // character mode: lists go through the Host driver with input polling
    bool layoutFlag = false;      // the display lays out the command line and the frame itself
    int graphicRowOption = 1;     // low five bits of capability byte 77: 0 selects one-byte graphic cells
    unsigned char leadBytes[256] = {};   // nonzero: the byte starts a two-byte character
};

// Installs the display state; the mode goes to the window system's mode flag (WIN_GuiMode).
void WIN_SetDisplayInfo(const WinDisplayInfo& info);
const WinDisplayInfo& WIN_DisplayInfo();
int WIN_DisplayVersion();
bool WIN_DisplayGui();
void WIN_ResetDisplayInfo();
// Double-byte characters are in use when any lead-byte flag is set.
bool WIN_DoubleByteInUse();   // the defaults above: GUI mode, version 66, 80 x 25
