// The character-mode screen update: composition of the screen image and the update list that
// sends what differs from the shadow.
#include "win/display/update_char.h"
#include "win/charmouse.h"
#include "win/marks.h"
#include "win/window_system.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "win/display/diff_line.h"
#include "win/display/dlist.h"
#include "win/display/screen_state.h"
#include "win/display/scroll_request.h"
#include "win/display/startup.h"
#include "win/input_queue.h"

namespace {

// Window state to send (frame and contents), in a window's change flags and the global redraw flags.
constexpr std::uint32_t kComposeFlags = 0x1800;

struct CharUpdate {
    int sentColumn = -1, sentLine = -1;   // cursor cell the display last received
    int sentMode = -1;                    // input-mode byte last sent
    int sentX = -1, sentY = -1;           // relative pointer: pointer position last sent
    std::uint32_t placedDeadline = 0;     // the program's last cursor placement already sent
};
CharUpdate g_cu;

int ModeByte() {
    const std::uint32_t word = WIN_InputModeWord();
    int mode = static_cast<int>(word & 0x3F);
    if (WIN_AbsolutePointer() && !(word & 0x4000)) mode += 64;
    return mode;
}

void PutRectangle(std::size_t at, int right, int bottom, int left, int top) {
    std::uint8_t* p = WIN_ListStart() + at + 1;
    const int values[4] = {right, bottom, left, top};
    for (int v : values) {
        *p++ = static_cast<std::uint8_t>(v & 0xFF);
        *p++ = static_cast<std::uint8_t>((v >> 8) & 0xFF);
    }
}

// Removes the not yet filled rectangle opcode from the list, moving what follows it down.
void TakeBackRectangle(std::size_t at) {
    std::uint8_t* p = WIN_ListStart();
    const std::size_t end = WIN_ListLength();
    std::memmove(p + at, p + at + DL_CHAR_RECTANGLE_BYTES, end - at - DL_CHAR_RECTANGLE_BYTES);
    WIN_ListUnwrite(DL_CHAR_RECTANGLE_BYTES);
}

// The previous copy of the graphic data shown in each screen cell, as large per cell as the
// largest graphic cells seen; a new size starts from zeros.
std::vector<std::uint8_t> g_scratch;
std::size_t g_scratchCell = 0;

std::uint8_t* ScratchAt(int column, int line, std::size_t cellSize) {
    const WinScreenState& s = WIN_Screen();
    const std::size_t cells = static_cast<std::size_t>(s.columns) * static_cast<std::size_t>(s.lines);
    if (cellSize > g_scratchCell || g_scratch.size() != cells * g_scratchCell) {
        g_scratchCell = std::max(cellSize, g_scratchCell);
        g_scratch.assign(cells * g_scratchCell, 0);
    }
    return g_scratch.data() + (static_cast<std::size_t>(line) * static_cast<std::size_t>(s.columns) +
                               static_cast<std::size_t>(column)) * g_scratchCell;
}

// A run of equal graphic cells of the screen, sent by the procedure of the window the cells name.
int SendScreenGraphicRun(void* context, ScreenCell* cur, ScreenCell* prev, int c, std::size_t positionAt) {
    const int line = *static_cast<const int*>(context);
    const ScreenCell v = cur[c];
    WindowRecord* w = WIN_WindowBySlot(static_cast<int>(v & 0x7F));
    if (!w) return -1;
    const WindowGeometry& g = w->geometry;
    const bool valueChanged = ((v ^ prev[c]) & 0xFF7F) != 0;
    WinGraphicProc proc = w->graphicProcs[valueChanged ? 1 : 0];
    const int size = w->graphicCellSize;
    const int gl = w->maxHeaderLines - g.headerLines + line - g.line - w->maxHeaderLines;
    const int gc = w->maxFixedColumns - g.fixedColumns + c - g.column - w->maxFixedColumns;
    if (!proc || size <= 0 || gl < 0 || gc < 0) return -1;
    int e = c;
    while (e + 1 < g.column + g.width && e + 1 < WIN_Screen().columns && cur[e + 1] == v && prev[e + 1] != v &&
           (((v ^ prev[e + 1]) & 0xFF7F) != 0) == valueChanged) {
        ++e;
    }
    const std::size_t at = (static_cast<std::size_t>(gl) * static_cast<std::size_t>(w->bufferColumns) +
                            static_cast<std::size_t>(gc)) * static_cast<std::size_t>(size);
    if (at + static_cast<std::size_t>(e - c + 1) * static_cast<std::size_t>(size) > w->graphicBuffer.size()) return -1;
    std::uint8_t* previous = ScratchAt(c, line, static_cast<std::size_t>(size));
    for (int k = c; k <= e; ++k) prev[k] = cur[k];
    const std::size_t before = WIN_ListLength();
    proc(c, e, line, v, w->graphicBuffer.data() + at, previous, size, static_cast<int>(g_scratchCell), w);
    if (WIN_ListLength() == before && positionAt != WIN_NO_POSITION && before == positionAt + 3) {
        WIN_ListUnwrite(3);   // nothing to send: no stray position code
        WIN_NoteEmittedCell(-1, WIN_NO_LINE);
    } else {
        WIN_NoteEmittedCell(e, line);
    }
    return e;
}

}  // namespace

