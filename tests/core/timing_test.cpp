#include "driver_test_support.h"
#include "platform/clock.h"

using namespace drvtest;

namespace {

struct Observed {
    int polls = 0;
    int busy = 0;
    int drops = 0;
    std::vector<int> breaks;
    std::vector<std::string> alerts;
};
Observed g_seen;

class Timing : public DriverLayer {
protected:
    ManualClock clock;
    void SetUp() override {
        DriverLayer::SetUp();
        PLAT_SetClock(&clock);
        g_seen = Observed{};
        TimingDisplayHooks hooks;
        hooks.displayPoll = [] { ++g_seen.polls; };
        hooks.setBusy = [] { ++g_seen.busy; };
        hooks.dropCommandLines = [] { ++g_seen.drops; };
        hooks.scriptBreak = [](int arg) { g_seen.breaks.push_back(arg); };
        hooks.alert = [](const char* t) { g_seen.alerts.emplace_back(t); };
        HOST_SetTimingHooks(hooks);
    }
    void TearDown() override {
        PLAT_SetClock(nullptr);
        DriverLayer::TearDown();
    }
};

// A clock whose millisecond tick moves on by one at every read.
struct SteppingClock final : PlatformClock {
    std::uint32_t reads = 0;
    std::uint32_t TickMs() override { return reads++; }
    std::uint64_t Microseconds() override { return std::uint64_t{reads} * 1000; }
    void SleepMs(std::uint32_t) override {}
};

int g_calls[5];
template <int N>
int Callback(int idle) {
    g_calls[N] = idle;
    return N == 2 ? 1 : 0;
}
int SelfRemoving(int) {
    HOST_RemoveCurrentPollCallback();
    return 0;
}

}  // namespace

TEST_F(Timing, ClocksAndSleepsGoThroughTheInjectedClock) {
    clock.AdvanceMs(1234);
    EXPECT_EQ(HOST_GetTickCount(), 1234u);
    EXPECT_EQ(HOST_GetMicroseconds(), 1234000u);
    HOST_Sleep(10);
    EXPECT_EQ(HOST_GetTickCount(), 1245u);   // n + 1 milliseconds
    HOST_YieldTime();
    EXPECT_EQ(HOST_GetTickCount(), 1245u);
}

TEST_F(Timing, BusyDelayAndCalibration) {
    // With no calibration at all the factor is 1; 1 and 2 microseconds do no work (and must not
    // touch the clock: the manual clock would not notice anyway, so check the stepping clock).
    SteppingClock steps;
    PLAT_SetClock(&steps);
    HOST_BusyDelay(1);
    HOST_BusyDelay(2);
    HOST_BusyDelay(-5);
    EXPECT_EQ(steps.reads, 0u);
    // The first delay that does work calibrates: now = 0, t = 5, the calls complete while the
    // tick reads 1, 2, 3 and 4. Later delays do not read the clock again.
    HOST_BusyDelay(3);
    EXPECT_EQ(HOST_DelayFactor(), 4);
    const auto reads = steps.reads;
    HOST_BusyDelay(3);
    EXPECT_EQ(steps.reads, reads);

    // A clock that never moves ends the calibration by its cap instead of hanging.
    PLAT_SetClock(&clock);
    HOST_CalibrateDelay();
    EXPECT_GT(HOST_DelayFactor(), 1000);
}

