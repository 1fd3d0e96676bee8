// Clocks, delays, the pump wait, the background poll and the idle-poll callbacks.
#include "core/services.h"
#include "core/timing.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/config.h"
#include "core/driver.h"
#include "platform/clock.h"

namespace {

constexpr int kPollSlots = 5;
constexpr std::int32_t kCalibrationCap = 1 << 22;   // a clock that never moves must not hang us

void ScriptBreak(int) { HOST_Script().breakScript(); }
void Alert(const char* text) {
    HOST_Display().showMessageText(text);
    HOST_Display().areaPrint(text);
}

// The display layer and the script interpreter that the poll reaches by default.
TimingDisplayHooks DefaultHooks() {
    TimingDisplayHooks h;
    h.displayPoll = [] { HOST_Display().displayPoll(); };
    h.setBusy = [] { HOST_Display().setBusy(); };
    h.scriptBreak = ScriptBreak;
    h.alert = Alert;
    return h;
}

struct TimingState {
    std::uint32_t pollDeadline = 0;
    std::int32_t delayFactor = 1;
    bool calibrated = false;
    bool pumpFlag = false;
    bool busy = false;
    bool breakPending = false;
    PollCallback callbacks[kPollSlots] = {};
    int currentSlot = -1;
    int progress = 0;
    std::string progressText;
    TimingDisplayHooks hooks = DefaultHooks();
};
TimingState g_time;

volatile std::uint32_t g_delaySink = 0;

bool Passed(std::uint32_t deadline) {
    return static_cast<std::int32_t>(HOST_GetTickCount() - deadline) >= 0;
}

void DisplayPoll() {
    if (g_time.hooks.displayPoll) g_time.hooks.displayPoll();
}

// Step 1 of the background poll: busy state and display refresh once the deadline passed.
void RefreshIfDue(bool switchBusy) {
    if (!Passed(g_time.pollDeadline)) return;
    if (switchBusy) HOST_ShowBusy();
    g_time.pollDeadline = HOST_GetTickCount() + 200;
    DisplayPoll();
}

int BreakCheck(int scriptStop, bool switchBusy) {
    RefreshIfDue(switchBusy);
    if (!g_time.breakPending) return 0;
    // The break is handed over once: the script interpreter now owns it.
    g_time.breakPending = false;
    if (g_time.hooks.dropCommandLines) g_time.hooks.dropCommandLines();
    if (g_time.hooks.scriptBreak) g_time.hooks.scriptBreak(scriptStop);
    return 1;
}

}  // namespace

std::uint32_t HOST_GetTickCount() { return PLAT_Clock().TickMs(); }
std::uint64_t HOST_GetMicroseconds() { return PLAT_Clock().Microseconds(); }
void HOST_Sleep(std::uint32_t ms) { PLAT_Clock().SleepMs(ms + 1); }
void HOST_YieldTime() { PLAT_Clock().SleepMs(0); }

void HOST_BusyDelay(std::int32_t us) {
    if (us < 2) return;
    // Calibrated by the first delay that needs it: most sessions (the simulator) never wait so.
    if (us > 2 && !g_time.calibrated) HOST_CalibrateDelay();
    std::int64_t count = (static_cast<std::int64_t>(us - 2) * g_time.delayFactor) >> 8;
    for (std::int64_t i = 0; i < count; ++i) g_delaySink = g_delaySink * 33u + 1u;
}

void HOST_CalibrateDelay() {
    g_time.calibrated = true;
    g_time.delayFactor = 1;
    std::uint32_t t = HOST_GetTickCount() + 5;
    std::int32_t count = 0;
    while (static_cast<std::int32_t>(HOST_GetTickCount() - t) < 0 && count < kCalibrationCap) {
        HOST_BusyDelay(5000);
        ++count;
    }
    g_time.delayFactor = count > 0 ? count : 1;
}

std::int32_t HOST_DelayFactor() { return g_time.delayFactor; }

void HOST_WaitForMessages(std::uint32_t timeoutMs) {
    g_time.pumpFlag = true;
    HOST_Front().killWaitTimers();
    HOST_Front().runPendingModal();
    if (timeoutMs == 0) {
        HOST_Front().drainMessages(-1);
    } else {
        HOST_Front().waitMessageTimed(-1, timeoutMs);
        HOST_Front().drainMessages(-1);
    }
    g_time.pumpFlag = false;
}

void HOST_WaitForMessageTimer(std::uint32_t timeoutMs) {
    g_time.pumpFlag = true;
    HOST_Front().runPendingModal();
    g_time.pumpFlag = false;
    HOST_Front().waitMessageTimer(timeoutMs);
}

