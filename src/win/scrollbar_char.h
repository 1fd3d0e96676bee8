// Character-mode scroll bars: where the thumb of each direction lies on the window's frame, how
// the scroll position is scaled onto the track, and the factor that turns a thumb drag back into
// a scroll distance. The frame drawing reads them; a window without frame has none.
#pragma once

#include <cstdint>

struct WindowRecord;

struct WinCharScrollBar {
    // 0 a thumb is placed; -1 no thumb can be placed; -2 everything is visible (nothing to scroll).
    std::int32_t range = -1;
    // Thumb cells on the frame line (column) or frame column (line), both inclusive. Style 1 has a
    // one-cell thumb (start = end); the other styles a span.
    std::int32_t start = -1, end = -1;
    std::int32_t scaleMode = 0;    // 0 the track is longer than the distance, 1 fine, 2 coarse steps
    std::int32_t dragFactor = 0;
    // Where the track lies: its first cell and its length in cells.
    std::int32_t trackStart = 0, trackLength = 0;
};

// One direction (0 horizontal, 1 vertical). `style` is the display's scroll-bar style (1, 2 and 3
// have their own layouts, every other value the proportional one); `extent` the window's width
// (height), `origin` the frame's first column (line), `total` the content size, `position` the
// scroll position and `visible` the part of the content shown.
WinCharScrollBar WIN_ComputeCharScrollBar(int style, int direction, int extent, int origin, std::int32_t total,
                                          std::int32_t position, std::int32_t visible);

// Character mode with a frame style: the window is framed.
bool WIN_WindowHasFrame(const WindowRecord* window);
// Both directions of a window from its content size, scroll position and geometry; a window
// without frame gets no thumbs.
void WIN_UpdateCharScrollBars(WindowRecord* window);
// The stored state of one direction (0 horizontal, 1 vertical); range -1 when none was computed.
const WinCharScrollBar& WIN_CharScrollBar(const WindowRecord* window, int direction);
void WIN_ForgetCharScrollBars(const WindowRecord* window);
void WIN_ResetCharScrollBars();   // tests
