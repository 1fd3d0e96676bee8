// Screen-level services around the screen image: the cursor highlight of a range of cells, the
// character image of the whole screen that printing reads in GUI mode, the character-mode screen
// clear, and showing the prompt again.
#pragma once

#include "win/display/update_char.h"
#include "win/output.h"

// Toggles the cursor highlight (bit 0x100) of columns first..last of one line of the screen image;
// cells outside the screen are left out.
void WIN_MarkScreenRange(int firstColumn, int lastColumn, int line);
// GUI mode: composes every shown window, back to front, into a character image of the screen
// (columns x lines cells, blank elsewhere; graphic cells name their window as in character mode)
// and returns it. In character mode the screen image already is that and is returned as it is.
// Null when there is no screen size.
const ScreenCell* WIN_BuildScreenImage();
// GUI mode: releases the image again. Character mode: nothing.
void WIN_FreeScreenImage();
// Character mode: the pending screen mode (opcode 33) and the cursor state as a final list of its
// own, the display polled around it; afterwards no request is in flight and the input event queue
// starts empty.
void WIN_SendScreenClear();
// Lays out the screen: the window area (GUI mode the whole screen; character mode from line 1,
// above the command line, the message line and the bottom softkey line) and the softkey fields of
// the softkey line, which it returns.
WinSoftkeyLayout WIN_LayoutSoftkeys();
// Shows the prompt and moves the command-line cursor behind the text.
void WIN_RedrawPromptAndCursor();