void WIN_ResetCharUpdate() {
    g_cu = CharUpdate{};
    g_scratch.clear();
    g_scratchCell = 0;
}

void WIN_RefreshCharScreen() {
    // What the display's replies reported since the last refresh.
    const WinDisplayDamage damage = WIN_DisplayDamage();
    WIN_ResetDisplayDamage();
    if (damage.newColumns > 0 && damage.newLines > 0) WIN_ResizeScreen(damage.newColumns, damage.newLines);
    if (damage.wholeScreen) WIN_InvalidateScreen();
    else if (damage.right >= 0) WIN_InvalidateRect(damage.right, damage.bottom, damage.left, damage.top);
    // A recorded body-scroll request is not carried out: the changed cells are sent instead.
    WIN_DiscardScrollRequest();
    const std::uint32_t global = WIN_RedrawFlags();
    if (global & WIN_RF_FRAMES) WIN_ClearScreenImage();
    // Back to front; once one window was drawn again, every window in front of it is too, so
    // that overlaps keep their order.
    bool compose = (global & kComposeFlags) != 0;
    for (int i = WIN_WindowCount() - 1; i >= 0; --i) {
        WindowRecord* w = WIN_WindowAt(i);
        if (w->visibility) continue;
        compose = compose || (w->changeFlags & kComposeFlags);
        if (!compose) continue;
        WIN_ComposeWindow(w);
        WIN_ComposeWindowMarks(w);
        w->changeFlags &= ~kComposeFlags;
    }
    WIN_PlanLineMarkMove();
    // Composed, the window list is on the screen as it stands.
    WIN_ClearRedrawFlags(kComposeFlags | WIN_RF_LIST);
    WIN_DrawBottomLines();
    // The mark of marking mode and the item highlight go onto the image for the send only.
    WIN_UpdateMark();
    WIN_ComputeMarkHighlight();
    WIN_ToggleScreenMarks();
    WIN_UpdateCharScreen();
    WIN_ToggleScreenMarks();
}

void WIN_DiffScreenLine(int line, int firstColumn, int lastColumn) {
    WinScreenState& s = WIN_Screen();
    if (line < 0 || line >= s.lines || s.image.empty() || s.shadow.size() != s.image.size()) return;
    if (firstColumn < 0) firstColumn = 0;
    if (lastColumn >= s.columns) lastColumn = s.columns - 1;
    const std::size_t offset = static_cast<std::size_t>(line) * static_cast<std::size_t>(s.columns);
    WIN_DiffCellLine(s.image.data() + offset, s.shadow.data() + offset, firstColumn, lastColumn, line,
                     SendScreenGraphicRun, &line);
}

bool WIN_CursorStateChanged() {
    const WinScreenState& s = WIN_Screen();
    return s.cursorColumn != g_cu.sentColumn || s.cursorLine != g_cu.sentLine || ModeByte() != g_cu.sentMode;
}

