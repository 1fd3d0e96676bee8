/*
 * Exercises the stack of window modes, the scroll keys and the screen resize by calling the window
 * manager directly. Entering a mode pushes a frame that saves state such as the cursor; leaving
 * pops it and restores that state, and the result tells whether nothing was left (0), a mode ended
 * (1) or its temporary window went too (2). Modes act on the current window, so a test selects one
 * before entering. The modes are global, which is why the fixture resets them before and after
 * each test.
 */
#include <gtest/gtest.h>

#include "input_support.h"
#include "win/winmgr.h"

namespace {

using namespace inputsupport;

int g_leaves = 0;
void CountLeave() { ++g_leaves; }
// Answers 0 to the question whether editing may end, which keeps the mode open.
int RefuseLeave(WindowRecord*) { return 0; }
// Applies the scroll step that WIN_ScrollKeys has left pending, so the tests can read the result
// from the window's scroll position.
void ScrollByPending(WindowRecord* w, int) { WIN_ScrollWindowBy(w); }

class WindowModeTest : public InputTest {
protected:
    WindowRecord* w = nullptr;
    void SetUp() override {
        InputTest::SetUp();
        Start(Capabilities(66, 0x01, 80, 25, 8, 16));   // character mode, absolute pointer
        WIN_ResetWindowModes();
        w = WIN_CreateWindow(0, 0, 1, 0, 0, 0);
        WIN_SetCurrentWindow(w);
        g_leaves = 0;
    }
    void TearDown() override {
        WIN_ResetWindowModes();
        InputTest::TearDown();
    }
};

TEST_F(WindowModeTest, ATenthNestedModeIsRefused) {
    for (int i = 0; i < WIN_MODE_STACK; ++i) WIN_EnterWindowMode(0, WIN_MODE_COMMAND_EDIT);
    EXPECT_EQ(WIN_ModeDepth(), WIN_MODE_STACK);
    // The refusal leaves the call as an error, which CBF_RunCatching turns into 0; the depth must
    // not have changed.
    EXPECT_EQ(CBF_RunCatching([] { WIN_EnterWindowMode(0, WIN_MODE_COMMAND_EDIT); }), 0);
    EXPECT_STREQ(CBF_ShownKey(), "#win_stackov");
    EXPECT_EQ(WIN_ModeDepth(), WIN_MODE_STACK);
    // No window is created while no mode could be entered for it.
    const int windows = WIN_WindowCount();
    EXPECT_EQ(CBF_RunCatching([] { WIN_CreateWindow(0, 0, 0, 0, 0, 0); }), 0);
    EXPECT_STREQ(CBF_ShownKey(), "#win_stackov");
    EXPECT_EQ(WIN_WindowCount(), windows);
    while (WIN_ModeDepth() > 0) EXPECT_EQ(WIN_LeaveWindowMode(), 1);
    EXPECT_EQ(WIN_WindowMode(), WIN_MODE_NONE);
    EXPECT_EQ(WIN_LeaveWindowMode(), 0);   // nothing to leave
}

TEST_F(WindowModeTest, ModesSetTheirInputFlagsAndLeavingRestoresTheState) {
    WIN_Screen().cursorColumn = 7;
    WIN_EnterWindowMode(0, WIN_MODE_MOVE);
    EXPECT_EQ(WIN_WindowMode(), WIN_MODE_MOVE);
    EXPECT_EQ(WIN_InputFlags(), 10);
    EXPECT_EQ(WIN_ActiveWindow(), w);
    // Belongs to the frame on top at this moment, the MOVE mode. Leaving the MARKING mode stacked
    // above it must therefore not call it.
    WIN_SetModeLeaveProc(CountLeave);
    WIN_Screen().cursorColumn = 30;
    WIN_EnterWindowMode(0, WIN_MODE_MARKING);
    EXPECT_EQ(WIN_InputFlags(), 22);
    EXPECT_EQ(WIN_ActiveWindow(), nullptr);   // not a window mode
    EXPECT_EQ(WIN_LeaveWindowMode(), 1);
    EXPECT_EQ(WIN_WindowMode(), WIN_MODE_MOVE);
    // Each frame keeps its own cursor: 30 was saved on entering MARKING, 7 on entering MOVE.
    EXPECT_EQ(WIN_Screen().cursorColumn, 30);
    EXPECT_EQ(WIN_ActiveWindow(), w);
    EXPECT_EQ(g_leaves, 0);
    WIN_CancelWindowMode();
    EXPECT_EQ(g_leaves, 1);   // the on-leave procedure of that frame, once
    EXPECT_EQ(WIN_Screen().cursorColumn, 7);
    EXPECT_TRUE(RequestsTo(HOST_SLOT_SOUND).empty());   // the click (769) is above sound level 1
}

TEST_F(WindowModeTest, LeavingTheTextModeOfATemporaryWindowDestroysIt) {
    w->kind = 3;
    // Read now, since the window no longer exists after the leave.
    const int slot = w->slotId;
    WIN_EnterWindowMode(0, WIN_MODE_TEXT);
    EXPECT_EQ(WIN_LeaveWindowMode(), 2);
    EXPECT_EQ(WIN_WindowBySlot(slot), nullptr);
    // Unless another window was clicked.
    WindowRecord* t = WIN_CreateWindow(0, 0, 1, 0, 0, 0);
    t->kind = 3;
    WIN_SetCurrentWindow(t);
    WIN_EnterWindowMode(0, WIN_MODE_TEXT);
    // With true the window survives and the result is 1 instead of 2, but its activity is still
    // cleared.
    EXPECT_EQ(WIN_LeaveWindowMode(true), 1);
    EXPECT_EQ(WIN_WindowBySlot(t->slotId), t);
    EXPECT_EQ(t->activity, 0u);
}

TEST_F(WindowModeTest, ALeaveEditQueryThatRefusesKeepsTheTextMode) {
    w->leaveEdit = RefuseLeave;
    WIN_EnterWindowMode(0, WIN_MODE_TEXT);
    EXPECT_EQ(w->activity, 2u);
    // Cancelling asks the same query, so neither the mode nor its depth changes.
    WIN_CancelWindowMode();
    EXPECT_EQ(WIN_WindowMode(), WIN_MODE_TEXT);
    EXPECT_EQ(WIN_ModeDepth(), 1);
    // The cancel key typed with the cursor in the window: consumed, the mode stays.
    WIN_Screen().cursorColumn = w->geometry.column;
    WIN_Screen().cursorLine = w->geometry.line + 1;
    EXPECT_EQ(WIN_DispatchCharEvent(0x2120), 1);
    EXPECT_EQ(WIN_WindowMode(), WIN_MODE_TEXT);
    EXPECT_EQ(w->activity, 2u);
}

TEST_F(WindowModeTest, ScrollKeysPageClampAndRefuseOnAFrozenWindow) {
    w->scrollProc = ScrollByPending;
    // One header line leaves two lines for contents, so the last page starts at 100 - 2 = 98.
    w->geometry.height = 3, w->geometry.headerLines = 1, w->geometry.width = 20;
    w->contentHeight = 100, w->contentWidth = 10;
    EXPECT_EQ(WIN_ScrollKeys(0x3032, false), 1);
    EXPECT_EQ(w->scrollLine, 1);              // height 3 less the header less 2 is 0: at least 1
    WIN_ScrollKeys(0x3042, false);
    EXPECT_EQ(w->scrollLine, 100 - (3 - 1));  // the end marker stops at the last page
    WIN_ScrollKeys(0x3041, false);
    EXPECT_EQ(w->scrollColumn, 0);            // content narrower than the window
    WIN_ScrollKeys(0x3048, false);
    EXPECT_EQ(w->scrollLine, 0);
    EXPECT_EQ(WIN_ScrollKeys(0x3112, false), 0);   // one-step keys only with frames
    w->freeze = 1;
    EXPECT_EQ(WIN_ScrollKeys(0x3032, false), 1);
    EXPECT_EQ(w->scrollLine, 0);
    EXPECT_EQ(WIN_MessageHelpKey(), "#win_nopan");
    WIN_ScrollKeys(0x3032, false);
    EXPECT_EQ(RequestsTo(HOST_SLOT_SOUND).size(), 1u);   // shown (and beeped) once
}

TEST_F(WindowModeTest, ResizeInAWindowModeNeedsAnAbsolutePointer) {
    WIN_Screen().cursorColumn = 70;
    WIN_EnterWindowMode(0, WIN_MODE_TEXT);
    WIN_ResizeScreen(50, 20);
    EXPECT_EQ(WIN_Screen().columns, 50);
    // Column 70 was saved at 80 columns and is cut to 50 - 1 = 49, so leaving cannot put the
    // cursor off the screen.
    EXPECT_EQ(WIN_ModeFrame(0)->cursorColumn, 49);   // the saved cursor follows the new size
    WIN_LeaveWindowMode();

    // The same steps with a pointer that reports movement only: the resize is refused, the screen
    // keeps 80 columns and a message says so.
    Start(Capabilities(66, 0x00, 80, 25, 8, 16));   // relative pointer
    WIN_SetCurrentWindow(w);
    WIN_EnterWindowMode(0, WIN_MODE_TEXT);
    WIN_ResizeScreen(50, 20);
    EXPECT_EQ(WIN_Screen().columns, 80);
    EXPECT_EQ(WIN_MessageLineText(), "screen-resize not in that context");
    EXPECT_EQ(WIN_MessageHelpKey(), "_win_fatalerror");
}

}  // namespace
