// Scroll requests: a window that scrolled may ask for the display to move a region of the screen
// instead of repainting it. A request is recorded for the current window's scrolling part under
// strict conditions and the screen update discards it without scrolling (the changed cells are
// sent all the same), so a request never changes what the display shows.
#pragma once

#include <cstdint>

struct WindowRecord;

struct WinBodyScrollRequest {
    bool pending = false;
    const WindowRecord* window = nullptr;
    int left = 0, top = 0, right = 0, bottom = 0;   // screen cells, both ends included
    int horizontal = 0, vertical = 0;               // amounts, cells
    std::uint16_t value = 0;
    int priority = 0;
};

// Records a request for a region of the current window; taken only when no request of the same or
// a higher priority is pending, the window is not covered by another one (coverage 2) and no list
// redraw is pending. Returns true when it was recorded.
bool WIN_RecordScrollRequest(int left, int top, int right, int bottom, int horizontal, int vertical, int value,
                             int priority);
// The same for the current window's scrolling part: its body without fixed columns and header lines.
bool WIN_RequestBodyScroll(int horizontal, int vertical, int value, int priority);
const WinBodyScrollRequest& WIN_PendingScrollRequest();
// The screen update: forgets the recorded request; the priority starts from 0 again.
void WIN_DiscardScrollRequest();
