// Steps and variants of window creation, and the cursor of a graphic window in pixel units.
#pragma once

#include <cstddef>

struct WindowRecord;

// The allocation step of creation: "#win_toomany" when 127 windows exist; else a zeroed record with
// the extension (rounded up to 4 bytes) and cellCount cells (twice in GUI mode), the lowest free
// slot id, in front of the list and current.
WindowRecord* WIN_AllocWindowRecord(int extensionSize, std::size_t cellCount);
// WIN_CreateWindow without flags, with the STOre writer that adds the scroll position ("WINPAN").
WindowRecord* WIN_CreateWindowWithViewProc(int fixedColumns, int headerLines, int creatorValue1, int creatorValue2,
                                           int extensionSize);

// The cursor's offsets inside its cell in pixels (set by the GUI mouse event).
void WIN_SetCursorCellOffset(const WindowRecord* window, int x, int y);
int WIN_CursorCellOffsetX(const WindowRecord* window);
int WIN_CursorCellOffsetY(const WindowRecord* window);
// The cursor in a graphic window's pixel units: body column x half cell width + in-cell offset x
// half cell width / cell width (the line likewise).
int WIN_CursorPixelX(const WindowRecord* window);
int WIN_CursorPixelY(const WindowRecord* window);
