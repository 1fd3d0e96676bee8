// The cursor of a window in pixel units.
#include "win/window.h"
#include "win/window_alloc.h"

namespace {

// Keeps an in-cell pixel offset per window slot, apart from the window record, and adds it to the
// cursor's cell position when a pixel position is asked for.
struct CellOffset {
    int x = 0, y = 0;
};
CellOffset g_offset[WIN_MAX_WINDOWS];   // by slot id

// Guards every index into the offset table; a fresh record's slotId is -1.
bool ValidSlot(const WindowRecord* w) { return w && w->slotId >= 0 && w->slotId < WIN_MAX_WINDOWS; }

// Multiplies before dividing to keep the fraction: cell 3, offset 5, half 4, full 8 gives 12 + 20
// / 8 = 14.
int Scaled(int cell, int offset, int half, int full) { return cell * half + (full > 0 ? offset * half / full : 0); }

}  // namespace

void WIN_SetCursorCellOffset(const WindowRecord* w, int x, int y) {
    if (ValidSlot(w)) g_offset[w->slotId] = CellOffset{x, y};
}

int WIN_CursorCellOffsetX(const WindowRecord* w) { return ValidSlot(w) ? g_offset[w->slotId].x : 0; }
int WIN_CursorCellOffsetY(const WindowRecord* w) { return ValidSlot(w) ? g_offset[w->slotId].y : 0; }

int WIN_CursorPixelX(const WindowRecord* w) {
    if (!ValidSlot(w)) return 0;
    return Scaled(w->cursorColumn, g_offset[w->slotId].x, w->halfCellWidth, w->cellWidth);
}

int WIN_CursorPixelY(const WindowRecord* w) {
    if (!ValidSlot(w)) return 0;
    return Scaled(w->cursorLine, g_offset[w->slotId].y, w->halfCellHeight, w->cellHeight);
}
