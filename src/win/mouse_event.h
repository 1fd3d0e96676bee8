// The mouse event of a GUI child window (GuiEvent 0x620B).
#pragma once

// The window of the slot becomes current and active; x, y (pixels in the window) give the cursor's
// body column and line and its offsets inside the cell; the window procedure gets the messages of
// the mouse kind. Events for slots without a window are ignored.
void WIN_HandleMouseEvent(int slot, int kind, int x, int y);
