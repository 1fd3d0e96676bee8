#include <gtest/gtest.h>

#include <algorithm>

#include "core/cmd.h"
#include "input_support.h"

namespace {

using namespace inputsupport;

std::vector<int>& Messages() {
    static std::vector<int> m;
    return m;
}
// Answers 1 to the drag questions (116, 107) and takes clicks; records every message.
int DragProc(WindowRecord*, int message) {
    Messages().push_back(message);
    return 1;
}
int g_scrolls = 0;
void CountScroll(WindowRecord*, int) { ++g_scrolls; }
int Refuse(WindowRecord*) { return 0; }

class GuiEventTest : public InputTest {
protected:
    WindowRecord* w = nullptr;
    void SetUp() override {
        InputTest::SetUp();
        Start(Capabilities(66, 0x20));
        w = WIN_CreateWindow(0, 0, 1, 0, 0, 0);
        w->windowProc = DragProc;
        w->scrollProc = CountScroll;
        w->geometry.width = 40, w->geometry.height = 20, w->geometry.headerLines = 1;
        Messages().clear();
        g_scrolls = 0;
    }
    void Post(std::initializer_list<std::uint16_t> words) {
        std::vector<std::uint16_t> v(words);
        WIN_PostEvent(v.data(), static_cast<int>(v.size()));
    }
    int DispatchNext() { return WIN_DispatchGuiEvent(WIN_GetInputEvent()); }
    std::uint16_t Slot() const { return static_cast<std::uint16_t>(w->slotId); }
};

TEST_F(GuiEventTest, LengthsFollowTheCodeAndAreClampedToWhatWasQueued) {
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
        e.resize(8, 0);
        EXPECT_EQ(WIN_GuiEventLength(e.data(), c.available), c.length) << std::hex << e[0];
    }
}

TEST_F(GuiEventTest, ACommandLineEventWithAnOversizedLengthReadsOnlyWhatWasQueued) {
    // Claims 200 bytes but carries one text word.
    Post({0x6202, 200, 0, 0, 'A' | ('B' << 8)});
    EXPECT_EQ(DispatchNext(), 1);
    EXPECT_TRUE(WIN_QueueEmpty());
    EXPECT_STREQ(CBF_CommandLineText(), "AB");
}

TEST_F(GuiEventTest, TwoThumbEventsOfTheSameWindowAndKindScrollOnce) {
    w->thumbPosition[1] = 0;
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
    EXPECT_EQ(WIN_QueueLength(), 4);
}

TEST_F(GuiEventTest, ScrollKindsSetTheirDeltas) {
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
    // A frozen window does not scroll; its thumbs are forgotten.
    w->freeze = 1;
    w->thumbPosition[0] = 5;
    const int before = g_scrolls;
    Post({0x6204, Slot(), 1, 0});
    DispatchNext();
    EXPECT_EQ(g_scrolls, before);
    EXPECT_EQ(w->thumbPosition[0], -1);
}

TEST_F(GuiEventTest, APressAndAQuickReleaseWithoutMovingIsOneClickAndNoDrag) {
    Post({0x620B, Slot(), 2, 20, 40});
    DispatchNext();
    EXPECT_TRUE(WIN_ArmedDrag().armed);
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
    // Moving more than one cell height starts the drag: no click at the release.
    Post({0x620B, Slot(), 2, 20, 40, 0x620B, Slot(), 8, 20, 40 + 17, 0x620B, Slot(), 3, 20, 57});
    DispatchNext();
    DispatchNext();
    EXPECT_TRUE(WIN_ArmedDrag().started);
    ASSERT_EQ(winsupport::Sent().size(), 1u);
    EXPECT_EQ(winsupport::Sent()[0][4], DL_DRAG_TEXT);
    Messages().clear();
    DispatchNext();
    EXPECT_EQ(std::count(Messages().begin(), Messages().end(), WIN_MSG_CLICKED), 0);

    // A sideways move of more than 3 cells: a click only once 300 ms have passed.
    WIN_ResetGuiEvents();
    Messages().clear();
    Post({0x620B, Slot(), 2, 20, 40, 0x620B, Slot(), 8, 20 + 25, 40});
    DispatchNext();
    clock.AdvanceMs(299);
    DispatchNext();
    EXPECT_TRUE(WIN_ArmedDrag().armed);
    clock.AdvanceMs(1);
    Post({0x620B, Slot(), 8, 20 + 25, 40});
    DispatchNext();
    EXPECT_FALSE(WIN_ArmedDrag().armed);
    EXPECT_EQ(Messages().back(), WIN_MSG_CLICKED);
}

TEST_F(GuiEventTest, CloseRespectsTheCloseQueryAndEventsForEmptySlotsAreIgnored) {
    w->closeQuery = Refuse;
    Post({0x6203, Slot()});
    EXPECT_EQ(DispatchNext(), 1);
    EXPECT_EQ(WIN_WindowBySlot(Slot()), w);
    w->closeQuery = nullptr;
    Post({0x6203, Slot()});
    DispatchNext();
    EXPECT_EQ(WIN_WindowBySlot(Slot()), nullptr);
    EXPECT_EQ(WIN_CurrentWindow(), nullptr);
    // The slot is empty now: scroll and mouse events for it change nothing and keep the queue in step.
    Post({0x6204, Slot(), 1, 0, 0x620B, Slot(), 2, 0, 0, 0x0041});
    EXPECT_EQ(DispatchNext(), 1);
    EXPECT_EQ(DispatchNext(), 1);
    EXPECT_EQ(WIN_PeekQueue(0), 0x0041);
}

TEST_F(GuiEventTest, EarlyPlacementEvents) {
    w->maxWidth = 50, w->maxHeight = 30;
    const std::uint16_t resize[4] = {0x6200, Slot(), 80, 25};
    EXPECT_EQ(WIN_ApplyGuiEventEarly(resize, 4), 1);
    EXPECT_EQ(w->geometry.width, 50);
    EXPECT_EQ(w->geometry.height, 25);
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

}  // namespace
