// STOre's Win item over several window pages, replayed by DO into the same layout.
#include <gtest/gtest.h>

#include <string>

#include "core/services.h"
#include "front/headless/screen_model.h"
#include "viewer_support.h"
#include "script/vlq.h"
#include "win/refresh.h"

namespace {

class StorePages : public FileWindowTest {
protected:
    // Draws every window, sends the update and returns the front end's picture of it.
    std::string Screen() {
        WIN_RefreshWindows(1);
        WIN_UpdateGuiScreen();
        for (const winsupport::Bytes& l : winsupport::Sent()) GUI_ModelApplyList(l.data(), l.size());
        winsupport::Sent().clear();
        // The windows' part: the frame's softkeys depend on the commands typed since.
        const std::string text = GUI_ModelText();
        const std::size_t at = text.find("window ");
        return at == std::string::npos ? "" : text.substr(at);
    }
    std::vector<std::string> Lines(const std::string& path) {
        std::vector<std::string> out;
        std::string text = ReadFile(path), line;
        for (char c : text) {
            if (c == '\n') {
                out.push_back(line);
                line.clear();
            } else {
                line += c;
            }
        }
        return out;
    }
};

TEST_F(StorePages, TwoPagesAreStoredAndReplayedIntoTheSameLayout) {
    GUI_ModelReset();
    WriteFile(Path("a.txt"), "alpha\nbeta\n");
    WriteFile(Path("b.txt"), "gamma\n");
    ASSERT_EQ(Run("WINPAGE.CREATE first"), "");
    ASSERT_EQ(Run("WINPOS 0. 0. 30. 6. 0. 1. AW"), "");
    ASSERT_EQ(Run("TYPE " + Path("a.txt")), "");
    ASSERT_EQ(Run("WINPAGE.CREATE second"), "");
    ASSERT_EQ(Run("WINPOS 10. 4. 25. 5. 0. 1. BW"), "");
    ASSERT_EQ(Run("TYPE " + Path("b.txt")), "");
    ASSERT_EQ(Run("WINPAGE.SELECT first"), "");
    const std::string before = Screen();

    ASSERT_EQ(Run("STO " + Path("layout.cmm")), "");
    const std::vector<std::string> lines = Lines(Path("layout.cmm"));
    auto has = [&](const std::string& l) { return std::find(lines.begin(), lines.end(), " " + l) != lines.end(); };
    EXPECT_TRUE(has("WINPAGE.RESET"));
    EXPECT_TRUE(has("WINPAGE.CREATE first"));
    EXPECT_TRUE(has("WINPAGE.CREATE second"));
    EXPECT_TRUE(has("WINPAGE.SELECT first"));
    // The page list and window layout as they were after STOre wrote them.
    EXPECT_EQ(WIN_PageCount(), 2);
    EXPECT_EQ(WIN_CurrentPage(), 0);

    ASSERT_EQ(Run("WINPAGE.RESET"), "");
    Screen();
    ASSERT_EQ(Run("DO " + Path("layout.cmm")), "");
    for (int i = 0; i < 10000 && VLQ_ScriptRunning(); ++i) {
        try {
            VLQ_ExecuteStep();
        } catch (const CbfUnwind&) {
            CBF_EndCommand(0);
        }
    }
    ASSERT_FALSE(VLQ_ScriptRunning());
    EXPECT_EQ(WIN_PageCount(), 2);
    EXPECT_EQ(WIN_Page(0)->name, std::string("first    "));
    EXPECT_EQ(WIN_Page(1)->name, std::string("second   "));
    EXPECT_EQ(Screen(), before);
}

// The front end's edit field as the command line last sent it.
std::string g_shownLine;
void RecordShownLine(int flags, const char*, const char* text, int) {
    if (flags & 2) g_shownLine = text;
}

// Selecting a page puts its command line back into the edit field, also when STOre visits the
// pages; a typed command that does so still leaves the field empty behind it, so that the next
// command is not typed onto the end of this one.
TEST_F(StorePages, TypedCommandsThatVisitPagesLeaveTheEditFieldEmpty) {
    HostDisplayServices& display = HOST_Display();
    const HostDisplayServices saved = display;
    display.sendCommandLine = RecordShownLine;
    for (const std::string& line : {std::string("WINPAGE.SELECT P000"), "STOre " + Path("layout.cmm") + " Win"}) {
        g_shownLine = "";   // the field empties itself when it hands the line over
        EXPECT_EQ(CBF_ExecuteWithPrompt(line.c_str()), 1) << line;
        EXPECT_STREQ(CBF_CommandLineText(), "") << line;
        EXPECT_EQ(g_shownLine, "") << line;
    }
    display = saved;
    EXPECT_NE(ReadFile(Path("layout.cmm")).find("WINPAGE.SELECT P000"), std::string::npos);
}

}  // namespace
