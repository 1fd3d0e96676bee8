#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "platform/clock.h"
#include "win/refresh.h"
#include "win_support.h"

namespace {

using namespace winsupport;

ManualClock clock_;
std::vector<WindowRecord*> redrawn;
std::map<WindowRecord*, int> redrawCost;   // ms each redraw of the window takes
std::map<WindowRecord*, int> checks;
std::map<WindowRecord*, std::uint32_t> flagsSeenByCheck;
int redrawResult = 0;

int RecordRedraw(WindowRecord* w) {
    redrawn.push_back(w);
    clock_.AdvanceMs(static_cast<std::uint32_t>(redrawCost[w]));
    return redrawResult;
}

int CountingCheck(WindowRecord* w) {
    ++checks[w];
    flagsSeenByCheck[w] = w->changeFlags;
    return 0;
}

int LiveCheck(WindowRecord* w) {
    CountingCheck(w);
    return WIN_MarkCurrentWindowChanged(w);
}

class Refresh : public ::testing::Test {
protected:
    void SetUp() override {
        FreshDisplay();
        PLAT_SetClock(&clock_);
        WIN_ResetRefresh();
        redrawn.clear();
        redrawCost.clear();
        checks.clear();
        flagsSeenByCheck.clear();
        redrawResult = 0;
    }
    void TearDown() override {
        WIN_ResetWindowRecords();
        PLAT_SetClock(nullptr);
    }
    // A shown window with the recording procedures and no change flags; the list puts the newest
    // in front, so windows are made back to front.
    static WindowRecord* Make(int (*check)(WindowRecord*) = CountingCheck) {
        WindowRecord* w = WIN_CreateWindow(0, 0, 1, 0, 0, 0);
        w->contentWidth = 10;
        w->contentHeight = 5;
        WIN_ShowNewWindow();
        w->redraw = RecordRedraw;
        w->checkProc = check;
        w->changeFlags = 0;
        return w;
    }
    static void Pass() {
        redrawn.clear();
        WIN_RefreshWindows(0);
    }
};

TEST_F(Refresh, InputWaitingHoldsBackChangedOnlyWindowsButNotRedrawRequests) {
    WindowRecord* changed = Make();
    WindowRecord* urgent = Make();
    urgent->changeFlags = WIN_CH_REDRAW;
    changed->changeFlags = WIN_CH_LOW_PRIORITY;
    WIN_PushEvent(0x41);
    Pass();
    EXPECT_EQ(redrawn, (std::vector<WindowRecord*>{urgent}));
    EXPECT_EQ(changed->changeFlags & WIN_CH_LOW_PRIORITY, WIN_CH_LOW_PRIORITY);
    EXPECT_EQ(WIN_RotationIndex(), 0);   // the changed window is still the next in turn

    WIN_ClearQueue();
    Pass();
    EXPECT_EQ(redrawn, (std::vector<WindowRecord*>{changed}));
    EXPECT_EQ(changed->changeFlags & 0xFFFFu, WIN_CH_STATE1);
}

TEST_F(Refresh, ChangedOnlyRedrawsRotateWithinTheBudget) {
    std::vector<WindowRecord*> w(4);
    for (int i = 3; i >= 0; --i) w[i] = Make(LiveCheck);
    ASSERT_EQ(WIN_WindowAt(0), w[0]);
    for (auto* x : w) redrawCost[x] = 15;
    Pass();   // 15 ms, then 30 ms: past the budget after the second
    EXPECT_EQ(redrawn, (std::vector<WindowRecord*>{w[0], w[1]}));
    Pass();
    EXPECT_EQ(redrawn, (std::vector<WindowRecord*>{w[2], w[3]}));
    Pass();   // the rotation wraps
    EXPECT_EQ(redrawn, (std::vector<WindowRecord*>{w[0], w[1]}));

    // One window is always redrawn, however long it takes.
    redrawCost[w[2]] = 50;
    Pass();
    EXPECT_EQ(redrawn, (std::vector<WindowRecord*>{w[2]}));
    EXPECT_EQ(checks[w[3]], 4);
}

TEST_F(Refresh, FullScreenFrontWindowCoversTheOthers) {
    WindowRecord* below = Make();
    WindowRecord* front = Make();
    const WinScreenArea& screen = WIN_ScreenArea();
    front->geometry.width = static_cast<std::int16_t>(screen.columns - 2);
    front->geometry.height = static_cast<std::int16_t>(screen.lines - 2);
    front->changeFlags = WIN_CH_LOW_PRIORITY;
    below->changeFlags = WIN_CH_REDRAW;
    Pass();
    EXPECT_EQ(redrawn, (std::vector<WindowRecord*>{front}));
    EXPECT_EQ(checks[below], 1);
    EXPECT_EQ(WIN_RotationIndex(), 1);
}

TEST_F(Refresh, HiddenWindowEndsTheRedrawsButIsStillChecked) {
    WindowRecord* last = Make();
    WindowRecord* hidden = Make();
    WindowRecord* front = Make();
    hidden->visibility = 2;   // listed in front of the last one for this test
    for (auto* w : {last, hidden, front}) w->changeFlags = WIN_CH_REDRAW;
    Pass();
    EXPECT_EQ(redrawn, (std::vector<WindowRecord*>{front}));
    EXPECT_EQ(checks[hidden], 1);
    EXPECT_EQ(checks[last], 1);

    redrawn.clear();
    WIN_RefreshAllWindows();
    EXPECT_EQ(redrawn, (std::vector<WindowRecord*>{}));   // front's flags were cleared
    EXPECT_EQ(checks[last], 2);
}

TEST_F(Refresh, FreezeBitsAndFlagsAfterRedraw) {
    WindowRecord* w = Make();
    w->freeze = 1;
    w->changeFlags = WIN_CH_REDRAW;
    WIN_RefreshWindows(1);
    EXPECT_TRUE(redrawn.empty());   // frozen
    EXPECT_EQ(w->changeFlags, WIN_CH_REDRAW);

    w->freeze = 4 | 8;   // freeze after this redraw, one-shot mark
    w->changeFlags = WIN_CH_VISIBILITY | WIN_CH_FIXED_PARTS;
    WIN_RefreshWindows(1);
    EXPECT_EQ(redrawn.size(), 1u);
    EXPECT_EQ(w->freeze, 1);
    EXPECT_EQ(w->changeFlags, WIN_CH_FIXED_PARTS | WIN_CH_STATE1);

    // A redraw that reports -1 keeps its flags; the state is sent all the same.
    w->freeze = 0;
    w->changeFlags = WIN_CH_CURSOR;
    redrawResult = -1;
    WIN_RefreshWindows(1);
    EXPECT_EQ(w->changeFlags, WIN_CH_CURSOR | WIN_CH_STATE1);
}

TEST_F(Refresh, CommittedBitsReachEveryCheckAndCanForbidIdleRefresh) {
    WindowRecord* w = Make();
    WIN_GatherRefreshBits(WIN_CH_LOW_PRIORITY);
    WIN_MarkRefreshAborted();
    EXPECT_TRUE(WIN_RefreshAborted());
    EXPECT_EQ(WIN_PendingRefreshBits(), 0u);
    WIN_CommitRefreshBits();
    EXPECT_FALSE(WIN_RefreshAborted());
    EXPECT_EQ(WIN_GatheredRefreshBits(), 0u);
    Pass();
    EXPECT_EQ(flagsSeenByCheck[w] & WIN_CH_LOW_PRIORITY, WIN_CH_LOW_PRIORITY);
    EXPECT_EQ(redrawn.size(), 1u);

    WIN_SetPendingRefreshBits(WIN_CH_LOW_PRIORITY | WIN_PENDING_NO_IDLE);
    Pass();
    EXPECT_TRUE(redrawn.empty());
}

TEST(ScrollScale, Proportions) {
    struct Case {
        std::int32_t t, p, v;
        WinScrollScale want;
    } cases[] = {
        {0, 0, 10, {-1, 0, 0, 0}},
        {50, 0, 50, {-2, 0, 0, 0}},
        {100, 10, 20, {100, 10, 20, 0}},
        {100, 90, 20, {100, 90, 10, 0}},             // visible cut to the rest
        {100, 100, 20, {1000, 667, 333, 0}},         // scrolled past the end
        {100, -30, 20, {1000, 0, 333, 0}},           // scrolled before the start
        {100, -10, 200, {-2, 0, 0, 0}},
        {100, -10, 50, {100, 0, 40, 0}},
        {100000, 50000, 100, {25000, 12500, 25, 2}},
        {1000000, 1, 50, {31250, 1, 1, 5}},          // one line down shows as scrolled
        {16777216, 0, 1000, {16384, 0, 1, 10}},      // first shifted by 8 bits
        {65539, 65532, 4, {16384, 16382, 1, 2}},     // not at the end: thumb stays off it
        {65539, 65538, 1, {16384, 16383, 1, 2}},     // position never equals the total
    };
    for (const Case& c : cases) {
        const WinScrollScale r = WIN_ScaleScrollRange(c.t, c.p, c.v);
        SCOPED_TRACE(testing::Message() << c.t << " " << c.p << " " << c.v);
        EXPECT_EQ(r.range, c.want.range);
        if (c.want.range < 0) continue;
        EXPECT_EQ(r.position, c.want.position);
        EXPECT_EQ(r.visible, c.want.visible);
        EXPECT_EQ(r.shift, c.want.shift);
    }
}

TEST_F(Refresh, VerticalBarOfTheCurrentWindow) {
    WindowRecord* w = Make();
    w->contentHeight = 100000;
    w->scrollLine = 50000;
    w->geometry.height = static_cast<std::int16_t>(100 + w->geometry.headerLines);
    WIN_SetCurrentWindow(w);
    WIN_UpdateVScroll();
    EXPECT_EQ(w->scrollBar[1][0], 25000);
    EXPECT_EQ(w->scrollBar[1][1], 12500);
    EXPECT_EQ(w->scrollBar[1][2], 25);
    EXPECT_EQ(WIN_ScrollShift(w, 1), 2);
    w->contentWidth = 5;
    w->scrollColumn = 0;
    WIN_UpdateScrollBar();
    EXPECT_EQ(w->scrollBar[0][0], -2);
}

}  // namespace
