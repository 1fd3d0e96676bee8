// The screen update: compares each window's cells with what the display last received and sends
// only the differences, as display lists.
#pragma once

#include "win/output.h"

struct WindowRecord;

void WIN_RefreshScreen();
void WIN_UpdateGuiScreen();
void WIN_UpdateGuiWindow(WindowRecord* window);
void WIN_SendWindowContents(WindowRecord* window);
// Compares one visible line (window line `line`, buffer line and column of its first cell).
void WIN_DiffWindowLine(WindowRecord* window, int line, int bufferLine, int bufferColumn, int width);
// Message line cells: opcode 37 into the update list when they differ from the last ones sent.
void WIN_SendMessageLine(const ScreenCell* cells, int count);
// Column stops of a window's column layout (opcode 62) into the update list.
void WIN_WriteColumnStops(WindowRecord* window);
// The local menu (opcode 39) into the list being built, and as a list of its own.
void WIN_WriteLocalMenu(WindowRecord* window);
void WIN_SendLocalMenu(WindowRecord* window);
void WIN_ResetScreenUpdate();   // forgets the message line last sent
