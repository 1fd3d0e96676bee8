// Key and mouse dispatch to windows, the cursor's place in a window and the page keys.
#include <algorithm>
#include <cstdio>

#include "core/argstack.h"
#include "core/cmd.h"
#include "core/cmdline.h"
#include "core/module.h"
#include "win/display/screen_state.h"
#include "win/display/startup.h"
#include "win/display/update_char.h"
#include "win/guievent.h"
#include "win/input_queue.h"
#include "win/page.h"
#include "win/window.h"
#include "win/charmouse.h"
#include "win/winmgr.h"
#include "win/winmgr_internal.h"

namespace {

struct KeyState {
    WinCursorPosition cursor;
    char helpKey[32] = {};   // the help context a window gave (windows may go away meanwhile)
};
KeyState g_keys;

constexpr std::uint16_t kBackspace = 0x2100, kCancel = 0x2120, kEnter = 0x2200, kTab = 0x2260;

bool Frames() { return !WIN_DisplayGui() && WIN_DisplayInfo().frameStyle != 0; }

bool IsFirstPress(std::uint16_t code) { return code == 0x2011 || code == 0x2014 || code == 0x2015; }
bool IsSecondPress(std::uint16_t code) { return code == 0x2021 || code == 0x2024 || code == 0x2025; }
bool IsMouse(std::uint16_t code) { return code >= 0x2011 && code <= 0x2026; }

// Keys and mouse buttons; not the codes every state handles alike (queue overflow, hard copy,
// script step, abort, end of marking) nor GUI, softkey, menu and remote codes.
bool IsWindowEvent(std::uint16_t code) {
    switch (code) {
        case 0x2000: case 0x2211: case 0x2280: case 0x22F0: case 0x22F1: return false;
        default: return code < 0x4000;
    }
}

int Send(WindowRecord* w, int message) { return w && w->windowProc ? w->windowProc(w, message) : 0; }
bool StillCurrent(WindowRecord* w, int slot) { return WIN_WindowBySlot(slot) == w && WIN_CurrentWindow() == w; }

// The character a window with typed-character input gets for an event, or -1.
int TypedCharacter(std::uint16_t code) {
    if (code < 0x100) return code;
    if (code == kBackspace) return 8;
    if (code == kEnter) return 13;
    if (code == kTab) return 9;
    return -1;
}

bool ContainsCell(const WindowRecord* w, int column, int line, int margin) {
    const WindowGeometry& g = w->geometry;
    return column >= g.column - margin && column < g.column + g.width + margin && line >= g.line - margin &&
           line < g.line + g.height + margin;
}

void TakeHelpContext(const WindowRecord* w) {
    if (w->helpKey.empty()) return;
    std::snprintf(g_keys.helpKey, sizeof g_keys.helpKey, "%s", w->helpKey.c_str());
    CBF_SetHelpTopic(g_keys.helpKey);
}

// Step 4 of the dispatch: the second button enters the text or scale mode, a further press in the
// text mode shows the WinFIND keys; Enter edits the window's command.
int ModeKeys(WindowRecord* w, std::uint16_t code) {
    const WinCursorPosition& c = g_keys.cursor;
    const int mode = WIN_WindowMode();
    if (IsSecondPress(code) && (c.inBody || c.onFixed)) {
        if (mode == WIN_MODE_TEXT && WIN_ActiveWindow() == w) {
            WIN_ShowModeSoftkeys(WIN_WinFindSoftkeys());
            return 1;
        }
        if (!WIN_IsWindowMode(mode)) {
            WIN_EnterWindowMode(0, c.inBody ? WIN_MODE_TEXT : WIN_MODE_SCALE);
            return 1;
        }
    }
    if (code == kEnter && !WIN_IsWindowMode(mode) && mode != WIN_MODE_COMMAND_EDIT) {
        WIN_StartCommandEdit(-1, nullptr);
        return 1;
    }
    return 0;
}

// The page selector is shown as the base of the argument stack in force, until the next parse.
bool SelectorShown() {
    const ArgumentStack* st = CBF_ArgumentStack();
    return st && st->top == 0 && st->entries[0].description == WIN_PageSelector();
}

void ShowSelector() {
    ArgumentStack* st = CBF_ArgumentStack();
    if (!st) return;
    CBF_ResetArgumentsTo(0);
    st->entries[0].description = WIN_PageSelector();
}

void StepPage(int direction) {
    if (direction > 0)
        WIN_SelectNextPage(true);
    else
        WIN_SelectPreviousPage(true);
    CBF_ParseCommandLine();
    ShowSelector();
}

}  // namespace

