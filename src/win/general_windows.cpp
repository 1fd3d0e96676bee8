// CLOCK: a window of 15 columns and 2 lines with the host's date and time. The time is read from
// the Host driver once, at creation, and then advanced by the host tick, a whole second at a time.
// The zero window: the time since the counters started, relative to the zero point and plain.
#include <cstring>

#include "core/args.h"
#include "core/cmd.h"
#include "core/general.h"
#include "win/general_windows.h"
#include "core/timing.h"
#include "core/numformat.h"
#include "win/output.h"
#include "win/window.h"
#include "win/window_system.h"
#include "expr/expr.h"

namespace {

struct ClockState {
    DateTimeRecord time;
    std::uint32_t lastTick;
};

ClockState Load(const WindowRecord* w) {
    ClockState s{};
    if (w->extension.size() >= sizeof s) std::memcpy(&s, w->extension.data(), sizeof s);
    return s;
}

void Save(WindowRecord* w, const ClockState& s) {
    if (w->extension.size() >= sizeof s) std::memcpy(w->extension.data(), &s, sizeof s);
}

int ClockRedraw(WindowRecord* w) {
    WIN_SelectOutputArea(3);
    ClockState s = Load(w);
    char text[24];
    COM_FormatDateText(text, s.time);
    WIN_SetPosition(0, 0);
    WIN_PrintPadded(text, 15);
    COM_FormatTimeText(text, s.time);
    WIN_SetPosition(0, 1);
    WIN_PrintPadded(text, 15);
    return 1;
}

struct ZeroState {
    bool baseSet = false;
    std::uint32_t baseTick = 0;
};
ZeroState g_zero;

constexpr std::int64_t kUnitsPerMs = 12800000;

int ZeroRedraw(WindowRecord*) {
    WIN_SelectOutputArea(3);
    WIN_SetPosition(0, 0);
    if (!g_zero.baseSet) {
        WIN_PrintPadded("", 20);
        WIN_SetPosition(0, 1);
        WIN_PrintPadded("", 20);
        return 1;
    }
    std::int64_t elapsed = static_cast<std::int64_t>(HOST_GetTickCount() - g_zero.baseTick) * kUnitsPerMs;
    char text[64] = {};
    WIN_FormatTime(text, elapsed - COM_ZeroPoint());
    WIN_PrintPadded(text, 20);
    std::uint32_t plain = WIN_Output().attribute;
    WIN_SetAttribute(0x7E00);
    std::memset(text, 0, sizeof text);
    WIN_FormatTime(text, elapsed);
    WIN_SetPosition(0, 1);
    WIN_PrintPadded(text, 20);
    WIN_SetAttribute(plain);
    return 1;
}

}  // namespace

void COM_SetCounterTimeBase(bool set, std::uint32_t tick) {
    g_zero.baseSet = set;
    g_zero.baseTick = tick;
}

int COM_ZeroUpdate(WindowRecord* w) {
    std::uint32_t last = 0;
    if (w->extension.size() >= sizeof last) std::memcpy(&last, w->extension.data(), sizeof last);
    std::uint32_t now = HOST_GetTickCount();
    if (now - last < 100) return 0;
    if (w->extension.size() >= sizeof now) std::memcpy(w->extension.data(), &now, sizeof now);
    w->changeFlags |= WIN_CH_REDRAW;
    return 1;
}

WindowRecord* COM_OpenZeroWindow() {
    WindowRecord* w = WIN_CreateWindow(0, 0, 0, 0, 0, sizeof(std::uint32_t));
    if (!w) return nullptr;
    w->requestedWidth = 20;
    w->requestedHeight = 2;
    std::uint32_t now = HOST_GetTickCount();
    std::memcpy(w->extension.data(), &now, sizeof now);
    w->redraw = ZeroRedraw;
    w->checkProc = COM_ZeroUpdate;
    WIN_ShowNewWindow();
    return w;
}

void COM_AdvanceClock(DateTimeRecord& t, std::uint32_t seconds) {
    std::uint32_t s = t.second + seconds;
    std::uint32_t m = t.minute + s / 60;
    std::uint32_t h = t.hour + m / 60;
    t.second = static_cast<std::uint16_t>(s % 60);
    t.minute = static_cast<std::uint16_t>(m % 60);
    t.hour = static_cast<std::uint16_t>(h % 24);
    t.day = static_cast<std::uint16_t>(t.day + h / 24);
    t.seconds += seconds;
}

int COM_ClockUpdate(WindowRecord* w) {
    ClockState s = Load(w);
    std::uint32_t elapsed = HOST_GetTickCount() - s.lastTick;
    if (elapsed < 1000) return 0;
    std::uint32_t seconds = elapsed / 1000;
    s.lastTick += seconds * 1000;
    COM_AdvanceClock(s.time, seconds);
    Save(w, s);
    w->changeFlags |= WIN_CH_REDRAW;
    return 1;
}

const DateTimeRecord* COM_ClockTime(const WindowRecord* w) {
    static DateTimeRecord shown;
    shown = Load(w).time;
    return &shown;
}

int COM_ClockCommand(CommandValue) {
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    WindowRecord* w = WIN_CreateWindow(0, 0, 0, 0, 0, sizeof(ClockState));
    if (!w) return 0;
    w->requestedWidth = 15;
    w->requestedHeight = 2;
    ClockState s{};
    COM_ReadDateTime(&s.time);
    // Half a second old at creation, so the first second ticks over in the middle of one.
    s.lastTick = HOST_GetTickCount() - 500;
    Save(w, s);
    w->redraw = ClockRedraw;
    w->checkProc = COM_ClockUpdate;
    WIN_ShowNewWindow();
    return 1;
}

namespace {
const CommandEntry kTimePrompt[] = {
    {CMD_REMEMBER, nullptr, nullptr, " <time>  ", 0, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
}  // namespace

int COM_ZeroCommand(CommandValue) {
    std::uint32_t type = CBF_ReadOptionalValue(PAR_BIT_TIME, kTimePrompt);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    if (type == PAR_BIT_EMPTY) return COM_OpenZeroWindow() ? 1 : 0;
    COM_AddToZeroPoint(PAR_Result().value.t.time);
    WIN_ForceRedraw();
    return 1;
}