namespace {
std::vector<int> g_watched;
}  // namespace

void HOST_WatchSocket(int fd) {
    if (fd >= 0 && std::find(g_watched.begin(), g_watched.end(), fd) == g_watched.end()) g_watched.push_back(fd);
}
void HOST_UnwatchSocket(int fd) { std::erase(g_watched, fd); }
const std::vector<int>& HOST_WatchedSockets() { return g_watched; }

bool HOST_PumpFlag() { return g_time.pumpFlag; }
void HOST_ClearPumpFlag() { g_time.pumpFlag = false; }

void HOST_DelayPoll() { g_time.pollDeadline = HOST_GetTickCount() + 300; }
std::uint32_t HOST_PollDeadline() { return g_time.pollDeadline; }

int HOST_CheckBreak(int scriptStop) { return BreakCheck(scriptStop, true); }
int HOST_CheckBreakSilent(int scriptStop) { return BreakCheck(scriptStop, true); }
int HOST_CheckBreakNoBusy(int scriptStop) { return BreakCheck(scriptStop, false); }
void HOST_RefreshDisplay() { RefreshIfDue(true); }

void HOST_ShowBusy() {
    if (g_time.busy) return;
    g_time.busy = true;
    if (g_time.hooks.setBusy) g_time.hooks.setBusy();
}
bool HOST_IsBusy() { return g_time.busy; }
void HOST_ClearBusy() { g_time.busy = false; }

void HOST_ShowBusyMessage(int progress, const char* text) {
    g_time.pollDeadline = HOST_GetTickCount() + 200;
    g_time.progress = progress;
    g_time.progressText = text ? text : "";
    HOST_ShowBusy();
    DisplayPoll();
}

const char* HOST_BusyText() { return g_time.progressText.c_str(); }

void HOST_ReportInterrupted() { HOST_ReportAlert("interrupted"); }
void HOST_ReportAlert(const char* text) {
    if (g_time.hooks.alert) g_time.hooks.alert(text);
}

bool HOST_BreakPending() { return g_time.breakPending; }
void HOST_SetBreakPending(bool on) { g_time.breakPending = on; }

int HOST_AddPollCallback(PollCallback cb) {
    for (int i = 0; i < kPollSlots; ++i) {
        if (!g_time.callbacks[i]) {
            g_time.callbacks[i] = cb;
            return i;
        }
    }
    return -1;
}

int HOST_FindPollCallback(PollCallback cb) {
    for (int i = 0; i < kPollSlots; ++i) {
        if (g_time.callbacks[i] == cb) return i;
    }
    return -1;
}

int HOST_RemovePollCallback(int slot) {
    if (slot < 0 || slot >= kPollSlots) return -1;
    g_time.callbacks[slot] = nullptr;
    return 0;
}

int HOST_CallPollCallback(int slot) {
    if (slot < 0 || slot >= kPollSlots || !g_time.callbacks[slot]) return -1;
    int saved = g_time.currentSlot;
    g_time.currentSlot = slot;
    int r = g_time.callbacks[slot](-1);
    g_time.currentSlot = saved;
    return r;
}

int HOST_CallPollCallbacks(int idle) {
    int more = 0;
    for (int i = 0; i < kPollSlots; ++i) {
        if (!g_time.callbacks[i]) continue;
        g_time.currentSlot = i;
        more |= g_time.callbacks[i](idle);
    }
    g_time.currentSlot = -1;
    return more;
}

void HOST_RemoveCurrentPollCallback() {
    if (g_time.currentSlot >= 0) g_time.callbacks[g_time.currentSlot] = nullptr;
}

void HOST_ClearPollCallbacks() {
    for (auto& cb : g_time.callbacks) cb = nullptr;
}

int HOST_CopyInstanceId(char* buffer) {
    const char* id = HOST_InstanceId();
    std::size_t n = std::strlen(id) + 1;
    std::memcpy(buffer, id, n);
    return static_cast<int>(n);
}

int HOST_GetDateTimeText(char* buffer) {
    std::uint8_t req[4] = {};
    HOST_PutU16(req, 2);
    req[2] = HOST_SLOT_HOST;
    req[3] = 6;
    buffer[0] = 0;
    if (HOST_SendDriverRequest(req) < 46) return 0;
    std::memcpy(buffer, HOST_GetReplyBuffer() + 2 + 22, 24);
    buffer[24] = 0;
    return 24;
}

void HOST_SetTimingHooks(const TimingDisplayHooks& hooks) { g_time.hooks = hooks; }
void HOST_ResetTiming() { g_time = TimingState{}; }
