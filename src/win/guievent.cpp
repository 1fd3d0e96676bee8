// GUI event dispatch.
#include "win/guievent.h"
#include "win/menu.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/cmd.h"
#include "win/marks.h"
#include "core/cmdline.h"
#include "core/error.h"
#include "core/history.h"
#include "platform/clock.h"
#include "win/display/startup.h"
#include "win/input_queue.h"
#include "win/mouse_event.h"
#include "win/msgline.h"
#include "win/page.h"
#include "win/window.h"
#include "win/window_alloc.h"
#include "win/winmgr.h"

namespace {

struct GuiEventState {
    WinScrollRequest scroll;
    WinArmedDrag drag;
    WinAreaRect area;
    int zoomStep[WIN_MAX_WINDOWS + 1] = {};   // by slot
};
GuiEventState g_ev;

constexpr int kScrollEnd = 0x10001000;

int Send(WindowRecord* w, int message) { return w && w->windowProc ? w->windowProc(w, message) : 0; }

// The payload word i (1-based) of the current event.
std::uint16_t W(int i) { return WIN_PeekQueue(i - 1); }

// The current event as a word array (code and what is queued of its payload).
int CurrentLength(std::uint16_t code) {
    std::uint16_t head[6] = {code, W(1), W(2), W(3), W(4), W(5)};
    return WIN_GuiEventLength(head, WIN_QueueLength() + 1);
}

void CommandLine(int length) {
    const int bytes = W(1);
    const int cursor = W(2) & 0xFF;
    const int kind = W(3) & 0x7FFF;
    static std::uint16_t words[2100];
    int n = length - 4;
    if (n > 2100) n = 2100;
    for (int i = 0; i < n; ++i) words[i] = W(4 + i);
    static char text[4201];
    WIN_CopyEventText(text, sizeof text, words, bytes < 2 * n ? bytes : 2 * n);
    WIN_ConsumeGuiEvent(length - 1);
    const bool editing = WIN_WindowMode() == WIN_MODE_COMMAND_EDIT;
    if (kind >= 256) {
        CBF_SetCommandLine(text, cursor);
        const int ran = CBF_RunSoftkey(kind - 256, WIN_SoftkeyCount());
        if (ran == 2 && editing && !WIN_ErrorShown()) WIN_LeaveWindowMode();
        return;
    }
    switch (kind) {
        case 1: {
            // What the checks found while the line was typed goes: the message line shows what
            // the command itself reports.
            WIN_ClearMessageLine();
            WIN_SetErrorShown(false);
            // A streamed message line (the batch echo) has written the last error out and keeps
            // nothing on it: the same error from this line is shown, and logged, again.
            if (WIN_MessageLineStreamed()) CBF_ClearShownMessage();
            WIN_DeselectAllViaHook();
            // The line runs as typed by the user: a window its command shows already comes to the
            // front instead of a second one. A command edit keeps its own mode.
            struct TypedMode {
                int saved = WIN_CreationMode();
                explicit TypedMode(bool on) {
                    if (on) WIN_SetCreationMode(1);
                }
                ~TypedMode() { WIN_SetCreationMode(saved); }
            } typed(!editing && WIN_CreationMode() == 0);
            const int ok = CBF_ExecuteWithPrompt(text);
            if (editing && WIN_WindowMode() == WIN_MODE_COMMAND_EDIT && ok && !WIN_ErrorShown()) WIN_LeaveWindowMode();
            return;
        }
        case 2:
        case 3: {
            // The recalled command goes back to the front end's edit field, the cursor behind it.
            const char* line = kind == 2 ? COM_HistoryPrevious() : COM_HistoryNext();
            CBF_SetCommandLine(line ? line : "");
            return;
        }
        case 5:
        case 6:
            std::snprintf(WIN_SharedText(), WIN_SHARED_TEXT + 1, "%s", text);
            CBF_CommandForDroppedFile(text, 1);
            if (kind == 5) CBF_ExecuteCommandLine();
            return;
        case 4:
            text[0] = 0;
            [[fallthrough]];
        default:
            // An empty line while a command edit is pending ends the edit.
            if (!text[0] && editing) {
                WIN_LeaveWindowMode();
                return;
            }
            CBF_SetCommandLine(text, cursor);
            CBF_SetStringExecution(0);
            CBF_SetExecuteMode(0);
            CBF_ProcessInputLine();
            return;
    }
}

// The event's words are consumed here, after its slot has been read.
void CloseWindow(int length) {
    WindowRecord* w = WIN_WindowBySlot(W(1));
    WIN_ConsumeGuiEvent(length - 1);
    if (!w) return;
    if (w->closeQuery && !w->closeQuery(w)) return;
    if (w->slotId >= 0 && w->slotId <= WIN_MAX_WINDOWS) g_ev.zoomStep[w->slotId] = 0;
    WIN_SetPendingButton(w, 0);
    WIN_DestroyWindow(w);
    WIN_SetCurrentWindow(nullptr);
    WIN_SetActiveWindow(nullptr);
    WIN_SetRedrawFlags(WIN_RF_LIST | WIN_RF_FRAMES);
}

int PageStep(int size, int fixed) {
    const int step = size - fixed - 2;
    return step < 1 ? 1 : step;
}

void Scroll() {
    WindowRecord* w = WIN_WindowBySlot(W(1));
    int kind = W(2);
    int value = static_cast<std::int16_t>(W(3));
    WIN_ConsumeGuiEvent(3);
    // Thumb events of the same window and kind queued behind this one: the last position counts.
    if (kind == 49 || kind == 50) {
        while (WIN_QueueLength() >= 4 && WIN_PeekQueue(0) == 0x6204 && w && WIN_PeekQueue(1) == w->slotId &&
               WIN_PeekQueue(2) == kind) {
            value = static_cast<std::int16_t>(WIN_PeekQueue(3));
            WIN_ConsumeGuiEvent(4);
        }
    }
    if (!w) return;
    WIN_SetCurrentWindow(w);
    if (w->freeze) {
        if (kind & 5) w->thumbPosition[0] = -1;
        if (kind & 10) w->thumbPosition[1] = -1;
        return;
    }
    int base = kind;
    if ((kind >= 81 && kind <= 88) || (kind >= 97 && kind <= 104) || (kind >= 113 && kind <= 120)) {
        if (Send(w, WIN_MSG_SCROLL_KEY + kind - 80)) return;
        base = kind - 80;
    }
    WinScrollRequest& s = g_ev.scroll;
    s = WinScrollRequest{};
    int relative = 1;
    const int pageX = PageStep(w->geometry.width, w->geometry.fixedColumns);
    const int pageY = PageStep(w->geometry.height, w->geometry.headerLines);
    switch (base) {
        case 1: s.dx = 1; break;
        case 2: s.dy = 1; break;
        case 4: s.dx = -1; break;
        case 8: s.dy = -1; break;
        case 17: s.dx = pageX; break;
        case 18: s.dy = pageY; break;
        case 20: s.dx = -pageX; break;
        case 24: s.dy = -pageY; break;
        case 33: s.dx = kScrollEnd; break;
        case 34: s.dy = kScrollEnd; break;
        case 36: s.dx = -kScrollEnd; break;
        case 40: s.dy = -kScrollEnd; break;
        case 49:
        case 50: {
            const int axis = base == 49 ? 0 : 1;
            const int last = w->thumbPosition[axis] < 0 ? value : w->thumbPosition[axis];
            const int delta = (value - last) / 4;
            (axis ? s.dy : s.dx) = delta;
            w->thumbPosition[axis] = value;
            break;
        }
        case 52:
            // A window that takes the wheel itself (a chart zooming) scrolls nothing.
            s.dy = value / 120;
            if (Send(w, WIN_MSG_WHEEL)) return;
            s.dy = value / 40;
            break;
        case 129:
        case 130: {
            static const int kZoom[4] = {1, 64, 4096, 262144};
            const int step = w->slotId >= 0 && w->slotId <= WIN_MAX_WINDOWS ? g_ev.zoomStep[w->slotId] : 0;
            const long long move = static_cast<long long>(value) * kZoom[step];
            const int clamped = static_cast<int>(std::clamp<long long>(move, -0x10000FFF, 0x10000FFF));
            (base == 129 ? s.dx : s.dy) = clamped;
            break;
        }
        case 144:
        case 145:
        case 146:
            if (w->slotId >= 0 && w->slotId <= WIN_MAX_WINDOWS)
                g_ev.zoomStep[w->slotId] = base != 144 && value < 0 ? std::min(3, -value / 64) : 0;
            return;
        case 65: w->thumbPosition[0] = -1; return;
        case 66: w->thumbPosition[1] = -1; return;
        default: return;
    }
    WIN_SetPendingScroll(s.dx, s.dy);
    if (w->scrollProc) w->scrollProc(w, relative);
}

}  // namespace

