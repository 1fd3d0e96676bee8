#include <cstring>

#include "debug/breakpoints.h"
#include "list_fixture.h"
#include "views/list.h"
#include "win/guievent.h"

namespace {

class ListInteraction : public SimViews {
protected:
    WindowRecord* Open(const std::string& line) {
        WIN_NextWindowPos().height = 12;
        WIN_NextWindowPos().width = 100;
        EXPECT_EQ(Run(line), "");
        WindowRecord* w = Newest();
        if (w) Draw(w);
        return w;
    }
    // Puts the cursor on a row and sends the message as the window system would.
    static int Send(WindowRecord* w, int row, int message) {
        w->cursorLine = static_cast<std::int16_t>(w->scrollLine + row);
        WIN_SetCurrentWindow(w);
        return w->windowProc(w, message);
    }
    void TearDown() override {
        Run("Break.Delete /ALL");
        SimViews::TearDown();
    }
};

// mov.l #0x12345678,er1 ; jsr @0x1010 ; bra .-2 ; ... ; rts at 0x1010
const std::vector<std::uint8_t> kCode = {0x7A, 0x01, 0x12, 0x34, 0x56, 0x78, 0x5E, 0x00, 0x10, 0x10,
                                         0x40, 0xFE, 0x00, 0x00, 0x00, 0x00, 0x54, 0x70};

TEST_F(ListInteraction, GoTillThereOnlyForDirectBranchesAndCalls) {
    Write(0x1000, kCode);
    WindowRecord* w = Open("Data.ListAsm 0x1000");
    ASSERT_NE(w, nullptr);
    struct Case {
        int row;
        bool there;
        std::uint32_t target;
    };
    const Case cases[] = {{0, false, 0}, {1, true, 0x1010}, {2, true, 0x100A}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        Send(w, c.row, 2);
        EXPECT_EQ(LIST_Selection().kind, 1);
        Send(w, c.row, 1);
        EXPECT_EQ(LIST_Selection().hasThere, c.there);
        EXPECT_EQ((LIST_LocalMenu()[0].flags & CMD_DISABLED) == 0, c.there);
        EXPECT_EQ((LIST_LocalMenu()[2].flags & CMD_DISABLED), 0u);   // assembling is always offered
        if (c.there) {
            EXPECT_EQ(LIST_Selection().there.offset, c.target);
        }
    }
    // Rows past the last drawn row are ignored.
    Send(w, 40, 2);
    EXPECT_EQ(LIST_Selection().kind, 0);
}

TEST_F(ListInteraction, ADoubleClickTogglesABreakpoint) {
    Write(0x1000, kCode);
    WindowRecord* w = Open("Data.ListAsm 0x1000");
    ASSERT_NE(w, nullptr);
    Send(w, 1, 4);
    ASSERT_EQ(EMU_MainBreakpointList().sorted.size(), 1u);
    EXPECT_EQ(EMU_MainBreakpointList().sorted[0]->start.offset, 0x1006u);
    Draw(w);
    EXPECT_EQ(Line(w, 1, true)[0], 'B');
    Send(w, 1, 4);
    EXPECT_TRUE(EMU_MainBreakpointList().sorted.empty());
}

TEST_F(ListInteraction, ATrackRequestMakesASecondWindowFollowTheSelection) {
    Write(0x1000, kCode);
    Write(0x2000, std::vector<std::uint8_t>(64, 0));
    WindowRecord* first = Open("Data.ListAsm 0x1000");
    WindowRecord* second = Open("Data.ListAsm 0x2000");
    ASSERT_NE(first, second);
    Send(first, 2, 2);
    Send(first, 2, 100);   // the selection becomes the tracked address
    std::memset(WIN_SharedText(), 0, 8);
    Send(first, 2, 107);
    EXPECT_STREQ(WIN_SharedText(), ":A:");
    Send(second, 0, 106);
    Draw(second);
    bool shown = false;
    for (const ListRow& r : LIST_Rows(second)) shown = shown || r.address == 0x100A;
    EXPECT_TRUE(shown);
}

}  // namespace