void WIN_SendCursorState() {
    const WinScreenState& s = WIN_Screen();
    const bool changed = WIN_CursorStateChanged();
    const int x = s.cursorColumn * s.cellWidth + s.cellOffsetX;
    const int y = s.cursorLine * s.cellHeight + s.cellOffsetY;
    if (WIN_AbsolutePointer()) {
        if (changed && (WIN_InputModeWord() & 0x4000)) {
            WIN_ListPut8(DL_CHAR_POINTER_POS);
            WIN_ListPut16(x);
            WIN_ListPut16(y);
        }
    } else {
        const int px = x < 0 ? 0 : x > s.pointerRight ? s.pointerRight : x;
        const int py = y < 0 ? 0 : y > s.pointerBottom ? s.pointerBottom : y;
        if (px != g_cu.sentX || py != g_cu.sentY) {
            // Untouched by typing, the display's own pointer stays where the user left it and
            // only follows the move.
            if (WIN_NothingTyped() && g_cu.sentX >= 0) {
                WIN_ListPut8(DL_CHAR_POINTER_MOVE);
                WIN_ListPut16((px - g_cu.sentX) & 0xFFFF);
                WIN_ListPut16((py - g_cu.sentY) & 0xFFFF);
            } else {
                WIN_ListPut8(DL_CHAR_POINTER_POS);
                WIN_ListPut16(px);
                WIN_ListPut16(py);
            }
            g_cu.sentX = px;
            g_cu.sentY = py;
        }
    }
    const int mode = ModeByte();
    WIN_ListPut8(DL_INPUT_MODE);
    WIN_ListPut8(mode);
    g_cu.sentColumn = s.cursorColumn;
    g_cu.sentLine = s.cursorLine;
    g_cu.sentMode = mode;
}

void WIN_UpdateCharScreen() {
    WinScreenState& s = WIN_Screen();
    if (!WIN_DisplayInfo().polled) WIN_DisplayPoll();
    WIN_BeginDisplayList();
    WIN_ListPut8(DL_FIRST);
    // The changed rectangle is known only at the end: placeholders now, filled in below.
    std::size_t rectangleAt = WIN_ListLength();
    bool rectangleOpen = true;
    WIN_ListPut8(DL_CHAR_RECTANGLE);
    for (int i = 0; i < 4; ++i) WIN_ListPut16(DL_CHAR_RECTANGLE_UNSET);
    if (s.sendPointerRange && !WIN_AbsolutePointer()) {
        WIN_ListPut8(DL_CHAR_POINTER_RANGE);
        WIN_ListPut16(s.pointerRight);
        WIN_ListPut16(s.pointerBottom);
        WIN_ListPut16(0);
        WIN_ListPut16(0);
        s.sendPointerRange = false;
    }
    // A line mark that the display moves itself.
    WIN_EmitLineMarkMove();
    WIN_ListPut8(DL_PAINT);
    WIN_ResetUpdateState();
    int first = INT_MAX, last = -1;
    for (int l = 0; l < s.lines; ++l) {
        const std::size_t before = WIN_ListLength();
        WIN_DiffScreenLine(l, 0, s.columns - 1);
        if (WIN_ListLength() != before) {
            if (l < first) first = l;
            last = l;
        }
        if (WIN_ListNearlyFull()) {
            // The rest continues in further lists; the first one claims the whole screen.
            if (rectangleOpen) PutRectangle(rectangleAt, s.pixelWidth - 1, s.pixelHeight - 1, 0, 0);
            rectangleOpen = false;
            WIN_SendUpdate(0);
            WIN_ListPut8(DL_PAINT);
        }
    }
    WIN_FlushRunLength();
    if (last < 0) {
        WIN_ListUnwrite(1);   // the empty paint list
        if (rectangleOpen) TakeBackRectangle(rectangleAt);
        if (WIN_CursorStateChanged()) WIN_SendCursorState();
    } else {
        WIN_ListPut8(DL_END_PAINT);
        if (rectangleOpen) {
            PutRectangle(rectangleAt, s.pixelWidth - 1, (last + 1) * s.cellHeight - 1, 0, first * s.cellHeight);
        }
        WIN_SendCursorState();
    }
    if (WIN_AbsolutePointer() && s.cursorDeadline != g_cu.placedDeadline) {
        WIN_ListPut8(DL_CHAR_CURSOR);
        WIN_ListPut16(s.cursorColumn * s.cellWidth + s.cellWidth / 2);
        WIN_ListPut16(s.cursorLine * s.cellHeight + s.cellHeight / 2);
        g_cu.placedDeadline = s.cursorDeadline;
    }
    WIN_SendUpdate(1);
}
