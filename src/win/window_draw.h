// Drawing services of the window records (on the current window unless a window is given).
#pragma once

struct WindowRecord;

void WIN_DrawHeaderLine();
// The footer line of a window with a footer procedure: cleared, then written by the procedure.
void WIN_DrawFooterLine();
void WIN_ClearWindowBody();
// Shows a text (an error or a notice) in place of the window's contents. With defer set, and no
// earlier such text, only marks the window temporarily frozen.
void WIN_DrawTextIntoWindow(WindowRecord* window, const char* text, bool defer);
void WIN_ShowTextInWindow(const char* text);
void WIN_FillUnusedBuffer();
// GUI mode: invalidates every window and sends its create request again.
void WIN_ResendAllWindows();
