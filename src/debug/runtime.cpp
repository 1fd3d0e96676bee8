#include "debug/runtime.h"

#include <cstring>
#include <string>

#include "core/args.h"
#include "core/cmd.h"
#include "core/numformat.h"
#include "core/timing.h"
#include "sim/simtime.h"
#include "link/backend.h"
#include "link/message.h"
#include "win/output.h"
#include "win/window.h"

namespace {

constexpr std::uint32_t kOwnCounterKinds = SK_CONTROLLER | SK_VOTH | SK_CONTROLLER37;
constexpr int kCurrentAt = 0;     // the reply's counters, from its data
constexpr int kLastStartAt = 8;
constexpr std::int64_t kWrapTime = 10737418240LL;   // 65,536 counts
constexpr std::int64_t kCountTime = 163840;
constexpr std::int64_t kWrapMs = 839, kCountsPerMs = 78;
constexpr std::int64_t kInvalidHigh = static_cast<std::int64_t>(0x80000000u);

struct RunTimeState {
    std::int64_t slots[RT_SLOTS] = {};
    std::uint64_t startUs = 0, stopUs = 0;
    bool counterPresent = false;   // the module-bus counter: no kind of this system has one
    std::uint32_t counterAtInit = 0, counterAtStop = 0;
};
RunTimeState g_rt;

std::int64_t Get64(const std::uint8_t* p) {
    std::int64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

void HostClockReading() {
    if (g_rt.startUs == 0) return;
    std::int64_t elapsed;
    if (g_rt.stopUs == 0) {
        elapsed = static_cast<std::int64_t>(HOST_GetMicroseconds() - g_rt.startUs) * RT_PER_MICROSECOND;
    } else if (g_rt.counterPresent) {
        elapsed = EMU_RunTimeFromCounter((g_rt.counterAtInit - g_rt.counterAtStop) & 0xFFFF,
                                         static_cast<std::int64_t>(g_rt.stopUs - g_rt.startUs) / 1000);
        g_rt.counterAtInit = g_rt.counterAtStop;
        g_rt.startUs = g_rt.stopUs = 0;
    } else {
        elapsed = static_cast<std::int64_t>(g_rt.stopUs - g_rt.startUs) * RT_PER_MICROSECOND;
        g_rt.startUs = g_rt.stopUs = 0;
    }
    g_rt.slots[RT_ACTUAL] = g_rt.slots[RT_LASTSTART] - elapsed;
}

bool Valid(int slot) { return (g_rt.slots[slot] >> 32) != kInvalidHigh; }

// ---- The window ---------------------------------------------------------------------------------

const char* const kRows[] = {"zero", "ref A", "ref B", "laststart"};

int Redraw(WindowRecord* w) {
    EMU_TakeRunTimeReading(0);
    WIN_SelectOutputArea(1);
    WIN_SetPosition(0, w->maxHeaderLines - 1);
    WIN_PutText("ref A       ref B       laststart   actual");
    WIN_FillToEndOfLine(WIN_BlankCell());
    for (int r = 0; r < 4; ++r) {
        WIN_SelectOutputArea(2);
        WIN_SetPosition(0, r);
        WIN_PutText(kRows[r]);
        WIN_FillToEndOfLine(WIN_BlankCell());
        WIN_SelectOutputArea(3);
        WIN_SetPosition(0, r);
        std::string line;
        for (int c = RT_REFA; c <= RT_ACTUAL; ++c) {
            std::string cell(10, ' ');
            if (c > r) {
                if (!Valid(r) || !Valid(c)) {
                    cell = "**********";
                } else {
                    char text[32] = {};
                    const int n = WIN_FormatTime(text, g_rt.slots[r] - g_rt.slots[c]);
                    cell.assign(text, static_cast<std::size_t>(n > 0 ? n : 0));
                    cell.resize(10, ' ');
                }
            }
            line += cell + (c < RT_ACTUAL ? "  " : "");
        }
        WIN_PutText(line);
        WIN_FillToEndOfLine(WIN_BlankCell());
    }
    return 1;
}

int ViewCommand(CommandValue) {
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    WindowRecord* w = WIN_CreateWindow(WIN_CF_REUSE, 10, 2, 0, 0, 0);
    if (!w) return 1;
    w->title = "RunTime";
    w->checkProc = [](WindowRecord* r) {
        r->changeFlags |= WIN_CH_REDRAW;
        return 1;
    };
    w->contentWidth = 48;
    w->contentHeight = 4;
    w->requestedWidth = 48;
    w->requestedHeight = 4;
    w->redraw = Redraw;
    WIN_ShowNewWindow();
    return 1;
}

int ReadingCommand(CommandValue mask) {
    CBF_EndOfArguments();
    EMU_TakeRunTimeReading(static_cast<int>(mask));
    return 1;
}

constexpr std::uint32_t S = CMD_SUBCOMMAND;
constexpr int kAll = (1 << RT_SLOTS) - 1;
CommandEntry kRunTimeTable[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {S, "", "VIEW", "  view   ", 0, ViewCommand, "emu:rt."},
    {S, "A", "REFA", "  RefA   ", 1 << RT_REFA, ReadingCommand, "emu:rt.a"},
    {S, "B", "REFB", "  RefB   ", 1 << RT_REFB, ReadingCommand, "emu:rt.b"},
    {S, "I", "INIT", "  Init   ", kAll, ReadingCommand, "emu:rt.i"},
    {S, "RES", "RESET", "  RESet  ", kAll, ReadingCommand, "emu:rt.res"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

}  // namespace

const std::int64_t* EMU_RunTimeSlots() { return g_rt.slots; }

std::int64_t EMU_TakeRunTimeReading(int mask) {
    const std::uint32_t kind = LINK_SystemKind();
    if (kind & kOwnCounterKinds) {
        LinkMessage* m = LINK_GetMessage();
        m->bytes[LM_COMMAND] = LINK_CMD_COUNTER;
        if (LINK_Transmit(m, LINK_Lengths(16, LM_DATA + kLastStartAt + 8), 16) == 1) {
            g_rt.slots[RT_ACTUAL] = -Get64(m->data() + kCurrentAt);
            g_rt.slots[RT_LASTSTART] = -Get64(m->data() + kLastStartAt);
        }
        mask &= (1 << RT_ZERO) | (1 << RT_REFA) | (1 << RT_REFB);
    } else if (kind & SK_SIMULATOR) {
        std::uint64_t now = 0;
        SIM_GetSimTime(&now);
        g_rt.slots[RT_ACTUAL] = -static_cast<std::int64_t>(SIM_TimeStamp(now));
    } else {
        HostClockReading();
    }
    for (int i = 0; i < RT_SLOTS; ++i)
        if (mask & (1 << i)) g_rt.slots[i] = g_rt.slots[RT_ACTUAL];
    return g_rt.slots[RT_ACTUAL];
}

void EMU_RunTimeOnGo() {
    if (LINK_SystemKind() & kOwnCounterKinds) return;
    EMU_TakeRunTimeReading(1 << RT_LASTSTART);
    g_rt.startUs = HOST_GetMicroseconds();
    g_rt.stopUs = 0;
}

void EMU_NoteRunTimeStart() {
    if (g_rt.startUs == 0 || g_rt.stopUs != 0) return;
    g_rt.stopUs = HOST_GetMicroseconds();
}

void EMU_InitRunTimeCounter() {
    g_rt.startUs = g_rt.stopUs = 0;
}

void EMU_RunTimeInit() { EMU_TakeRunTimeReading(kAll); }
void EMU_RunTimeReset() { EMU_RunTimeInit(); }

std::int64_t EMU_RunTimeElapsed() {
    EMU_TakeRunTimeReading(0);
    return g_rt.slots[RT_ACTUAL] - g_rt.slots[RT_LASTSTART];
}

std::int64_t EMU_RunTimeFromCounter(std::uint32_t counts, std::int64_t milliseconds) {
    std::int64_t wraps = milliseconds / kWrapMs;
    const std::int64_t rest = milliseconds - kWrapMs * wraps;
    const std::int64_t countMs = static_cast<std::int64_t>(counts) / kCountsPerMs;
    // The host clock is coarse: near a wrap the counter tells on which side of it the run ended.
    if (rest < 209 && countMs > 629) --wraps;
    if (rest > 629 && countMs < 209) ++wraps;
    return wraps * kWrapTime + static_cast<std::int64_t>(counts) * kCountTime;
}

int EMU_RunTimeGroup(std::intptr_t) { return CBF_DispatchGroup(CBF_TableValue(kRunTimeTable)); }

void EMU_FnRunTime(void* result, void* const*, int slot) {
    EMU_TakeRunTimeReading(0);
    const std::int64_t v = g_rt.slots[RT_ZERO] - g_rt.slots[slot];
    std::memcpy(result, &v, sizeof v);
}

void EMU_ResetRunTimeForTests() { g_rt = RunTimeState{}; }
