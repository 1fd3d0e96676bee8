// The window commands beyond placement and pages: vertical percentages of WinPOS, WINFIND,
// WinTOP, WinPAN, the prefixes and WinPRT's request to the printing services.
#include <gtest/gtest.h>

#include <string>

#include "core/core_fixture.h"
#include "expr/genfunc_neighbours.h"
#include "win/marks.h"
#include "win/msgline.h"
#include "win/page.h"
#include "win/print_hooks.h"
#include "win/wincmd.h"
#include "win/window.h"
#include "viewer_support.h"
#include "win_support.h"

namespace {

std::vector<std::string> g_lines;   // the lines a window shows

int LinesRedraw(WindowRecord* w) {
    WIN_SelectOutputArea(3);
    for (int l = 0; l < static_cast<int>(g_lines.size()); ++l) {
        if (l < w->scrollLine) continue;
        WIN_SetPosition(0, l);
        WIN_PutString(g_lines[static_cast<std::size_t>(l)].c_str());
        WIN_FillToEndOfLine(WIN_BlankCell());
    }
    return 1;
}

class MoreWindowCommands : public FileWindowTest {
protected:
    static WindowRecord* OpenText(const char* name, std::vector<std::string> lines, int height = 5) {
        g_lines = std::move(lines);
        WIN_NextWindowPos().height = height;
        WIN_NextWindowPos().width = 30;
        WindowRecord* w = WIN_CreateWindow(0, 0, 1, 0, 0, 0);
        w->name = name;
        w->contentWidth = 30;
        w->contentHeight = static_cast<int>(g_lines.size());
        w->redraw = LinesRedraw;
        WIN_ShowNewWindow();
        WIN_SetCurrentWindow(w);
        LinesRedraw(w);
        return w;
    }
};

TEST_F(MoreWindowCommands, VerticalPercentagesReferToTheBandBesideTheWindowArea) {
    Fresh(true, 80, 40);   // 640 pixels high
    WinScreenArea area = WIN_ScreenArea();
    // An area in the upper third: the band runs from its bottom + 40 pixels to the screen bottom.
    area.line = 0;
    area.lines = 10;
    WIN_SetScreenArea(area);
    ASSERT_EQ(Run("WINPOS 0. 50% 20. 50%"), "");
    EXPECT_EQ(WIN_NextWindowPos().pixelY, 200 + 220);
    EXPECT_EQ(WIN_NextWindowPos().height, (27 * 50 + 50) / 100 - 4);
    // Lower down: the band lies above it, from pixel 20 to its top less 30.
    area.line = 20;
    WIN_SetScreenArea(area);
    WIN_ResetNextWindowPos();
    ASSERT_EQ(Run("WINPOS 0. 50% 20. 10%"), "");
    EXPECT_EQ(WIN_NextWindowPos().pixelY, 20 + 135);
    EXPECT_EQ(WIN_NextWindowPos().height, 1);   // 10% of 16 lines less 4: at least one
}

TEST_F(MoreWindowCommands, WinFindFindsTextInTheFrontWindow) {
    WindowRecord* w = OpenText("TXT", {"first line", "xx ABC yy", "last abc"});
    PAR_Neighbours().found = 0;
    ASSERT_EQ(Run("WINFIND \"abc\""), "");
    EXPECT_EQ(WIN_MessageLineText(), "\"abc\" found.");
    EXPECT_EQ(PAR_Neighbours().found, 1);
    // GUI mode: the match is the window's selection.
    EXPECT_EQ(WIN_SelectionString(), "ABC");
    // The next search starts behind the match.
    ASSERT_EQ(Run("WINFIND \"abc\""), "");
    EXPECT_EQ(WIN_SelectionString(), "abc");
    EXPECT_EQ(WIN_ActiveSelection().line, 2);
    // Exact comparison and backwards from the end.
    ASSERT_EQ(Run("WINFIND \"ABC\" /Case /Back"), "");
    EXPECT_EQ(WIN_ActiveSelection().line, 1);
    ASSERT_EQ(Run("WINFIND \"Abc\" TXT /Case"), "");
    EXPECT_EQ(WIN_MessageLineText(), "\"Abc\" not found.");
    EXPECT_EQ(PAR_Neighbours().found, 0);
    EXPECT_EQ(Run("WINFIND \"abc\" NOWHERE"), "#com_notfnd");
    w->freeze = 1;
    EXPECT_EQ(Run("WINFIND \"abc\""), "#win_nopan");
    w->freeze = 0;
    // The expression function reads the flag.
    ASSERT_EQ(Run("WINFIND \"last\""), "");
    ASSERT_EQ(Run("PRINT FOUND()"), "");
    EXPECT_EQ(WIN_MessageLineText().substr(0, 4), "TRUE");
}

TEST_F(MoreWindowCommands, WinFindScrollsPageByPageAndRestoresTheViewWhenNothingIsFound) {
    std::vector<std::string> lines;
    for (int i = 0; i < 30; ++i) lines.push_back("line " + std::to_string(i));
    lines[22] = "target here";
    WindowRecord* w = OpenText("LONG", lines, 5);
    const int page = w->geometry.height - w->geometry.headerLines;
    ASSERT_EQ(Run("WINFIND \"target\""), "");
    EXPECT_EQ(WIN_MessageLineText(), "\"target\" found.");
    EXPECT_GT(w->scrollLine, 0);
    EXPECT_EQ(w->scrollLine % page, 0);
    EXPECT_EQ(WIN_ActiveSelection().line, 22);
    w->scrollLine = 0;
    ASSERT_EQ(Run("WINFIND \"nothing\""), "");
    EXPECT_EQ(WIN_MessageLineText(), "\"nothing\" not found.");
    EXPECT_EQ(w->scrollLine, 0);
    // A budget of two lines stops before the target.
    ASSERT_EQ(Run("WINFIND 2. \"target\""), "");
    EXPECT_EQ(WIN_MessageLineText(), "\"target\" not found.");
}

TEST_F(MoreWindowCommands, WinTopSelectsTheWindowsPageAndSetsTheFoundFlag) {
    OpenText("ONE", {"a"});
    ASSERT_EQ(Run("WINPAGE.CREATE two"), "");
    OpenText("TWO", {"b"});
    ASSERT_EQ(Run("WINTOP one"), "");
    EXPECT_EQ(WIN_CurrentPage(), 0);
    EXPECT_EQ(WIN_WindowAt(0)->name, "ONE");
    EXPECT_EQ(PAR_Neighbours().found, 1);
    ASSERT_EQ(Run("WINTOP missing"), "");   // no error
    EXPECT_EQ(PAR_Neighbours().found, 0);
}

TEST_F(MoreWindowCommands, WinPanScrollsANewWindowToThePosition) {
    std::vector<std::string> lines(20, "text");
    WindowRecord* w = OpenText("PAN", lines);
    ASSERT_EQ(Run("WINPAN 0. 4. PAN"), "");
    EXPECT_EQ(w->scrollLine, 4);
    w->freeze = 1;
    EXPECT_EQ(Run("WINPAN 0. 1."), "#win_nopan");
}

TEST_F(MoreWindowCommands, PrefixesAffectOnlyTheWindowTheyPrecede) {
    struct Case {
        const char* prefix;
        std::uint8_t WindowRecord::*flag;
    } cases[] = {{"WB.", &WindowRecord::backFlag}, {"WR.", &WindowRecord::resistFlag}, {"WT.", &WindowRecord::trans}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prefix);
        WIN_ResetWindowRecords();
        ASSERT_EQ(Run(std::string(c.prefix) + "AREA"), "");
        ASSERT_EQ(WIN_WindowCount(), 1);
        EXPECT_NE(WIN_WindowAt(0)->*c.flag, 0);
        WIN_ResetWindowRecords();
        ASSERT_EQ(Run("AREA"), "");
        EXPECT_EQ(WIN_WindowAt(0)->*c.flag, 0);
    }
}

