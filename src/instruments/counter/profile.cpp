/*
 * Samples a counter at a fixed interval into a ring and draws the differences between neighbouring
 * readings as a curve of events per second. CNT_ProfileCommand reads the arguments, opens a window
 * and ties a CounterProfile to it in g_charts, where the window's callbacks look it up again. The
 * window's check lets CPRO_Poll store a sample when one is due and requests a redraw; Draw then
 * has CPRO_ComputeSeries turn the ring into rates and scales them to rows. Destroying the window
 * drops its chart.
 */
#include "instruments/counter/profile.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>

#include "core/args.h"
#include "core/error.h"
#include "core/exprvalue.h"
#include "core/services.h"
#include "core/timing.h"
#include "instruments/counter/counter.h"
#include "win/guievent.h"
#include "win/output.h"
#include "win/winmgr.h"
#include "win/window.h"

namespace {

constexpr std::uint32_t kSampleUnitUs = 100000;
constexpr std::uint32_t kMinimumSpacingUs = 10000;
constexpr std::int64_t kRateScale = 256000000;   // events per second in 1/256, differences in us
constexpr int kMinMagnification = -6, kMaxMagnification = 19;

// Owns the charts. Inserting or erasing other windows does not move an element, so a pointer from
// CNT_ProfileOf stays good until its own entry is erased.
std::map<WindowRecord*, CounterProfile> g_charts;
WindowRecord* g_newest = nullptr;

void Clear(CounterProfile& p) {
    std::fill(p.values.begin(), p.values.end(), 0);
    std::fill(p.times.begin(), p.times.end(), 0);
    std::fill(p.series.begin(), p.series.end(), -1);
}

void Sample(CounterProfile& p) {
    // A held chart takes no reading and keeps lastStamp, so the first time difference after the
    // hold spans the whole pause.
    if (p.hold) return;
    std::uint32_t stamp = 0;
    const std::int64_t value = CNT_ReadForProfile(*p.counter, &stamp);
    const auto k = static_cast<std::size_t>(p.write);
    // A sample without a reading stays empty: its slot is a gap, and the next reading's time
    // difference runs from the last reading, not from a time stamp of zero.
    if (stamp == 0) {
        p.values[k] = 0;
        p.times[k] = 0;
    } else {
        p.values[k] = static_cast<std::int32_t>(value);
        // Unsigned subtraction keeps the difference right when the stamp wraps; an unchanged stamp
        // gives 0, which marks the slot as empty.
        p.times[k] = static_cast<std::int32_t>(stamp - p.lastStamp);
        p.lastStamp = stamp;
    }
    p.write = (p.write + 1) % CPRO_RING;
}

// The curve: one row of cells per line, a mark in each column where the rate is known.
int Draw(WindowRecord* w) {
    CounterProfile* p = CNT_ProfileOf(w);
    if (!p) return 1;
    p->unavailable = !CNT_IsContinuous(*p->counter);
    WIN_SelectOutputArea(0);
    WIN_SetPosition(0, 0);
    WIN_PutString("events/sec");
    WIN_SelectOutputArea(3);
    const int columns = std::max(1, static_cast<int>(w->geometry.width) - 12);
    const int rows = std::max(1, static_cast<int>(w->geometry.height) - 2);
    if (p->unavailable) {
        Clear(*p);
        for (int r = 0; r < rows; ++r) {
            WIN_SetPosition(0, r);
            WIN_PutString(std::string(static_cast<std::size_t>(columns), ' ').c_str());
        }
        return 1;
    }
    CPRO_ComputeSeries(*p);
    // The newest samples fill the columns; a point is its rate shifted by the y magnification.
    std::vector<std::int64_t> shown;
    for (int c = std::max(0, CPRO_RING - columns); c < CPRO_RING; ++c) shown.push_back(p->series[static_cast<std::size_t>(c)]);
    // The series is in 1/256 events per second, so at magnification 0 the shift of 8 makes a row 1
    // event/s; at 3 a row is 8 events/s, at -6 it is 1/64. A rate of 500 is stored as 128000: with
    // 10 rows, autoscale starting from 0 stops at 6, where 128000 >> 14 is 7.
    auto rowOf = [p](std::int64_t v) { return p->yMagnification + 8 >= 0 ? v >> (p->yMagnification + 8) : v; };
    // Autoscale keeps the highest point inside the chart.
    while (p->autoscale && p->yMagnification < kMaxMagnification &&
           std::any_of(shown.begin(), shown.end(), [&](std::int64_t v) { return v >= 0 && rowOf(v) >= rows; }))
        ++p->yMagnification;
    for (int r = 0; r < rows; ++r) {
        std::string line(static_cast<std::size_t>(columns), ' ');
        // Row 0 is the top line, hence rows - 1 - r. A zero rate marks the bottom line, a rate
        // beyond the chart is clamped to the top one, and a gap (-1) leaves its column blank.
        for (std::size_t c = 0; c < shown.size(); ++c)
            if (shown[c] >= 0 && std::min<std::int64_t>(rowOf(shown[c]), rows - 1) == rows - 1 - r) line[c] = '*';
        WIN_SetPosition(0, r);
        WIN_PutString(line.c_str());
    }
    return 1;
}

int Check(WindowRecord* w) {
    if (CounterProfile* p = CNT_ProfileOf(w)) CPRO_Poll(*p);
    w->changeFlags |= WIN_CH_REDRAW;
    return 0;
}

void Destroyed(WindowRecord* w) {
    g_charts.erase(w);
    if (g_newest == w) g_newest = nullptr;
}

// The status line: the zoom entries of the y magnification -6..19, then hold and autoscale.
void StatusLine(WindowRecord* w) {
    const CounterProfile* p = CNT_ProfileOf(w);
    if (!p) return;
    static const char kYScale[] = "*64 *32 *16 *8  *4  *2  *1  /2  /4  /8  /16 /32 /64 /128/256/1K /2K /4K /8K /16K/32K/64K/128/256/512/1M ";
    std::string text = "mag-x: *4    mag-y: ";
    // Entries are four characters wide and start at magnification -6, so 0 takes offset 24; new
    // limits need a new table.
    text.append(kYScale + 4 * (p->yMagnification + 6), 4);
    if (p->hold) text += " (hold)";
    if (p->autoscale) text += " (autoscale)";
    WIN_PutString(text.c_str());
}

enum : int { kSetup, kHold, kYIn, kYOut, kAuto };
int MenuAction(CommandValue action) {
    WindowRecord* w = WIN_CurrentWindow();
    CounterProfile* p = CNT_ProfileOf(w);
    if (!p) return 1;
    switch (action) {
    case kSetup: return WIN_RunWindowCommand("Count");
    case kHold: p->hold = !p->hold; break;
    case kYIn:
        // Autoscale goes off first, as Draw could otherwise raise the magnification straight back.
        p->autoscale = 0;
        p->yMagnification = std::max(p->yMagnification - 1, kMinMagnification);
        break;
    case kYOut:
        p->autoscale = 0;
        p->yMagnification = std::min(p->yMagnification + 1, kMaxMagnification);
        break;
    default: p->autoscale = 1; break;
    }
    w->changeFlags |= WIN_CH_REDRAW;
    return 1;
}
constexpr std::uint32_t M = CMD_SOFTKEY;
const LocalMenuEntry kMenu[] = {
    {M, "", "", "[:compound]Setup...", kSetup, MenuAction, nullptr},
    {M, "", "", "[:off]Hold", kHold, MenuAction, nullptr},
    {M, "", "", "[:zoominx]In", kYIn, MenuAction, nullptr},
    {M, "", "", "[:zoomoutx]Out", kYOut, MenuAction, nullptr},
    {M, "", "", "[:zoomfullx]Auto", kAuto, MenuAction, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

const CommandEntry kMagnificationPrompt[] = {{CMD_REMEMBER, nullptr, nullptr, "  <mag>  ", 0, nullptr, nullptr},
                                             {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr}};

}  // namespace

CounterProfile* CNT_ProfileOf(WindowRecord* w) {
    auto it = g_charts.find(w);
    return it == g_charts.end() ? nullptr : &it->second;
}
WindowRecord* CNT_NewestProfileWindow() { return g_newest; }

void CPRO_Poll(CounterProfile& p) {
    const std::uint32_t now = static_cast<std::uint32_t>(HOST_GetMicroseconds());
    // The signed difference keeps the comparison valid when the 32-bit microsecond clock wraps.
    if (static_cast<std::int32_t>(now - p.nextSample) >= 0 && now - p.lastSample >= kMinimumSpacingUs) {
        // Advancing from the due time, not from now, makes up for late checks: 350 ms late at a
        // 100 ms interval leaves four samples due, taken one per call and at least 10 ms apart.
        p.nextSample += p.interval;
        Sample(p);
        p.lastSample = now;
    }
}

void CPRO_ComputeSeries(CounterProfile& p) {
    for (int i = 0; i < CPRO_RING; ++i) {
        const auto k = static_cast<std::size_t>((p.write + i) % CPRO_RING);
        const auto before = static_cast<std::size_t>((p.write + i + CPRO_RING - 1) % CPRO_RING);
        // Unsigned subtraction survives a wrap of the 32-bit count: from 0xFFFFFFF0 to 0x10 the
        // difference is 32.
        const std::int32_t d = static_cast<std::int32_t>(static_cast<std::uint32_t>(p.values[k]) -
                                                         static_cast<std::uint32_t>(p.values[before]));
        // At i = 0 the slot before is the newest sample, not an older neighbour, so the oldest
        // sample has no rate. A count that went backwards gives a gap too.
        const bool known = i > 0 && p.times[k] != 0 && p.times[before] != 0 && d >= 0;
        // Example: 50 events in 100,000 us give 50 * 256000000 / 100000 = 128000, which is 500
        // events/s. The product needs 64 bits: 9 events already exceed a signed 32-bit value.
        p.series[static_cast<std::size_t>(i)] = known ? std::int64_t{d} * kRateScale / p.times[k] : -1;
    }
}

int CNT_ProfileCommand(CounterInstance& c) {
    int scale = 1;
    if (CBF_ReadArgument(PAR_BIT_TIME | PAR_BITS_INTCLASS | PAR_BIT_EMPTY | CBF_ARG_EMPTY) != PAR_BIT_EMPTY) {
        const ExprValue& r = CBF_Result();
        const std::int64_t t = r.type == PAR_BIT_TIME ? r.value.t.time : r.value.i;
        // Fractions of a millisecond are cut off. Example: 1 s is 12800000000 units, so 1000 ms,
        // scale 10 and an interval of 1,000,000 us.
        const std::int64_t ms = t / CNT_UNITS_PER_MS;
        if (ms > 0xFFFFFFFFll) CBF_RaiseAtArgument("##cbf_valtoolarge");
        switch (ms) {
        case 100: scale = 1; break;
        case 1000: scale = 10; break;
        case 10000: scale = 100; break;
        case 100000: scale = 1000; break;
        default: CBF_RaiseAtArgument("##cbf_invval");
        }
    }
    int magnification = 0, autoscale = 1;
    if (CBF_ReadOptionalValue(PAR_BITS_INTCLASS, kMagnificationPrompt) != PAR_BIT_EMPTY) {
        const std::int64_t m = CBF_Result().value.i;
        // The argument must be a power of two from 1 to 524288 and is stored as its exponent: 8
        // becomes 3. Magnifications below 0 are reached through the menu's In.
        int k = 0;
        while (k <= kMaxMagnification && (std::int64_t{1} << k) != m) ++k;
        if (k > kMaxMagnification) CBF_RaiseAtArgument("##cbf_serror");
        magnification = k;
        autoscale = 0;
    }
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    WindowRecord* w = WIN_CreateWindow(0, 12, 1, 7, 0, 0);
    if (!w) return 1;
    CounterProfile& p = g_charts[w];
    p = CounterProfile{};
    p.counter = &c;
    p.scale = scale;
    p.interval = static_cast<std::uint32_t>(scale) * kSampleUnitUs;
    p.yMagnification = magnification;
    p.autoscale = autoscale;
    // The first sample is due at once; setting lastSample back by the minimum spacing lets it pass
    // the second test in CPRO_Poll.
    p.nextSample = static_cast<std::uint32_t>(HOST_GetMicroseconds());
    p.lastSample = p.nextSample - kMinimumSpacingUs;
    w->kindNumber = 66;
    w->contentWidth = 80;
    w->contentHeight = 12;
    w->title = "PROfile";
    w->redraw = Draw;
    w->checkProc = Check;
    w->destroyNotify = Destroyed;
    w->scrollProc = [](WindowRecord*, int) {};
    w->footerProc = StatusLine;
    w->localMenu = kMenu;
    WIN_ShowNewWindow();
    g_newest = w;
    return 1;
}

void CNT_ResetProfilesForTests() {
    g_charts.clear();
    g_newest = nullptr;
}