void WIN_HandleMouseEvent(int slot, int kind, int x, int y) {
    WindowRecord* w = WIN_WindowBySlot(slot);
    if (!w) return;
    WIN_SetCurrentWindow(w);
    WIN_SetActiveWindow(w);
    const int cw = w->cellWidth > 0 ? w->cellWidth : 1, ch = w->cellHeight > 0 ? w->cellHeight : 1;
    const bool header = y / ch < w->geometry.headerLines;
    w->cursorColumn = static_cast<std::int16_t>(x / cw - w->geometry.fixedColumns);
    w->cursorLine = static_cast<std::int16_t>(y / ch - w->geometry.headerLines);
    WIN_SetCursorCellOffset(w, x % cw, y % ch);
    WIN_LocateCursorInWindow();
    w->changeFlags |= WIN_CH_CURSOR;
    WinArmedDrag& d = g_ev.drag;
    const std::uint32_t now = PLAT_Clock().TickMs();
    auto click = [&] {
        d.armed = false;
        if (Send(w, WIN_MSG_PRESS)) Send(w, WIN_MSG_CLICKED);
    };
    switch (kind) {
        case 2:
            if (!header && Send(w, WIN_MSG_DRAG_TEXT) == 1 && Send(w, WIN_MSG_DRAG_QUERY)) {
                // The window put its drag text into the shared buffer, which other events may
                // overwrite before the mouse has moved far enough.
                d = WinArmedDrag{true, false, w->slotId, x, y, now, WIN_SharedText()};
                w->mouseState = 1;
                return;
            }
            d.armed = false;
            w->mouseState = 1;
            if (!header) WIN_StartSelectionDrag(w);
            if (header) Send(w, WIN_MSG_HEADER_PRESS);
            else if (Send(w, WIN_MSG_PRESS)) Send(w, WIN_MSG_CLICKED);
            return;
        case 3:
            if (d.armed && !d.started && d.slot == w->slotId) {
                click();
                w->mouseState = 0;
                return;
            }
            d.armed = false;
            if (!w->mouseState) return;
            w->mouseState = 0;
            if (header) {
                if (Send(w, WIN_MSG_HEADER_RELEASE)) Send(w, WIN_MSG_HEADER_RELEASED);
            } else if (Send(w, WIN_MSG_RELEASE)) {
                Send(w, WIN_MSG_RELEASED);
            }
            return;
        case 8:
            if (d.armed && !d.started && d.slot == w->slotId) {
                if (std::abs(y - d.y) > ch) {
                    d.started = true;
                    WIN_StartDragDrop(d.text.c_str());
                    return;
                }
                if (now - d.time >= WIN_DRAG_ARM_MS && std::abs(x - d.x) > 3 * cw) click();
                return;
            }
            // An unhandled move with the button held extends the selection.
            if (!Send(w, WIN_MSG_MOVE) && w->mouseState) WIN_ExtendSelectionDrag(w);
            return;
        case 6:
            for (int i = 0; i < WIN_WindowCount(); ++i) {
                WindowRecord* other = WIN_WindowAt(i);
                if (other != w && other->activity == 1) {
                    other->activity = 0;
                    Send(other, 7);
                }
            }
            w->activity = 1;
            Send(w, 6);
            return;
        case 7:
            w->activity = 0;
            Send(w, 7);
            return;
        case 9:
            // The display keeps the window; it only gets no updates while it is hidden.
            w->maximised = 0;
            WIN_HideWindow(w);
            Send(w, 9);
            return;
        case 10:
        case 11:
            // The display has put the window where the user wanted it: it goes to the front of the
            // list without a raise sent back, which in an MDI frame with a maximised window would
            // move the maximised state on and come back as the next event, for ever. What changed
            // while it was minimised is sent again.
            w->maximised = kind == 10;
            if (w->visibility) WIN_InvalidateWindowCells(w);
            w->visibility = 0;
            WIN_MoveToFront(w);
            Send(w, kind);
            return;
        case 1:
            // The context menu: the window's own handling, else the popup of its menus.
            if (!Send(w, 1)) MENU_ShowWindowPopup(w, x, y);
            return;
        default:
            Send(w, kind);
            return;
    }
}

