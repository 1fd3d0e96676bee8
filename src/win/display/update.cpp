// GUI screen update: every shown window's changed cells as opcode 31, with the window-level
// opcodes that go with them, in one update list continued as often as the block size needs.
#include "win/display/update.h"

#include <algorithm>
#include <vector>

#include "win/display/dlist.h"
#include "win/display/screen_state.h"
#include "win/window.h"

namespace {

struct UpdateState {
    std::vector<ScreenCell> messageLine;   // last sent
    bool messageSent = false;
};
UpdateState g_up;

void ContinueWhenFull() {
    if (WIN_ListNearlyFull()) WIN_SendUpdate(0);
}

bool GapBridgeable(const ScreenCell* prev, int from, int to) {
    const int attribute = WIN_StreamAttribute();
    if (attribute < 0 || (attribute & 0xFF) >= 0xF0) return false;
    for (int c = from; c < to; ++c) {
        if (WIN_CellAttribute16(prev[c]) != attribute) return false;
    }
    return true;
}

void SendTextCell(ScreenCell cell) {
    const std::uint16_t attribute = WIN_CellAttribute16(cell);
    if (attribute != WIN_StreamAttribute()) WIN_EmitAttributeChange(attribute);
    WIN_EmitUpdateValue(WIN_CellChar(cell));
}

// The window's title-state bits as the display shows them.
std::uint32_t TitleState(const WindowRecord* w) {
    std::uint32_t bits = w->freeze ? 1 : 0;
    if (w->activity == 2) bits |= 2;
    if (WIN_DisplayVersion() >= 50 && w->trans) bits |= 8;
    return bits;
}

bool ShowsCells(const WindowRecord* w) {
    return !(w->creationFlags & WIN_CF_FORM) || (w->creationFlags & 0x68);
}

}  // namespace

void WIN_ResetScreenUpdate() { g_up = UpdateState{}; }

void WIN_DiffWindowLine(WindowRecord* w, int line, int bufferLine, int bufferColumn, int width) {
    const long offset = static_cast<long>(bufferLine) * w->bufferColumns + bufferColumn;
    ScreenCell* cur = w->cells + offset;
    ScreenCell* prev = w->previousCells + offset;
    for (int c = 0; c < width; ++c) {
        if (cur[c] == prev[c]) continue;
        const bool sameLine = WIN_StreamLastLine() == line;
        const int last = WIN_StreamLastColumn();
        if (!(sameLine && last == c - 1)) {
            const int gap = c - last - 1;
            if (sameLine && gap >= 1 && gap <= 3 && GapBridgeable(prev, last + 1, c)) {
                for (int g = last + 1; g < c; ++g) WIN_EmitUpdateValue(WIN_CellChar(prev[g]));
            } else {
                WIN_EmitPosition(c, line);
            }
        }
        SendTextCell(cur[c]);
        prev[c] = cur[c];
        WIN_NoteEmittedCell(c, line);
    }
}

void WIN_SendWindowContents(WindowRecord* w) {
    if (!w->previousCells) return;
    WIN_ListPut8(DL_CONTENTS);
    WIN_ListPut8(w->slotId);
    WIN_SetContinuationSlot(w->slotId);
    WIN_ResetUpdateState();
    std::size_t mark = WIN_ListLength();
    auto flush = [&] {
        if (!WIN_ListNearlyFull()) return;
        WIN_SendUpdate(0);
        mark = WIN_ListLength();
    };
    flush();
    const int bufferLine0 = w->maxHeaderLines - w->geometry.headerLines;
    const int bufferColumn = w->maxFixedColumns - w->geometry.fixedColumns;
    int height = w->geometry.height, width = w->geometry.width;
    if (height > w->bufferLines - bufferLine0) height = w->bufferLines - bufferLine0;
    if (width > w->bufferColumns - bufferColumn) width = w->bufferColumns - bufferColumn;
    for (int l = 0; l < height; ++l) {
        WIN_DiffWindowLine(w, l, bufferLine0 + l, bufferColumn, width);
        flush();
    }
    WIN_FlushRunLength();
    if (WIN_ListLength() == mark) {
        WIN_ListUnwrite(2);
    } else {
        WIN_ListPut8(DL_END_PAINT);
    }
}

