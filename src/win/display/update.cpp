// GUI screen update: every shown window's changed cells as opcode 31, with the window-level
// opcodes that go with them, in one update list continued as often as the block size needs.
#include "win/display/update.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/cmd.h"
#include "core/history.h"
#include "script/vlq.h"
#include "win/display/diff_line.h"
#include "win/display/dlist.h"
#include "win/display/palette_field.h"
#include "win/display/scroll_request.h"
#include "win/display/screen_state.h"
#include "win/display/update_char.h"
#include "win/form.h"
#include "win/marks.h"
#include "win/window.h"
#include "win/winmgr.h"

namespace {

// What the display last received for the message line and the status bar, kept so that unchanged
// parts are not sent again. The two Sent flags tell "never sent" from "sent empty": without them
// an empty first message line would compare equal to the empty vector and never go out.
struct UpdateState {
    std::vector<ScreenCell> messageLine;   // last sent
    bool messageSent = false;
    std::string statusPart0;
    bool statusSent = false;
    std::vector<std::uint8_t> statusWidths;
    // Indexed like statusWidths; WIN_WriteStatusLine replaces both together, so the sizes match.
    std::vector<std::string> statusSegments;
};
UpdateState g_up;

// Between windows no paint list is open: the list goes on in the next one without a window.
void ContinueWhenFull() {
    if (WIN_ListNearlyFull()) WIN_SendUpdate(2);
}

void SendTextCell(ScreenCell cell) { WIN_EmitTextCell(cell); }

// The window's title-state bits as the display shows them.
std::uint32_t TitleState(const WindowRecord* w) {
    std::uint32_t bits = w->freeze ? DL_TITLE_FROZEN : 0;
    if (w->activity == 2) bits |= DL_TITLE_EDITED;
    if (WIN_DisplayVersion() >= 50 && w->trans) bits |= DL_TITLE_TRANS;
    if (WIN_TitleBracketsShown(w)) bits |= DL_TITLE_BRACKETS;
    return bits;
}

// A form window's body is its form, unless its own redraw draws cells under the form as well (a
// message area's window that carries a dialog).
bool ShowsCells(const WindowRecord* w) {
    // Any one of the three tests is enough: only a window with the form flag, none of the 0x68
    // bits and WIN_DrawForm as its redraw is left without cells.
    return !(w->creationFlags & WIN_CF_FORM) || (w->creationFlags & 0x68) || w->redraw != WIN_DrawForm;
}

}  // namespace

void WIN_ResetScreenUpdate() {
    g_up = UpdateState{};
    WIN_ResetFrameParts();
}

namespace {

constexpr std::size_t kNoPosition = static_cast<std::size_t>(-1);

// A run of equal graphic cells from column c, sent by the window's graphic procedure; returns the
// run's last column, or -1 when the window has no graphic data for it (the cell then goes as text).
int SendGraphicRun(WindowRecord* w, int line, int bufferLine, int bufferColumn, int width, ScreenCell* cur,
                   ScreenCell* prev, int c, std::size_t positionAt) {
    const ScreenCell v = cur[c];
    // Bit 0x80 is left out of the comparison. Cells 0x1203 and 0x1283 differ only there, so the
    // value counts as unchanged and graphicProcs[0] is taken; any other difference selects
    // graphicProcs[1].
    const bool valueChanged = ((v ^ prev[c]) & 0xFF7F) != 0;
    const int size = w->graphicCellSize;
    const int gl = bufferLine - w->maxHeaderLines, gc = bufferColumn + c - w->maxFixedColumns;
    WinGraphicProc proc = w->graphicProcs[valueChanged ? 1 : 0];
    // The same byte offset is used in both graphic buffers, so their sizes must agree. Every
    // refusal comes before prev is written, which leaves the cell still marked as changed for the
    // text path.
    if (!proc || size <= 0 || gl < 0 || gc < 0 || w->previousGraphic.size() != w->graphicBuffer.size()) return -1;
    int e = c;
    // One procedure serves the whole run, so the run ends at a different value, at an unchanged
    // cell, or where the kind of change would select the other procedure.
    while (e + 1 < width && cur[e + 1] == v && prev[e + 1] != cur[e + 1] &&
           (((cur[e + 1] ^ prev[e + 1]) & 0xFF7F) != 0) == valueChanged) {
        ++e;
    }
    const std::size_t at = (static_cast<std::size_t>(gl) * static_cast<std::size_t>(w->bufferColumns) +
                            static_cast<std::size_t>(gc)) * static_cast<std::size_t>(size);
    if (at + static_cast<std::size_t>(e - c + 1) * size > w->graphicBuffer.size()) return -1;
    for (int k = c; k <= e; ++k) prev[k] = cur[k];
    const std::size_t before = WIN_ListLength();
    proc(c, e, line, v, w->graphicBuffer.data() + at, w->previousGraphic.data() + at, size, size, w);
    // The list still ends right behind the three-byte position code, so that code is taken back.
    // The noted cell is reset with it, because the display never receives that position.
    if (WIN_ListLength() == before && positionAt != kNoPosition && before == positionAt + 3) {
        WIN_ListUnwrite(3);   // a procedure that wrote nothing leaves no stray position code
        WIN_NoteEmittedCell(-1, WIN_NO_LINE);
    } else {
        WIN_NoteEmittedCell(e, line);
    }
    return e;
}

}  // namespace

