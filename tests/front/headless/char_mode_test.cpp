// The character-mode display option: mouse events through the front end drive marking and the
// move and change of windows by their frames; the screen model shows the result with attributes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/mainloop.h"
#include "core/cmdline.h"
#include "core/core_fixture.h"
#include "core/driver.h"
#include "front/headless/char_screen.h"
#include "win/charmouse.h"
#include "win/display/startup.h"
#include "win/display/update.h"
#include "win/input_queue.h"
#include "win/marks.h"
#include "win/refresh.h"
#include "win/scrollbar_char.h"
#include "win/win_support.h"
#include "win/winmgr.h"
#include "win/winmgr_internal.h"

namespace {

constexpr int kColumns = 80, kLines = 25;

std::vector<std::string>& Texts() {
    static std::vector<std::string> t;
    return t;
}

int TextRedraw(WindowRecord* w) {
    WIN_SelectOutputArea(3);
    const std::string& text = Texts()[static_cast<std::size_t>(w->creatorValue1)];
    WIN_SetPosition(0, 0);
    // Capital letters make up items (tag 5).
    for (char c : text) {
        WIN_SetAttribute(c >= 'A' && c <= 'Z' ? 0x5000600u : 0x0600u);
        WIN_PutChar(c);
    }
    WIN_SetAttribute(0x0600);
    WIN_FillToEndOfLine(WIN_BlankCell());
    return 1;
}

class CharMode : public ::testing::Test {
protected:
    void SetUp() override {
        ResetCore();
        winsupport::FreshDisplay(false, kColumns, kLines);
        HOST_SetSlot(HOST_SLOT_SCREEN, GUI_CharScreenDriver);
        GUI_CharModelReset(kColumns, kLines);
        std::uint8_t caps[369];
        GUI_CharScreenCapabilities(caps, kColumns, kLines);
        ASSERT_TRUE(WIN_ApplyCapabilities(caps, 369));
        WIN_ResetWindowRecords();
        HOST_SetCurrentDevice(HOST_GeneralDevice());
        CBF_SelectModule();
        Texts().clear();
    }
    void TearDown() override {
        WIN_ResetWindowRecords();
        ResetCore();
    }
    WindowRecord* Open(const std::string& text, int column, int line, int width, int height) {
        Texts().push_back(text);
        WindowRecord* w = WIN_CreateWindow(0, 0, 0, static_cast<int>(Texts().size() - 1), 0, 0);
        w->contentWidth = width;
        w->contentHeight = height;
        w->redraw = TextRedraw;
        WIN_ShowNewWindow();
        w->geometry.column = static_cast<std::int16_t>(column);
        w->geometry.line = static_cast<std::int16_t>(line);
        w->geometry.width = static_cast<std::int16_t>(width);
        w->geometry.height = static_cast<std::int16_t>(height);
        w->changeFlags |= WIN_CH_REDRAW;
        return w;
    }
    // The main loop's share: read and dispatch every queued event, then draw and send the screen.
    void Run() {
        for (int i = 0; i < 100 && !WIN_QueueEmpty(); ++i) {
            WIN_GetInputEvent();
            try {
                HOST_DispatchEvent();
            } catch (const CbfUnwind&) {
            }
        }
        Refresh();
    }
    void Refresh() {
        WIN_RefreshWindows(1);
        WIN_RefreshScreen();
    }
    static int Attribute(int column, int line) { return static_cast<int>(GUI_CharModel().Cell(column, line) >> 8); }
    // The columns of a line whose cells carry the highlight bit.
    static std::string Highlighted(int line) {
        std::string s;
        for (int c = 0; c < kColumns; ++c)
            if (Attribute(c, line) & 0x01) s += static_cast<char>(GUI_CharModel().Cell(c, line) & 0xFF);
        return s;
    }
};

TEST_F(CharMode, TheModelShowsTheComposedScreen) {
    Open("hello there", 10, 3, 20, 2);
    Refresh();
    EXPECT_NE(GUI_CharModelLine(3).find("hello there"), std::string::npos) << GUI_CharModelText();
    EXPECT_EQ(GUI_CharModelLine(3).find("hello"), 10u);
    EXPECT_EQ(Attribute(10, 3), 0x06);
    EXPECT_FALSE(GUI_CharModel().failed);
}

TEST_F(CharMode, MarkingFollowsTheMouseAndTakesTheWord) {
    Open("abc.def x ghi", 10, 3, 20, 2);
    Refresh();
    WIN_EnterMarkMode("");
    GUI_CharMouse(15, 3, 0);   // on "def"
    Run();
    EXPECT_EQ(Highlighted(3), "def");
    // [enlarge]: the whole non-blank run.
    WIN_MarkToggleEnlarge();
    Refresh();
    EXPECT_EQ(Highlighted(3), "abc.def");
    // The release takes the mark into the command line.
    GUI_CharMouse(15, 3, 0x2012);
    Run();
    EXPECT_NE(WIN_WindowMode(), WIN_MODE_MARKING);
    EXPECT_EQ(std::string(CBF_CommandLineText()), "abc.def ");
    EXPECT_EQ(Highlighted(3), "");
}

TEST_F(CharMode, AMarkOfOneCharacterIsNotTaken) {
    Open("abc x", 10, 3, 20, 2);
    Refresh();
    CBF_SetCommandLine("");
    WIN_EnterMarkMode("");
    GUI_CharMouse(14, 3, 0);   // on "x"
    Run();
    EXPECT_EQ(Highlighted(3), "x");
    ASSERT_TRUE(WIN_MarkOk());
    EXPECT_NE(WIN_WindowMode(), WIN_MODE_MARKING);
    EXPECT_EQ(std::string(CBF_CommandLineText()), "");
}

TEST_F(CharMode, FramesMoveAndResizeWindowsAndAutoMovesTheNeighbour) {
    WindowRecord* a = Open("left window", 2, 3, 20, 4);
    WindowRecord* b = Open("right window", 23, 3, 20, 4);   // its left frame is a's right frame
    Refresh();
    // A first-button press on the shared frame column starts changing the front window, b: its
    // left edge follows the mouse.
    GUI_CharMouse(22, 5, 0x2011);
    Run();
    ASSERT_EQ(WIN_WindowMode(), WIN_MODE_CHANGE);
    ASSERT_EQ(WIN_ActiveWindow(), b);
    // Neighbours follow by default: a's right edge touches b's left one.
    ASSERT_TRUE(WIN_NeighboursFollow());
    ASSERT_EQ(WIN_Neighbours().size(), 1u);
    EXPECT_EQ(WIN_Neighbours()[0].window, a);
    EXPECT_EQ(WIN_Neighbours()[0].edges, 1);
    GUI_CharMouse(25, 5, 0);   // three columns to the right
    Run();
    EXPECT_EQ(a->geometry.width, 23);
    EXPECT_EQ(b->geometry.column, 26);
    EXPECT_EQ(b->geometry.width, 17);
    GUI_CharMouse(25, 5, 0x2012);
    Run();
    EXPECT_EQ(WIN_WindowMode(), WIN_MODE_NONE);
    EXPECT_EQ(GUI_CharModelLine(3).find("right window"), 26u) << GUI_CharModelText();

    // A second-button press on the top frame moves the window; the cursor drags it along.
    WIN_WindowModeSoftkeys(b, WIN_MODE_CHANGE)[2].handler(0);   // [MANUAL]: b stays where it is
    EXPECT_FALSE(WIN_NeighboursFollow());
    GUI_CharMouse(5, 2, 0x2021);
    Run();
    ASSERT_EQ(WIN_WindowMode(), WIN_MODE_MOVE);
    GUI_CharMouse(5, 10, 0);
    Run();
    EXPECT_EQ(a->geometry.line, 11);
    EXPECT_EQ(a->geometry.column, 2);
    EXPECT_EQ(b->geometry.line, 3);
    GUI_CharMouse(5, 10, 0x2022);
    Run();
    EXPECT_EQ(WIN_WindowMode(), WIN_MODE_NONE);
    EXPECT_EQ(GUI_CharModelLine(11).find("left window"), 2u) << GUI_CharModelText();
}

TEST_F(CharMode, ALineMarkIsHighlightedAndMovedByTheDisplay) {
    std::vector<std::string> lines;
    WindowRecord* w = Open("first line", 10, 3, 20, 5);
    Refresh();
    WIN_SetCurrentWindow(w);
    WIN_SetLineMark(-1, -1, 0, -1, 1);
    Refresh();
    EXPECT_EQ(Highlighted(3), std::string("first line") + std::string(10, ' '));
    // Moved to the body's line 3: the display moves it (opcode 7) and the model follows.
    winsupport::Sent().clear();
    WIN_SetCurrentWindow(w);
    WIN_SetLineMark(-1, -1, 3, -1, 2);
    Refresh();
    // The update list: the list start, then the move: down (2) with a speed (0x80), the columns
    // 10 to 29, from screen line 3 to 6; nothing else changed, so no paint follows.
    std::vector<std::uint8_t> list;
    for (const auto& l : GUI_CharModel().recent)
        if (l.size() > 7 && l[0] == 15 && l[1] == 7) list = l;
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(std::vector<int>(list.begin() + 1, list.begin() + 7), (std::vector<int>{7, 0x82, 29, 3, 10, 6}));
    EXPECT_EQ(std::find(list.begin() + 9, list.end(), 5), list.end());
    EXPECT_EQ(Highlighted(3), "");
    EXPECT_EQ(Highlighted(6), std::string(20, ' '));
    // The cursor range shows on the screen too.
    WIN_ClearLineMark();
    WIN_SetCursorRange(w, 0, 4, 0);
    w->changeFlags |= WIN_CH_REDRAW;
    Refresh();
    EXPECT_EQ(Highlighted(3), "first");
    EXPECT_EQ(Highlighted(6), "");
}

TEST_F(CharMode, InTextModeTheMouseMovesTheCursorAndScrollsPastTheBody) {
    WindowRecord* w = Open("text", 10, 3, 20, 5);
    w->contentHeight = 50;
    Refresh();
    GUI_CharMouse(12, 4, 0);
    Run();
    WIN_SetCurrentWindow(w);
    WIN_EnterWindowMode(0, WIN_MODE_TEXT);
    ASSERT_EQ(WIN_WindowMode(), WIN_MODE_TEXT);
    GUI_CharMouse(12, 9, 0);   // two lines below the body's last line (7)
    Run();
    EXPECT_EQ(WIN_Screen().cursorLine, 7);
    EXPECT_EQ(w->scrollLine, 2);
    GUI_CharMouse(12, 5, 0);   // inside: no scrolling
    Run();
    EXPECT_EQ(WIN_Screen().cursorLine, 5);
    EXPECT_EQ(w->scrollLine, 2);
    w->freeze = 1;
    GUI_CharMouse(12, 1, 0);
    Run();
    EXPECT_EQ(w->scrollLine, 2);   // frozen: refused
}

TEST_F(CharMode, TheTaggedItemUnderTheCursorIsHighlighted) {
    WindowRecord* w = Open("plain ITEM rest", 10, 3, 20, 2);
    Refresh();
    GUI_CharMouse(10, 3, 0);
    Run();
    WIN_SetCurrentWindow(w);
    WIN_EnterWindowMode(0, WIN_MODE_TEXT);
    GUI_CharMouse(17, 3, 0);   // on "ITEM"
    Run();
    EXPECT_EQ(Highlighted(3), "ITEM");
    GUI_CharMouse(11, 3, 0);   // off it
    Run();
    EXPECT_EQ(Highlighted(3), "");
}

TEST_F(CharMode, FrameElementsNeedRoom) {
    WindowRecord* narrow = Open("n", 10, 3, 5, 8);
    const WinFrameElements e = WIN_ComputeFrameElements(narrow);
    EXPECT_FALSE(e.horizontal.pageAreas);
    EXPECT_FALSE(e.horizontal.thumb);
    EXPECT_TRUE(e.horizontal.arrows);
    EXPECT_TRUE(e.vertical.pageAreas);
    EXPECT_TRUE(e.vertical.thumb);
    WindowRecord* wide = Open("w", 10, 12, 40, 5);
    wide->contentWidth = 160;
    wide->scrollColumn = 80;
    const WinFrameElements f = WIN_ComputeFrameElements(wide);
    ASSERT_TRUE(f.horizontal.thumb);
    EXPECT_EQ(f.horizontal.thumbExtent, 38 * 40 / 160);
    EXPECT_EQ(f.horizontal.thumbPosition, 38 * 80 / 160);
    EXPECT_FALSE(f.vertical.thumb);   // 5 lines: fewer than 7
}

TEST_F(CharMode, WithFramesHoldingAStepArrowScrollsUntilTheRelease) {
    WinDisplayInfo d = WIN_DisplayInfo();
    d.frameStyle = 1;
    WIN_SetDisplayInfo(d);
    WindowRecord* w = Open("framed", 10, 3, 20, 8);
    w->contentHeight = 100;
    Refresh();
    const WinCharScrollBar& bar = WIN_CharScrollBar(w, 1);
    ASSERT_GT(bar.trackLength, 0);
    const int down = bar.trackStart + bar.trackLength;   // the step arrow below the track
    EXPECT_EQ(WIN_FrameHit(w, 30, down), 17);
    EXPECT_EQ(WIN_FrameHit(w, 30, 2), 1);
    EXPECT_EQ(WIN_FrameHit(w, 15, 2), 5);
    EXPECT_EQ(WIN_FrameHit(w, 15, 5), 0);
    GUI_CharMouse(30, down, 0x2011);
    Run();
    EXPECT_EQ(w->scrollLine, 1);
    GUI_CharKey(0x2016);
    GUI_CharKey(0x2016);
    Run();
    EXPECT_EQ(w->scrollLine, 3);
    GUI_CharMouse(30, down, 0x2012);
    Run();
    GUI_CharKey(0x2016);
    Run();
    EXPECT_EQ(w->scrollLine, 3);

    // A window 5 columns wide has no page areas and no thumb below: its bottom line moves it.
    WindowRecord* narrow = Open("n", 50, 3, 5, 8);
    Refresh();
    const WinFrameElements e = WIN_ComputeFrameElements(narrow);
    EXPECT_FALSE(e.horizontal.pageAreas);
    EXPECT_FALSE(e.horizontal.thumb);
    EXPECT_EQ(WIN_FrameHit(narrow, 52, 11), 5);
    GUI_CharMouse(52, 11, 0x2011);
    Run();
    GUI_CharMouse(56, 13, 0);
    Run();
    EXPECT_EQ(narrow->geometry.column, 54);
    EXPECT_EQ(narrow->geometry.line, 5);
    GUI_CharMouse(56, 13, 0x2012);
    Run();
    GUI_CharMouse(60, 13, 0);
    Run();
    EXPECT_EQ(narrow->geometry.column, 54);   // released: it stays
}

TEST_F(CharMode, ScriptLinesBecomeEvents) {
    EXPECT_TRUE(GUI_CharInputLine("move 3 4"));
    EXPECT_TRUE(GUI_CharInputLine("key 2200"));
    EXPECT_FALSE(GUI_CharInputLine("fly 1 2"));
    EXPECT_FALSE(WIN_QueueEmpty());
    WIN_GetInputEvent();
    EXPECT_EQ(WIN_Screen().cursorColumn + WIN_CursorMoveColumns(), 3);
}

}  // namespace
