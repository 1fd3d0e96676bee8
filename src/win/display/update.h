// The screen update: compares each window's cells with what the display last received and sends
// only the differences, as display lists.
#pragma once

#include <cstdint>

#include "win/output.h"
#include "win/window.h"

void WIN_RefreshScreen();
void WIN_UpdateGuiScreen();
void WIN_UpdateGuiWindow(WindowRecord* window);
void WIN_SendWindowContents(WindowRecord* window);
// Compares one visible line (window line `line`, buffer line and column of its first cell).
void WIN_DiffWindowLine(WindowRecord* window, int line, int bufferLine, int bufferColumn, int width);
// The same when double-byte characters may be in the line: a changed lead byte sends the whole
// visible line, so that the display always receives both bytes of a character.
void WIN_DiffWindowLineDbcs(WindowRecord* window, int line, int bufferLine, int bufferColumn, int width);
// Message line cells: opcode 37 into the update list when they differ from the last ones sent.
void WIN_SendMessageLine(const ScreenCell* cells, int count);
// Both scroll bars (opcode 33) into the update list, each when its values or the zoom step changed.
void WIN_WriteScrollBars(WindowRecord* window);
// Column stops of a window's column layout (opcode 62) into the update list.
void WIN_WriteColumnStops(WindowRecord* window);
// The local menu (opcode 39) into the list being built, and as a list of its own.
void WIN_WriteLocalMenu(WindowRecord* window);
void WIN_SendLocalMenu(WindowRecord* window);
// Softkey labels of a window (opcode 45) or of the main softkey line (window null, opcode 32) into
// the update list, when a flag byte or the first 19 characters of a label differ from `previous`,
// which then takes the new labels. Returns true when they were sent.
struct WinSoftkeyCopy {
    int flags = -1;
    char label[20] = {};
};
bool WIN_SendSoftkeyLabels(WindowRecord* window, const LocalMenuEntry* softkeys, WinSoftkeyCopy* previous,
                           int count);
// The frame's status bar (opcode 21) into the update list: its layout when the segment widths
// (zero-terminated) differ from the last ones sent (then every segment counts as changed), part 0
// (the information line) when its text changed, and each changed segment with its attribute.
// `texts` holds the segment texts one after the other, each as wide as its segment.
void WIN_WriteStatusLine(const char* part0, const std::uint8_t* widths, const std::uint8_t* attributes,
                         const char* texts);
// The frame's parts of a GUI update (progress, status bar, message line, main softkeys) into the
// update list, each when it changed.
void WIN_WriteFrameParts();
void WIN_ResetFrameParts();
void WIN_ResetScreenUpdate();   // forgets the message line last sent