namespace {

void Mouse() {
    const int slot = W(1), kind = W(2), x = W(3), y = W(4);
    WIN_ConsumeGuiEvent(4);
    WIN_HandleMouseEvent(slot, kind, x, y);
}

// The current event's words (code and payload) as far as `length` and the queue reach.
std::vector<std::uint16_t> CurrentWords(std::uint16_t code, int length) {
    const int n = std::min(length, WIN_QueueLength() + 1);
    std::vector<std::uint16_t> words(static_cast<std::size_t>(std::max(n, 1)));
    words[0] = code;
    for (int i = 1; i < n; ++i) words[static_cast<std::size_t>(i)] = W(i);
    return words;
}

// An editor text event (not in the length table: it is applied as it arrives) reached the
// dispatch: its length follows its text length word.
void EditorText(std::uint16_t code) {
    const int length = std::min((W(4) + 1) / 2 + 5, WIN_QueueLength() + 1);
    const std::vector<std::uint16_t> words = CurrentWords(code, length);
    WIN_ConsumeGuiEvent(length - 1);
    WIN_ApplyEditorText(words.data(), static_cast<int>(words.size()));
}

}  // namespace

int WIN_GuiEventLength(const std::uint16_t* e, int available) {
    auto word = [&](int i) -> int { return i < available ? e[i] : 0; };
    int n = 0;
    switch (e[0]) {
        case 0x6202: n = (word(1) + 1) / 2 + 4; break;
        case 0x6203: case 0x620F: case 0x621C: n = 2; break;
        case 0x6204: case 0x6205: case 0x6206: case 0x6221: n = 4; break;
        case 0x6208: case 0x620A: case 0x621D: n = 3; break;
        case 0x620B: case 0x6212: n = 5; break;
        case 0x620C: n = ((word(1) & 0xFF) + 1) / 2 + 3; break;
        case 0x620E: n = (word(2) + 1) / 2 + 3; break;
        case 0x6210: n = word(1) * 8 + 2; break;
        case 0x6211: n = (word(2) + 1) / 2 + 5; break;
        case 0x6213: n = ((word(3) & 0xFF) + (word(3) >> 8) + 1) / 2 + 4; break;
        case 0x6214: case 0x6215: case 0x6217: case 0x621B: n = 1; break;
        case 0x6218: n = (word(4) + 1) / 2 + 5; break;
        case 0x6201: case 0x621A: n = 6; break;
        default: n = e[0] >= 0x4100 && e[0] <= 0x410F ? 1 : 0; break;
    }
    return n > available ? available : n;
}

