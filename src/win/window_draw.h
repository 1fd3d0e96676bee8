// Drawing services of the window records (on the current window unless a window is given).
#pragma once

struct WindowRecord;

void WIN_DrawHeaderLine();
void WIN_ClearWindowBody();
// Shows a text (an error or a notice) in place of the window's contents. With defer set, and no
// earlier such text, only marks the window temporarily frozen.
void WIN_DrawTextIntoWindow(WindowRecord* window, const char* text, bool defer);
void WIN_ShowTextInWindow(const char* text);
void WIN_FillUnusedBuffer();
// GUI mode: invalidates every window and sends its create request again.
void WIN_ResendAllWindows();
