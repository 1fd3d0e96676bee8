/*
 * Composes, marks and frees the cell image held in the shared WIN_Screen() state, and works out
 * the area left for windows. In GUI mode a caller builds the image, reads it through the returned
 * pointer and then frees it; in character mode build and free leave the standing image alone.
 * Cells lie line by line, at line * columns + column.
 */
#include "win/display/screen_image.h"

#include <algorithm>

#include "core/cmdline.h"
#include "win/display/dlist.h"
#include "win/display/screen_state.h"
#include "win/display/startup.h"
#include "win/display/update_char.h"
#include "win/input_queue.h"
#include "win/window.h"

namespace {

constexpr ScreenCell kBlank = 0x0420;

}  // namespace

void WIN_MarkScreenRange(int first, int last, int line) {
    WinScreenState& s = WIN_Screen();
    if (line < 0 || line >= s.lines) return;
    if (first < 0) first = 0;
    if (last >= s.columns) last = s.columns - 1;
    for (int c = first; c <= last; ++c) {
        const std::size_t at = static_cast<std::size_t>(line) * static_cast<std::size_t>(s.columns) +
                               static_cast<std::size_t>(c);
        // XOR makes a second call over the same range take the highlight off again. With an empty
        // image, as in GUI mode before a build, nothing is touched.
        if (at < s.image.size()) s.image[at] ^= 0x100u;
    }
}

const ScreenCell* WIN_BuildScreenImage() {
    WinScreenState& s = WIN_Screen();
    if (s.columns <= 0 || s.lines <= 0) return nullptr;
    if (!WIN_DisplayGui()) return s.image.empty() ? nullptr : s.image.data();
    // The character-mode composition draws the bodies; GUI windows have no character frames.
    s.image.assign(static_cast<std::size_t>(s.columns) * static_cast<std::size_t>(s.lines) + 1, kBlank);
    // Window 0 is composed last, so it overwrites the others where they overlap.
    for (int i = WIN_WindowCount() - 1; i >= 0; --i) {
        WindowRecord* w = WIN_WindowAt(i);
        if (!w->visibility) WIN_ComposeWindow(w);
    }
    return s.image.data();
}

void WIN_FreeScreenImage() {
    if (!WIN_DisplayGui()) return;
    // Swapping with a temporary gives the memory back; clear() would keep the capacity.
    std::vector<ScreenCell>().swap(WIN_Screen().image);
}

void WIN_SendScreenClear() {
    if (WIN_DisplayGui()) return;
    const bool polled = WIN_DisplayInfo().polled;
    if (!polled) WIN_DisplayPoll();
    WIN_BeginDisplayList();
    WIN_ListPut8(DL_CHAR_SCREEN_MODE);
    WIN_ListPut8(WIN_Screen().screenMode);
    WIN_SendCursorState();
    WIN_SendUpdate(1);
    if (!polled) WIN_DisplayPoll();
    WIN_WaitRequestsDone();
    WIN_ResetEventQueue();
}

WinSoftkeyLayout WIN_LayoutSoftkeys() {
    const WinScreenState& s = WIN_Screen();
    WinScreenArea area;
    area.columns = s.columns;
    if (WIN_DisplayGui()) {
        area.line = 0;
        area.lines = s.lines;
    } else {
        // Line 0 holds the state line; below the windows lie the command line, the message line
        // and the softkeys.
        area.line = 1;
        // 25 lines give 21 window lines, 1 to 21, leaving 22 to 24 for the three lines below.
        area.lines = std::max(1, s.lines - 1 - 3);
    }
    area.usableColumns = area.columns;
    area.usableLines = area.lines;
    WIN_SetScreenArea(area);
    return WIN_SoftkeyFields(s.columns);
}

void WIN_RedrawPromptAndCursor() {
    CBF_ShowPrompt();
    CBF_CursorToEnd();
}
