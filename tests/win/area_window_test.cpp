// Area windows: newest line at the bottom, back-scroll through the ring, the check procedure, a
// vanished area, and the input line with its editor keys and the GUI's typed-line event.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "area_support.h"
#include "core/cmd.h"
#include "script/vlq.h"
#include "win/area.h"
#include "win/display/dlist.h"
#include "win/guievent.h"
#include "win/input_queue.h"
#include "win/winmgr.h"
#include "win_support.h"

namespace {

using areasupport::BodyRows;
using Rows = std::vector<std::string>;

class AreaWindow : public ::testing::Test {
protected:
    void SetUp() override {
        winsupport::FreshDisplay(false);
        AREA_ResetAll();
        VLQ_Init();
    }
    void TearDown() override {
        AREA_ResetForTests();
        WIN_ResetWindowRecords();
        VLQ_Init();
    }
    // An area of 20 columns and `lines` lines with lines "L1".."Ln" printed, and its window with
    // `visible` body lines.
    int MakeArea(int lines, int printed) {
        const int area = AREA_Create("R", 20, lines);
        for (int i = 1; i <= printed; ++i) {
            const std::string n = std::to_string(i);
            AREA_PrintText(area, ("L" + n).c_str());
        }
        return area;
    }
    WindowRecord* Open(int area, int visible) {
        WindowRecord* w = AREA_OpenWindow(area);
        EXPECT_NE(w, nullptr);
        w->geometry.height = static_cast<std::int16_t>(visible + w->geometry.headerLines);
        return w;
    }
    static void Scroll(WindowRecord* w, int dy) {
        WIN_SetPendingScroll(0, dy);
        w->scrollProc(w, 1);
    }
};

TEST_F(AreaWindow, NewestLineAtTheBottomAndBackScrollShowsOlderOnes) {
    const int area = MakeArea(8, 12);   // the ring keeps L5..L12
    WindowRecord* w = Open(area, 4);
    EXPECT_EQ(w->windowId, AREA_WINDOW_ID + static_cast<std::uint32_t>(area));
    EXPECT_EQ(BodyRows(w), (Rows{"L9", "L10", "L11", "L12"}));
    Scroll(w, -2);
    EXPECT_EQ(AREA_BackScroll(w), 2);
    EXPECT_TRUE(WIN_TitleBracketsShown(w));
    EXPECT_EQ(BodyRows(w), (Rows{"L7", "L8", "L9", "L10"}));
    // The vertical bar: total = lines, position = lines - back-scroll - visible.
    EXPECT_EQ(w->scrollBar[1][1], 8 - 2 - 4);
    Scroll(w, -WIN_SCROLL_END);   // clamped at lines - visible
    EXPECT_EQ(AREA_BackScroll(w), 4);
    EXPECT_EQ(BodyRows(w), (Rows{"L5", "L6", "L7", "L8"}));
    Scroll(w, 1);
    EXPECT_EQ(AREA_BackScroll(w), 3);
    Scroll(w, WIN_SCROLL_END);
    EXPECT_EQ(AREA_BackScroll(w), 0);
    EXPECT_FALSE(WIN_TitleBracketsShown(w));
    EXPECT_EQ(BodyRows(w), (Rows{"L9", "L10", "L11", "L12"}));
}

TEST_F(AreaWindow, AWindowTallerThanTheRingLeavesTheTopBlank) {
    const int area = MakeArea(3, 5);
    WindowRecord* w = Open(area, 5);
    EXPECT_EQ(BodyRows(w), (Rows{"", "", "L3", "L4", "L5"}));
    Scroll(w, -3);   // nothing to scroll back to
    EXPECT_EQ(AREA_BackScroll(w), 0);
}

TEST_F(AreaWindow, CheckMarksTheWindowForEveryWriteAndEveryWindowSeesIt) {
    const int area = MakeArea(8, 1);
    WindowRecord* a = Open(area, 4);
    WindowRecord* b = Open(area, 4);
    WIN_RefreshAllWindows();
    a->changeFlags = b->changeFlags = 0;
    WIN_RefreshAllWindows();
    EXPECT_EQ(a->changeFlags & WIN_CH_LOW_PRIORITY, 0u);
    AREA_PrintText(area, "new");
    WIN_RefreshAllWindows();   // checked, redrawn, flags cleared
    EXPECT_EQ(BodyRows(a).back(), "new");
    EXPECT_EQ(BodyRows(b).back(), "new");
    a->changeFlags = 0;
    a->checkProc(a);
    EXPECT_EQ(a->changeFlags & WIN_CH_LOW_PRIORITY, 0u);   // nothing written since
}

TEST_F(AreaWindow, UpdateNowRedrawsAreaWindowsAtOnce) {
    const int area = MakeArea(8, 2);
    WindowRecord* w = Open(area, 3);
    WIN_RefreshAllWindows();
    AREA_PrintText(area, "progress");
    WindowRecord* current = WIN_CreateWindow(0, 0, 1, 0, 0, 0);   // another window is current
    AREA_UpdateNow();
    EXPECT_EQ(WIN_CurrentWindow(), current);
    const ScreenCell* row = w->bodyOrigin + 2L * w->bufferColumns;   // the bottom row, as drawn
    std::string text;
    for (int c = 0; c < 8; ++c) text += static_cast<char>(WIN_CellChar(row[c]));
    EXPECT_EQ(text, "progress");
    EXPECT_EQ(w->changeFlags & WIN_CH_LOW_PRIORITY, 0u);
}

TEST_F(AreaWindow, TheAreaCommandOpensAWindowAndAResetAreaShowsNothing) {
    ASSERT_EQ(CBF_ExecuteCommand("AREA.Create IO 30. 6."), 1);
    ASSERT_EQ(CBF_ExecuteCommand("AREA IO"), 1);
    WindowRecord* w = WIN_CurrentWindow();
    ASSERT_EQ(AREA_WindowArea(w), 1);
    ASSERT_EQ(CBF_ExecuteCommand("AREA"), 1);
    EXPECT_EQ(AREA_WindowArea(WIN_CurrentWindow()), 0);
    AREA_StartInput(w);
    ASSERT_EQ(CBF_ExecuteCommand("AREA.RESet"), 1);
    EXPECT_EQ(AREA_InputWindow(), nullptr);   // its area went, and the input with it
    WIN_SetCurrentWindow(w);
    EXPECT_EQ(w->redraw(w), -1);
    EXPECT_NE(WIN_RedrawFlags() & WIN_RF_FRAMES, 0u);
    w->checkProc(w);
    EXPECT_EQ(w->changeFlags & WIN_CH_LOW_PRIORITY, 0u);   // not asked for again and again
    // A new area in that place is shown.
    ASSERT_EQ(CBF_ExecuteCommand("AREA.Create NEW 30. 6."), 1);
    AREA_PrintText(1, "fresh");
    w->checkProc(w);
    EXPECT_NE(w->changeFlags & WIN_CH_LOW_PRIORITY, 0u);
    EXPECT_EQ(areasupport::BodyRows(w).back(), "fresh");
}

TEST_F(AreaWindow, InputLineEditorKeys) {
    const int area = MakeArea(6, 0);
    AREA_PrintOutput(area, "name? ", false, false);
    WindowRecord* w = Open(area, 4);
    AREA_StartInput(w);
    EXPECT_EQ(AREA_InputWindow(), w);
    EXPECT_EQ(w->inputFlags, 0x6040);
    struct Step {
        std::uint16_t key;
        const char* text;
        int cursor;
    };
    const Step steps[] = {
        {'a', "a", 1},       {'b', "ab", 2},        {0x2100, "a", 1},   {'c', "ac", 2},
        {0x3044, "ac", 0},   {'X', "Xac", 1},       {0x2250, "Xac", 1}, {'Y', "XYc", 2},
        {0x2110, "XY", 2},   {0x2110, "XY", 2},     {0x3041, "XY", 2},  {0x2260, "XY\t", 3},
        {0x2121, "", 0},     {0x2100, "", 0},       {'z', "z", 1},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(AREA_InputKey(w, s.key), 1) << std::hex << s.key;
        EXPECT_EQ(AREA_InputText(), s.text) << std::hex << s.key;
        EXPECT_EQ(AREA_InputCursor(), s.cursor) << std::hex << s.key;
    }
    EXPECT_EQ(AREA_InputKey(w, 0x3031), 0);   // not an editor key
    EXPECT_EQ(BodyRows(w).back(), "name? z");
    EXPECT_EQ(w->cursorRange[0], 6);           // the input line is the cursor range
    EXPECT_EQ(AREA_InputKey(w, 0x2200), 1);    // Enter completes the line
    EXPECT_EQ(AREA_InputWindow(), nullptr);
    EXPECT_EQ(w->inputFlags, 4);
    EXPECT_EQ(AREA_LineText(area, 0), "name? z");
    EXPECT_EQ(AREA_InputKey(w, 'q'), 0);       // no input pending any more
    EXPECT_EQ(BodyRows(w).back(), "name? z");
    EXPECT_EQ(w->cursorRange[0], -1);
}

TEST_F(AreaWindow, ATypedLineEventAnswersThePendingInput) {
    const int area = MakeArea(6, 0);
    AREA_PrintOutput(area, "> ", false, false);
    WindowRecord* w = Open(area, 4);
    AREA_StartInput(w);
    // 0x620E: slot, text length, the text two characters a word.
    const std::uint16_t event[] = {0x620E, static_cast<std::uint16_t>(w->slotId), 5, 'h' | ('e' << 8),
                                   'l' | ('l' << 8), 'o'};
    ASSERT_TRUE(WIN_PostEvent(event, 6));
    EXPECT_EQ(WIN_DispatchGuiEvent(WIN_GetInputEvent()), 1);
    EXPECT_EQ(AREA_InputWindow(), nullptr);
    EXPECT_EQ(AREA_LineText(area, 0), "> hello");
    // A line for a window without pending input changes nothing.
    ASSERT_TRUE(WIN_PostEvent(event, 6));
    WIN_DispatchGuiEvent(WIN_GetInputEvent());
    EXPECT_EQ(AREA_LineText(area, 0), "> hello");
}

TEST_F(AreaWindow, InGuiModeTheInputIsTheFrontEndsEditField) {
    winsupport::FreshDisplay(true);
    AREA_ResetAll();
    const int area = MakeArea(6, 0);
    AREA_PrintOutput(area, "ok? ", false, false);
    WindowRecord* w = Open(area, 4);
    winsupport::Sent().clear();
    AREA_StartInput(w);
    AREA_InputKey(w, 'a');
    // A click behind the text puts the cursor there; typing pads with blanks.
    w->cursorColumn = 8;
    w->cursorLine = 3;
    EXPECT_EQ(AREA_InputKey(w, 0x2015), 1);
    EXPECT_EQ(AREA_InputCursor(), 4);
    AREA_InputKey(w, 'X');
    EXPECT_EQ(AREA_InputText(), "a   X");
    AREA_CompleteInput(w, "yes");
    // Shown at the input column of the bottom row for the rest of the line, then taken away.
    const auto slot = static_cast<std::uint8_t>(w->slotId);
    const winsupport::Bytes show{DL_EDIT_FIELD, slot, 1, 4, 3, 16}, hide{DL_EDIT_FIELD, slot, 0};
    int found = 0;
    for (const winsupport::Bytes& list : winsupport::Sent()) {
        if (std::search(list.begin(), list.end(), show.begin(), show.end()) != list.end()) found |= 1;
        if (found == 1 && std::search(list.begin(), list.end(), hide.begin(), hide.end()) != list.end()) found |= 2;
    }
    EXPECT_EQ(found, 3);
    EXPECT_EQ(AREA_LineText(area, 0), "ok? yes");
}

TEST_F(AreaWindow, HomeAndContinueMoveTheOutputPosition) {
    const int area = MakeArea(4, 0);
    AREA_PrintOutput(area, "one", false, false);
    AREA_PrintOutput(area, "+two", false, true);
    EXPECT_EQ(AREA_LineText(area, 0), "one+two");
    EXPECT_EQ(AREA_Get(area).inputColumn, 7);
    AREA_PrintOutput(area, "top", true, false);   // the ring's first line, which is the oldest
    AREA_PrintOutput(area, "next", false, false);
    EXPECT_EQ(AREA_LineText(area, 3), "top");
    EXPECT_EQ(AREA_LineText(area, 2), "next");
    EXPECT_EQ(AREA_LineText(area, 0), "one+two");
}

}  // namespace