TEST_F(MoreWindowCommands, WinPrtAsksThePrintingServices) {
    OpenText("PRT", {"a"});
    // The printing unit's entry watched: it is asked for the named window.
    const WinPrintServices saved = WIN_PrintServices();
    static std::vector<std::string> asked;
    asked.clear();
    WIN_PrintServices().printWindow = [] { asked.push_back(WIN_CurrentWindow() ? WIN_CurrentWindow()->name : "none"); };
    ASSERT_EQ(Run("WINPRT PRT"), "");
    EXPECT_EQ(Run("WINPRT"), "");
    WIN_PrintServices() = saved;
    EXPECT_EQ(asked, (std::vector<std::string>{"PRT", "PRT"}));
    WIN_ResetWindowRecords();
    EXPECT_EQ(Run("WINPRT"), "#com_nowindow");
}

}  // namespace

namespace {

// FramePOS and CmdPOS take columns and lines; the display places the frame in pixels of its cells
// (an omitted value is 0xFFFF, kept).
TEST_F(MoreWindowCommands, FramePosPlacesTheFrameInPixelsOfTheCells) {
    struct Case {
        const char* command;
        bool layoutFlag;
        winsupport::Bytes frame;   // opcode 17 with its operands; empty: nothing sent
    } cases[] = {
        {"FramePOS 10. 20. 30. 5.", false, winsupport::L({17, 30, 5, 80, 0, 0x40, 1, 0})},
        {"FramePOS , 2.", false, winsupport::L({17, 255, 255, 0xFF, 0xFF, 32, 0, 0})},
        {"FramePOS 10. 20.", true, {}},
        {"CmdPOS 3. 1. 40. 2.", true, winsupport::L({17, 40, 2, 24, 0, 16, 0, 0})},
    };
    for (const Case& c : cases) {
        WinDisplayInfo d = WIN_DisplayInfo();
        d.layoutFlag = c.layoutFlag;
        WIN_SetDisplayInfo(d);
        winsupport::Sent().clear();
        ASSERT_EQ(Run(c.command), "") << c.command;
        winsupport::Bytes sent;
        for (const winsupport::Bytes& l : winsupport::Sent())
            if (l.size() > 4 && l[4] == 17) sent.assign(l.begin() + 4, l.end() - 1);
        EXPECT_EQ(sent, c.frame) << c.command;
    }
}

}  // namespace
