// TASK.STacK on a system with flag memory (the simulated VOTH emulator): a stack's coverage is
// where the emulator's write flags are set, the pattern is off, and the reset clears the flags.
#include <gtest/gtest.h>

#include "../debug/voth_fixture.h"
#include "../win/win_support.h"
#include "osaware/stack.h"
#include "win/msgline.h"
#include "win/window.h"

namespace {

class FlagStacks : public RunControl {
protected:
    void SetUp() override {
        RunControl::SetUp();
        winsupport::FreshDisplay(true, 160, 80);
        WIN_ResetNextWindowPos();
        VOTH_AttachSimulated();
        ASSERT_EQ(Run("TASK.RESet"), "");
        TASK_ResetStacks();
    }
    void TearDown() override {
        Run("TASK.RESet");
        TASK_ResetStacks();
        WIN_ResetWindowRecords();
        RunControl::TearDown();
    }
    WindowRecord* Open(const std::string& line) {
        WIN_NextWindowPos().height = 12;
        WIN_NextWindowPos().width = 150;
        EXPECT_EQ(Run(line), "");
        WindowRecord* w = WIN_WindowCount() ? WIN_WindowAt(0) : nullptr;
        if (w) Draw(w);
        return w;
    }
    static void Draw(WindowRecord* w) {
        WindowRecord* saved = WIN_CurrentWindow();
        WIN_SetCurrentWindow(w);
        w->redraw(w);
        WIN_SetCurrentWindow(saved);
    }
    static std::string Line(const WindowRecord* w, int line) {
        std::string s;
        for (int c = 0; c < w->bufferColumns - w->maxFixedColumns; ++c)
            s += static_cast<char>(WIN_CellChar(w->bodyOrigin[line * w->bufferColumns + c]));
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s;
    }
};

TEST_F(FlagStacks, CoverageFollowsTheWriteFlagsAndTheResetClearsThem) {
    ASSERT_EQ(Run("MAP.Flag 0x1000--0x1FFF"), "");
    ASSERT_EQ(Run("Flag.Set 0x1000--0x10FF /FLAG READ"), "");    // reads do not count as use
    ASSERT_EQ(Run("Flag.Set 0x10C0--0x10FF /FLAG WRITE"), "");   // the top 64 bytes were written
    ASSERT_EQ(Run("TASK.STacK.PATtern"), "");
    EXPECT_EQ(WIN_MessageLineText(), "Task Stack Coverage Pattern is OFF");
    WindowRecord* w = Open("TASK.STacK 0x10 0x1000--0x10FF");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(Line(w, 0).substr(32, 17), "00001000 000010FF");
    EXPECT_EQ(Line(w, 0).substr(64, 8), "000010C0");
    const std::string covered = Line(w, 0).substr(64);

    // The reset clears the write flags of the stack: nothing is used any more.
    ASSERT_EQ(Run("TASK.STacK.RESet"), "");
    Draw(w);
    EXPECT_EQ(covered, "000010C0       C0  24% ############");
    EXPECT_EQ(Line(w, 0).substr(64), std::string(15, ' ') + "FF   0%");

    // Pattern mode on the same system reads the memory instead of the flags.
    ASSERT_EQ(Run("TASK.STacK.PATtern ON"), "");
    EXPECT_EQ(WIN_MessageLineText().rfind("Task Stack Coverage Pattern is ", 0), 0u);
    EXPECT_EQ(WIN_MessageLineText().find("OFF"), std::string::npos);
    ASSERT_EQ(Run("TASK.STacK.PATtern OFF"), "");
    EXPECT_EQ(WIN_MessageLineText(), "Task Stack Coverage Pattern is OFF");
}

}  // namespace
