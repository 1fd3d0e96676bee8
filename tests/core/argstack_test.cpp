/*
 * Checks the stack of argument entries, which records for each argument its text range, the table
 * offered and the record chosen. A push closes the current entry at the cursor and opens the next;
 * setting a record closes the entry too. The tests also cover the end of the text, a full stack
 * and nested runs that put a stack of their own in force for a while.
 */
#include <cstdio>

#include "core_fixture.h"

namespace {
const CommandEntry kCommand[] = {
    {CMD_COMMAND, "RUN", nullptr, "   RUN   ", 0, nullptr, "t:run"},
    {CMD_KEYWORD, "ON", nullptr, "   ON    ", 0, nullptr, "t:on"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
}  // namespace

// The text is "::RUN 1,2": the word starts at offset 2, the first argument at 6, and the text ends
// at 9. The cursor is set before the reset, behind the two colons.
struct ArgStack : CoreTest {
    char* line = nullptr;
    void SetUp() override {
        CoreTest::SetUp();
        line = CBF_ExecutionBuffer();
        std::snprintf(line, 64, "::RUN 1,2");
        CBF_SetCursor(line + 2);
        CBF_ResetArguments();
    }
};

TEST_F(ArgStack, PushClosesTheCurrentEntryAndOpensANewOne) {
    CBF_SetExecuteMode(1);
    // A null table opens no entry, so the top stays at 0. Otherwise the push returns the execute
    // mode, here 1.
    EXPECT_EQ(CBF_PushArgument(nullptr), 0);
    EXPECT_EQ(CBF_ArgumentTop(), 0);
    EXPECT_EQ(CBF_PushArgument(kCommand), 1);
    EXPECT_EQ(CBF_ArgumentStack()->entries[0].end, 2);
    EXPECT_EQ(CBF_TopArgument()->start, 2);
    EXPECT_EQ(CBF_TopArgument()->end, -1);
    CBF_SetCursor(line + 6);
    CBF_SetArgumentRecord(&kCommand[0]);
    EXPECT_EQ(CBF_TopArgument()->end, 6);
    EXPECT_STREQ(CBF_HelpTopic(), "t:run");
    CBF_SetArgumentRecord(&kCommand[1]);   // keywords set no help topic
    EXPECT_STREQ(CBF_HelpTopic(), "t:run");
    // The next entry starts where the current one ended.
    CBF_SetCursor(line + 8);
    // The new entry starts at 6, the end of the previous one, although the cursor is already at 8.
    CBF_PushArgumentAt(kCommand);
    EXPECT_EQ(CBF_TopArgument()->start, 6);
    // Going back to entry 1 drops the one above and reopens entry 1: its end is -1 again and its
    // record is cleared.
    CBF_ResetArgumentsTo(1);
    EXPECT_EQ(CBF_ArgumentTop(), 1);
    EXPECT_EQ(CBF_TopArgument()->end, -1);
    EXPECT_EQ(CBF_TopArgument()->record, nullptr);
}

TEST_F(ArgStack, EndOfTextStopsCheckModeQuietly) {
    CBF_SetCursor(line + 9);
    CBF_SetExecuteMode(2);
    EXPECT_EQ(CBF_PushArgument(kCommand), 2);   // executing: the execute mode
    CBF_SetExecuteMode(0);
    int r = CBF_RunCatching([] { CBF_PushArgument(kCommand); });
    EXPECT_EQ(r, 0);
    EXPECT_FALSE(CBF_Failed());
    EXPECT_EQ(WIN_MessageCount(), 0);
    EXPECT_EQ(CBF_TopArgument()->description, kCommand);   // the context of the argument typed
}

TEST_F(ArgStack, HundredEntriesThenOverflow) {
    CBF_SetExecuteMode(1);
    // Counts from 1 because entry 0 is in use after a reset. The push that finds no room raises an
    // error and leaves the top unchanged.
    for (int i = 1; i < CBF_ARG_STACK_SIZE; ++i) ASSERT_EQ(CBF_PushArgument(kCommand), 1);
    EXPECT_EQ(CBF_RunCatching([] { CBF_PushArgument(kCommand); }), 0);
    EXPECT_STREQ(CBF_LastRaisedKey(), "#cbf_stackov");
    EXPECT_EQ(CBF_ArgumentTop(), CBF_ARG_STACK_SIZE - 1);
}

TEST_F(ArgStack, NestedRunsKeepTheOuterStack) {
    CBF_SetExecuteMode(1);
    CBF_PushArgument(kCommand);
    ArgumentStack* outerStack = CBF_ArgumentStack();
    // The caller provides the storage for the inner stacks and the saved state, so these must live
    // until the matching end call. Ends run in the reverse order of the begins.
    ArgumentStack inner1, inner2;
    OuterArguments save1, save2;
    CBF_BeginNestedArguments(&save1, &inner1);
    EXPECT_TRUE(CBF_OuterArgumentsSaved());
    CBF_PushArgument(kCommand);
    CBF_BeginNestedArguments(&save2, &inner2);
    EXPECT_EQ(CBF_ArgumentStack(), &inner2);
    EXPECT_EQ(CBF_ArgumentTop(), 0);
    CBF_EndNestedArguments(&save2);
    EXPECT_EQ(CBF_ArgumentStack(), &inner1);
    EXPECT_EQ(CBF_ArgumentTop(), 1);
    // An early restore (the window system's raise) puts the outer stack in force once.
    CBF_RestoreOuterArguments();
    EXPECT_EQ(CBF_ArgumentStack(), outerStack);
    EXPECT_FALSE(CBF_OuterArgumentsSaved());
    // The outer stack is already back in force, so this late end must change neither the stack nor
    // its top.
    CBF_EndNestedArguments(&save1);
    EXPECT_EQ(CBF_ArgumentStack(), outerStack);
    EXPECT_EQ(CBF_ArgumentTop(), 1);
}
