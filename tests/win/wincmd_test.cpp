// The window commands that STOre's window lines replay: WinPOS, the Win and WinFreeze prefixes,
// WinCLEAR and WinPAGE, run as command lines of the general device.
#include <gtest/gtest.h>

#include <string>

#include "area_support.h"
#include "core/core_fixture.h"
#include "win/msgline.h"
#include "win/page.h"
#include "win/wincmd.h"
#include "win/window.h"
#include "win_support.h"

namespace {

class WindowCommands : public ::testing::Test {
protected:
    void SetUp() override { Fresh(true); }
    void TearDown() override {
        WIN_ResetWindowRecords();
        WIN_ResetPages();
        ResetCore();
    }
    void Fresh(bool gui) {
        ResetCore();
        winsupport::FreshDisplay(gui);
        WIN_ResetPages();
        WIN_ResetNextWindowPos();
        HOST_SetCurrentDevice(HOST_GeneralDevice());
        CBF_SelectModule();
    }
    // Runs a command line; "" when it completed, else the key it showed (no manual is open).
    std::string Run(const std::string& line) {
        if (CBF_ExecuteCommand(line.c_str())) return "";
        return WIN_MessageHelpKey();
    }
    static WindowRecord* Open(const char* name = nullptr) {
        WindowRecord* w = WIN_CreateWindow(0, 0, 1, 0, 0, 0);
        if (name) w->name = name;
        WIN_ShowNewWindow();
        return w;
    }
    static bool Exists(const char* name) { return WIN_WindowNameExists(name); }
};

TEST_F(WindowCommands, WinPosSetsThePlacementOfTheNextWindow) {
    ASSERT_EQ(Run("WINPOS 10. 5. 40. 12. 2. 1. LIST ICONIC \"title\""), "");
    const WinPendingPlacement& p = WIN_NextWindowPos();
    EXPECT_EQ(p.pixelX, 80);
    EXPECT_EQ(p.pixelY, 80);
    EXPECT_EQ(p.width, 40);
    EXPECT_EQ(p.height, 12);
    EXPECT_EQ(p.fixedColumns, 2);
    EXPECT_EQ(p.headerLines, 1);
    EXPECT_EQ(p.state, 1);
    EXPECT_EQ(p.name, "LIST");
    EXPECT_EQ(p.layoutText, "title");
    WindowRecord* w = Open();
    EXPECT_EQ(w->name, "LIST");
    EXPECT_EQ(w->geometry.width, 40);
    EXPECT_FALSE(WIN_NextWindowPosPending());   // taken by the window it placed

    struct Case {
        const char* line;
        int x, y, width, height, state;
    } cases[] = {
        {"WINPOS 2.5 1.5", 20, 24, -1, -1, -1},          // fractions of a cell become pixels
        {"WINPOS , , 30.", -1, -1, 30, -1, -1},          // left out values stay unset
        {"WINPOS 50% 0. 50%", 40 * 8, 0, 36, -1, -1},     // percentages of the window area
        {"WINPOS 0. 0. 20. 10. 0. 0. W1 MAXIMIZED", 0, 0, 20, 10, 2},
        {"WINPOS 1. 1. 20. 10. 0. 0. NORMAL", 8, 16, 20, 10, 0},
    };
    for (const Case& c : cases) {
        WIN_ResetNextWindowPos();
        ASSERT_EQ(Run(c.line), "") << c.line;
        EXPECT_EQ(p.pixelX, c.x) << c.line;
        EXPECT_EQ(p.pixelY, c.y) << c.line;
        EXPECT_EQ(p.width, c.width) << c.line;
        EXPECT_EQ(p.height, c.height) << c.line;
        EXPECT_EQ(p.state, c.state) << c.line;
    }
    EXPECT_EQ(Run("WINPOS 5x%"), "##cbf_serror");
    EXPECT_EQ(Run("WINPOS %"), "##cbf_serror");
}

TEST_F(WindowCommands, WinClearKeepsResistWindowsAndWindowsOfOtherPages) {
    Open("A");
    WindowRecord* resist = Open("R");
    resist->resistFlag = 1;
    Open("B");
    ASSERT_EQ(Run("WINCLEAR b"), "");   // names are compared regardless of case
    EXPECT_FALSE(Exists("B"));
    EXPECT_TRUE(Exists("A"));
    ASSERT_EQ(Run("WINCLEAR"), "");
    EXPECT_FALSE(Exists("A"));
    EXPECT_TRUE(Exists("R"));
    ASSERT_EQ(Run("WINCLEAR TOP"), "");   // the front window is a resist window: nothing goes
    EXPECT_TRUE(Exists("R"));
    Open("C");
    ASSERT_EQ(Run("WINCLEAR TOP"), "");
    EXPECT_FALSE(Exists("C"));

    ASSERT_EQ(Run("WINPAGE.CREATE other"), "");   // a window is open: a second page
    Open("D");
    ASSERT_EQ(Run("WINPAGE.CREATE third"), "");
    ASSERT_EQ(Run("WINCLEAR"), "");
    EXPECT_TRUE(Exists("D"));   // on another page
}

TEST_F(WindowCommands, WinPageCreatesSelectsDeletesAndResets) {
    // Right after the start the only page takes the new name instead of a second page.
    ASSERT_EQ(Run("WINPAGE.CREATE first"), "");
    EXPECT_EQ(WIN_PageCount(), 1);
    EXPECT_EQ(WIN_FindPage("first"), 0);
    Open("A");
    ASSERT_EQ(Run("WPAGE.C second"), "");
    EXPECT_EQ(WIN_PageCount(), 2);
    EXPECT_EQ(WIN_CurrentPage(), 1);
    Open("B");
    ASSERT_EQ(Run("WINPAGE.CREATE first"), "");   // an existing name selects its page
    EXPECT_EQ(WIN_PageCount(), 2);
    EXPECT_EQ(WIN_CurrentPage(), 0);
    ASSERT_EQ(Run("WINPAGE.SELECT second"), "");
    EXPECT_EQ(WIN_CurrentPage(), 1);
    ASSERT_EQ(Run("WINPAGE first"), "");   // the group word alone selects
    EXPECT_EQ(WIN_CurrentPage(), 0);
    EXPECT_EQ(Run("WINPAGE.SELECT nowhere"), "#com_invpage");

    ASSERT_EQ(Run("WINPAGE.DELETE first"), "");   // the current page: the other one is shown first
    EXPECT_EQ(WIN_PageCount(), 1);
    EXPECT_EQ(WIN_CurrentPage(), 0);
    EXPECT_EQ(WIN_FindPage("second"), 0);
    EXPECT_FALSE(Exists("A"));
    EXPECT_TRUE(Exists("B"));
    EXPECT_EQ(WIN_WindowAt(0)->page, 0);
    EXPECT_EQ(Run("WINPAGE.DELETE second"), "#com_invpage");   // the last page stays

    for (int i = 0; i < 19; ++i) ASSERT_EQ(Run("WINPAGE.CREATE p" + std::to_string(i)), "");
    EXPECT_EQ(WIN_PageCount(), 20);
    ASSERT_EQ(Run("WINPAGE.CREATE p20"), "");
    EXPECT_EQ(Run("WINPAGE.CREATE p21"), "#com_invpage");   // 21 pages are the most

    ASSERT_EQ(Run("WINPAGE.RESET"), "");
    EXPECT_EQ(WIN_PageCount(), 1);
    EXPECT_EQ(WIN_WindowCount(), 0);
    EXPECT_EQ(WIN_FindPage("P000"), 0);
}

// The page list: a line per page and one to create a page; selecting a line runs its command.
TEST_F(WindowCommands, WinPageListShowsThePagesAndSelectsOne) {
    Open("A");
    ASSERT_EQ(Run("WINPAGE.CREATE second"), "");
    ASSERT_EQ(Run("WINPAGE.LIST"), "");
    WindowRecord* list = WIN_WindowAt(0);
    ASSERT_NE(list, nullptr);
    std::vector<std::string> rows = areasupport::BodyRows(list);
    ASSERT_GE(rows.size(), 3u);
    EXPECT_EQ(rows[0], "P000");
    EXPECT_EQ(rows[1], "second");
    EXPECT_EQ(rows[2], "[Create]");
    EXPECT_EQ(list->checkProc(list), 0);
    list->cursorLine = 0;
    list->windowProc(list, 102);
    EXPECT_EQ(WIN_CurrentPage(), 0);
    EXPECT_EQ(list->checkProc(list), 1);   // the current page changed
    list->cursorLine = 2;
    list->windowProc(list, 102);
    EXPECT_EQ(WIN_PageCount(), 3);
}

// The prefixes that window titles carry: WinFreeze freezes the window the rest of the line opens;
// a title shows the prefix once, however the command was written.
TEST_F(WindowCommands, PrefixesRunTheRestOfTheLine) {
    ASSERT_EQ(Run("WF.AREA"), "");
    ASSERT_EQ(WIN_WindowCount(), 1);
    WindowRecord* w = WIN_WindowAt(0);
    EXPECT_NE(w->freeze, 0);
    EXPECT_EQ(w->title, "::wf.AREA");
    ASSERT_EQ(Run("WINCLEAR"), "");
    ASSERT_EQ(Run("wf.wf.AREA"), "");
    EXPECT_EQ(WIN_WindowAt(0)->title, "::wf.AREA");
    ASSERT_EQ(Run("WINCLEAR"), "");

    Fresh(false);   // character mode titles write the Win prefix
    ASSERT_EQ(Run("AREA"), "");
    ASSERT_EQ(WIN_WindowCount(), 1);
    const std::string title = WIN_WindowAt(0)->title;
    EXPECT_EQ(title, "::w.AREA");
    ASSERT_EQ(Run("WINCLEAR"), "");
    ASSERT_EQ(Run(title.substr(2)), "");
    EXPECT_EQ(WIN_WindowAt(0)->title, title);
    EXPECT_EQ(Run("WF.NOSUCH"), "##cbf_invcomm");
}

}  // namespace
