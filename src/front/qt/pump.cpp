// The pump on the Qt event loop: the waits the core calls, the wait timers and the end of the
// process through the quit message.
//
// The core's single thread runs the Qt event loop only inside these routines, so events keep the
// order in which Qt delivers them. Each routine sets the dispatch state to "waiting" while it
// runs the loop (the core's own waits leave that to the front end), so that input arriving in it
// is posted; leaving it restores "running".
#include <QApplication>
#include <QTimer>
#include <memory>

#include "core/driver.h"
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

struct PumpState {
    std::uint32_t elapse = 100;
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

// Runs the loop once (blocking for an event when asked), then ends the process if the quit
// message came, and throws again what the core threw inside an event handler.
void Pass(bool block) {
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
std::uint64_t GUI_MicrosecondClock() { return PLAT_Clock().Microseconds() & 0xFFFFFFFFu; }
void GUI_Sleep(std::uint32_t ms) { PLAT_Clock().SleepMs(ms); }

void GUI_ResetPump() {
    for (auto& t : g_pump.timers) t.reset();
    g_pump = PumpState{};
}

}  // namespace qtfe
