// Clocks, sleeps, the calibrated busy-wait, the wait in the front end's pump, the background poll
// of long operations and the idle-poll callbacks. All time is read through PLAT_Clock().
#pragma once
#include <cstdint>
#include <vector>

std::uint32_t HOST_GetTickCount();
std::uint64_t HOST_GetMicroseconds();
void HOST_Sleep(std::uint32_t ms);        // sleeps ms + 1
void HOST_YieldTime();
void HOST_BusyDelay(std::int32_t us);
void HOST_CalibrateDelay();
std::int32_t HOST_DelayFactor();

void HOST_WaitForMessages(std::uint32_t timeoutMs);
// Sockets the front end's wait watches beside its own input, so that a datagram wakes an idle
// program; while any is watched the wait also ends at least every HOST_SOCKET_WAKE_MS.
inline constexpr std::uint32_t HOST_SOCKET_WAKE_MS = 5000;
void HOST_WatchSocket(int fd);     // once per socket
void HOST_UnwatchSocket(int fd);
const std::vector<int>& HOST_WatchedSockets();
void HOST_WaitForMessageTimer(std::uint32_t timeoutMs);
bool HOST_PumpFlag();
void HOST_ClearPumpFlag();

void HOST_DelayPoll();                    // poll deadline := now + 300
std::uint32_t HOST_PollDeadline();
int HOST_CheckBreak(int scriptStop);
int HOST_CheckBreakSilent(int scriptStop);
int HOST_CheckBreakNoBusy(int scriptStop);
void HOST_RefreshDisplay();
void HOST_ShowBusy();
bool HOST_IsBusy();
void HOST_ClearBusy();                    // the display left the busy state
void HOST_ShowBusyMessage(int progress, const char* text);
const char* HOST_BusyText();            // the text of the last busy message
void HOST_ReportInterrupted();
void HOST_ReportAlert(const char* text);
bool HOST_BreakPending();
void HOST_SetBreakPending(bool on);       // the input layer on event 0x5000, and its reset

using PollCallback = int (*)(int idle);
int HOST_AddPollCallback(PollCallback cb);
int HOST_FindPollCallback(PollCallback cb);
int HOST_RemovePollCallback(int slot);
int HOST_CallPollCallback(int slot);
int HOST_CallPollCallbacks(int idle);
void HOST_RemoveCurrentPollCallback();
void HOST_ClearPollCallbacks();

int HOST_CopyInstanceId(char* buffer);
int HOST_GetDateTimeText(char* buffer);   // 24 characters and a zero; returns the length

// What the poll calls of the display layer and the script interpreter; null: nothing to do.
// They start as the window system's display poll and busy switch and the script break; tests
// install their own.
struct TimingDisplayHooks {
    void (*displayPoll)() = nullptr;      // keep-alive, progress text, input
    void (*setBusy)() = nullptr;          // switch the display to the busy state
    void (*dropCommandLines)() = nullptr; // drop queued command-line events after a break
    void (*scriptBreak)(int scriptStop) = nullptr;
    void (*alert)(const char* text) = nullptr;   // message line and AREA 0
};
void HOST_SetTimingHooks(const TimingDisplayHooks& hooks);
void HOST_ResetTiming();                  // tests: also restores the default hooks