// Finds the line in the current and the previous cells, which share one layout, and leaves the
// comparison to WIN_DiffCellLine. Graphic cells come back through the callback to SendGraphicRun.
// The caller must keep line and width inside the buffer; nothing is clipped here.
void WIN_DiffWindowLine(WindowRecord* w, int line, int bufferLine, int bufferColumn, int width) {
    const long offset = static_cast<long>(bufferLine) * w->bufferColumns + bufferColumn;
    struct Run {
        WindowRecord* w;
        int line, bufferLine, bufferColumn, width;
    } run{w, line, bufferLine, bufferColumn, width};
    // The callback captures nothing and gets its window and line through the context pointer. That
    // pointer refers to a local, so it is good only during the call below.
    auto graphic = [](void* p, ScreenCell* cur, ScreenCell* prev, int c, std::size_t positionAt) {
        const Run& r = *static_cast<Run*>(p);
        return SendGraphicRun(r.w, r.line, r.bufferLine, r.bufferColumn, r.width, cur, prev, c, positionAt);
    };
    WIN_DiffCellLine(w->cells + offset, w->previousCells + offset, 0, width - 1, line, graphic, &run);
}

void WIN_DiffWindowLineDbcs(WindowRecord* w, int line, int bufferLine, int bufferColumn, int width) {
    const long offset = static_cast<long>(bufferLine) * w->bufferColumns + bufferColumn;
    ScreenCell* cur = w->cells + offset;
    ScreenCell* prev = w->previousCells + offset;
    const unsigned char* lead = WIN_DisplayInfo().leadBytes;
    bool leadChanged = false;
    // Only a changed text cell whose new character is a lead byte forces the whole line; graphic
    // cells do not count. The search stops at the first hit.
    for (int c = 0; c < width && !leadChanged; ++c) {
        leadChanged = cur[c] != prev[c] && !WIN_IsGraphicCell(cur[c]) && lead[WIN_CellChar(cur[c])];
    }
    if (!leadChanged) {
        WIN_DiffWindowLine(w, line, bufferLine, bufferColumn, width);
        return;
    }
    // Each cell is copied to prev as it is sent, so the next comparison starts from what the
    // display now holds.
    WIN_EmitPosition(0, line);
    for (int c = 0; c < width; ++c) {
        SendTextCell(cur[c]);
        prev[c] = cur[c];
        WIN_NoteEmittedCell(c, line);
    }
}

// Opens a paint list for the window, adds each visible line's differences and closes it, or takes
// the opening back when there were none. A window without previous cells is skipped, since there
// is nothing to compare with.
void WIN_SendWindowContents(WindowRecord* w) {
    if (!w->previousCells) return;
    WIN_ListPut8(DL_CONTENTS);
    WIN_ListPut8(w->slotId);
    // Must be set before the first flush: a list that fills up from here on is continued inside
    // this window's paint list.
    WIN_SetContinuationSlot(w->slotId);
    WIN_ResetUpdateState();
    // Length of the list with nothing painted yet. A flush that sends the list takes the mark
    // anew, as the old length means nothing in the next list.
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
        if (WIN_DoubleByteInUse()) WIN_DiffWindowLineDbcs(w, l, bufferLine0 + l, bufferColumn, width);
        else WIN_DiffWindowLine(w, l, bufferLine0 + l, bufferColumn, width);
        flush();
    }
    // Has to come before the length test and the end code, so that a run still held back is
    // counted and lands inside the paint list.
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
    // Stops are running sums of the widths, shifted by the scroll position. The high bit marks a
    // width that moves the sum but gets no stop: scroll 5 with widths 10, 3 (high bit set) and 8
    // gives the sums 5, 8 and 16, and stops at 5 and 16.
    int x = -w->scrollColumn;
    for (std::int32_t width : w->columnLayout) {
        // Tested before the high bit is looked at, because -1 has that bit set too.
        if (width == -1) break;
        x += width & 0x7FFFFFFF;
        if (width & 0x80000000) continue;
        // A stop outside 0..DL_STOP_MAX is sent as DL_STOP_MAX instead of being dropped, so each
        // value fits its byte.
        WIN_ListPut8(x < 0 || x > DL_STOP_MAX ? DL_STOP_MAX : x);
    }
    WIN_ListPut8(DL_STOPS_END);
}