TEST_F(Timing, PollCallbackTable) {
    int slots[5];
    slots[0] = HOST_AddPollCallback(Callback<0>);
    slots[1] = HOST_AddPollCallback(Callback<1>);
    slots[2] = HOST_AddPollCallback(Callback<2>);
    slots[3] = HOST_AddPollCallback(Callback<3>);
    slots[4] = HOST_AddPollCallback(Callback<4>);
    EXPECT_EQ(std::vector<int>(slots, slots + 5), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(HOST_AddPollCallback(SelfRemoving), -1);    // a sixth is refused
    EXPECT_EQ(HOST_FindPollCallback(Callback<3>), 3);
    EXPECT_EQ(HOST_RemovePollCallback(1), 0);
    EXPECT_EQ(HOST_RemovePollCallback(5), -1);
    EXPECT_EQ(HOST_RemovePollCallback(-1), -1);
    EXPECT_EQ(HOST_FindPollCallback(Callback<1>), -1);
    EXPECT_EQ(HOST_AddPollCallback(SelfRemoving), 1);     // takes the freed slot

    std::fill(std::begin(g_calls), std::end(g_calls), 99);
    EXPECT_EQ(HOST_CallPollCallbacks(1), 1);              // OR of the results
    EXPECT_EQ(g_calls[0], 1);
    EXPECT_EQ(g_calls[4], 1);
    EXPECT_EQ(HOST_FindPollCallback(SelfRemoving), -1);   // removed itself while running

    EXPECT_EQ(HOST_CallPollCallback(2), 1);
    EXPECT_EQ(g_calls[2], -1);                            // called directly: -1
    EXPECT_EQ(HOST_CallPollCallback(1), -1);              // empty
    EXPECT_EQ(HOST_CallPollCallback(7), -1);
    HOST_ClearPollCallbacks();
    EXPECT_EQ(HOST_CallPollCallbacks(0), 0);
}

TEST_F(Timing, BackgroundPollRefreshTimes) {
    // A command that runs 250 ms shows no busy state.
    HOST_DelayPoll();
    clock.AdvanceMs(250);
    EXPECT_EQ(HOST_CheckBreak(0), 0);
    EXPECT_EQ(g_seen.busy, 0);
    EXPECT_EQ(g_seen.polls, 0);

    // One that runs 600 ms turns busy at 300 ms and refreshes again at 500 ms.
    HOST_DelayPoll();
    std::vector<int> pollTimes;
    for (int t = 10; t <= 600; t += 10) {
        clock.AdvanceMs(10);
        int before = g_seen.polls;
        EXPECT_EQ(HOST_CheckBreak(0), 0);
        if (g_seen.polls != before) pollTimes.push_back(t);
    }
    EXPECT_EQ(pollTimes, (std::vector<int>{300, 500}));
    EXPECT_EQ(g_seen.busy, 1);
    EXPECT_TRUE(HOST_IsBusy());
}

TEST_F(Timing, BreakReturnsOneOnceAndReachesTheScript) {
    HOST_DelayPoll();
    EXPECT_EQ(HOST_CheckBreak(7), 0);
    HOST_SetBreakPending(true);
    EXPECT_EQ(HOST_CheckBreak(7), 1);
    EXPECT_EQ(HOST_CheckBreak(7), 0);
    EXPECT_EQ(g_seen.breaks, std::vector<int>{7});
    EXPECT_EQ(g_seen.drops, 1);
    EXPECT_FALSE(HOST_BreakPending());

    HOST_SetBreakPending(true);
    clock.AdvanceMs(1000);
    EXPECT_EQ(HOST_CheckBreakNoBusy(0), 1);   // refreshes, but never switches to busy
    EXPECT_EQ(g_seen.busy, 0);
    EXPECT_EQ(g_seen.polls, 1);

    HOST_ReportInterrupted();
    EXPECT_EQ(g_seen.alerts, std::vector<std::string>{"interrupted"});
}

TEST_F(Timing, BusyMessageAndPumpFlag) {
    HOST_ShowBusyMessage(5, "Comparing...");
    EXPECT_EQ(g_seen.busy, 1);
    EXPECT_EQ(g_seen.polls, 1);
    EXPECT_EQ(HOST_PollDeadline(), HOST_GetTickCount() + 200);
    HOST_ShowBusy();
    EXPECT_EQ(g_seen.busy, 1);   // once

    // Without an input the wait only lets the injected time pass.
    HOST_WaitForMessages(100);
    EXPECT_EQ(HOST_GetTickCount(), 100u);
    EXPECT_FALSE(HOST_PumpFlag());
}

TEST_F(Timing, WaitPostsInputLinesAsCommandLineEvents) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    GUI_SetInputFd(fds[0]);
    const char text[] = "B::\nQUIT";
    ASSERT_EQ(write(fds[1], text, sizeof text - 1), static_cast<ssize_t>(sizeof text - 1));
    close(fds[1]);
    HOST_WaitForMessages(50);
    // "B::", then the unterminated "QUIT" at the end of input, then the QUIT that end of input posts.
    std::vector<std::string> lines;
    int i = 0;
    while (i < WIN_QueueLength()) {
        ASSERT_EQ(WIN_PeekQueue(i), 0x6202);
        int n = WIN_PeekQueue(i + 1);
        EXPECT_EQ(WIN_PeekQueue(i + 3), 1);   // Enter
        std::string s;
        for (int k = 0; k < n; ++k) {
            std::uint16_t w = WIN_PeekQueue(i + 4 + k / 2);
            s += static_cast<char>(k % 2 ? w >> 8 : w & 0xFF);
        }
        lines.push_back(s);
        i += 4 + (n + 1) / 2;
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"B::", "QUIT", "QUIT"}));
    close(fds[0]);
    GUI_SetInputFd(-1);
}
