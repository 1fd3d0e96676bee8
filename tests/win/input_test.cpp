#include <gtest/gtest.h>

#include "core/timing.h"
#include "input_support.h"

namespace {

using namespace inputsupport;

class InputQueueTest : public InputTest {
protected:
    void Post(std::initializer_list<std::uint16_t> words) {
        std::vector<std::uint16_t> v(words);
        WIN_PostEvent(v.data(), static_cast<int>(v.size()));
    }
    std::vector<std::uint16_t> ReadAll() {
        std::vector<std::uint16_t> codes;
        while (!WIN_QueueEmpty()) codes.push_back(WIN_GetInputEvent());
        return codes;
    }
};

TEST_F(InputQueueTest, ARecordThatReachesTheQueueSizeBecomesTheOverflowEvent) {
    std::vector<std::uint16_t> words(8445, 0x0041);
    EXPECT_FALSE(WIN_PostEvent(words.data(), 8445));
    ASSERT_EQ(WIN_QueueLength(), 1);
    EXPECT_EQ(WIN_PeekQueue(0), WIN_EV_OVERFLOW);

    WIN_ResetEventQueue();
    EXPECT_TRUE(WIN_PostEvent(words.data(), 8444));
    EXPECT_EQ(WIN_QueueLength(), 8444);
    // Behind a full queue: one marker, and no more however often it overflows again.
    EXPECT_FALSE(WIN_PostKey(0x0042));
    EXPECT_FALSE(WIN_PostKey(0x0043));
    EXPECT_EQ(WIN_QueueLength(), 8445);
    EXPECT_EQ(WIN_PeekQueue(8444), WIN_EV_OVERFLOW);
    // Pushing in front of a full queue is refused rather than written past its end.
    WIN_PushEvent(0x2200);
    EXPECT_EQ(WIN_QueueLength(), 8445);
    EXPECT_EQ(WIN_PeekQueue(0), 0x0041);
}

TEST_F(InputQueueTest, BreakSetsItsFlagEvenWhenItOverflows) {
    std::vector<std::uint16_t> words(9000, 0);
    words[0] = WIN_EV_BREAK;
    WIN_PostEvent(words.data(), 9000);
    EXPECT_TRUE(WIN_BreakFlag());
    EXPECT_EQ(WIN_PeekQueue(0), WIN_EV_OVERFLOW);
    // Reading clears it.
    WIN_GetInputEvent();
    EXPECT_FALSE(WIN_BreakFlag());
}

// The user's break (the toolbar's or menu's STOP) reaches the long operations and the script
// runner, which poll the core's break flag, once; the queue's reset forgets it.
TEST_F(InputQueueTest, ABreakEventReachesTheOperationsThatPollForIt) {
    Post({WIN_EV_BREAK});
    EXPECT_TRUE(HOST_BreakPending());
    EXPECT_EQ(HOST_CheckBreak(0), 1);
    EXPECT_EQ(HOST_CheckBreak(0), 0);
    Post({WIN_EV_BREAK});
    WIN_ResetEventQueue();
    EXPECT_FALSE(HOST_BreakPending());
}

TEST_F(InputQueueTest, ReadingAnEmptyQueueYieldsNoEventAndKeepsThePrevious) {
    Post({0x0041});
    EXPECT_EQ(WIN_GetInputEvent(), 0x0041);
    EXPECT_EQ(WIN_GetInputEvent(), WIN_EV_NONE);
    EXPECT_EQ(WIN_PreviousEvent(), 0x0041);
    EXPECT_EQ(WIN_GetInputEvent(), WIN_EV_NONE);
    EXPECT_EQ(WIN_PreviousEvent(), 0x0041);
    EXPECT_TRUE(WIN_NothingTyped());
    Post({0x0042});
    EXPECT_EQ(WIN_GetInputEvent(), 0x0042);
    EXPECT_EQ(WIN_PreviousEvent(), 0x0041);
}

TEST_F(InputQueueTest, AZeroCodeIsReadLikeAnyOtherAndKeepsWhatFollows) {
    Post({0x0000, 0x0041});
    EXPECT_EQ(WIN_GetInputEvent(), 0x0000);
    EXPECT_EQ(WIN_GetInputEvent(), 0x0041);
    EXPECT_EQ(WIN_GetInputEvent(), WIN_EV_NONE);
}

TEST_F(InputQueueTest, ButtonCodesAreNormalised) {
    struct Case {
        std::uint16_t in;
        bool alternate;
        std::vector<std::uint16_t> read;
    } cases[] = {
        {0x000B, false, {0x2121}},
        {0x0019, false, {0x2121}},
        {0x2015, false, {0x2011, 0x2013}},
        {0x2017, false, {0x2011}},
        {0x2017, true, {0x2012}},
        {0x2018, false, {0x2011, 0x2013, 0x2014}},
        {0x2025, false, {0x2021, 0x2023}},
        {0x2027, true, {0x2022}},
        {0x2028, false, {0x2021, 0x2023, 0x2024}},
        {0x2011, false, {0x2011}},
    };
    for (const Case& c : cases) {
        WIN_ResetEventQueue();
        WIN_SetButtonAlternate(0, c.alternate);
        WIN_SetButtonAlternate(1, c.alternate);
        Post({c.in, 0x0041});
        std::vector<std::uint16_t> want = c.read;
        want.push_back(0x0041);
        EXPECT_EQ(ReadAll(), want) << std::hex << c.in;
    }
    WIN_SetButtonAlternate(0, false);
    WIN_SetButtonAlternate(1, false);
}

TEST_F(InputQueueTest, CursorKeysAreCollectedIntoOneMove) {
    Start(Capabilities(66, 0x20));
    Post({0x3111, 0x3111, 0x3112, 0x0041});
    EXPECT_EQ(WIN_GetInputEvent(), 0x3112);
    EXPECT_EQ(WIN_CursorMoveColumns(), 2);
    EXPECT_EQ(WIN_CursorMoveLines(), 1);
    EXPECT_EQ(WIN_Screen().cellOffsetX, 4);   // centred in the 8 x 16 cell
    EXPECT_EQ(WIN_Screen().cellOffsetY, 8);
    // Moves that cancel out are no event: reading goes on.
    EXPECT_EQ(WIN_GetInputEvent(), 0x0041);
    Post({0x3111, 0x3114, 0x0042});
    EXPECT_EQ(WIN_GetInputEvent(), 0x0042);
    EXPECT_EQ(WIN_CursorMoveColumns(), 0);
}

TEST_F(InputQueueTest, AbsolutePointerMovesMapToCells) {
    Start(Capabilities(66, 0x01, 40, 10, 8, 16));   // character mode, absolute pointer
    struct Case {
        std::uint16_t x, y;
        int column, line, offsetX;
    } cases[] = {
        {5, 0, 0, 0, 5},
        {8 * 3 + 7, 16 * 2, 3, 2, 7},
        {400, 20, 39, 1, 0},            // beyond the right edge: the last column
        {0x2000 | 400, 20, 0, 1, 0},    // bit 13: beyond the left edge
        {10, 0x2000 | 999, 1, 0, 2},
    };
    for (const Case& c : cases) {
        WIN_SetCursorPos(20, 5);
        WIN_ResetEventQueue();
        Post({0xC010, 0, 0, c.x, c.y});
        EXPECT_EQ(WIN_GetInputEvent(), 0xC010) << c.x;
        EXPECT_EQ(WIN_CursorMoveColumns(), c.column - 20) << c.x;
        EXPECT_EQ(WIN_CursorMoveLines(), c.line - 5) << c.x;
        EXPECT_EQ(WIN_Screen().cellOffsetX, c.offsetX) << c.x;
        EXPECT_TRUE(WIN_QueueEmpty());
    }
}

TEST_F(InputQueueTest, ConsecutivePointerMovesMergeAndAMoveInsideTheCellIsDropped) {
    Start(Capabilities(66, 0x01, 40, 10, 8, 16));
    WIN_SetCursorPos(0, 0);
    Post({0xC004, 0, 0, 8, 0, 0xC006, 0, 0, 24, 16, 0x0041});
    EXPECT_EQ(WIN_GetInputEvent(), 0xC006);
    EXPECT_EQ(WIN_CursorMoveColumns(), 3);
    EXPECT_EQ(WIN_CursorMoveLines(), 1);
    EXPECT_EQ(WIN_PointerSpeedX(), 3 * 65536 / 8 / 10);   // summed over the merged move time
    EXPECT_EQ(WIN_PeekQueue(0), 0x0041);

    WIN_ResetEventQueue();
    WIN_SetCursorPos(1, 0);
    Post({0xC001, 0, 0, 9, 3, 0x0042});
    EXPECT_EQ(WIN_GetInputEvent(), 0x0042);   // same cell: not an event
    // Unless the interaction mode asks for every move.
    WIN_SetEveryPointerMove(true);
    Post({0xC001, 0, 0, 10, 3});
    EXPECT_EQ(WIN_GetInputEvent(), 0xC001);
    WIN_SetEveryPointerMove(false);
    // While the program just placed the cursor the pointer does not move it.
    WIN_PlaceCursor(5, 5);
    Post({0xC001, 0, 0, 0, 0});
    EXPECT_EQ(WIN_GetInputEvent(), WIN_EV_NONE);
    clock.AdvanceMs(200);
    Post({0xC001, 0, 0, 0, 0});
    EXPECT_EQ(WIN_GetInputEvent(), 0xC001);
}

TEST_F(InputQueueTest, RelativePointerDeltasWrapIntoCells) {
    Start(Capabilities(66, 0x00, 40, 10, 8, 16));
    ASSERT_FALSE(WIN_AbsolutePointer());
    WIN_SetCursorPos(10, 5);
    Post({0xC002, 8192 + 12, 8192 - 20, 8192, 8192});
    EXPECT_EQ(WIN_GetInputEvent(), 0xC002);
    EXPECT_EQ(WIN_CursorMoveColumns(), 1);    // 12 pixels: one cell and 4 into the next
    EXPECT_EQ(WIN_CursorMoveLines(), -2);     // -20 pixels
    EXPECT_EQ(WIN_Screen().cellOffsetX, 4);
    EXPECT_EQ(WIN_Screen().cellOffsetY, 12);
}

TEST_F(InputQueueTest, QueueServices) {
    Post({0x0041, 0x0042, 0x0043});
    WIN_MoveToFront(2);
    EXPECT_EQ(WIN_PeekQueue(0), 0x0043);
    EXPECT_EQ(WIN_PeekQueue(2), 0x0042);
    WIN_PushEnterKey();
    EXPECT_EQ(WIN_PeekQueue(0), WIN_EV_ENTER);
    EXPECT_EQ(WIN_CountQueuedEvents(0x0041), 1);
    WIN_ConsumeGuiEvent(10);
    EXPECT_TRUE(WIN_QueueEmpty());
    EXPECT_EQ(WIN_PeekQueue(0), 0);

    Post({0x2016, 0x2026, 0x2036, 0x0041});
    EXPECT_EQ(WIN_SkipRepeatEvents(), 0x0041);
    EXPECT_EQ(WIN_QueueLength(), 1);

    // Counting stops after the first word above 0x6FFF.
    WIN_ResetEventQueue();
    Post({0x0041, 0x7001, 0x0041});
    EXPECT_EQ(WIN_CountQueuedEvents(0x0041), 1);

    // Reading in a range.
    WIN_ResetEventQueue();
    Post({1, 2, 0x6203, 5});
    EXPECT_EQ(WIN_ReadEventIfInRange(2, 0x6200, 0x6221), 1);
    EXPECT_EQ(WIN_CurrentEvent(), 0x6203);
    EXPECT_EQ(WIN_ReadEventIfInRange(1, 0x6200, 0x6221), 0);
}

TEST_F(InputQueueTest, GuiQueueTrimmingKeepsTheLeadingCommandLines) {
    Start(Capabilities(66, 0x20));
    WIN_PostCommandLine("A", 1);
    WIN_PostCommandLine("BC", 1);
    Post({0x6203, 7, 0x0041});
    const int commands = WIN_QueueLength() - 3;
    WIN_TrimEventQueue();
    EXPECT_EQ(WIN_QueueLength(), commands);
    Post({0x0041});
    WIN_DropQueuedCommands();
    EXPECT_EQ(WIN_QueueLength(), 1);
    EXPECT_EQ(WIN_PeekQueue(0), 0x0041);
}

TEST_F(InputQueueTest, CharacterModeTypeAheadKeepsKeysAndDropsPointerMoves) {
    Start(Capabilities(66, 0x01, 40, 10, 8, 16));
    Post({0x0041, 0xC001, 0, 0, 200, 100, 0x0042, WIN_EV_BREAK});
    WIN_BufferTypeAhead();
    ASSERT_EQ(WIN_QueueLength(), 3);
    EXPECT_EQ(WIN_PeekQueue(0), 0x0041);
    EXPECT_EQ(WIN_PeekQueue(1), 0x0042);
    EXPECT_EQ(WIN_PeekQueue(2), WIN_EV_BREAK);
    // A break posted as its own event is taken once; moving it with the keys raises no second one.
    WIN_ResetEventQueue();
    Post({WIN_EV_BREAK});
    Post({0x0041});
    Post({0x0042});
    EXPECT_EQ(HOST_CheckBreak(0), 1);
    WIN_BufferTypeAhead();
    EXPECT_EQ(WIN_QueueLength(), 3);
    EXPECT_FALSE(HOST_BreakPending());
}

TEST_F(InputQueueTest, HeldGuiEventsAreOnlyQueuedAndEarlyEventsBecomePlaceholders) {
    Start(Capabilities(66, 0x20));
    WIN_HoldGuiEvents();
    // A main-window resize is applied as it arrives.
    std::uint8_t resize[2 + 8] = {8, 0};
    const std::uint16_t words[4] = {0x6206, 50 * 8, 20 * 16, 10};
    for (int i = 0; i < 4; ++i) HOST_PutU16(resize + 2 + 2 * i, words[i]);
    WIN_QueueGuiEvent(resize);
    EXPECT_EQ(WIN_Screen().columns, 50);
    EXPECT_EQ(WIN_Screen().lines, 20);
    ASSERT_EQ(WIN_QueueLength(), 1);
    EXPECT_EQ(WIN_PeekQueue(0), WIN_EV_HANDLED);
    // A record of length 0 appends nothing.
    std::uint8_t empty[2] = {0, 0};
    WIN_QueueGuiEvent(empty);
    EXPECT_EQ(WIN_QueueLength(), 1);
    WIN_ReleaseGuiEvents();
    EXPECT_FALSE(WIN_GuiEventsHeld());
}

TEST_F(InputQueueTest, AGuiEventPostedWhileNotHeldIsDispatchedAtOnce) {
    Start(Capabilities(66, 0x20));
    WIN_ReleaseGuiEvents();
    // Posted the front end's way: the record goes through the reply area.
    const std::uint16_t words[6] = {0x621A, 0, 3, 4, 640, 480};
    HOST_PutGuiEvent(words, 6);
    EXPECT_EQ(WIN_WindowAreaRect().width, 640);
    EXPECT_TRUE(WIN_QueueEmpty());
    // A key is left to the main loop.
    std::uint8_t key[4] = {2, 0, 0x41, 0};
    WIN_QueueGuiEvent(key);
    ASSERT_EQ(WIN_QueueLength(), 1);
    EXPECT_EQ(WIN_PeekQueue(0), 0x0041);
}

}  // namespace

namespace {

// GUI events with a payload are stepped over whole: a dialog text whose bytes read as a remote
// code ("ty" is 0x7974) is not taken for a remote request behind the event.
TEST_F(InputQueueTest, GuiEventTextsAreNoEventCodes) {
    Post({0x6211, 1, 7, 0, 1, 0x7974, 0x6570, 0x3464, 0x0032});
    Post({0x6201, 1, 3, 3, 1, 1});
    Post({0x6203, 2});
    EXPECT_EQ(HOST_EventLength(0), 9);
    EXPECT_EQ(HOST_EventLength(9), 6);
    EXPECT_EQ(WIN_PeekQueue(15), 0x6203);
    EXPECT_EQ(HOST_EventLength(15), 2);
}

}  // namespace
