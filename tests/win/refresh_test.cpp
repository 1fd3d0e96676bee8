/*
 * Drives the window refresh with recording procedures and a hand-moved clock, and checks which
 * windows are redrawn, in what order and which change flags remain. The redraw and check
 * procedures write to file-level records that the Refresh fixture empties before each test; a pass
 * clears the redraw list but lets the check counts add up. Further tests cover the scaling of
 * scroll bars, the information line and marked value for the window under the cursor, tab
 * positions, window marks and the system error box. Those that change the device, the window modes
 * or the window records put them back at the end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/module.h"
#include "front/headless/gui.h"
#include "platform/clock.h"
#include "win/display/startup.h"
#include "win/output.h"
#include "win/refresh.h"
#include "win/system_error_box.h"
#include "win/winmgr.h"
#include "win_support.h"

namespace {

using namespace winsupport;

// Time moves only when a recorded redraw advances it, so the results of the budget tests do not
// depend on the speed of the machine.
ManualClock clock_;
std::vector<WindowRecord*> redrawn;
// A window without an entry costs 0 ms, because operator[] adds a zero.
std::map<WindowRecord*, int> redrawCost;   // ms each redraw of the window takes
std::map<WindowRecord*, int> checks;
std::map<WindowRecord*, std::uint32_t> flagsSeenByCheck;
// What the recording redraw returns: after 0 the refresh clears the flags it has served, after -1
// it keeps them.
int redrawResult = 0;

// Stands in for a window's redraw procedure. The clock advances inside the call, so the refresh
// sees the time as spent by this window.
int RecordRedraw(WindowRecord* w) {
    redrawn.push_back(w);
    clock_.AdvanceMs(static_cast<std::uint32_t>(redrawCost[w]));
    return redrawResult;
}

// Copies the flags at the moment of the check, since the redraw later in the same pass changes
// them. It sets no flag itself, so a window with this check is redrawn only for flags that come
// from elsewhere.
int CountingCheck(WindowRecord* w) {
    ++checks[w];
    flagsSeenByCheck[w] = w->changeFlags;
    return 0;
}

// Marks the window changed at each check, so it has something to redraw in every pass, like a
// window with running contents.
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
        // Cleared after the window is shown, so that nothing set while creating or showing it
        // counts as a change in the test.
        w->changeFlags = 0;
        return w;
    }
    // The check counts are left alone, which is why tests with several passes expect totals: four
    // passes give a count of 4.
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
    // One waiting event is enough to hold back the low-priority window. It is behind the urgent
    // one in the list, as it was made first.
    WIN_PushEvent(0x41);
    Pass();
    EXPECT_EQ(redrawn, (std::vector<WindowRecord*>{urgent}));
    EXPECT_EQ(changed->changeFlags & WIN_CH_LOW_PRIORITY, WIN_CH_LOW_PRIORITY);
    EXPECT_EQ(WIN_RotationIndex(), 0);   // the changed window is still the next in turn

    // No flag is set again: the redraw in this pass comes from the flag the first pass left
    // standing.
    WIN_ClearQueue();
    Pass();
    EXPECT_EQ(redrawn, (std::vector<WindowRecord*>{changed}));
    EXPECT_EQ(changed->changeFlags & 0xFFFFu, WIN_CH_STATE1);
}

TEST_F(Refresh, ChangedOnlyRedrawsRotateWithinTheBudget) {
    std::vector<WindowRecord*> w(4);
    // Made from the last to the first, so that w[0] is the newest and stands in front, and index
    // and list position agree.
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
    // The rotation stands at w[2] after the third pass. Its 50 ms use up the budget at once, so
    // w[3] has to wait.
    Pass();
    EXPECT_EQ(redrawn, (std::vector<WindowRecord*>{w[2]}));
    // Checks are not part of the budget: w[3] was redrawn once in four passes but checked in each
    // of them.
    EXPECT_EQ(checks[w[3]], 4);
}

TEST_F(Refresh, FullScreenFrontWindowCoversTheOthers) {
    WindowRecord* below = Make();
    WindowRecord* front = Make();
    const WinScreenArea& screen = WIN_ScreenArea();
    // Two columns and two lines less than the screen area still count as covering it.
    front->geometry.width = static_cast<std::int16_t>(screen.columns - 2);
    front->geometry.height = static_cast<std::int16_t>(screen.lines - 2);
    front->changeFlags = WIN_CH_LOW_PRIORITY;
    // The covered window has the stronger flag, so the test shows that covering outweighs even a
    // redraw request. The window is still checked, and the rotation moves on to it.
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
    // Set directly, so the window keeps its place between the other two. The list reads front,
    // hidden, last.
    hidden->visibility = 2;   // listed in front of the last one for this test
    for (auto* w : {last, hidden, front}) w->changeFlags = WIN_CH_REDRAW;
    Pass();
    EXPECT_EQ(redrawn, (std::vector<WindowRecord*>{front}));
    EXPECT_EQ(checks[hidden], 1);
    EXPECT_EQ(checks[last], 1);

    redrawn.clear();
    WIN_RefreshAllWindows();
    // The last window still has its redraw request from the first pass, but the hidden window
    // ahead of it ends this round as well.
    EXPECT_EQ(redrawn, (std::vector<WindowRecord*>{}));   // front's flags were cleared
    EXPECT_EQ(checks[last], 2);
}

TEST_F(Refresh, FreezeBitsAndFlagsAfterRedraw) {
    WindowRecord* w = Make();
    w->freeze = 1;
    w->changeFlags = WIN_CH_REDRAW;
    // Called directly instead of through Pass, so the redraw list adds up over the steps of this
    // test: 0, then 1, then 2 entries.
    WIN_RefreshWindows(1);
    EXPECT_TRUE(redrawn.empty());   // frozen
    // A frozen window keeps its request, which can be served once the freeze is lifted.
    EXPECT_EQ(w->changeFlags, WIN_CH_REDRAW);

    w->freeze = 4 | 8;   // freeze after this redraw, one-shot mark
    w->changeFlags = WIN_CH_VISIBILITY | WIN_CH_FIXED_PARTS;
    WIN_RefreshWindows(1);
    EXPECT_EQ(redrawn.size(), 1u);
    // The 12 set above becomes 1: bit 4 turns into the freeze itself and bit 8 is used up. From
    // here on the window would be passed over, so the next step sets the field anew.
    EXPECT_EQ(w->freeze, 1);
    // The redraw uses up the visibility flag but leaves the one for the fixed parts, and adds the
    // state flag for the part that sends the window's state.
    EXPECT_EQ(w->changeFlags, WIN_CH_FIXED_PARTS | WIN_CH_STATE1);

    // A temporary hold (a text shown in place of the contents) ends with the next redraw unless
    // that redraw holds the window again.
    w->freeze = 2;
    w->changeFlags = WIN_CH_REDRAW;
    WIN_RefreshWindows(1);
    EXPECT_EQ(redrawn.size(), 2u);
    EXPECT_EQ(w->freeze, 0);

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
    // Gathered bits do not count as pending until they are committed. The commit also empties the
    // gathered bits and takes back the abort mark.
    EXPECT_EQ(WIN_PendingRefreshBits(), 0u);
    WIN_CommitRefreshBits();
    EXPECT_FALSE(WIN_RefreshAborted());
    EXPECT_EQ(WIN_GatheredRefreshBits(), 0u);
    Pass();
    EXPECT_EQ(flagsSeenByCheck[w] & WIN_CH_LOW_PRIORITY, WIN_CH_LOW_PRIORITY);
    // The counting check sets no flags, so this redraw is owed to the committed bits alone.
    EXPECT_EQ(redrawn.size(), 1u);

    // The same low-priority bit that caused a redraw above now comes with the bit that forbids
    // idle refresh, and the window stays as it is.
    WIN_SetPendingRefreshBits(WIN_CH_LOW_PRIORITY | WIN_PENDING_NO_IDLE);
    Pass();
    EXPECT_TRUE(redrawn.empty());
}

// A redraw that raises, as a window whose data source fails for good does.
int RaisingRedraw(WindowRecord* w) {
    RecordRedraw(w);
    WIN_PutText("partly");
    CBF_RaiseError("!!no kernel");
}

// Reads straight from the cells of the body, so the width must not exceed the window's row; the
// caller asks for 9 of 10 columns.
std::string FirstRow(const WindowRecord* w, int width) {
    std::string text;
    for (int c = 0; c < width; ++c) text += static_cast<char>(WIN_CellChar(w->bodyOrigin[c]));
    return text;
}

// The window shows the raised message in place of its contents, and the refreshes pass it by,
// live as its check is, until a command commits refresh bits or the window asks for a redraw.
TEST_F(Refresh, AWindowWhoseRedrawRaisesShowsTheMessageOncePerChange) {
    WindowRecord* failing = Make(LiveCheck);
    WindowRecord* live = Make(LiveCheck);
    failing->redraw = RaisingRedraw;
    // Counts within the latest pass, as Pass empties the list first.
    auto redraws = [&] { return std::count(redrawn.begin(), redrawn.end(), failing); };
    Pass();
    EXPECT_EQ(redraws(), 1);
    // The leading "!!" of the raised text is not part of what the window shows.
    EXPECT_EQ(FirstRow(failing, 9), "no kernel");
    for (int k = 0; k < 3; ++k) {
        Pass();
        EXPECT_EQ(redraws(), 0);
        // The other window keeps being redrawn, so the failing one is passed by without stopping
        // the refresh.
        EXPECT_EQ(std::count(redrawn.begin(), redrawn.end(), live), 1);
    }
    WIN_CommitRefreshBits();   // a command that changed nothing
    Pass();
    EXPECT_EQ(redraws(), 0);
    // With a bit gathered, the commit gives the failed window one new attempt; it raises again and
    // is passed by once more.
    WIN_GatherRefreshBits(0x4);
    WIN_CommitRefreshBits();
    Pass();
    EXPECT_EQ(redraws(), 1);
    Pass();
    EXPECT_EQ(redraws(), 0);
    // The bits a command gathered before the redraw failed were seen by it: their commit after
    // the pass (as at the end of every command) passes it by.
    WIN_GatherRefreshBits(0x4);
    // The window's own request brings the attempt here, while the gathered bit is still
    // uncommitted.
    failing->changeFlags |= WIN_CH_VISIBILITY;
    Pass();
    EXPECT_EQ(redraws(), 1);
    WIN_CommitRefreshBits();
    Pass();
    EXPECT_EQ(redraws(), 0);
}

// Inputs are total, position and visible size; the result is range, position, visible size and
// shift. In the shifted cases the shift is the smallest that brings the total to 32767 or less:
// 100000 needs 2 and gives 25000. For 65539 and 65532 a shift of 2 gives 16384 and 16383; with a
// visible size of 1 that would touch the end, so the position goes back to 16382.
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
        // A negative range stands for a bar without a thumb, -1 for an empty total and -2 when
        // everything fits, so the other values are not compared.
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
    // The height includes the header lines. Adding them leaves 100 lines for the body, the same
    // numbers as in the 100000 case of the scaling test.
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
    // Index 0 is the horizontal bar, index 1 the vertical one. Five columns of contents fit in the
    // window, so there is nothing to scroll.
    EXPECT_EQ(w->scrollBar[0][0], -2);
}

// ---- Default procedures: the information line, the marked value, the state-line tab ---------

std::vector<std::string> printed;

void InfoPrinter(WindowRecord* w) {
    printed.push_back("info " + w->name);
    WIN_PutString("window info");
}
void ValuePrinter(WindowRecord* w) { printed.push_back("value " + w->name); }
void StateLine(char* buffer, int size) { std::snprintf(buffer, static_cast<std::size_t>(size), "STATE LINE"); }

class DefaultProcedures : public ::testing::Test {
protected:
    ModuleDescriptor device{};
    ModuleDescriptor* savedDevice = nullptr;
    WindowRecord* back = nullptr;
    WindowRecord* front = nullptr;
    char text[64] = {};

    void SetUp() override {
        FreshDisplay(false);   // character mode
        WIN_ResetWindowModes();
        printed.clear();
        // The device is a member of the fixture and goes away with it, so the earlier one is kept
        // here and put back in TearDown.
        savedDevice = HOST_CurrentDevice();
        device.formatStateLine = StateLine;
        HOST_SetCurrentDevice(&device);
        // The windows take columns 0 to 29 and 40 to 69 on the same lines, leaving free space
        // between and beside them. Only the front one has printers.
        back = Place(0, 2, 30, 10);
        front = Place(40, 2, 30, 10);
        front->infoPrinter = InfoPrinter;
        front->valuePrinter = ValuePrinter;
        WIN_OutputToText(text, 40);
    }
    void TearDown() override {
        WIN_ResetWindowModes();
        HOST_SetCurrentDevice(savedDevice);
        WIN_ResetWindowRecords();
    }
    // Sets the geometry and stage by hand in place of showing the window, so the tests know
    // exactly which cells it takes.
    static WindowRecord* Place(int column, int line, int width, int height) {
        WindowRecord* w = WIN_CreateWindow(0, 0, 1, 0, 0, 0);
        w->geometry = WindowGeometry{static_cast<std::int16_t>(column), static_cast<std::int16_t>(line),
                                     static_cast<std::int16_t>(width), static_cast<std::int16_t>(height), 0, 1};
        w->stage = 2;
        return w;
    }
    static void CursorAt(int column, int line) {
        WIN_Screen().cursorColumn = column;
        WIN_Screen().cursorLine = line;
    }
    std::string Text() const { return std::string(text, std::strlen(text)); }
};

TEST_F(DefaultProcedures, InformationLineShowsThePrinterOfTheWindowUnderTheMarkingCursorElseTheStateLine) {
    struct Case {
        const char* what;
        bool marking;
        int column, line;
        int result;
        const char* shown;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"marking, over the window with a printer", true, 45, 5, 1, "window info", {"info W001"}},
        {"marking, over a window without one", true, 5, 5, 0, "STATE LINE", {}},
        {"marking, over no window", true, 75, 20, 0, "STATE LINE", {}},
        {"not marking", false, 45, 5, 0, "STATE LINE", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WIN_ResetWindowModes();
        if (c.marking) WIN_EnterWindowMode(0, WIN_MODE_MARKING);
        printed.clear();
        // Without this, a shorter text could leave the tail of a longer one: "STATE LINE" after
        // "window info" could read as "STATE LINEo".
        std::memset(text, 0, sizeof text);
        WIN_OutputToText(text, 40);
        CursorAt(c.column, c.line);
        // The window under the cursor is the front one, so the printer has to run for a window
        // that is not current and the current one must be restored afterwards.
        WIN_SetCurrentWindow(back);
        EXPECT_EQ(WIN_PrintInformationLine(), c.result);
        EXPECT_EQ(Text(), c.shown);
        EXPECT_EQ(printed, c.calls);
        EXPECT_EQ(WIN_CurrentWindow(), back);   // the current window is kept
    }
}

TEST_F(DefaultProcedures, AHiddenWindowUnderTheCursorIsPassedOver) {
    WIN_EnterWindowMode(0, WIN_MODE_MARKING);
    WindowRecord* hidden = Place(40, 2, 30, 10);   // in front of `front`, same place
    // It has the same printer as the window below, so the recorded name tells which of the two was
    // asked.
    hidden->infoPrinter = InfoPrinter;
    hidden->visibility = 2;
    CursorAt(45, 5);
    EXPECT_EQ(WIN_PrintInformationLine(), 1);
    EXPECT_EQ(printed, std::vector<std::string>{"info W001"});
}

TEST_F(DefaultProcedures, TheMarkedValueComesFromTheWindowUnderTheCursorOnlyWhileMarking) {
    CursorAt(45, 5);
    WIN_PrintMarkedValue();
    EXPECT_TRUE(printed.empty());
    WIN_EnterWindowMode(0, WIN_MODE_MARKING);
    WIN_PrintMarkedValue();
    EXPECT_EQ(printed, std::vector<std::string>{"value W001"});
    CursorAt(5, 5);   // `back` has no value printer
    WIN_PrintMarkedValue();
    EXPECT_EQ(printed.size(), 1u);
}

TEST(StateLineTab, GuiTabsTwoOnCharacterModeToTheScreenWidthLessTheWidth) {
    struct Case {
        bool gui;
        int from, width, to;
    };
    // In GUI mode the width has no effect: 5 goes to 7 and 70 to 72. In character mode the start
    // has none: 80 - 20 = 60.
    const Case cases[] = {{true, 5, 20, 7}, {true, 70, 20, 72}, {false, 5, 20, 60}, {false, 0, 0, 80}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "gui " << c.gui << " from " << c.from);
        FreshDisplay(c.gui);
        char text[128] = {};
        WIN_OutputToText(text, 100);
        WIN_SetPosition(c.from, 0);
        WIN_TabForState(c.width);
        EXPECT_EQ(WIN_Output().column, c.to);
        // The first tab moved the column, so the start is set again before the second function is
        // tried.
        WIN_SetPosition(c.from, 0);
        WIN_TabForStateAlt(c.width);
        EXPECT_EQ(WIN_Output().column, c.to);
    }
    WIN_ResetWindowRecords();
}

TEST(WindowMark, ResetToMinusOneAndANewWindowInAFreedSlotStartsWithout) {
    FreshDisplay();
    WindowRecord* a = WIN_CreateWindow(0, 0, 1, 0, 0, 0);
    EXPECT_EQ(WIN_WindowMark(a), -1);
    WIN_SetWindowMark(a, 12);
    EXPECT_EQ(WIN_WindowMark(a), 12);
    WIN_ResetWindowMark(a);
    EXPECT_EQ(WIN_WindowMark(a), -1);
    WIN_SetWindowMark(a, 7);
    const int slot = a->slotId;
    WIN_DestroyWindow(a);
    WindowRecord* b = WIN_CreateWindow(0, 0, 1, 0, 0, 0);
    // The slot must really be reused, or the new window's mark would say nothing about the 7 left
    // by the old one.
    ASSERT_EQ(b->slotId, slot);
    EXPECT_EQ(WIN_WindowMark(b), -1);
    WIN_ResetWindowRecords();
}

TEST(SystemErrorBox, TheTextAndTheSystemMessageReachTheWarningBox) {
    GUI_ClearShownBoxes();
    LINK_ShowSystemErrorBox("cannot open the interface", ENOENT);
    ASSERT_EQ(GUI_ShownBoxes().size(), 1u);
    EXPECT_EQ(GUI_ShownBoxes()[0], std::string("cannot open the interface\n") + std::strerror(ENOENT));
    LINK_ShowSystemErrorBox("send failed", ECONNREFUSED);
    EXPECT_EQ(GUI_ShownBoxes()[1], std::string("send failed\n") + std::strerror(ECONNREFUSED));
    // If both codes had the same message, the comparisons above could not tell whether the code is
    // used.
    EXPECT_NE(std::strerror(ENOENT), std::strerror(ECONNREFUSED));
    GUI_ClearShownBoxes();
}

}  // namespace