const WinCursorPosition& WIN_CursorPosition() { return g_keys.cursor; }

int WIN_LocateCursorInWindow() {
    WinCursorPosition& c = g_keys.cursor;
    c = WinCursorPosition{};
    WindowRecord* w = WIN_CurrentWindow();
    if (!w || w->visibility) return 0;
    const WindowGeometry& g = w->geometry;
    int x, y;   // relative to the window's first visible cell
    if (WIN_DisplayGui()) {
        x = w->cursorColumn + g.fixedColumns;
        y = w->cursorLine + g.headerLines;
    } else {
        const WinScreenState& s = WIN_Screen();
        if (!ContainsCell(w, s.cursorColumn, s.cursorLine, Frames() ? 1 : 0)) return 0;
        x = s.cursorColumn - g.column;
        y = s.cursorLine - g.line;
    }
    const bool inside = x >= 0 && x < g.width && y >= 0 && y < g.height;
    c.column = x - g.fixedColumns;
    c.line = y - g.headerLines;
    c.inBody = inside && c.column >= 0 && c.line >= 0;
    c.onFixed = !c.inBody;
    c.contentColumn = c.column + (c.column >= 0 ? w->scrollColumn : 0);
    c.contentLine = c.line + (c.line >= 0 ? w->scrollLine : 0);
    if (inside && w->cells) {
        // The buffer holds the visible part; a view with fewer fixed parts starts further in.
        const int bx = w->maxFixedColumns - g.fixedColumns + x, by = w->maxHeaderLines - g.headerLines + y;
        if (bx >= 0 && bx < w->bufferColumns && by >= 0 && by < w->bufferLines) {
            c.bufferColumn = bx;
            c.bufferLine = by;
            c.cell = w->cells[static_cast<long>(by) * w->bufferColumns + bx];
            c.tag = static_cast<int>(c.cell >> 24);
        }
    }
    return 1;
}

WindowRecord* WIN_WindowAtCell(int column, int line) {
    const int margin = Frames() ? 1 : 0;
    for (int i = 0; i < WIN_WindowCount(); ++i) {
        WindowRecord* w = WIN_WindowAt(i);
        if (w && !w->visibility && ContainsCell(w, column, line, margin)) return w;
    }
    return nullptr;
}

int WIN_DispatchKey(std::uint16_t code) {
    WindowRecord* w = WIN_CurrentWindow();
    if (!w) return 0;
    const int slot = w->slotId;
    const int mode = WIN_WindowMode();
    if (WIN_LocateCursorInWindow()) {
        const WinCursorPosition& c = g_keys.cursor;
        TakeHelpContext(w);
        if (w->rawInput && w->rawInput(w, code)) return 1;
        if (!StillCurrent(w, slot)) return 1;
        if (Frames() && IsMouse(code) && (WIN_CursorMoveColumns() || WIN_CursorMoveLines())) {
            // The cursor follows the mouse.
            WinScreenState& s = WIN_Screen();
            s.cursorColumn = std::clamp(s.cursorColumn + WIN_CursorMoveColumns(), 0, s.columns - 1);
            s.cursorLine = std::clamp(s.cursorLine + WIN_CursorMoveLines(), 0, s.lines - 1);
            if (!WIN_LocateCursorInWindow()) return 1;
        }
        if (c.inBody) {
            w->cursorColumn = static_cast<std::int16_t>(c.column);
            w->cursorLine = static_cast<std::int16_t>(c.line);
            if (IsFirstPress(code) && (w->activity != 0 || mode == WIN_MODE_MARKING)) {
                if (Send(w, WIN_MSG_PRESS) && StillCurrent(w, slot)) Send(w, WIN_MSG_CLICKED);
                if (!StillCurrent(w, slot)) return 1;
            }
            const int typed = TypedCharacter(code);
            if ((w->creationFlags & WIN_CF_TYPED_CHARS) && typed >= 0 && Send(w, WIN_MSG_CHAR + typed)) return 1;
            if (!StillCurrent(w, slot)) return 1;
            if (IsSecondPress(code) && Send(w, WIN_MSG_SECOND_QUERY) == 1) return 1;
            if (!StillCurrent(w, slot)) return 1;
        } else if (c.onFixed && c.tag && IsFirstPress(code)) {
            if (Send(w, WIN_MSG_HEADER_PRESS) && StillCurrent(w, slot)) Send(w, WIN_MSG_HEADER_RELEASED);
            return 1;
        }
    }
    if (WIN_ScrollKeys(code, Frames())) return 1;
    if (ModeKeys(w, code)) return 1;
    if (WIN_IsWindowMode(WIN_WindowMode())) {
        if (code < 0x100 || code == kEnter) {
            WIN_CancelWindowMode();
            return code > 0xFF;   // typed characters go on to the command line
        }
        if (code == kCancel) {
            WIN_CancelWindowMode();
            return 1;
        }
    }
    return 0;
}

