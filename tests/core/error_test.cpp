#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/error.h"
#include "core_fixture.h"

using Error = CoreTest;

TEST_F(Error, InnermostRecoveryPointTakesTheError) {
    int outer_went_on = 0;
    int inner = -1;
    int outer = CBF_RunCatching([&] {
        inner = CBF_RunCatching([] { CBF_RaiseError("##cbf_invcomm"); });
        outer_went_on = 1;
    });
    EXPECT_EQ(inner, 0);
    EXPECT_EQ(outer, 1);
    EXPECT_EQ(outer_went_on, 1);
    EXPECT_TRUE(CBF_Failed());
    EXPECT_STREQ(CBF_LastRaisedKey(), "##cbf_invcomm");
}

TEST_F(Error, TheLastKeyOutlivesTheBufferItWasRaisedFrom) {
    // A raiser that composes its key in a buffer of its own frame: the frame is gone when the
    // recovery point asks for the key, and its bytes may be reused by then.
    CBF_RunCatching([] {
        std::string key = "##cbf_composed";
        CBF_RunCatching([&] { CBF_RaiseError(key.c_str()); });
        key.assign(key.size(), 'x');
        CBF_RaiseError(CBF_LastRaisedKey());
    });
    EXPECT_STREQ(CBF_LastRaisedKey(), "##cbf_composed");
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%s", "##cbf_shown");
    CBF_SetStringExecution(2);
    CBF_ShowErrorMessage(buffer);
    buffer[2] = 'X';
    EXPECT_STREQ(CBF_LastRaisedKey(), "##cbf_shown");
}

TEST_F(Error, CatchingStaysActiveWhileAnOuterPointRuns) {
    bool activeAfterInner = false;
    CBF_RunCatching([&] {
        CBF_RunCatching([] {});
        activeAfterInner = CBF_CatchingActive();
    });
    EXPECT_TRUE(activeAfterInner);
    EXPECT_FALSE(CBF_CatchingActive());
}

TEST_F(Error, ErrorColumnFollowsTheCursor) {
    char* line = CBF_ExecutionBuffer();
    std::snprintf(line, 32, "::ABC DEF");
    CBF_SetStringExecution(0);
    CBF_SetCursor(line + 6);
    CBF_RunCatching([] { CBF_RaiseError("##cbf_serror"); });
    EXPECT_EQ(CBF_ErrorColumn(), 6);
    EXPECT_EQ(CBF_CommandLineErrorColumn(), 6);
    EXPECT_EQ(WIN_MessageState(), 2);
    // Outside the line's 4,200 characters there is no column.
    CBF_SetCursor(line + 4200);
    CBF_RunCatching([] { CBF_RaiseError("##cbf_invcomm"); });
    EXPECT_EQ(CBF_ErrorColumn(), -1);
    // A text run has none either, and shows in state 16.
    CBF_SetStringExecution(1);
    CBF_SetCursor(line + 3);
    CBF_RunCatching([] { CBF_RaiseError("##cbf_lockcomm"); });
    EXPECT_EQ(CBF_ErrorColumn(), -1);
    EXPECT_EQ(WIN_MessageState(), 16);
}

TEST_F(Error, RaiseAtArgumentMovesTheCursorToItsStart) {
    char* line = CBF_ExecutionBuffer();
    std::snprintf(line, 32, "::CMD 12+x");
    CBF_SetStringExecution(0);
    CBF_SetExecuteMode(1);
    CBF_ResetArguments();
    CBF_SetCursor(line + 6);
    CBF_PushArgument(CBF_HeaderOnlyTable);
    CBF_SetCursor(line + 9);
    CBF_RunCatching([] { CBF_RaiseValueTooLarge(); });
    EXPECT_EQ(CBF_ErrorColumn(), 6);
    EXPECT_STREQ(CBF_LastRaisedKey(), "##cbf_valtoolarge");
}

TEST_F(Error, SilentRunNeitherBeepsNorShows) {
    CBF_SetStringExecution(2);
    int r = CBF_RunCatching([] { CBF_RaiseError("##cbf_serror"); });
    EXPECT_EQ(r, 0);
    EXPECT_TRUE(CBF_Failed());
    EXPECT_EQ(WIN_BeepCount(), 0);
    EXPECT_EQ(WIN_MessageCount(), 0);
}

TEST_F(Error, WindowRaiseDoesNotSetFailedAndGivesTheScriptItsChance) {
    LoadEventHandler("ERROR");
    VLQ_SetRunning();
    int r = CBF_RunCatching([] { WIN_RaiseError("#win_queueover"); });
    EXPECT_EQ(r, 0);
    EXPECT_FALSE(CBF_Failed());
    EXPECT_EQ(VLQ_CurrentFrame()->kind, VLQ_FRAME_SUB);   // the ON ERROR handler was called
    EXPECT_EQ(WIN_MessageHelpKey(), "#win_queueover");
}

TEST_F(Error, LockedWrapperDependsOnTheLastMatch) {
    CBF_RunCatching([] { CBF_RaiseInvalidCommand(); });
    EXPECT_STREQ(CBF_LastRaisedKey(), "##cbf_invcomm");
}

TEST_F(Error, LiteralTextsShowAsTheyAre) {
    CBF_ShowErrorMessage("!!plain words");
    EXPECT_EQ(WIN_MessageLineText(), "plain words");
}
