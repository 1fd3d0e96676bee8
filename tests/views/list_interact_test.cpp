#include <cstring>

#include "core/cmd.h"
#include "debug/address.h"
#include "debug/breakpoints.h"
#include "debug/popup.h"
#include "list_fixture.h"
#include "list_program.h"
#include "views/list.h"

#include "views/breakdialog.h"
#include "win/guievent.h"
#include "win/msgline.h"
#include "win/output.h"

namespace {

class ListInteraction : public SimViews {
protected:
    WindowRecord* Open(const std::string& line) { return SimViews::Open(line, 12); }
    // Puts the cursor on a row and sends the message as the window system would.
    static int Send(WindowRecord* w, int row, int message) {
        w->cursorLine = static_cast<std::int16_t>(w->scrollLine + row);
        WIN_SetCurrentWindow(w);
        return w->windowProc(w, message);
    }
    void TearDown() override {
        Run("Break.Delete /ALL");
        SYM_Reset();
        LIST_ResetForTests();
        EMU_ResetAddressForTests();
        SimViews::TearDown();
    }
    // The program breakpoints: address and whether it is disabled.
    static std::vector<std::pair<std::uint32_t, bool>> Breakpoints() {
        std::vector<std::pair<std::uint32_t, bool>> b;
        for (const BreakpointRecord* r : EMU_MainBreakpointList().sorted)
            b.push_back({r->start.offset, (r->options & BPO_DISABLED) != 0});
        return b;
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
        // Preparing the menu leaves the request unhandled, so that the pop-up opens.
        EXPECT_EQ(Send(w, c.row, 1), 0);
        EXPECT_EQ(LIST_Selection().hasThere, c.there);
        EXPECT_EQ((LIST_LocalMenu()[0].flags & CMD_DISABLED) == 0, c.there);
        EXPECT_EQ((LIST_LocalMenu()[2].flags & CMD_DISABLED), 0u);   // assembling is always offered
        if (c.there) {
            EXPECT_EQ(LIST_Selection().there.offset, c.target);
        }
        // Behind the list's own entries the debugger's address pop-up on the row.
        const LocalMenuEntry* e = w->localMenu;
        for (int i = 0; i < 4; ++i) ASSERT_STREQ((e++)->help, LIST_LocalMenu()[i].help);
        EXPECT_STREQ(e->help, "Program Address");
        EXPECT_EQ(EMU_PopupSelection().address.offset, 0x1000u + (c.row == 0 ? 0 : c.row == 1 ? 6 : 10));
    }
    // Rows past the last drawn row are ignored.
    Send(w, 40, 2);
    EXPECT_EQ(LIST_Selection().kind, 0);
}

// A click makes its row the tracked one, which stays the cursor row through redraws, while the PC
// row keeps the line mark.
TEST_F(ListInteraction, AClickedRowStaysTheCursorRow) {
    Write(0x1000, kCode);
    ASSERT_EQ(Run("R.S PC 0x1000"), "");
    WindowRecord* w = Open("Data.ListAsm 0x1000");
    ASSERT_NE(w, nullptr);
    const int pcCursor = w->cursorRange[2], pcMark = w->lineMark[2];
    ASSERT_GE(pcCursor, 0);
    Send(w, 2, 2);
    Send(w, 2, 100);
    const int clicked = w->cursorRange[2];
    EXPECT_NE(clicked, pcCursor);
    Draw(w);
    EXPECT_EQ(w->cursorRange[2], clicked) << "the redraw moved the cursor back";
    EXPECT_EQ(w->lineMark[2], pcMark) << "the PC row lost the line mark";
    // Without a tracked row the PC row is the cursor row again.
    EMU_ResetAddressForTests();
    Draw(w);
    EXPECT_EQ(w->cursorRange[2], pcCursor);
}

// Scrolled away from the PC row and from any tracked row, the window shows no cursor row: the
// PC row's cursor does not stay behind on whatever row now stands at its place.
TEST_F(ListInteraction, ScrollingThePcRowAwayTakesTheCursorRowAlong) {
    Write(0x1000, kCode);
    ASSERT_EQ(Run("R.S PC 0x1000"), "");
    WindowRecord* w = Open("Data.ListAsm 0x1000");
    ASSERT_NE(w, nullptr);
    ASSERT_GE(w->cursorRange[0], 0);
    WIN_SetCurrentWindow(w);
    WIN_SetPendingScroll(0, 3);
    w->scrollProc(w, 1);
    Draw(w);
    ASSERT_NE(LIST_Rows(w)[0].address, 0x1000u);
    EXPECT_EQ(w->cursorRange[0], -1);
    // Back at the PC, its row is the cursor row again.
    WIN_SetPendingScroll(0, -3);
    w->scrollProc(w, 1);
    Draw(w);
    EXPECT_GE(w->cursorRange[0], 0);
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

TEST_F(ListInteraction, TheMarkColumnTogglesAndCyclesBreakpoints) {
    Write(0x1000, kCode);
    WindowRecord* w = Open("Data.ListAsm 0x1000");
    ASSERT_NE(w, nullptr);
    using B = std::vector<std::pair<std::uint32_t, bool>>;
    auto click = [&](int column) {
        w->cursorColumn = static_cast<std::int16_t>(column);
        EXPECT_EQ(Send(w, 1, 104), 1);
        Send(w, 1, 108);
        return Breakpoints();
    };
    // A mark cell sets and deletes; the rest of the column cycles set, disabled, enabled.
    EXPECT_EQ(click(-22), (B{{0x1006, false}}));
    EXPECT_EQ(click(-22), B{});
    EXPECT_EQ(click(-5), (B{{0x1006, false}}));
    EXPECT_EQ(w->cursorColumn, -1);   // the cursor on the last column of the fixed part
    EXPECT_EQ(click(-5), (B{{0x1006, true}}));
    EXPECT_EQ(click(-5), (B{{0x1006, false}}));
    // Only the breakpoint mark source takes mark-column clicks.
    WindowRecord* flags = Open("Data.ListAsm 0x1000 /Flag");
    flags->cursorColumn = -22;
    EXPECT_EQ(Send(flags, 1, 104), 0);
}

TEST_F(ListInteraction, KeysSetBreakpointsOnTheKeyboardSelectionOnly) {
    Write(0x1000, kCode);
    WindowRecord* w = Open("Data.ListAsm 0x1000");
    ASSERT_NE(w, nullptr);
    Send(w, 2, 2);   // a click is no keyboard selection
    Send(w, 2, 14);
    EXPECT_TRUE(Breakpoints().empty());
    Send(w, 2, 13);
    Send(w, 2, 14);
    EXPECT_EQ(Breakpoints(), (std::vector<std::pair<std::uint32_t, bool>>{{0x100A, false}}));
    // The dialog key opens the breakpoint dialog on the row.
    Send(w, 2, 13);
    Send(w, 2, 20);
    EXPECT_NE(EMU_BreakDialogState().address.find("100A"), std::string::npos) << EMU_BreakDialogState().address;
}

#ifdef ZQ7_LISTPROG
TEST_F(ListInteraction, TheStatusLineNamesTheSelectedAddress) {
    SimViews::LoadProgram();
    const Reference ref = LoadReference();
    BuildSymbols(ref);
    WindowRecord* w = Open("Data.ListAsm 0x124");
    ASSERT_NE(w, nullptr);
    char text[200] = {};
    auto status = [&] {
        std::memset(text, 0, sizeof text);
        WIN_OutputToText(text, 150);
        w->infoPrinter(w);
        std::string s(text, static_cast<std::size_t>(WIN_Output().column));
        WIN_SelectOutputArea(3);
        return s;
    };
    EXPECT_EQ(status(), "");   // nothing selected
    Send(w, 2, 2);
    const std::uint32_t address = LIST_Rows(w)[2].address;
    char expected[64];
    // The fixed address format, then the function by its path and the offset into it.
    std::snprintf(expected, sizeof expected, "  P:%06X  \\\\list_prog\\list_prog\\run+0x%X", address,
                  address - ref.symbols.at("_run"));
    EXPECT_EQ(status(), expected);
}

TEST_F(ListInteraction, FindTextShowsTheHitNearTheMiddle) {
    SimViews::LoadProgram();
    BuildSymbols(LoadReference());
    const std::vector<std::string> file = SourceFileLines();
    WindowRecord* w = Open("Data.ListHll 0x10E");
    ASSERT_NE(w, nullptr);
    std::size_t wanted = 0;
    for (std::size_t i = 0; i < file.size() && !wanted; ++i)
        if (file[i].find("counter ^=") != std::string::npos) wanted = i;
    ASSERT_GT(wanted, 0u);
    CBF_SetCommandLine("counter ^=", 0);
    EXPECT_EQ(Send(w, 0, 115), 1);
    const std::vector<ListRow>& rows = LIST_Rows(w);
    int row = -1;
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].line == static_cast<int>(wanted)) row = static_cast<int>(i);
    ASSERT_GE(row, 0);
    const int half = (w->geometry.height - w->geometry.headerLines) / 2;
    EXPECT_EQ(row, half);
    // The cursor range is kept in buffer columns, behind the fixed part.
    EXPECT_EQ(w->cursorRange[0], w->maxFixedColumns + static_cast<int>(file[wanted].find("counter ^=")));
    EXPECT_EQ(w->cursorRange[1] - w->cursorRange[0] + 1, 10);
    // Without a hit the window stays where it is.
    const std::uint32_t start = rows[0].address;
    CBF_SetCommandLine("no such text", 0);
    Send(w, 0, 115);
    EXPECT_EQ(rows[0].address, start);
    CBF_SetCommandLine("", 0);
}
#endif

}  // namespace

TEST_F(ListInteraction, TheButtonBarFollowsVmMode) {
    WindowRecord* w = Open("Data.ListAsm 0x1000");
    ASSERT_NE(w, nullptr);
    // The first button, and whether the bar goes to the front end again.
    auto check = [w] {
        w->changeFlags &= ~WIN_CH_LOCAL_MENU;
        w->checkProc(w);
        return std::string(w->buttonMenu[0].help) + ((w->changeFlags & WIN_CH_LOCAL_MENU) ? " sent" : "");
    };
    EXPECT_EQ(check(), "[:step]Step");
    ASSERT_EQ(Run("VM.ON"), "");
    EXPECT_EQ(check(), "[:stepc]Step sent");
    EXPECT_EQ(check(), "[:stepc]Step");
    ASSERT_EQ(Run("VM.OFF"), "");
    EXPECT_EQ(check(), "[:step]Step sent");
}
