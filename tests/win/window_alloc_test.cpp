// The allocation step of window creation, the creation variant with the scroll-position STOre
// writer, and the GUI mouse event's cursor in pixel units.
#include <gtest/gtest.h>

#include <vector>

#include "core/error.h"
#include "input_support.h"
#include "win/mouse_event.h"
#include "win/window_alloc.h"

namespace {

using namespace inputsupport;

// Messages that Record received. A window procedure is a plain function pointer and cannot reach
// the fixture, so the log is global and must be cleared before each use.
std::vector<int> g_messages;
int Record(WindowRecord*, int message) {
    g_messages.push_back(message);
    return 1;
}

class WindowAllocTest : public InputTest {
protected:
    void SetUp() override {
        // The base class has to set up first; only then does Start switch the fixture to GUI
        // capabilities.
        InputTest::SetUp();
        Start(Capabilities(66, 0x20));   // GUI mode
        g_messages.clear();
    }
};

TEST_F(WindowAllocTest, AllocationTakesTheLowestFreeSlotGoesInFrontAndKeepsTwoCellCopiesInGui) {
    WindowRecord* a = WIN_AllocWindowRecord(5, 10);
    WindowRecord* b = WIN_AllocWindowRecord(0, 10);
    // The extension size 5 becomes 8, the next multiple of 4. The 10 requested cells are stored
    // twice, which gives 20.
    EXPECT_EQ(a->extension.size(), 8u);   // rounded up to 4
    EXPECT_EQ(a->cellStore.size(), 20u);  // current and previous cells
    EXPECT_EQ(WIN_WindowAt(0), b);
    EXPECT_EQ(WIN_CurrentWindow(), b);
    EXPECT_EQ(a->listPosition, 1);
    // The slot number is read before the destroy because the record may not be used afterwards.
    // The other window still holds its own slot, so the freed one is the lowest free.
    const int slot = a->slotId;
    WIN_DestroyWindow(a);
    EXPECT_EQ(WIN_AllocWindowRecord(0, 1)->slotId, slot);
}

TEST_F(WindowAllocTest, TheFullTableRaisesBeforeAllocating) {
    for (int i = 0; i < WIN_MAX_WINDOWS; ++i) WIN_AllocWindowRecord(0, 1);
    // The refusal arrives as a raised error, which makes CBF_RunCatching return 0. The count is
    // checked afterwards so that a half-made record would show up.
    const bool raised = !CBF_RunCatching([] { WIN_AllocWindowRecord(0, 1); });
    EXPECT_TRUE(raised);
    EXPECT_EQ(WIN_WindowCount(), WIN_MAX_WINDOWS);
}

TEST_F(WindowAllocTest, TheViewVariantHasNoFlagsAndTheScrollPositionWriterEvenWithoutHeader) {
    // The window with the pan flag only supplies the writer to compare with. The plain window
    // proves that the two writers differ, without which the last comparison would mean little.
    WindowRecord* pan = WIN_CreateWindow(WIN_CF_STORE_PAN, 0, 1, 0, 0, 0);
    WindowRecord* plain = WIN_CreateWindow(0, 0, 1, 0, 0, 0);
    WindowRecord* view = WIN_CreateWindowWithViewProc(0, 0, 0, 0, 0);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->creationFlags, 0u);
    EXPECT_NE(pan->storeWriter, plain->storeWriter);
    EXPECT_EQ(view->storeWriter, pan->storeWriter);
}

TEST_F(WindowAllocTest, MouseEventSetsTheCursorCellAndOffsetsAndPixelPosition) {
    WindowRecord* w = WIN_CreateWindow(0, 0, 0, 0, 0, 0);
    w->windowProc = Record;
    w->cellWidth = 16, w->halfCellWidth = 8;
    w->cellHeight = 32, w->halfCellHeight = 16;
    // No window is current before the loop, so the first event itself has to make this one
    // current.
    WIN_SetCurrentWindow(nullptr);
    struct Case {
        int x, y, column, line, pixelX, pixelY;
    };
    // The mouse position counts 16 x 32 pixels a cell, the cursor position 8 x 16. For x = 40 the
    // column is 40 / 16 = 2 with 8 left over, so the cursor is at 2 * 8 + 8 * 8 / 16 = 20. For y =
    // 70 the line is 2 with 6 left over, which gives 32 + 3 = 35.
    const Case cases[] = {
        {40, 70, 2, 2, 2 * 8 + 8 * 8 / 16, 2 * 16 + 6 * 16 / 32},
        {0, 0, 0, 0, 0, 0},
        {15, 31, 0, 0, 7, 15},   // the last pixel of the first cell
        {16, 32, 1, 1, 8, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        g_messages.clear();
        WIN_HandleMouseEvent(w->slotId, 4, c.x, c.y);
        EXPECT_EQ(WIN_CurrentWindow(), w);
        EXPECT_EQ(WIN_ActiveWindow(), w);
        EXPECT_EQ(w->cursorColumn, c.column);
        EXPECT_EQ(w->cursorLine, c.line);
        EXPECT_EQ(WIN_CursorPixelX(w), c.pixelX);
        EXPECT_EQ(WIN_CursorPixelY(w), c.pixelY);
        EXPECT_TRUE(w->changeFlags & WIN_CH_CURSOR);
    }
    // A slot without a window is ignored.
    g_messages.clear();
    // With the current window cleared first, an event that wrongly picked some window would be
    // seen here.
    WIN_SetCurrentWindow(nullptr);
    WIN_HandleMouseEvent(100, 4, 0, 0);
    EXPECT_EQ(WIN_CurrentWindow(), nullptr);
    EXPECT_TRUE(g_messages.empty());
}

}  // namespace
