/*
 * Looks at the display lists sent for a window's palette, input field and scroll request, at the
 * screen image built for printing, at the list that clears the screen, and at the area left for
 * windows. The GUI fixture performs one screen update and empties the record of sent lists before
 * each test, so what is found there afterwards comes from the test itself. Change flags set on the
 * window lead to operands in the next update, and a second update shows whether they are sent
 * once.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/clock.h"
#include "win/display/palette_field.h"
#include "win/display/screen_image.h"
#include "win/display/scroll_request.h"
#include "win/display/startup.h"
#include "win/input_queue.h"
#include "win_support.h"

namespace {

using namespace winsupport;

// How often a byte sequence occurs in the lists sent.
int Occurrences(const Bytes& what) {
    int n = 0;
    for (const Bytes& l : Sent())
        for (auto it = l.begin(); (it = std::search(it, l.end(), what.begin(), what.end())) != l.end(); ++it) ++n;
    return n;
}

class GuiExtrasTest : public ::testing::Test {
protected:
    WindowRecord* w = nullptr;
    void SetUp() override {
        FreshDisplay();
        WIN_ResetWindowExtras();
        WIN_DiscardScrollRequest();
        w = WIN_CreateWindow(WIN_CF_GRAPHIC28, 0, 0, 0, 0, 0);
        w->contentWidth = 4;
        w->contentHeight = 2;
        WIN_ShowNewWindow();
        // Sends what a new window brings with it, so that the first list a test sees is its own.
        WIN_UpdateGuiScreen();
        Sent().clear();
    }
    void TearDown() override {
        WIN_ResetWindowExtras();
        WIN_ResetDisplayInfo();
    }
    // Changes the version and keeps the rest of the display's description; TearDown resets it for
    // the next test.
    void Version(int v) {
        WinDisplayInfo d = WIN_DisplayInfo();
        d.version = v;
        WIN_SetDisplayInfo(d);
    }
};

TEST_F(GuiExtrasTest, PaletteIsSentOncePerChange) {
    WinPaletteEntry entries[2];
    entries[0].word[0] = 0x1FF;   // only the low byte of each word goes out
    entries[0].word[1] = 0x22;
    entries[0].word[2] = 0x33;
    entries[1].word[2] = 0x44;
    WIN_SetWindowPalette(w, entries, 2);
    WIN_UpdateGuiScreen();
    ASSERT_EQ(Sent().size(), 1u);
    const Bytes& l = Sent()[0];
    const Bytes op = L({67, 0});
    const auto at = std::search(l.begin(), l.end(), op.begin(), op.end());
    ASSERT_NE(at, l.end());
    // Makes sure the whole block is there before it is read: 256 entries of three bytes, 768 in
    // all, after the opcode and the window byte.
    ASSERT_GE(l.end() - at, 2 + 768);
    EXPECT_EQ(Bytes(at, at + 8), L({67, 0, 0xFF, 0x22, 0x33, 0, 0, 0x44}));
    // Entries beyond the two given are filled with zeros.
    EXPECT_TRUE(std::all_of(at + 8, at + 2 + 768, [](std::uint8_t b) { return b == 0; }));
    EXPECT_FALSE(w->changeFlags & WIN_CH_PALETTE);

    Sent().clear();
    WIN_UpdateGuiScreen();
    EXPECT_EQ(Occurrences(L({67, 0, 0xFF, 0x22, 0x33})), 0);

    // A window without a palette sends nothing for the flag.
    WIN_ForgetWindowExtras(w);
    // The flag is set by hand because forgetting the palette leaves nothing that would set it.
    w->changeFlags |= WIN_CH_PALETTE;
    Sent().clear();
    WIN_UpdateGuiScreen();
    EXPECT_EQ(Sent()[0], WithLength(L({0, 35})));   // the head alone
}

TEST_F(GuiExtrasTest, InputFieldTextFromVersion57) {
    struct Case { int version; bool data; Bytes out; };
    // The byte after the window number is 5 when the text is marked as data and 4 otherwise.
    // Version 56 gets no field.
    const Case cases[] = {
        {57, false, L({39, 0, 4, 0, 0, 'a', 'b', 0, 0})},
        {66, true, L({39, 0, 5, 0, 0, 'a', 'b', 0, 0})},
        {56, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        Version(c.version);
        WIN_SetInputFieldText(w, "ab", c.data);
        Sent().clear();
        WIN_UpdateGuiScreen();
        WIN_UpdateGuiScreen();   // once per change
        ASSERT_EQ(Sent().size(), 2u);
        // The expected list is the head, the field and the end code 13; without a field it is the
        // head alone, with no end code added here.
        EXPECT_EQ(Sent()[0], WithLength(c.out.empty() ? L({0, 35}) : [&] {
            Bytes b = L({0, 35});
            b.insert(b.end(), c.out.begin(), c.out.end());
            b.push_back(13);
            return b;
        }()));
        EXPECT_EQ(Sent()[1], WithLength(L({0, 35})));
        // Cleared for version 56 as well, although nothing was sent, so the flag does not linger.
        EXPECT_FALSE(w->changeFlags & WIN_CH_INPUT_FIELD);
    }
}

TEST_F(GuiExtrasTest, ScrollRequestIsRecordedOnlyUnderItsConditions) {
    struct Case {
        const char* what;
        int pendingPriority;   // 0: none pending
        int coverage;
        bool listRedraw;
        bool current;
        int priority;
        bool taken;
    };
    const Case cases[] = {
        {"nothing in the way", 0, 0, false, true, 1, true},
        {"a higher priority replaces a lower one", 1, 1, false, true, 2, true},
        {"the same priority does not", 2, 0, false, true, 2, false},
        {"nor a lower one", 3, 0, false, true, 2, false},
        {"a covered window", 0, 2, false, true, 1, false},
        {"a list redraw pending", 0, 0, true, true, 1, false},
        {"no current window", 0, 0, false, false, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WIN_DiscardScrollRequest();
        // A list redraw set by an earlier case would otherwise block the cases after it.
        WIN_ClearRedrawFlags(0xFFFFFFFFu);
        WIN_SetCurrentWindow(w);
        // The request that is to be pending must itself be accepted, so the window starts
        // uncovered and current; the obstacles of the case are set after it.
        w->coverage = 0;
        if (c.pendingPriority) {
            ASSERT_TRUE(WIN_RecordScrollRequest(0, 0, 1, 1, 0, 1, 0, c.pendingPriority));
        }
        w->coverage = static_cast<std::uint8_t>(c.coverage);
        if (c.listRedraw) WIN_SetRedrawFlags(WIN_RF_LIST);
        if (!c.current) WIN_SetCurrentWindow(nullptr);
        EXPECT_EQ(WIN_RequestBodyScroll(0, -2, 7, c.priority), c.taken);
        const WinBodyScrollRequest& r = WIN_PendingScrollRequest();
        if (c.taken) {
            EXPECT_EQ(r.priority, c.priority);
            EXPECT_EQ(r.vertical, -2);
            EXPECT_EQ(r.value, 7);
            const WindowGeometry& g = w->geometry;
            // The area is the body in screen positions, without fixed columns and header lines.
            // Right and bottom are the last cells inside, hence the minus one.
            EXPECT_EQ(r.left, g.column + g.fixedColumns);
            EXPECT_EQ(r.right, g.column + g.width - 1);
            EXPECT_EQ(r.top, g.line + g.headerLines);
            EXPECT_EQ(r.bottom, g.line + g.height - 1);
        } else {
            // A refused request leaves the state as it was: pending if one was recorded before,
            // otherwise not.
            EXPECT_EQ(r.pending, c.pendingPriority != 0);
        }
    }
    WIN_ClearRedrawFlags(0xFFFFFFFFu);
    w->coverage = 0;
    WIN_SetCurrentWindow(w);

    // The screen update drops the request and sends no scroll of its own.
    ASSERT_TRUE(WIN_RequestBodyScroll(0, 1, 0, 5));
    Sent().clear();
    w->changeFlags |= WIN_CH_STATE1;
    WIN_UpdateGuiScreen();
    EXPECT_FALSE(WIN_PendingScrollRequest().pending);
    EXPECT_EQ(Sent()[0], WithLength(L({0, 35})));
    // Priority 1 would lose against the 5 recorded before, so its acceptance shows that the update
    // dropped the priority with the request.
    EXPECT_TRUE(WIN_RequestBodyScroll(0, 1, 0, 1));   // the priority starts again
}

// Two windows overlapping on screen: the front one's cells cover the back one's in the image.
TEST(ScreenImage, TwoOverlappingWindowsForPrinting) {
    FreshDisplay();
    WIN_ResetScreenState();
    WinScreenState& s = WIN_Screen();
    s.columns = 20;
    s.lines = 6;
    auto make = [](int column, int line, char fill) {
        WindowRecord* w = WIN_CreateWindow(0, 0, 0, 0, 0, 0);
        w->contentWidth = 4;
        w->contentHeight = 2;
        WIN_ShowNewWindow();
        // Placed after showing, so the position chosen here is the one that stands.
        w->geometry.column = static_cast<std::int16_t>(column);
        w->geometry.line = static_cast<std::int16_t>(line);
        w->geometry.width = 4;
        w->geometry.height = 2;
        for (int l = 0; l < 2; ++l)
            for (int c = 0; c < 4; ++c) w->bodyOrigin[l * w->bufferColumns + c] = WIN_MakeCell(fill, 0x0200);
        return w;
    };
    make(1, 1, 'b');
    WindowRecord* front = make(3, 2, 'f');
    ASSERT_EQ(WIN_WindowAt(0), front);
    const ScreenCell* image = WIN_BuildScreenImage();
    ASSERT_NE(image, nullptr);
    auto row = [&](int line) {
        std::string t;
        for (int c = 0; c < 9; ++c) t += static_cast<char>(WIN_CellChar(image[line * 20 + c]));
        return t;
    };
    EXPECT_EQ(row(0), "         ");
    EXPECT_EQ(row(1), " bbbb    ");
    EXPECT_EQ(row(2), " bbffff  ");
    EXPECT_EQ(row(3), "   ffff  ");
    EXPECT_EQ(WIN_CellAttribute16(image[2 * 20 + 1]), 0x02);
    EXPECT_EQ(WIN_CellAttribute16(image[0]), 0x04);

    // The cursor highlight toggles, clipped to the screen.
    WIN_MarkScreenRange(-3, 2, 1);
    EXPECT_EQ(image[20 + 1] & 0x100u, 0x100u);
    EXPECT_EQ(image[20 + 3] & 0x100u, 0u);
    // Column 1 is marked already and loses its mark, while column 3 gains one; setting the bit
    // instead of toggling it would leave both marked.
    WIN_MarkScreenRange(0, 99, 1);
    EXPECT_EQ(image[20 + 1] & 0x100u, 0u);
    EXPECT_EQ(image[20 + 3] & 0x100u, 0x100u);
    WIN_MarkScreenRange(0, 5, 6);   // beyond the last line: nothing

    WIN_FreeScreenImage();
    EXPECT_TRUE(WIN_Screen().image.empty());
    WIN_ResetScreenState();
}

// A function with a static list, because the handler below is a lambda without captures and can
// reach no local of the test.
std::vector<Bytes>& ScreenLists() {
    static std::vector<Bytes> lists;
    return lists;
}

TEST(ScreenClear, SendsModeAndCursorAsAFinalListAndEmptiesTheQueue) {
    ManualClock clock;
    PLAT_SetClock(&clock);
    FreshDisplay(false, 40, 12);
    ScreenLists().clear();
    HOST_SetSlot(HOST_SLOT_SCREEN, [](std::uint8_t* request, std::uint8_t* reply, std::uint32_t*) {
        // The request starts with a two-byte length, and the list follows it. The bytes are
        // copied, so they can be examined after the call.
        const int n = HOST_GetU16(request);
        ScreenLists().emplace_back(request + 2, request + 2 + n);
        HOST_PutU16(reply, 0);
    });
    WIN_ResetScreenState();
    std::uint8_t caps[WIN_CAPABILITY_BYTES] = {};
    caps[0] = ' ';
    caps[1] = 66;
    caps[64] = 40;
    caps[65] = 12;
    caps[66] = 8;
    caps[67] = 16;
    ASSERT_TRUE(WIN_ApplyCapabilities(caps, WIN_CAPABILITY_BYTES));
    WIN_PushEvent(0x2011);
    // Lists sent while the capabilities were applied are dropped, so that the search below finds
    // the one from the clear.
    ScreenLists().clear();
    WIN_SendScreenClear();
    const auto clear = std::find_if(ScreenLists().begin(), ScreenLists().end(),
                                    [](const Bytes& l) { return !l.empty() && l[0] == 33; });
    ASSERT_NE(clear, ScreenLists().end());
    EXPECT_EQ((*clear)[1], WIN_Screen().screenMode);
    EXPECT_EQ(clear->back(), 13);
    EXPECT_EQ(WIN_RequestsInFlight(), 0);
    EXPECT_EQ(WIN_CountQueuedEvents(0x2011), 0);
    // The clock is a local of this test and must be taken out before it goes.
    PLAT_SetClock(nullptr);
    WIN_ResetScreenState();
    WIN_ResetDisplayInfo();
}

}  // namespace

namespace {

TEST(ScreenLayout, WindowAreaLeavesTheBottomLinesInCharacterMode) {
    struct Case { bool gui; int line, lines; };
    const Case cases[] = {{false, 1, 21}, {true, 0, 25}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gui);
        FreshDisplay(c.gui, 80, 25);
        WIN_ResetScreenState();
        WIN_Screen().columns = 80;
        WIN_Screen().lines = 25;
        const WinSoftkeyLayout keys = WIN_LayoutSoftkeys();
        const WinScreenArea& a = WIN_ScreenArea();
        EXPECT_EQ(a.column, 0);
        EXPECT_EQ(a.line, c.line);
        EXPECT_EQ(a.lines, c.lines);
        EXPECT_EQ(a.columns, 80);
        EXPECT_EQ(keys.count, 8);
    }
    WIN_ResetScreenState();
    WIN_ResetDisplayInfo();
}

}  // namespace