void WIN_WriteScrollBars(WindowRecord* w) {
    const bool zoomChanged = w->zoomStep != w->zoomStepSent;
    for (int d = 0; d < 2; ++d) {
        const std::int32_t* v = w->scrollBar[d];
        const int direction = d == 0 ? DL_SCROLL_HORIZONTAL : DL_SCROLL_VERTICAL;
        std::int32_t* sent = w->scrollBarSent[d];
        if (!zoomChanged && v[0] == sent[0] && v[1] == sent[1] && v[2] == sent[2]) continue;
        WIN_ListPut8(DL_SCROLL_BAR);
        WIN_ListPut8(w->slotId);
        if (w->zoomStep >= 0) WIN_ListPut8(DL_SCROLL_ZOOM + w->zoomStep);
        // -1 is tested first because it could also meet the comparison below. {100, 20, 90} is
        // disabled, since 100 < 110; {100, 20, 50} is sent with its three values.
        if (v[0] == -1) {
            WIN_ListPut8(DL_SCROLL_OFF | direction);
        } else if (v[0] == -2 || v[0] < v[1] + v[2]) {
            WIN_ListPut8(DL_SCROLL_DISABLED | direction);
        } else {
            WIN_ListPut8(direction);
            for (int i = 0; i < 3; ++i) WIN_ListPut16(v[i]);
        }
        for (int i = 0; i < 3; ++i) sent[i] = v[i];
    }
    // Set only after the loop, so that a new zoom step is sent with both bars.
    w->zoomStepSent = w->zoomStep;
}

