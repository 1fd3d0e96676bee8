/*
 * Checks how GUI events, coded as runs of 16-bit words, change windows, the screen and the shared
 * texts. A test posts the words with Post or WIN_PostEvent, takes events off with DispatchNext,
 * then reads the window record, the recorded messages and what is left in the queue; a leftover
 * word shows whether an event was consumed at its exact length. Some placement and size events are
 * instead handed straight to WIN_ApplyGuiEventEarly without the queue. The message log and scroll
 * count are global because window procedures are plain functions, so SetUp clears them before each
 * test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "core/cmd.h"
#include "input_support.h"
#include "win/winmgr.h"

namespace {

using namespace inputsupport;

std::vector<int>& Messages() {
    static std::vector<int> m;
    return m;
}
// Answers 1 to the drag questions (116, 107), offering ":A:" to drag, and takes clicks; records
// every message.
int DragProc(WindowRecord*, int message) {
    Messages().push_back(message);
    if (message == WIN_MSG_DRAG_QUERY) std::snprintf(WIN_SharedText(), 8, ":A:");
    return 1;
}
int g_scrolls = 0;
void CountScroll(WindowRecord*, int) { ++g_scrolls; }
// As a closeQuery, the answer 0 keeps the window open.
int Refuse(WindowRecord*) { return 0; }

class GuiEventTest : public InputTest {
protected:
    WindowRecord* w = nullptr;
    void SetUp() override {
        InputTest::SetUp();
        // The display must be started before a window is created. The default cell of 8 x 16
        // pixels set here is what the pixel arithmetic in the tests relies on.
        Start(Capabilities(66, 0x20));
        w = WIN_CreateWindow(0, 0, 1, 0, 0, 0);
        w->windowProc = DragProc;
        w->scrollProc = CountScroll;
        w->geometry.width = 40, w->geometry.height = 20, w->geometry.headerLines = 1;
        Messages().clear();
        g_scrolls = 0;
    }
    // One call may carry several events back to back; each DispatchNext then takes one of them, or
    // several where thumb events merge.
    void Post(std::initializer_list<std::uint16_t> words) {
        std::vector<std::uint16_t> v(words);
        WIN_PostEvent(v.data(), static_cast<int>(v.size()));
    }
    int DispatchNext() { return WIN_DispatchGuiEvent(WIN_GetInputEvent()); }
    // Reads the live record, so it must not be called once w has been closed.
    std::uint16_t Slot() const { return static_cast<std::uint16_t>(w->slotId); }
};

TEST_F(GuiEventTest, LengthsFollowTheCodeAndAreClampedToWhatWasQueued) {
    // Text counts are bytes, rounded up to words behind a fixed head. 0x6202 with 5 bytes gives 4
    // + 3 = 7, and 0x620C with low byte 7 gives 3 + 4 = 7. 0x6213 holds two counts in one word, 5
    // and 3, whose bytes are packed together: 4 + 8 / 2 = 8. 0x6210 counts records of 8 words
    // instead: 2 + 3 * 8 = 26.
    struct Case {
        std::vector<std::uint16_t> event;
        int available, length;
    } cases[] = {
        {{0x6202, 5}, 100, 7},
        {{0x6203}, 100, 2},
        {{0x6204}, 100, 4},
        {{0x620B}, 100, 5},
        {{0x620C, 0x0307}, 100, 7},       // low byte only
        {{0x620E, 0, 4}, 100, 5},
        {{0x6210, 3}, 100, 26},
        {{0x6211, 0, 9}, 100, 10},
        {{0x6213, 0, 0, 0x0305}, 100, 8},
        {{0x6218, 0, 0, 0, 1}, 100, 6},
        {{0x621A}, 100, 6},
        {{0x6217}, 100, 1},
        {{0x410F}, 100, 1},
        {{0x4110}, 100, 0},               // the page tabs beyond arrive as plain codes
        {{0x6209}, 100, 0},
        {{0x6202, 60000}, 10, 10},        // a length word beyond what is there
        {{0x6210, 9000}, 3, 3},
    };
    for (const Case& c : cases) {
        std::vector<std::uint16_t> e = c.event;
        // Pads the event with zeros so that count words a case leaves out can still be read. The
        // available count of 100 is only a claim: no more than these 8 words exist behind the
        // pointer.
        e.resize(8, 0);
        EXPECT_EQ(WIN_GuiEventLength(e.data(), c.available), c.length) << std::hex << e[0];
    }
}

TEST_F(GuiEventTest, ACommandLineEventWithAnOversizedLengthReadsOnlyWhatWasQueued) {
    // Claims 200 bytes but carries one text word.
    Post({0x6202, 200, 0, 0, 'A' | ('B' << 8)});
    // 200 bytes would make 4 + 100 words, but only 5 are queued. The clamp takes those 5, which is
    // why the queue ends up empty.
    EXPECT_EQ(DispatchNext(), 1);
    EXPECT_TRUE(WIN_QueueEmpty());
    EXPECT_STREQ(CBF_CommandLineText(), "AB");
}

TEST_F(GuiEventTest, TwoThumbEventsOfTheSameWindowAndKindScrollOnce) {
    w->thumbPosition[1] = 0;
    // Words per event are code, slot, kind and value. The later value wins the merge, so the
    // position goes from 0 to 80 in one scroll, and the key code behind both events stays at the
    // head.
    Post({0x6204, Slot(), 50, 40, 0x6204, Slot(), 50, 80, 0x0041});
    EXPECT_EQ(DispatchNext(), 1);
    EXPECT_EQ(g_scrolls, 1);
    EXPECT_EQ(WIN_PendingScroll().dy, 80 / 4);
    EXPECT_EQ(w->thumbPosition[1], 80);
    EXPECT_EQ(WIN_PeekQueue(0), 0x0041);
    // Another kind is not merged.
    WIN_ResetEventQueue();
    Post({0x6204, Slot(), 50, 84, 0x6204, Slot(), 49, 8});
    DispatchNext();
    EXPECT_EQ(g_scrolls, 2);
    // The kind 49 event is still queued whole, as its four words.
    EXPECT_EQ(WIN_QueueLength(), 4);
}

TEST_F(GuiEventTest, ScrollKindsSetTheirDeltas) {
    // The page moves in the table depend on these sizes: 40 columns less 2 fixed less 2 more gives
    // 36 for kind 17, and 20 lines less 1 header line less 2 more gives 17 for kind 24.
    w->geometry.fixedColumns = 2;
    w->geometry.headerLines = 1;
    w->windowProc = nullptr;   // nothing handles the wheel or the message forms
    struct Case { int kind, value, dx, dy; } cases[] = {
        {1, 0, 1, 0}, {8, 0, 0, -1}, {17, 0, 36, 0}, {24, 0, 0, -17},
        {33, 0, 0x10001000, 0}, {40, 0, 0, -0x10001000}, {52, 240, 0, 6}, {82, 0, 0, 1},
    };
    for (const Case& c : cases) {
        WIN_ResetEventQueue();
        Post({0x6204, Slot(), static_cast<std::uint16_t>(c.kind), static_cast<std::uint16_t>(c.value)});
        DispatchNext();
        EXPECT_EQ(WIN_PendingScroll().dx, c.dx) << c.kind;
        EXPECT_EQ(WIN_PendingScroll().dy, c.dy) << c.kind;
    }
    // Zoomed moves: the step set by 145/146 scales them.
    Post({0x6204, Slot(), 146, static_cast<std::uint16_t>(-130), 0x6204, Slot(), 130, 3});
    DispatchNext();
    DispatchNext();
    EXPECT_EQ(WIN_PendingScroll().dy, 3 * 4096);
    // A step value of 0 brings the scale back to one, so the move of -2 arrives as -2. Negative
    // values travel as wrapped 16-bit words and have to be read back as signed.
    Post({0x6204, Slot(), 144, 0, 0x6204, Slot(), 129, static_cast<std::uint16_t>(-2)});
    DispatchNext();
    DispatchNext();
    EXPECT_EQ(WIN_PendingScroll().dx, -2);
    // A frozen window does not scroll; its thumbs are forgotten.
    w->freeze = 1;
    w->thumbPosition[0] = 5;
    // The count has grown during the cases above, so only its change tells. Kind 1 did scroll by
    // one column while the window was not frozen.
    const int before = g_scrolls;
    Post({0x6204, Slot(), 1, 0});
    DispatchNext();
    EXPECT_EQ(g_scrolls, before);
    EXPECT_EQ(w->thumbPosition[0], -1);
}

TEST_F(GuiEventTest, APressAndAQuickReleaseWithoutMovingIsOneClickAndNoDrag) {
    // Words are code, slot, kind, x and y in pixels; kind 2 is the press, 3 the release and 8 a
    // move.
    Post({0x620B, Slot(), 2, 20, 40});
    DispatchNext();
    EXPECT_TRUE(WIN_ArmedDrag().armed);
    // Because the window answers 1 to the query, the press is held back: WIN_MSG_PRESS is sent
    // only at the release, directly before WIN_MSG_CLICKED, once it is clear that no drag began.
    EXPECT_EQ(Messages(), (std::vector<int>{WIN_MSG_DRAG_TEXT, WIN_MSG_DRAG_QUERY}));
    clock.AdvanceMs(100);
    Post({0x620B, Slot(), 3, 20, 40});
    DispatchNext();
    EXPECT_EQ(Messages(), (std::vector<int>{WIN_MSG_DRAG_TEXT, WIN_MSG_DRAG_QUERY, WIN_MSG_PRESS, WIN_MSG_CLICKED}));
    EXPECT_FALSE(WIN_ArmedDrag().armed);
    EXPECT_TRUE(winsupport::Sent().empty());   // no drag request went out
    EXPECT_EQ(w->cursorColumn, 20 / 8);
    EXPECT_EQ(w->cursorLine, 40 / 16 - 1);
}

TEST_F(GuiEventTest, ClickVersusDragAt300Ms) {
    // Moving more than one cell height starts the drag of the text the window offered at the
    // press, whatever the shared buffer took meanwhile: no click at the release.
    Post({0x620B, Slot(), 2, 20, 40, 0x620B, Slot(), 8, 20, 40 + 17, 0x620B, Slot(), 3, 20, 57});
    DispatchNext();
    // Overwrites the shared buffer between press and move. The request checked below must still
    // carry ":A:", so the offered text has to be kept apart from this buffer.
    std::snprintf(WIN_SharedText(), 8, "other");
    DispatchNext();
    EXPECT_TRUE(WIN_ArmedDrag().started);
    ASSERT_EQ(winsupport::Sent().size(), 1u);
    const winsupport::Bytes& request = winsupport::Sent()[0];
    ASSERT_GE(request.size(), 10u);
    EXPECT_EQ(request[4], DL_DRAG_TEXT);
    // The explicit length 4 keeps the terminating zero in the comparison; a plain literal would
    // stop before it.
    EXPECT_EQ(std::string(request.begin() + 6, request.begin() + 10), std::string(":A:\0", 4));
    Messages().clear();
    DispatchNext();
    EXPECT_EQ(std::count(Messages().begin(), Messages().end(), WIN_MSG_CLICKED), 0);

    // A sideways move of more than 3 cells: a click only once 300 ms have passed.
    WIN_ResetGuiEvents();
    Messages().clear();
    Post({0x620B, Slot(), 2, 20, 40, 0x620B, Slot(), 8, 20 + 25, 40});
    DispatchNext();
    // The move of 25 pixels is just over 3 cells of 8, yet at 299 ms the drag stays armed.
    clock.AdvanceMs(299);
    DispatchNext();
    EXPECT_TRUE(WIN_ArmedDrag().armed);
    clock.AdvanceMs(1);
    // Repeats the same position, so the one millisecond more is the only thing that can turn it
    // into a click.
    Post({0x620B, Slot(), 8, 20 + 25, 40});
    DispatchNext();
    EXPECT_FALSE(WIN_ArmedDrag().armed);
    EXPECT_EQ(Messages().back(), WIN_MSG_CLICKED);
}

TEST_F(GuiEventTest, CloseRespectsTheCloseQueryAndEventsForEmptySlotsAreIgnored) {
    // Copied while the window exists, since the second close below takes the record behind w with
    // it.
    const std::uint16_t slot = Slot();
    w->closeQuery = Refuse;
    Post({0x6203, slot});
    EXPECT_EQ(DispatchNext(), 1);
    EXPECT_EQ(WIN_WindowBySlot(slot), w);
    w->closeQuery = nullptr;
    Post({0x6203, slot});
    DispatchNext();
    EXPECT_EQ(WIN_WindowBySlot(slot), nullptr);
    EXPECT_EQ(WIN_CurrentWindow(), nullptr);
    // The slot is empty now: scroll and mouse events for it change nothing and keep the queue in step.
    Post({0x6204, slot, 1, 0, 0x620B, slot, 2, 0, 0, 0x0041});
    // The scroll event has 4 words and the mouse event 5. Both must be stepped over in full, or
    // their payload would be read as event codes before 0x0041.
    EXPECT_EQ(DispatchNext(), 1);
    EXPECT_EQ(DispatchNext(), 1);
    EXPECT_EQ(WIN_PeekQueue(0), 0x0041);
}

// The close event names its window by slot: with the event the last one queued, the slot is read
// before the event leaves the queue, so that another window (slot 0 here) stays open.
TEST_F(GuiEventTest, CloseClosesTheWindowOfItsOwnSlot) {
    WindowRecord* second = WIN_CreateWindow(0, 0, 1, 0, 0, 0);
    const auto secondSlot = second->slotId;   // the record goes with the window
    // With equal slots the checks below could not tell which window was closed.
    ASSERT_NE(secondSlot, w->slotId);
    Post({0x6203, static_cast<std::uint16_t>(secondSlot)});
    EXPECT_EQ(DispatchNext(), 1);
    EXPECT_EQ(WIN_WindowBySlot(Slot()), w);
    EXPECT_EQ(WIN_WindowBySlot(secondSlot), nullptr);
    EXPECT_EQ(WIN_QueueLength(), 0);
}

TEST_F(GuiEventTest, EarlyPlacementEvents) {
    w->maxWidth = 50, w->maxHeight = 30;
    // Width and height are in cells: 80 is cut to the maximum of 50, while 25 fits below 30.
    const std::uint16_t resize[4] = {0x6200, Slot(), 80, 25};
    EXPECT_EQ(WIN_ApplyGuiEventEarly(resize, 4), 1);
    EXPECT_EQ(w->geometry.width, 50);
    EXPECT_EQ(w->geometry.height, 25);
    // Here the position is in pixels: 80 / 8 = 10 columns and 64 / 16 = 4 lines.
    const std::uint16_t moved[4] = {0x6207, Slot(), 80, 64};
    EXPECT_EQ(WIN_ApplyGuiEventEarly(moved, 4), 1);
    EXPECT_EQ(w->geometry.column, 10);
    EXPECT_EQ(w->geometry.line, 4);
    // Cut short: not applied.
    EXPECT_EQ(WIN_ApplyGuiEventEarly(moved, 2), 0);
    // The window area rectangle: negative positions become 0.
    Post({0x621A, 0, static_cast<std::uint16_t>(-5), 7, 640, 480});
    DispatchNext();
    EXPECT_EQ(WIN_WindowAreaRect().x, 0);
    EXPECT_EQ(WIN_WindowAreaRect().y, 7);
    EXPECT_EQ(WIN_WindowAreaRect().height, 480);
}

TEST_F(GuiEventTest, SplitsAreKeptWithinTheWindowsMaxima) {
    w->maxFixedColumns = 4, w->maxHeaderLines = 3;
    struct Case { int which, value; int fixed, header; } cases[] = {
        {1, 9, 4, 1}, {1, static_cast<std::uint16_t>(-2), 0, 1}, {2, 9, 0, 2}, {2, 1, 0, 1}};
    // The cases build on each other. The header line count stays at 1 from SetUp during the first
    // two, and the 0 fixed columns left by the second still hold in the last two.
    for (const Case& c : cases) {
        Post({0x6205, Slot(), static_cast<std::uint16_t>(c.which), static_cast<std::uint16_t>(c.value)});
        DispatchNext();
        EXPECT_EQ(w->geometry.fixedColumns, c.fixed) << c.which << " " << c.value;
        EXPECT_EQ(w->geometry.headerLines, c.header) << c.which << " " << c.value;
    }
    EXPECT_TRUE(WIN_QueueEmpty());
}

TEST_F(GuiEventTest, SystemMenuCommands) {
    Post({0x6208, Slot(), static_cast<std::uint16_t>(-1), 0x6208, Slot(), static_cast<std::uint16_t>(-7)});
    DispatchNext();
    DispatchNext();
    EXPECT_EQ(w->freeze & 1, 1);
    EXPECT_EQ(w->trans, 1);
    // Font class 1 takes the display's 4 x 8 cells: the pixel size stays.
    Bytes a = Capabilities(66, 0x20);
    a[88] = 4, a[89] = 8;
    Start(a);
    WIN_SetFontClass(w, 0);
    w->geometry.width = 10, w->geometry.height = 5;   // 80 x 80 pixels
    Post({0x6208, Slot(), static_cast<std::uint16_t>(-3)});
    DispatchNext();
    EXPECT_EQ(w->fontClass, 1);
    // The 80 x 80 pixels divided by the new 4 x 8 cell give 20 columns and 10 lines.
    EXPECT_EQ(w->geometry.width, 20);
    EXPECT_EQ(w->geometry.height, 10);
}

TEST_F(GuiEventTest, PlacementsSetPositionsAndTheOrderWhenTheyNameEveryWindow) {
    WindowRecord* b = WIN_CreateWindow(0, 0, 1, 0, 0, 0);
    ASSERT_EQ(WIN_WindowAt(0), b);
    const auto sb = static_cast<std::uint16_t>(b->slotId);
    // After the count come two records of 8 words, with the slot first and the pixel position in
    // the third and fourth word: 16 / 8 = 2 columns and 32 / 16 = 2 lines for w. Both windows are
    // named, so the order of the records becomes the window order and w moves ahead of b.
    Post({0x6210, 2, Slot(), 0, 16, 32, 0, 0, 0, 0, sb, 0, static_cast<std::uint16_t>(-8), 48, 0, 0, 0, 0});
    DispatchNext();
    EXPECT_TRUE(WIN_QueueEmpty());
    EXPECT_EQ(w->geometry.column, 2);
    EXPECT_EQ(w->geometry.line, 2);
    EXPECT_EQ(b->pixelX, 0);   // negative: 0
    EXPECT_EQ(WIN_WindowAt(0), w);
    EXPECT_EQ(WIN_WindowAt(1), b);
    // A record for a slot without window: positions only, the order stays.
    Post({0x6210, 2, sb, 0, 8, 0, 0, 0, 0, 0, 99, 0, 0, 0, 0, 0, 0, 0});
    DispatchNext();
    EXPECT_EQ(b->geometry.column, 1);
    EXPECT_EQ(WIN_WindowAt(0), w);
}

TEST_F(GuiEventTest, DraggingAColumnBorderSetsItsWidth) {
    w->columnLayout = {5, 7, 9, -1};
    w->scrollColumn = 2;
    // The width is the position plus scrollColumn less the widths of the columns before it: 10 + 2
    // - 5 = 7. Results below the minimum are raised: 2 + 2 - 5 = -1 becomes 0 for column 1, while
    // -4 + 2 = -2 becomes 1 for column 0. Column 1 comes first because its values need column 0 to
    // be 5 wide still.
    struct Case { int column, position, width; } cases[] = {{1, 10, 7}, {1, 2, 0}, {0, 0, 2}, {0, static_cast<std::uint16_t>(-4), 1}};
    for (const Case& c : cases) {
        Post({0x6221, Slot(), static_cast<std::uint16_t>(c.column), static_cast<std::uint16_t>(c.position)});
        DispatchNext();
        EXPECT_EQ(w->columnLayout[static_cast<std::size_t>(c.column)], c.width) << c.column << " " << c.position;
    }
    Post({0x6221, Slot(), 3, 50});   // beyond the layout: nothing
    DispatchNext();
    // The -1 marks the end of the layout; a width written over it would lose that end.
    EXPECT_EQ(w->columnLayout[3], -1);
}

TEST_F(GuiEventTest, FocusAndWindowStates) {
    WindowRecord* b = WIN_CreateWindow(0, 0, 1, 0, 0, 0);
    b->windowProc = DragProc;
    const auto sb = static_cast<std::uint16_t>(b->slotId);
    Post({0x620B, Slot(), 6, 0, 0, 0x620B, sb, 6, 0, 0});
    DispatchNext();
    EXPECT_EQ(w->activity, 1u);
    // Leaves just the messages of the focus change, whose order is checked below.
    Messages().clear();
    DispatchNext();
    EXPECT_EQ(w->activity, 0u);
    EXPECT_EQ(b->activity, 1u);
    EXPECT_EQ(Messages(), (std::vector<int>{7, 6}));   // the old one loses the focus first
    Post({0x620B, sb, 9, 0, 0});
    DispatchNext();
    EXPECT_EQ(b->visibility & 2, 2u);
    // Kind 10 also clears the visibility bit that kind 9 set just before.
    Post({0x620B, sb, 10, 0, 0});
    DispatchNext();
    EXPECT_EQ(b->visibility, 0u);
    EXPECT_EQ(b->maximised, 1);
}

// Packs bytes two to a word, low byte first.
std::vector<std::uint16_t> Packed(const std::string& text) {
    // An odd length rounds up and leaves the last high byte zero: "hello" becomes 0x6568, 0x6C6C,
    // 0x006F. The cast to an unsigned byte below keeps characters from 0x80 up from spreading
    // their sign into the neighbouring byte.
    std::vector<std::uint16_t> words((text.size() + 1) / 2, 0);
    for (std::size_t i = 0; i < text.size(); ++i)
        words[i / 2] |= static_cast<std::uint16_t>(static_cast<std::uint8_t>(text[i]) << ((i & 1) * 8));
    return words;
}

int g_answer = -1;
void TakeAnswer(int answer) { g_answer = answer; }

TEST_F(GuiEventTest, FindDialogStoresItsTextsCutTo99) {
    const std::string first(120, 'a'), second = "bc";
    // The low byte of the last word is the first text's length, the high byte the second's. The
    // second text begins at byte 120, so it has to be located by the full length, not by the 99
    // characters that are stored.
    std::vector<std::uint16_t> e = {0x6213, Slot(), 7, static_cast<std::uint16_t>(120 | (2 << 8))};
    for (std::uint16_t v : Packed(first + second)) e.push_back(v);
    WIN_PostEvent(e.data(), static_cast<int>(e.size()));
    // The event fills 4 + 122 / 2 = 65 words; finding this key at the head afterwards shows that
    // all of them were taken, including the part cut off.
    WIN_PostKey(0x0041);
    DispatchNext();
    EXPECT_EQ(WIN_SearchText(), std::string(99, 'a'));
    EXPECT_EQ(WIN_SecondSearchText(), "bc");
    EXPECT_EQ(std::string(WIN_SharedText()), std::string(99, 'a'));   // operation 7
    EXPECT_EQ(WIN_PeekQueue(0), 0x0041);
    // A search in a frozen window is refused.
    WIN_ResetEventQueue();
    w->freeze = 1;
    Post({0x6213, Slot(), 0, 1, 'x'});
    // The refusal shows as the result 0 and a message key. The event must leave the queue even so,
    // or it would be dispatched again.
    EXPECT_EQ(CBF_RunCatching([this] { DispatchNext(); }), 0);
    EXPECT_STREQ(CBF_ShownKey(), "#win_nopan");
    EXPECT_TRUE(WIN_QueueEmpty());
}

TEST_F(GuiEventTest, DroppedTextsAndMessageBoxAnswers) {
    std::vector<std::uint16_t> e = {0x6218, Slot(), 0, 0, 5};
    for (std::uint16_t v : Packed("hello")) e.push_back(v);
    WIN_PostEvent(e.data(), static_cast<int>(e.size()));
    DispatchNext();
    EXPECT_STREQ(WIN_SharedText(), "hello");
    EXPECT_EQ(WIN_SharedTextOwner(), w);
    EXPECT_EQ(WIN_ActiveWindow(), w);
    EXPECT_EQ(Messages().back(), 106);

    WIN_SetMessageBoxAnswer(TakeAnswer);
    // The low byte 2 gives a length of 3 + 1 = 4 words, the last being the answer.
    Post({0x620C, 3 << 8 | 2, 0, 6});   // the answer word counts as two text bytes
    DispatchNext();
    EXPECT_EQ(g_answer, 6);
    g_answer = -1;
    Post({0x620C, 3 << 8 | 2, 0, 7});   // answered once only
    DispatchNext();
    EXPECT_EQ(g_answer, -1);
    EXPECT_TRUE(WIN_QueueEmpty());
}

TEST_F(GuiEventTest, AnEmptyLineDuringACommandEditEndsTheEdit) {
    WIN_EnterWindowMode(0, WIN_MODE_COMMAND_EDIT);
    ASSERT_EQ(WIN_WindowMode(), WIN_MODE_COMMAND_EDIT);
    const std::size_t before = AREA_Text().size();
    Post({0x6202, 0, 0, 0});
    EXPECT_EQ(DispatchNext(), 1);
    EXPECT_EQ(WIN_WindowMode(), WIN_MODE_NONE);
    EXPECT_EQ(AREA_Text().size(), before);   // nothing ran
    WIN_ResetWindowModes();
}

TEST_F(GuiEventTest, TheMainWindowsSizeSetsScreenAndSoftkeys) {
    EXPECT_EQ(WIN_SoftkeyCount(), 8);   // 80 columns
    // In cells this is 120 x 30, above the 80 x 25 from the capability answer, so both are cut;
    // the last word sets the softkey count.
    const std::uint16_t resize[4] = {0x6206, 120 * 8, 30 * 16, 12};
    EXPECT_EQ(WIN_ApplyGuiEventEarly(resize, 4), 1);
    EXPECT_EQ(WIN_Screen().columns, 80);   // not beyond the display's maximum
    EXPECT_EQ(WIN_Screen().lines, 25);
    EXPECT_EQ(WIN_SoftkeyCount(), 12);
    // Only 10 x 2 cells, which are raised to the minimum of 40 x 10.
    const std::uint16_t small[4] = {0x6206, 10 * 8, 2 * 16, 99};
    WIN_ApplyGuiEventEarly(small, 4);
    EXPECT_EQ(WIN_Screen().columns, 40);
    EXPECT_EQ(WIN_Screen().lines, 10);
    EXPECT_EQ(WIN_SoftkeyCount(), 50);   // the layout limit
}

}  // namespace