int WIN_RouteEventToWindowAtCursor(std::uint16_t code) {
    if (!IsWindowEvent(code)) return 0;
    const WinScreenState& s = WIN_Screen();
    if (!WIN_IsWindowMode(WIN_WindowMode())) {
        // Keys typed on the command line are the command line's.
        if (CBF_InCommandLineMode() && !IsMouse(code)) return 0;
        WindowRecord* w = WIN_WindowAtCell(s.cursorColumn, s.cursorLine);
        if (!w) return 0;
        WIN_SetCurrentWindow(w);
        WIN_SetActiveWindow(w);
        return WIN_DispatchKey(code);
    }
    WindowRecord* active = WIN_ActiveWindow();
    WIN_SetCurrentWindow(active);
    if (active && WIN_LocateCursorInWindow()) return WIN_DispatchKey(code);
    // A click elsewhere ends the mode as when another window is clicked.
    if (!IsMouse(code)) return 0;
    WIN_LeaveWindowMode(true);
    return 1;
}

int WIN_HandlePageKeys(std::uint16_t code) {
    if (WIN_IsWindowMode(WIN_WindowMode())) return 0;
    switch (code) {
        case kTab:
            if (SelectorShown())
                StepPage(1);
            else
                ShowSelector();
            return 1;
        case 0x3032:
        case 0x3038:
            if (!SelectorShown()) return 0;
            StepPage(code == 0x3032 ? 1 : -1);
            return 1;
        default:
            return 0;
    }
}

int WIN_DispatchCharEvent(std::uint16_t code) {
    if (WIN_HandleMarkModeKeys(code)) return 1;
    if (code == 0x6101) return 1;   // a filter took the event
    if (WIN_HandleModeMouseEvent(code)) return 1;
    if (WIN_HandleFrameEvent(code)) return 1;
    if (WIN_TrackMoveResize(code)) return 1;
    // The cursor follows the pointer; with frames the window dispatch moves it for button codes.
    if ((code >= 0xC000 || (!Frames() && IsMouse(code))) && (WIN_CursorMoveColumns() || WIN_CursorMoveLines()))
        WIN_MoveCursorToMouse();
    if (code >= 0xC000) return 1;
    if (WIN_RouteEventToWindowAtCursor(code)) return 1;
    if (WIN_WindowMode() == WIN_MODE_COMMAND_EDIT) {
        if (code == kEnter) return WIN_EnterCommandEdit();
        if (code == kCancel) {
            WIN_CancelWindowMode();
            return 1;
        }
    }
    if (CBF_CommandLineKey(code)) return 1;
    ModuleDescriptor* d = HOST_CurrentDevice();
    if (d && d->stateLineKey && WIN_Screen().cursorLine == WIN_StateLineRow()) {
        if (d->stateLineWindow) CBF_SetHelpTopic(d->stateLineWindow);
        if (d->stateLineKey(code)) return 1;
    }
    return WIN_HandlePageKeys(code);
}