// Menu, input field and palette are sent on their own flags; title, dialog and cells are reached
// only when a bit of 0x31800 is set. Each flag is cleared once handled, so a later update does not
// repeat it.
void WIN_UpdateGuiWindow(WindowRecord* w) {
    if (w->changeFlags & WIN_CH_LOCAL_MENU) {
        WIN_WriteLocalMenu(w);
        w->changeFlags &= ~WIN_CH_LOCAL_MENU;
    }
    if (w->changeFlags & WIN_CH_INPUT_FIELD) {
        bool data = false;
        const char* text = WIN_InputFieldText(w, &data);
        if (text && WIN_DisplayVersion() >= 57) WIN_SendInputFieldText(w, text, data);
        // Cleared even when nothing was sent, for a null text or a display before version 57.
        w->changeFlags &= ~WIN_CH_INPUT_FIELD;
    }
    if (w->changeFlags & WIN_CH_PALETTE) {
        WIN_SendPalette(w);
        w->changeFlags &= ~WIN_CH_PALETTE;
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
    WIN_SendDialogUpdates(w);
    if (ShowsCells(w)) {
        if (w->changeFlags & WIN_CH_FIXED_PARTS) {
            WIN_ListPut8(DL_FIXED_PARTS);
            WIN_ListPut8(w->slotId);
            WIN_ListPut8(DL_FIXED_COLUMNS | DL_FIXED_HEADER_LINES);
            WIN_ListPut8(w->geometry.fixedColumns);
            WIN_ListPut8(w->geometry.headerLines);
        }
        if ((w->changeFlags & WIN_CH_COLUMN_LAYOUT) && WIN_DisplayVersion() >= 38 && !w->columnLayout.empty()) {
            WIN_WriteColumnStops(w);
        }
        w->changeFlags &= ~(WIN_CH_FIXED_PARTS | WIN_CH_COLUMN_LAYOUT);
        // A bar the display moved itself is not echoed back this time.
        if (w->scrollEcho) w->scrollEcho = false;
        else WIN_WriteScrollBars(w);
        ContinueWhenFull();
        // The highlights go onto the cells for the send only; the previous cells keep what was
        // sent, so a moved mark shows as a change.
        WIN_ApplyPendingMarks(w);
        WIN_SendWindowContents(w);
        // The second call takes the highlights off again. The two calls must stay paired around
        // the send, or the marks would remain in the window's cells.
        WIN_ApplyPendingMarks(w);
    }
    // Covers the form windows that skipped the block above, whose flags would otherwise stay set.
    w->changeFlags &= ~(WIN_CH_FIXED_PARTS | WIN_CH_COLUMN_LAYOUT);
}

// Sends the complete line when anything in it differs. The sizes are compared first, so std::equal
// never reads past the stored line; a negative count is taken as an empty line.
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

// Works in two passes: the first only compares, the second sends every label once a single one
// differs, because the opcode carries the full row. Both arrays must hold count entries.
bool WIN_SendSoftkeyLabels(WindowRecord* w, const LocalMenuEntry* keys, WinSoftkeyCopy* previous, int count) {
    auto label = [](const LocalMenuEntry& e) {
        const char* t = e.label ? e.label : "";
        // A leading bracketed part is not shown: "[F1]Help" becomes "Help", while "[Help" without
        // a closing bracket stays as it is.
        if (*t == '[') {
            const char* close = std::strchr(t, ']');
            if (close) t = close + 1;
        }
        return t;
    };
    bool changed = false;
    for (int i = 0; i < count; ++i) {
        // Bits 0x60 are neither compared nor sent: flags 0xE1 count as 0x81.
        const int flags = static_cast<int>(keys[i].flags & 0x9F);
        changed = changed || previous[i].flags != flags || std::strncmp(previous[i].label, label(keys[i]), 19) != 0;
    }
    if (!changed) return false;
    WIN_ListPut8(w ? DL_WINDOW_SOFTKEYS : DL_MAIN_SOFTKEYS);
    if (w) WIN_ListPut8(w->slotId);
    for (int i = 0; i < count; ++i) {
        const char* text = label(keys[i]);
        previous[i].flags = static_cast<int>(keys[i].flags & 0x9F);
        std::strncpy(previous[i].label, text, 19);
        // strncpy writes no terminating zero when the label has 19 or more characters.
        previous[i].label[19] = 0;
        WIN_ListPut8(previous[i].flags);
        WIN_ListPutText(text);
    }
    WIN_ListPut8(DL_ENTRIES_END);
    return true;
}

void WIN_WriteStatusLine(const char* part0, const std::uint8_t* widths, const std::uint8_t* attributes,
                         const char* texts) {
    std::vector<std::uint8_t> table;
    for (const std::uint8_t* p = widths; p && *p; ++p) table.push_back(*p);
    const bool layout = !g_up.statusSent || table != g_up.statusWidths;
    if (layout) {
        WIN_ListPut8(DL_STATUS);
        WIN_ListPut8(DL_STATUS_LAYOUT);
        WIN_ListPut8(0);
        WIN_ListPut8(DL_STATUS_LAYOUT);
        for (std::uint8_t w : table) WIN_ListPut8(w);
        WIN_ListPut8(0);
        g_up.statusWidths = table;
        // The old segments belong to other widths, so they are dropped and the vector gets its new
        // size before the loop below indexes it.
        g_up.statusSegments.assign(table.size(), std::string());
    }
    std::string text = part0 ? part0 : "";
    text.resize(std::min(text.size(), static_cast<std::size_t>(WIN_DisplayVersion() >= 55 ? 4095 : 255)));
    if (!g_up.statusSent || text != g_up.statusPart0) {
        WIN_ListPut8(DL_STATUS);
        WIN_ListPut8(0);
        WIN_ListPut8(0);
        WIN_ListPutText(text.c_str());
        g_up.statusPart0 = text;
    }
    std::size_t at = 0;
    const std::size_t total = texts ? std::strlen(texts) : 0;
    for (std::size_t i = 0; i < table.size(); ++i) {
        // Texts shorter than the layout are cut, not read past their end: widths 5, 10 and 4 with
        // 8 characters give segments of 5, 3 and 0. Null texts make every segment empty.
        const std::size_t from = std::min(at, total), n = std::min<std::size_t>(table[i], total - from);
        const std::string segment(texts ? texts + from : "", n);
        at += table[i];
        if (!layout && segment == g_up.statusSegments[i]) continue;
        WIN_ListPut8(DL_STATUS);
        // Segments count from 1 on the display, as 0 is the information line.
        WIN_ListPut8(static_cast<int>(i + 1));
        WIN_ListPut8(attributes ? attributes[i] : 0);
        WIN_ListPutText(segment.c_str());
        g_up.statusSegments[i] = segment;
    }
    g_up.statusSent = true;
}

// Builds one update from the pending frame requests, the frame's parts, the windows and the input
// mode. The pending requests are cleared as they are taken, so each goes out once.
void WIN_UpdateGuiScreen() {
    WIN_BeginDisplayList();
    WinPendingDisplay& p = WIN_PendingDisplay();
    if (p.flash && WIN_DisplayVersion() > 36) WIN_ListPut8(DL_FLASH);
    // Cleared also for a display too old to flash, so the request does not stay pending.
    p.flash = false;
    WIN_WriteFrameParts();
    // A recorded scroll request is never carried out: the cells sent below show the new view.
    WIN_DiscardScrollRequest();
    if (p.hint) {
        WIN_ListPut8(DL_HINT);
        WIN_ListPut8(p.hintSlot);
        WIN_ListPutText(p.hintText);
        p.hint = false;
    }
    // The version comes first, so for an older display the change is not even asked for.
    if (WIN_DisplayVersion() > 49 && COM_TakeFileHistoryChange()) {
        char texts[COM_FILE_HISTORY * (sizeof(FileHistoryEntry) + 8) + 1];   // with the brackets and parentheses
        const std::size_t n = static_cast<std::size_t>(COM_FileHistoryText(texts, sizeof texts));
        // The opcode and the whole text have to fit in one list; if n + 1 bytes might not, the
        // list so far is sent first.
        if (WIN_ListNearlyFull(n + 1)) WIN_SendUpdate(2);
        WIN_ListPut8(DL_FILE_HISTORY);
        WIN_ListPutBytes(texts, n);
    }
    for (int i = WIN_WindowCount() - 1; i >= 0; --i) {
        WindowRecord* w = WIN_WindowAt(i);
        // Skipped windows keep their change flags, so their changes are still there for a later
        // update.
        if (w->visibility || w->needsFullSend) continue;
        WIN_SetExtendedAttributes((w->creationFlags & WIN_CF_EXTENDED_ATTRIBUTES) && WIN_DisplayVersion() >= 64);
        WIN_UpdateGuiWindow(w);
        ContinueWhenFull();
    }
    // The setting follows each window in the loop; without this, the last window's would still
    // hold for what is written next.
    WIN_SetExtendedAttributes(false);
    WIN_SendTooltipChanges();
    const int mode = static_cast<int>(WIN_InputModeWord() & 0x3F);
    if (mode != p.lastInputMode) {
        WIN_ListPut8(DL_INPUT_MODE);
        WIN_ListPut8(static_cast<int>(WIN_InputModeWord() & 0xFF));
        p.lastInputMode = mode;
    }
    WIN_SendUpdate(1);
}

namespace {

constexpr std::uint32_t kKeptModeBit = 0x4000;     // the one bit of the word that busy keeps
constexpr std::uint32_t kEditInputFlags = 0x6040;  // input flags of a mode that edits a text
constexpr std::uint32_t kEditInputMode = 0x600E;   // the word of such a mode
constexpr std::uint32_t kInputModeBits = 0x7F;     // the input flags that make the word otherwise

// What the display is told of the input at a refresh: busy while a command or a script runs (the
// wait cursor, and the break of busy work enabled), else what the interaction mode takes.
std::uint32_t CurrentInputModeWord() {
    // While busy, all of the old word except bit 0x4000 gives way to the busy code.
    if (CBF_ExecuteMode() || VLQ_ScriptRunning()) return (WIN_InputModeWord() & kKeptModeBit) | DL_INPUT_BUSY;
    const auto flags = static_cast<std::uint32_t>(WIN_InputFlags());
    // One of the edit bits is enough: flags 0x0040 give 0x600E, while flags 0x0003 give 3.
    return (flags & kEditInputFlags) ? kEditInputMode : flags & kInputModeBits;
}

}  // namespace

void WIN_RefreshScreen() {
    if (WIN_DisplayGui()) {
        // The word must be set before the update, which reads it to decide whether the input mode
        // is sent.
        WIN_SetInputModeWord(CurrentInputModeWord());
        WIN_UpdateGuiScreen();
        return;
    }
    WIN_RefreshCharScreen();
}
