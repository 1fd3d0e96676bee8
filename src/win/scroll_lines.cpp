#include "win/scroll_lines.h"

#include "win/window.h"
#include "win/winmgr.h"

std::int64_t WIN_TakeScrollLines(WindowRecord* w) {
    // The scroll runs on a line far from both ends; how far it moved is the delta.
    constexpr std::int32_t kMiddle = 0x20000000;
    const std::int32_t savedLine = w->scrollLine, savedHeight = w->contentHeight;
    w->scrollLine = kMiddle;
    w->contentHeight = 0x7FFFFFFF;
    WIN_ScrollWindowBy(w);
    const std::int64_t dy = static_cast<std::int64_t>(w->scrollLine) - kMiddle;
    w->scrollLine = savedLine;
    w->contentHeight = savedHeight;
    return dy == WIN_SCROLL_END || dy == -WIN_SCROLL_END ? 0 : dy;
}
