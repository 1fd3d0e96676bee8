/*
 * Creates, shows, orders, draws and destroys windows, then reads the outcome from the window
 * records, their cell buffers and the messages sent to the display. A window is made in two steps:
 * creation allocates a record and makes it current, and WIN_ShowNewWindow then sizes and places
 * that current record from the fields set in between. Window records, screen area, pending
 * placement and creation mode are global, so the fixture sets up a fresh display before each test
 * and drops the records after it. Tests that need character mode call FreshDisplay(false) before
 * they create a window.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "win/display/graphic.h"
#include "win/window_draw.h"
#include "win_support.h"

namespace {

using namespace winsupport;

// Makes a record without showing it, so a test can still fill in fields that the showing step
// reads.
WindowRecord* Create(int fixed = 0, int header = 1) { return WIN_CreateWindow(0, fixed, header, 0, 0, 0); }

// The content size has to be set between creation and showing, because the showing step computes
// the window's size from it. A size of 0 counts as unknown and leads to the default size.
WindowRecord* Show(int contentWidth, int contentHeight, int fixed = 0, int header = 1) {
    WindowRecord* w = Create(fixed, header);
    w->contentWidth = contentWidth;
    w->contentHeight = contentHeight;
    WIN_ShowNewWindow();
    return w;
}

// Checks the two ways to reach a record against each other: its stored list position must equal
// its index in the front-to-back list, and its slot number must lead back to the same record.
// Reordering changes the position but not the slot.
void ExpectListConsistent() {
    for (int i = 0; i < WIN_WindowCount(); ++i) {
        WindowRecord* w = WIN_WindowAt(i);
        EXPECT_EQ(w->listPosition, i);
        EXPECT_EQ(WIN_WindowBySlot(w->slotId), w);
    }
}

class WindowRecords : public ::testing::Test {
protected:
    void SetUp() override { FreshDisplay(); }
    void TearDown() override { WIN_ResetWindowRecords(); }
};

TEST_F(WindowRecords, The128thWindowIsRefusedAndThe127Stay) {
    for (int i = 0; i < WIN_MAX_WINDOWS; ++i) ASSERT_NE(Create(), nullptr) << i;
    WindowRecord* front = WIN_WindowAt(0);
    // Default names carry the slot number in three digits. The loop fills slots 0 to 126, so the
    // window created last, which is in front, is W126.
    EXPECT_EQ(front->name, "W126");
    // Creation does not return null when the table is full. It raises an error, so the call must
    // run inside CBF_RunCatching, which then returns 0.
    EXPECT_EQ(CBF_RunCatching([] { Create(); }), 0);
    EXPECT_STREQ(CBF_ShownKey(), "#win_toomany");
    EXPECT_EQ(WIN_WindowCount(), WIN_MAX_WINDOWS);
    EXPECT_EQ(WIN_WindowAt(0), front);
    ExpectListConsistent();
    // A freed slot is usable again.
    WIN_DestroyWindow(WIN_WindowBySlot(40));
    // All the other slots are taken, so 40 is the only one the new window can get.
    EXPECT_EQ(Create()->slotId, 40);
}

TEST_F(WindowRecords, DestroyedSlotIsReusedWithItsName) {
    WindowRecord* a = Create();
    WindowRecord* b = Create();
    WindowRecord* c = Create();
    EXPECT_EQ(a->name, "W000");
    EXPECT_EQ(c->name, "W002");
    // Creation left c current. Making a current shows that destroying b, which is neither in front
    // nor current, hands back a.
    WIN_SetCurrentWindow(a);
    EXPECT_EQ(WIN_DestroyWindow(b), a);   // the window current before stays current
    EXPECT_EQ(WIN_WindowCount(), 2);
    ExpectListConsistent();
    WindowRecord* d = Create();
    EXPECT_EQ(d->slotId, 1);
    EXPECT_EQ(d->name, "W001");
    // The new window d became current when it was created, so no earlier current window is left to
    // return, although a and c still exist.
    EXPECT_EQ(WIN_DestroyWindow(d), nullptr);   // it was current itself
}

// Destroying the viewer must also destroy the dialog linked to it, run the dialog's destroy
// callback exactly once and clear the active window, which would otherwise point to a destroyed
// record.
TEST_F(WindowRecords, DestroyTakesOwnedWindowsAlongAndClearsReferences) {
    WindowRecord* viewer = Show(20, 5);
    WindowRecord* find = Show(20, 5);
    viewer->previous = find;   // the viewer owns the dialog
    find->next = viewer;
    WIN_SetActiveWindow(find);
    static int notified;
    // The counter is static because a lambda that captures nothing is needed to convert to the
    // plain callback pointer. It is set to 0 here since a static keeps its value when the test
    // runs again in the same process.
    notified = 0;
    find->destroyNotify = [](WindowRecord*) { ++notified; };
    Sent().clear();
    WIN_DestroyWindow(viewer);
    EXPECT_EQ(notified, 1);
    EXPECT_EQ(WIN_WindowCount(), 0);
    EXPECT_EQ(WIN_ActiveWindow(), nullptr);
    // Both child windows were closed on the display.
    int closes = 0;
    // The size test comes first so that index 4 is not read in a shorter message. The comparison
    // adds 1 for each close message.
    for (const Bytes& l : Sent()) closes += l.size() >= 6 && l[4] == DL_CLOSE_CHILD;
    EXPECT_EQ(closes, 2);
}

TEST_F(WindowRecords, InitialSizeFollowsTheContents) {
    struct Case { bool gui; int cw, ch, fixed, header; int width, height; };
    const Case cases[] = {
        {false, 40, 10, 5, 2, 45, 12},     // contents plus the fixed parts
        {true, 40, 10, 5, 2, 45, 11},      // the GUI shows one header line less
        {false, 0, 0, 0, 1, 68, 19},       // unknown: default 80 x 25, cut by the screen limits
        {false, WIN_UNKNOWN_SIZE, 3, 0, 1, 68, 4},
        {true, 200, 200, 0, 1, 68, 19},    // larger than the buffer and the screen rules
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.gui << " " << c.cw << "x" << c.ch);
        // Each case starts on a fresh display, so windows of earlier cases cannot influence the
        // placement and the mode matches the case.
        FreshDisplay(c.gui);
        WindowRecord* w = Show(c.cw, c.ch, c.fixed, c.header);
        // For contents of 40 x 10 with 5 fixed columns and 2 header lines the width is 40 + 5 =
        // 45. The height is 10 + 2 = 12 in character mode and 11 in the GUI.
        EXPECT_EQ(w->geometry.width, c.width);
        EXPECT_EQ(w->geometry.height, c.height);
        EXPECT_EQ(w->stage, 2);
        // The buffer does not depend on the contents: 5 fixed columns and 2 header lines give 78 +
        // 5 = 83 columns and 23 + 2 = 25 lines, in either mode.
        EXPECT_EQ(w->bufferColumns, 78 + c.fixed);
        EXPECT_EQ(w->bufferLines, 23 + c.header);
    }
}

TEST_F(WindowRecords, CharacterModeCascadesWhenTheScreenIsFull) {
    FreshDisplay(false);
    WinScreenArea area;
    area.columns = area.usableColumns = 20;
    area.lines = area.usableLines = 10;
    // The small screen has to be set before the first window is shown, since size and place are
    // worked out then. On 20 x 10 cells a window of unknown size becomes 15 x 8, which leaves no
    // room for a second one beside or below it, so each further window moves one column and one
    // line on.
    WIN_SetScreenArea(area);
    WindowRecord* a = Show(0, 0);
    WindowRecord* b = Show(0, 0);
    WindowRecord* c = Show(0, 0);
    EXPECT_EQ(a->geometry.width, 15);
    EXPECT_EQ(a->geometry.height, 8);
    EXPECT_EQ(a->geometry.column, 0);
    EXPECT_EQ(a->geometry.line, 0);
    EXPECT_EQ(b->geometry.column, 1);
    EXPECT_EQ(b->geometry.line, 1);
    EXPECT_EQ(c->geometry.column, 2);
    EXPECT_EQ(c->geometry.line, 2);
}

TEST_F(WindowRecords, CharacterModeFindsFreeSpaceBesideAWindow) {
    FreshDisplay(false);
    WindowRecord* a = Show(30, 10);
    WindowRecord* b = Show(30, 10);
    EXPECT_EQ(a->geometry.column, 0);
    // The second window fits right of or below the first without overlapping it.
    const bool apart = b->geometry.column >= a->geometry.column + a->geometry.width ||
                       b->geometry.line >= a->geometry.line + a->geometry.height;
    EXPECT_TRUE(apart) << b->geometry.column << "," << b->geometry.line;
    // Coverage is computed on request, so this call has to come before the field is read.
    WIN_ComputeCoverage();
    EXPECT_LT(a->coverage, 2);
}

TEST_F(WindowRecords, PendingPlacementAppliesToOneWindowOnly) {
    // The reference leads to the one shared pending placement, not to a copy, so the assignments
    // below take effect directly. Showing the next window uses it up.
    WinPendingPlacement& p = WIN_NextWindowPos();
    p.width = 30;
    p.height = 12;
    p.name = "MYWIN";
    WindowRecord* a = Show(10, 5);
    EXPECT_EQ(a->geometry.width, 30);
    EXPECT_EQ(a->geometry.height, 12);
    EXPECT_EQ(a->name, "MYWIN");
    EXPECT_FALSE(WIN_NextWindowPosPending());
    WindowRecord* b = Show(10, 5);
    EXPECT_EQ(b->geometry.width, 10);
    // The second window is sized from its contents again: 5 lines plus 1 header line, less the one
    // the GUI does not show. Its name comes from slot 1, although the first window took a name of
    // its own.
    EXPECT_EQ(b->geometry.height, 5);
    EXPECT_EQ(b->name, "W001");
    EXPECT_TRUE(WIN_WindowNameExists("MYWIN"));
}

TEST_F(WindowRecords, ZOrder) {
    WindowRecord* a = Show(10, 5);
    WindowRecord* b = Show(10, 5);
    WindowRecord* c = Show(10, 5);
    // The list now reads c, b, a from front to back, because each new window goes in front.
    EXPECT_EQ(WIN_WindowAt(0), c);
    WIN_BringToFront(a);
    EXPECT_EQ(WIN_WindowAt(0), a);
    WIN_HideWindow(a);
    // Bringing a to the front gave a, c, b, and hiding it took it out of the shown windows.
    // Sending c to the back therefore gives b, c, a.
    WIN_SendToBack(c);   // behind every shown window, still in front of the hidden one
    EXPECT_EQ(WIN_WindowAt(0), b);
    EXPECT_EQ(WIN_WindowAt(1), c);
    EXPECT_EQ(WIN_WindowAt(2), a);
    b->backFlag = 1;
    // Setting the flag alone moves nothing; the sort applies it. The flagged b goes behind c but
    // stays ahead of the hidden a, which gives c, b, a.
    WIN_SortWindowList();
    EXPECT_EQ(WIN_WindowAt(0), c);
    EXPECT_EQ(WIN_WindowAt(1), b);
    WIN_RestoreWindow(a);
    EXPECT_EQ(WIN_WindowAt(0), a);
    EXPECT_EQ(a->visibility, 0u);
    ExpectListConsistent();
}

// Area 3 is the body and scrolls both ways, area 2 the fixed columns, which scroll only by lines,
// and area 1 the header, which scrolls only by columns. Positions are given in document
// coordinates, and the selected area turns them into buffer cells.
TEST_F(WindowRecords, OutputAreasClipToTheVisiblePart) {
    // 2 fixed columns, 2 header lines (character mode keeps both visible); scrolled by (3, 4).
    FreshDisplay(false);
    WindowRecord* w = Show(50, 40, 2, 2);
    w->scrollColumn = 3;
    w->scrollLine = 4;
    // The fixed columns and header lines are taken off to get the visible body. Contents of 50
    // columns plus 2 fixed ones make the window 52 wide, so 50 body columns are visible and the
    // right clip edge is 3 + 50 - 1 = 52.
    const int vw = w->geometry.width - 2, vh = w->geometry.height - 2;
    WIN_SelectOutputArea(3);
    const OutputDevice& d = WIN_Output();
    EXPECT_EQ(d.clipLeft, 3);
    EXPECT_EQ(d.clipRight, 3 + vw - 1);
    EXPECT_EQ(d.clipTop, 4);
    EXPECT_EQ(d.clipBottom, 4 + vh - 1);
    WIN_SetPosition(3, 4);   // document position (3, 4) is the body's first cell
    WIN_PutChar('B');
    EXPECT_EQ(*w->bodyOrigin & 0xFF, static_cast<ScreenCell>('B'));
    WIN_SelectOutputArea(2);
    WIN_SetPosition(0, 4);
    WIN_PutChar('F');
    // Column 0 is the first of the two fixed columns, which lie directly left of the body in the
    // buffer, hence two cells before its origin.
    EXPECT_EQ(*(w->bodyOrigin - 2) & 0xFF, static_cast<ScreenCell>('F'));
    WIN_SelectOutputArea(1);
    WIN_SetPosition(3, 1);
    WIN_PutChar('H');
    EXPECT_EQ(*(w->bodyOrigin - w->bufferColumns) & 0xFF, static_cast<ScreenCell>('H'));
    w->freeze = 4;   // the last redraw before a freeze fills the whole buffer
    // The clip edges are set when an area is selected, so the area must be selected again after
    // the freeze value changes. The right edge then follows the buffer, 3 + 80 - 2 - 1 = 80,
    // instead of the window.
    WIN_SelectOutputArea(3);
    EXPECT_EQ(WIN_Output().clipRight, 3 + w->bufferColumns - 2 - 1);
}

TEST_F(WindowRecords, GuiCreateRequestCarriesTheWindow) {
    WindowRecord* w = Create(0, 2);
    w->contentWidth = 10;
    w->contentHeight = 4;
    w->kindNumber = 15;
    w->title = "B::TYPE x";
    // Clearing the log after creation leaves only what the showing step sends. The fields above
    // are set before it because the request is built from them at that moment.
    Sent().clear();
    WIN_ShowNewWindow();
    ASSERT_EQ(Sent().size(), 1u);
    const Bytes expect = L({0, 35, 30, 0, 0, 15, 0, 0, 0, 0, 3, 0, 8, 16, 10, 4, 0, 1, 0, 0, 0, 0, 10, 5, 0, 1,
                            'B', ':', ':', 'T', 'Y', 'P', 'E', ' ', 'x', 0, 0, 13});
    EXPECT_EQ(Sent()[0], WithLength(expect));
    EXPECT_EQ(w->needsFullSend, 0);
    EXPECT_FALSE(WIN_GuiEventsHeld());   // held only around its own submission
}

TEST_F(WindowRecords, HeaderLineNoticeAndUnusedFill) {
    FreshDisplay(false);
    WindowRecord* w = Show(6, 2, 1, 1);
    w->title = "B::x";
    WIN_DrawHeaderLine();
    EXPECT_EQ(w->cells[0], (2u << 24) | 0xCC00u | 'B');
    // The title B::x fills cells 0 to 3, so cell 4 is the first blank. It keeps the colour bits of
    // the text, which shows that the line is painted to its end.
    EXPECT_EQ(w->cells[4], (2u << 24) | 0xCC00u | ' ');   // the rest of the line, blank

    WIN_DrawTextIntoWindow(w, "busy", true);   // deferred: only marked
    EXPECT_EQ(w->freeze, 2);
    EXPECT_NE(*w->bodyOrigin & 0xFF, static_cast<ScreenCell>('b'));
    WIN_ShowTextInWindow("gone");
    // Showing a text adds its bit to the freeze value and keeps the one set by the deferred text,
    // so both are expected. The body now holds the text, which the deferred call had left undrawn.
    EXPECT_EQ(w->freeze, 2 | 8);
    EXPECT_EQ(*w->bodyOrigin, 0x7800u | 'g');
    EXPECT_EQ(w->bodyOrigin[4], 0x7800u | ' ');
    EXPECT_EQ(*(w->bodyOrigin - 1), 0xC400u | WIN_GLYPH_SEPARATOR);   // the fixed column's separator

    WIN_FillUnusedBuffer();   // character mode: right of 1 + 6 columns and below 1 + 2 lines
    EXPECT_EQ(w->cells[7], 0x7E1Au);
    EXPECT_EQ(w->cells[6], (2u << 24) | 0xCC00u | ' ');
    EXPECT_EQ(w->cells[3 * w->bufferColumns], 0x7E1Au);
    EXPECT_EQ(*w->bodyOrigin, 0x7800u | 'g');
}

TEST_F(WindowRecords, TemporaryAndTypedWindowsAreCentred) {
    struct Case { bool gui; std::uint32_t flags; int mode; int kind; bool centred; };
    const Case cases[] = {
        {true, WIN_CF_TEMPORARY, 0, 1, true},    // GUI: only temporary windows are centred
        {true, 0, 1, 1, false},
        {false, 0, 1, 3, true},                  // character mode: typed commands open temporary windows
        {false, 0, 0, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.gui << " " << c.flags << " " << c.mode);
        FreshDisplay(c.gui);
        // The mode has to be set before the window is created. It is global, so the end of the
        // loop puts it back to 0 for the cases and tests that follow.
        WIN_SetCreationMode(c.mode);
        WindowRecord* w = WIN_CreateWindow(c.flags, 0, 1, 0, 0, 0);
        w->contentWidth = 20;
        w->contentHeight = 5;
        WIN_ShowNewWindow();
        EXPECT_EQ(w->kind, c.kind);
        const bool centred = w->geometry.column == (80 - w->geometry.width) / 2 &&
                             w->geometry.line == (25 - w->geometry.height) / 2;
        EXPECT_EQ(centred, c.centred) << w->geometry.column << "," << w->geometry.line;
        EXPECT_EQ(WIN_CreationMode(), c.mode);   // the flag does not change the command's mode
        WIN_SetCreationMode(0);
    }
}

}  // namespace

namespace {

// A graphic window gets the procedures of its cell size, and a buffer of that many bytes a cell.
TEST_F(WindowRecords, GraphicWindowsGetTheProceduresOfTheirCellSize) {
    struct Case {
        std::uint32_t flags;
        int size;
        WinGraphicProc changed;
    } cases[] = {
        {WIN_CF_GRAPHIC12, 12, WIN_GraphicSendChanged12},
        {WIN_CF_GRAPHIC28, 28, WIN_GraphicSendChangedWide},
        {WIN_CF_GRAPHIC128, 128, WIN_GraphicSendChangedWide},
    };
    for (const Case& c : cases) {
        WindowRecord* w = WIN_CreateWindow(c.flags, 0, 1, 0, 0, 0);
        EXPECT_EQ(w->graphicCellSize, c.size);
        EXPECT_EQ(w->graphicProcs[0], c.changed) << c.size;
        for (WinGraphicProc p : w->graphicProcs) EXPECT_NE(p, nullptr) << c.size;
        // The buffer must hold whole cells; a remainder would mean that it was sized for another
        // cell size.
        EXPECT_EQ(w->graphicBuffer.size() % static_cast<std::size_t>(c.size), 0u);
        WIN_DestroyWindow(w);
    }
    EXPECT_EQ(Create()->graphicProcs[0], nullptr);   // a text window has none
}

}  // namespace