void WIN_WriteColumnStops(WindowRecord* w) {
    WIN_ListPut8(DL_COLUMN_STOPS);
    WIN_ListPut8(w->slotId);
    int x = -w->scrollColumn;
    for (std::int32_t width : w->columnLayout) {
        if (width == -1) break;
        x += width & 0x7FFFFFFF;
        if (width & 0x80000000) continue;
        WIN_ListPut8(x < 0 || x > 254 ? 254 : x);
    }
    WIN_ListPut8(255);
}

void WIN_UpdateGuiWindow(WindowRecord* w) {
    if (w->changeFlags & WIN_CH_LOCAL_MENU) {
        WIN_WriteLocalMenu(w);
        w->changeFlags &= ~WIN_CH_LOCAL_MENU;
    }
    if (!(w->changeFlags & 0x31800)) return;
    w->changeFlags &= ~(WIN_CH_STATE1 | WIN_CH_STATE2);
    const std::uint32_t bits = TitleState(w);
    if (bits != w->displayState) {
        WIN_ListPut8(DL_TITLE_STATE);
        WIN_ListPut8(w->slotId);
        WIN_ListPut8(static_cast<int>(bits));
        w->displayState = bits;
    }
    if (ShowsCells(w)) {
        if (w->changeFlags & WIN_CH_FIXED_PARTS) {
            WIN_ListPut8(DL_FIXED_PARTS);
            WIN_ListPut8(w->slotId);
            WIN_ListPut8(3);
            WIN_ListPut8(w->geometry.fixedColumns);
            WIN_ListPut8(w->geometry.headerLines);
        }
        if ((w->changeFlags & WIN_CH_COLUMN_LAYOUT) && WIN_DisplayVersion() >= 38 && !w->columnLayout.empty()) {
            WIN_WriteColumnStops(w);
        }
        w->changeFlags &= ~(WIN_CH_FIXED_PARTS | WIN_CH_COLUMN_LAYOUT);
        ContinueWhenFull();
        WIN_SendWindowContents(w);
    }
    w->changeFlags &= ~(WIN_CH_FIXED_PARTS | WIN_CH_COLUMN_LAYOUT);
}

void WIN_SendMessageLine(const ScreenCell* cells, int count) {
    if (count < 0) count = 0;
    if (g_up.messageSent && static_cast<int>(g_up.messageLine.size()) == count &&
        std::equal(cells, cells + count, g_up.messageLine.begin())) {
        return;
    }
    g_up.messageLine.assign(cells, cells + count);
    g_up.messageSent = true;
    WIN_ListPut8(DL_MESSAGE_LINE);
    WIN_ListPut8(0);
    WIN_ResetUpdateState();
    for (int i = 0; i < count; ++i) SendTextCell(cells[i]);
    WIN_FlushRunLength();
    WIN_ListPut8(DL_END_PAINT);
}

void WIN_UpdateGuiScreen() {
    WIN_BeginDisplayList();
    WinPendingDisplay& p = WIN_PendingDisplay();
    if (p.flash && WIN_DisplayVersion() > 36) WIN_ListPut8(DL_FLASH);
    p.flash = false;
    if (p.hint) {
        WIN_ListPut8(DL_HINT);
        WIN_ListPut8(p.hintSlot);
        WIN_ListPutText(p.hintText);
        p.hint = false;
    }
    for (int i = WIN_WindowCount() - 1; i >= 0; --i) {
        WindowRecord* w = WIN_WindowAt(i);
        if (w->visibility || w->needsFullSend) continue;
        WIN_SetExtendedAttributes((w->creationFlags & WIN_CF_EXTENDED_ATTRIBUTES) && WIN_DisplayVersion() >= 64);
        WIN_UpdateGuiWindow(w);
        ContinueWhenFull();
    }
    WIN_SetExtendedAttributes(false);
    const int mode = static_cast<int>(WIN_InputModeWord() & 0x3F);
    if (mode != p.lastInputMode) {
        WIN_ListPut8(DL_INPUT_MODE);
        WIN_ListPut8(static_cast<int>(WIN_InputModeWord() & 0xFF));
        p.lastInputMode = mode;
    }
    WIN_SendUpdate(1);
}

void WIN_RefreshScreen() {
    if (WIN_DisplayGui()) {
        WIN_UpdateGuiScreen();
        return;
    }
    // Character mode keeps no composed screen image yet: the update only keeps the display in
    // step (an empty final list, sent by the writer's own rules).
    WIN_BeginDisplayList();
    WIN_ListPut8(DL_FIRST);
    WIN_SendUpdate(1);
}