void WIN_CopyEventText(char* buffer, int capacity, const std::uint16_t* words, int length) {
    if (capacity <= 0) return;
    if (length > capacity - 1) length = capacity - 1;
    if (length < 0) length = 0;
    for (int i = 0; i < length; ++i) buffer[i] = static_cast<char>((i & 1) ? words[i / 2] >> 8 : words[i / 2] & 0xFF);
    buffer[length] = 0;
}

int WIN_ApplyGuiEventEarly(const std::uint16_t* e, int count) {
    if (count < 1) return 0;
    auto word = [&](int i) -> int { return i < count ? e[i] : 0; };
    switch (e[0]) {
        case 0x6200: {
            if (count < 4) return 0;
            if (WindowRecord* w = WIN_WindowBySlot(word(1))) {
                int columns = word(2), lines = word(3);
                if (w->maxWidth > 0 && columns > w->maxWidth) columns = w->maxWidth;
                if (w->maxHeight > 0 && lines > w->maxHeight) lines = w->maxHeight;
                // A grown window gets every cell sent again (the invalidation below); it is not
                // marked as waiting for its create request, which only a re-creation would send, so
                // that the update would leave it as it was for good.
                w->geometry.width = static_cast<std::int16_t>(columns);
                w->geometry.height = static_cast<std::int16_t>(lines);
                WIN_InvalidateWindowCells(w);
                w->changeFlags |= WIN_CH_REDRAW;
            }
            return 1;
        }
        case 0x6201: {
            if (count < 6) return 0;
            if (WindowRecord* w = WIN_WindowBySlot(word(1))) {
                if (w->visibility & 2) WIN_RestoreWindow(w);
                // Only the cells of the rectangle, clamped to the buffer, are sent again.
                const int right = std::min(word(2), w->bufferColumns - 1);
                const int bottom = std::min(word(3), w->bufferLines - 1);
                if (w->previousCells)
                    for (int l = std::max(word(5), 0); l <= bottom; ++l)
                        for (int c = std::max(word(4), 0); c <= right; ++c)
                            w->previousCells[static_cast<std::size_t>(l) * w->bufferColumns + c] = 0xFFFFFFFFu;
                w->changeFlags |= WIN_CH_REDRAW;
                WIN_SetRedrawFlags(WIN_RF_FRAMES);
            }
            return 1;
        }
        case 0x6206: {
            if (count < 4) return 0;
            const WinScreenState& s = WIN_Screen();
            WIN_ResizeScreen(word(1) / (s.cellWidth > 0 ? s.cellWidth : 1), word(2) / (s.cellHeight > 0 ? s.cellHeight : 1));
            WIN_SetSoftkeyCount(word(3));
            return 1;
        }
        case 0x620F:
            if (count < 2) return 0;
            WIN_ApplyInkeyEvent(word(1));
            return 1;
        case 0x620A:
            return WIN_NoteLocalButtonEarly(e, count);
        case 0x620D:
            if (count < 5) return 0;
            WIN_ApplyEditorText(e, count);
            return 1;
        case 0x6212:
            return WIN_ApplyInputResizeEarly(e, count);
        case 0x6207: {
            if (count < 4) return 0;
            if (WindowRecord* w = WIN_WindowBySlot(word(1))) {
                w->pixelX = static_cast<std::int16_t>(word(2));
                w->pixelY = static_cast<std::int16_t>(word(3));
                w->geometry.column = static_cast<std::int16_t>(w->pixelX / (w->cellWidth > 0 ? w->cellWidth : 1));
                w->geometry.line = static_cast<std::int16_t>(w->pixelY / (w->cellHeight > 0 ? w->cellHeight : 1));
            }
            return 1;
        }
        default:
            return 0;
    }
}

