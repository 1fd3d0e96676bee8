// The window refresh scheduler: after every command and when input is idle, windows whose check
// procedure reports a change are redrawn - urgent requests at once, changed-only windows in
// rotation within a 20 ms budget per pass - and the GUI scroll-bar proportions.
#pragma once

#include <cstddef>
#include <cstdint>

struct WindowRecord;

constexpr std::uint32_t WIN_REFRESH_BUDGET_MS = 20;
constexpr std::uint32_t WIN_PENDING_NO_IDLE = 0x4000;   // pending bit that forbids idle refresh

// all != 0: every changed window at once (WIN_RefreshAllWindows); else the time-sliced pass.
void WIN_RefreshWindows(int all);
void WIN_RefreshAllWindows();
void WIN_AfterRedraw(WindowRecord* window, int result);

// Refresh bits: gathered while a command runs, committed as the pending bits of the next passes,
// which OR them into every window's flags before its check procedure.
void WIN_GatherRefreshBits(std::uint32_t bits);
std::uint32_t WIN_GatheredRefreshBits();
void WIN_CommitRefreshBits();
std::uint32_t WIN_PendingRefreshBits();
void WIN_SetPendingRefreshBits(std::uint32_t bits);
// An aborted command leaves its gathered bits uncommitted; the mark lasts until the next commit.
void WIN_MarkRefreshAborted();
bool WIN_RefreshAborted();
int WIN_RotationIndex();
void WIN_ResetRefresh();   // tests

// GUI scroll proportions: range -1 no bar, -2 everything visible; the values are scaled to at most
// 32,700 by shift, the number of halvings.
struct WinScrollScale {
    std::int32_t range = -1, position = 0, visible = 0, shift = 0;
};
WinScrollScale WIN_ScaleScrollRange(std::int32_t total, std::int32_t position, std::int32_t visible);
void WIN_SetHScrollRange(std::int32_t total, std::int32_t position, std::int32_t visible);
void WIN_SetVScrollRange(std::int32_t total, std::int32_t position, std::int32_t visible);
int WIN_ScrollShift(WindowRecord* window, int direction);   // 0 horizontal, 1 vertical
void WIN_UpdateScrollBar();   // current window, horizontal
void WIN_UpdateVScroll();     // current window, vertical

// Content keys (WindowRecord::contentKey): a hash of bytes, folded in from the seed.
constexpr std::uint64_t WIN_KEY_SEED = 0xcbf29ce484222325ull;
std::uint64_t WIN_KeyBytes(std::uint64_t key, const void* bytes, std::size_t count);

// Default procedures of windows.
int WIN_MarkCurrentWindowChanged(WindowRecord* window);   // check procedure: always live data
int WIN_AlwaysChanged(WindowRecord* window);
void WIN_NoOperation();

// The default information-line procedure: in character mode while marking, the information printer
// of the first shown window under the cursor (1); otherwise the current device's state line (0).
// Both print through the output device in force.
int WIN_PrintInformationLine();
// The message-line procedure of marking mode: the value printer of the window under the cursor.
void WIN_PrintMarkedValue();
// Tabs to the current column + 2 in GUI mode, else to the column screen width - width.
void WIN_TabForState(int width);
void WIN_TabForStateAlt(int width);
// The window's mark index (-1 none); a new window starts with -1.
void WIN_ResetWindowMark(WindowRecord* window);
void WIN_SetWindowMark(WindowRecord* window, int index);
int WIN_WindowMark(const WindowRecord* window);
