// The pump on the Qt event loop: the waits the core calls, the wait timers and the end of the
// process through the quit message.
//
// The core's single thread runs the Qt event loop only inside these routines, so events keep the
// order in which Qt delivers them. Each routine sets the dispatch state to "waiting" while it
// runs the loop (the core's own waits leave that to the front end), so that input arriving in it
// is posted; leaving it restores "running".
#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <vector>

#include "core/driver.h"
#include "core/timing.h"
#include "front/qt/frame.h"
#include "front/qt/desktop.h"
#include "front/qt/qt_front.h"
#include "platform/clock.h"

namespace qtfe {
namespace {

// Timer ids of the frame window: 257 idle while a menu or modal dialog runs, 258 the wait timer,
// 259 scroll-button repeat, 260 hover delay, 261 drag and drop.
enum : int { kIdleTimer = 257, kWaitTimer = 258, kScrollTimer = 259, kHoverTimer = 260, kDragTimer = 261 };
constexpr int kTimerCount = 5;

// A socket of the link's that the loop watches: its notifier wakes the loop when a datagram
// waits. It then stays quiet until the next pass, since the core reads the socket in its own time
// (in the reply of its next Host request) and a waiting datagram would wake the loop at once again.
struct SocketWatch {
    int fd;
    std::unique_ptr<QSocketNotifier> notifier;
};

struct PumpState {
    std::uint32_t elapse = 100;
    std::vector<SocketWatch> sockets;
    std::unique_ptr<QTimer> socketTimer;   // wakes the loop while sockets are watched
    int socketWakes = 0;
    std::unique_ptr<QTimer> timers[kTimerCount];
    bool quitPosted = false;
    int quitCode = 0;
    bool frameUpdate = false;   // report the screen size at the next wait
    bool statusEvent = false;   // post the status-bar event at the next wait
};
PumpState g_pump;

QTimer& Timer(int id) {
    std::unique_ptr<QTimer>& t = g_pump.timers[id - kIdleTimer];
    if (!t) {
        t = std::make_unique<QTimer>();
        if (id == kIdleTimer || id == kDragTimer)
            QObject::connect(t.get(), &QTimer::timeout, [] {
                if (GUI_DispatchState() != GUI_STATE_RUNNING) GUI_PostEvent(nullptr, 0);
            });
    }
    return *t;
}

void Arm(int id, std::uint32_t ms) {
    QTimer& t = Timer(id);
    if (!t.isActive()) t.start(static_cast<int>(ms));
}
void Kill(int id) {
    if (g_pump.timers[id - kIdleTimer]) g_pump.timers[id - kIdleTimer]->stop();
}

// The loop watches the sockets the link registered (and no more those it gave up); while any is
// watched it wakes at least every HOST_SOCKET_WAKE_MS, so that the link's pumps run while idle.
void WatchSockets() {
    const std::vector<int>& fds = HOST_WatchedSockets();
    std::erase_if(g_pump.sockets, [&](const SocketWatch& w) { return std::find(fds.begin(), fds.end(), w.fd) == fds.end(); });
    for (int fd : fds) {
        auto same = [fd](const SocketWatch& w) { return w.fd == fd; };
        if (std::find_if(g_pump.sockets.begin(), g_pump.sockets.end(), same) != g_pump.sockets.end()) continue;
        auto n = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        QSocketNotifier* raw = n.get();
        QObject::connect(raw, &QSocketNotifier::activated, [raw] {
            ++g_pump.socketWakes;
            raw->setEnabled(false);
        });
        g_pump.sockets.push_back({fd, std::move(n)});
    }
    for (SocketWatch& w : g_pump.sockets) w.notifier->setEnabled(true);
    if (fds.empty()) {
        if (g_pump.socketTimer) g_pump.socketTimer->stop();
        return;
    }
    if (!g_pump.socketTimer) g_pump.socketTimer = std::make_unique<QTimer>();
    if (!g_pump.socketTimer->isActive()) g_pump.socketTimer->start(static_cast<int>(HOST_SOCKET_WAKE_MS));
}

// Runs the loop once (blocking for an event when asked), then ends the process if the quit
// message came, and throws again what the core threw inside an event handler.
void Pass(bool block) {
    WatchSockets();
    const int saved = GUI_DispatchState();
    if (saved == GUI_STATE_RUNNING) GUI_SetDispatchState(GUI_STATE_WAITING);
    QApplication::processEvents(block ? QEventLoop::WaitForMoreEvents : QEventLoop::AllEvents);
    if (saved == GUI_STATE_RUNNING) GUI_SetDispatchState(GUI_STATE_RUNNING);
    GUI_RethrowPending();
    if (g_pump.quitPosted) {
        g_pump.quitPosted = false;
        HOST_ShutdownDrivers(0);
        GUI_ExitProcess(g_pump.quitCode);
    }
}

}  // namespace

void GUI_PostQuitMessage(int code) {
    g_pump.quitPosted = true;
    g_pump.quitCode = code;
}

void GUI_RequestFrameUpdate() { g_pump.frameUpdate = true; }
void GUI_RequestStatusEvent() { g_pump.statusEvent = true; }

int GUI_PeekOneMessage() {
    if (!QApplication::instance()) return 0;
    Pass(false);
    return 1;
}

int GUI_WaitMessageTimed(int, std::uint32_t elapse) {
    if (elapse) {
        g_pump.elapse = elapse;
        Arm(kWaitTimer, elapse);
        Kill(kIdleTimer);
    }
    if (QApplication::instance()) Pass(true);
    return 1;
}

int GUI_WaitMessageTimer(std::uint32_t elapse) {
    if (GUI_DispatchState() != GUI_STATE_RUNNING) return 1;
    if (elapse) g_pump.elapse = elapse;
    Arm(kWaitTimer, g_pump.elapse);
    Kill(kIdleTimer);
    if (QApplication::instance()) Pass(true);
    return 1;
}

void GUI_DrainMessages(int) {
    if (!QApplication::instance()) return;
    Pass(false);
}

void GUI_KillWaitTimers() {
    Kill(kDragTimer);
    Kill(kWaitTimer);
}

// The deferred modal step: the status-bar event (held back while a communication failure is
// pending), then a pending popup, page menu or modal action, or else the small pending updates.
void GUI_RunPendingModal() {
    const int saved = GUI_DispatchState();
    if (saved == GUI_STATE_RUNNING) GUI_SetDispatchState(GUI_STATE_WAITING);
    if (g_pump.statusEvent && !HOST_LinkErrorFlag()) {
        g_pump.statusEvent = false;
        GUI_PostWords({0x6217});
    }
    if (GUI_TrackPendingMenus() || GUI_RunModalKind()) {
        Kill(kIdleTimer);
    } else {
        if (g_pump.frameUpdate) {
            g_pump.frameUpdate = false;
            GUI_PostScreenSize();
            if (FrameWindow* f = GUI_Frame()) f->update();
        }
        GUI_RunEditTextTransfer();
        if (GUI_TakeCommandLineFocus())
            if (FrameWindow* f = GUI_Frame()) f->Command()->line->setFocus();
    }
    GUI_SetDispatchState(saved);
    GUI_RethrowPending();
}

bool GUI_TimerRunning(int id) {
    return id >= kIdleTimer && id < kIdleTimer + kTimerCount && g_pump.timers[id - kIdleTimer] &&
           g_pump.timers[id - kIdleTimer]->isActive();
}
std::uint32_t GUI_WaitElapse() { return g_pump.elapse; }
int GUI_SocketWakes() { return g_pump.socketWakes; }
bool GUI_SocketTimerRunning() { return g_pump.socketTimer && g_pump.socketTimer->isActive(); }
std::uint64_t GUI_MicrosecondClock() { return PLAT_Clock().Microseconds() & 0xFFFFFFFFu; }
void GUI_Sleep(std::uint32_t ms) { PLAT_Clock().SleepMs(ms); }

void GUI_ResetPump() {
    for (auto& t : g_pump.timers) t.reset();
    g_pump.sockets.clear();
    g_pump.socketTimer.reset();
    g_pump = PumpState{};
}

}  // namespace qtfe