int WIN_DispatchGuiEvent(std::uint16_t code) {
    if (code != 0x6101 && code != 0x6201 && code != 0x6214) WIN_CheckMessageExpiry();
    WIN_ClearInputOwner();
    const int length = CurrentLength(code);
    switch (code) {
        case 0x6202: CommandLine(length); return 1;
        case 0x6203: CloseWindow(length); return 1;
        case 0x6204: Scroll(); return 1;
        case 0x6205: WIN_ApplySplitEvent(length); return 1;
        case 0x6208: WIN_ApplyWindowCommand(length); return 1;
        case 0x6210: WIN_ApplyPlacements(length); return 1;
        case 0x6221: WIN_ApplyColumnBorder(length); return 1;
        case 0x620C: WIN_ApplyDialogAnswer(length); return 1;
        case 0x620E: WIN_ApplyWindowTextLine(length); return 1;
        case 0x6213: WIN_ApplyFindDialog(length); return 1;
        case 0x6218: WIN_ApplyDroppedText(length); return 1;
        case 0x6217: WIN_ApplyDisplayReset(); return 1;
        case 0x6215: WIN_ApplyQuitEvent(); return 1;
        case 0x620B: Mouse(); return 1;
        case 0x620A: WIN_ApplyLocalButton(length); return 1;
        case 0x620D: EditorText(code); return 1;
        case 0x6211: WIN_ApplyWindowInputLine(length); return 1;
        case 0x6212: {
            const std::vector<std::uint16_t> words = CurrentWords(code, length);
            WIN_ConsumeGuiEvent(length - 1);
            WIN_ApplyInputResizeEarly(words.data(), static_cast<int>(words.size()));
            return 1;
        }
        case 0x6214: WIN_ApplyContextHelp(); return 1;
        case 0x621B: WIN_DeselectAllViaHook(); return 1;
        case 0x621C: {
            const int id = W(1);
            WIN_ConsumeGuiEvent(length - 1);
            WIN_ApplyHelpId(id);
            return 1;
        }
        case 0x621D: {
            const int slot = W(1), id = W(2);
            WIN_ConsumeGuiEvent(length - 1);
            WIN_ApplyButtonHelp(slot, id);
            return 1;
        }
        case 0x621A: {
            const int x = static_cast<std::int16_t>(W(2)), y = static_cast<std::int16_t>(W(3));
            g_ev.area = WinAreaRect{x < 0 ? 0 : x, y < 0 ? 0 : y, W(4), W(5)};
            WIN_ConsumeGuiEvent(length - 1);
            return 1;
        }
        default:
            break;
    }
    if (code >= 0x6200 && code <= 0x6221) {
        if (length > 0) WIN_ConsumeGuiEvent(length - 1);
        return 0;
    }
    // File-history entries (0x4180 + n) and menu commands (0x4200 + id) belong to the menu layer,
    // which is not offered them here; page tabs follow.
    if (code >= 0x4180 && code <= 0x4FFF) return 0;
    if (code >= 0x4100 && code <= 0x4115) return WIN_ApplyPageTab(code - 0x4100);
    return 0;
}

const WinScrollRequest& WIN_PendingScroll() { return g_ev.scroll; }
const WinArmedDrag& WIN_ArmedDrag() { return g_ev.drag; }
const WinAreaRect& WIN_WindowAreaRect() { return g_ev.area; }
void WIN_ResetGuiEvents() {
    g_ev = GuiEventState{};
    WIN_ResetGuiTexts();
    WIN_ResetGuiInput();
}
