// The test kernel's extension (built by the PowerPC compiler) on the kernel in the simulator: the
// task list, names and current task come from the control blocks, and Register.TASK and the
// register window's /Task view show the registers yield saved on a switched-out task's stack.
#include <gtest/gtest.h>

#include "ext_encoder.h"
#include "link/target.h"
#include "osaware/ext_services.h"
#include "osaware/extension.h"
#include "osaware/stack.h"
#include "win/winmgr.h"
#include "win/guievent.h"
#include "osaware_fixture.h"

#if defined(ZQ7_OSA_EXTENSIONS) && defined(ZQ7_OSA_KERNELS)

namespace {

class KernelExtension : public TaskFixture {
protected:
    void SetUp() override {
        TaskFixture::SetUp();
        EXT_ResetForTests();
    }
    void TearDown() override {
        EXT_ResetForTests();
        TaskFixture::TearDown();
    }
    void Configure() {
        const extenc::Built built = extenc::Load(std::string(ZQ7_OSA_EXTENSIONS) + "/kernelext");
        ASSERT_EQ(Run("TASK.CONFIG " + WriteFile("kernelext.zq7", built.AsFile("init").Bytes())), "");
        ASSERT_TRUE(EXT_Loaded());
    }
};

TEST_F(KernelExtension, TasksNamesAndTheCurrentTaskFollowTheControlBlocks) {
    RunKernel(4);
    Configure();
    const std::vector<std::uint32_t> tasks = TASK_TaskList();
    ASSERT_EQ(tasks.size(), 4u);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(tasks[static_cast<std::size_t>(k)], KernelSymbol("_tcb" + std::to_string(k)));
        EXPECT_EQ(TASK_TaskName(tasks[static_cast<std::size_t>(k)]), "t" + std::to_string(k));
    }
    EXPECT_EQ(TASK_CurrentTask(), Long(KernelSymbol("_current_tcb")));
    // A name finds its task; an unknown one the other id, and a task argument raises for it.
    EXPECT_EQ(EXT_TaskIdOfName("t2"), KernelSymbol("_tcb2"));
    EXPECT_EQ(EXT_TaskIdOfName("t9"), TASK_Other());
    EXPECT_EQ(Run("Register.TASK \"t9\""), "##task_nstask");
    ASSERT_EQ(Run("Go"), "");   // one more switch: the current task follows the target
    for (int polls = 0; EMU_WaitForStop(5) != 0; ++polls) ASSERT_LT(polls, 100000);
    EXPECT_EQ(TASK_CurrentTask(), Long(KernelSymbol("_current_tcb")));
}

TEST_F(KernelExtension, RegisterTaskShowsTheRegistersSavedOnTheTasksStack) {
    RunKernel(6);
    Configure();
    const std::uint32_t tcb = KernelSymbol("_tcb2");
    ASSERT_NE(Long(KernelSymbol("_current_tcb")), tcb);
    const std::uint32_t sp = Long(tcb + 8);
    const RegisterBlock real = LINK_Registers(0);
    ASSERT_EQ(Run("Register.TASK \"t2\""), "");
    const RegisterBlock& shown = LINK_Registers(0);
    for (int k = 0; k < 7; ++k) EXPECT_EQ(shown.w[k], Long(sp + 4 * static_cast<std::uint32_t>(k))) << "ER" << k;
    EXPECT_EQ(shown.w[REG_PC], Long(sp + 28));
    EXPECT_EQ(shown.w[7], sp + 32);
    EXPECT_EQ(shown.w[REG_SP], sp + 32);
    EXPECT_NE(shown.w[REG_PC], real.w[REG_PC]);

    // The register window's /Task view of another switched-out task shows its saved PC.
    ASSERT_EQ(Run("Register.TASK"), "");
    const std::uint32_t sp1 = Long(KernelSymbol("_tcb1") + 8);
    WindowRecord* w = Open("Register /Task \"t1\"");
    ASSERT_NE(w, nullptr);
    char pc[16];
    std::snprintf(pc, sizeof pc, "%X", Long(sp1 + 28));
    const std::string shownLines = Lines(w, 12, true);
    EXPECT_NE(shownLines.find(pc), std::string::npos) << shownLines;
    // The task the CPU runs has no saved context: its registers are the CPU's.
    char current[16];
    std::snprintf(current, sizeof current, "0x%X", Long(KernelSymbol("_current_tcb")));
    ASSERT_EQ(Run(std::string("Register.TASK ") + current), "");
    EXPECT_EQ(LINK_Registers(0).w[REG_PC], real.w[REG_PC]);
}

TEST_F(KernelExtension, ItsTasksWindowFollowsTheControlBlocksAndFailsAfterAReload) {
    RunKernel(4);
    Configure();
    WindowRecord* w = Open("EXTension.TASKS");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(HeaderLine(w, w->maxHeaderLines - 1), "name    |state|sp      |");
    for (int go = 0; go < 3; ++go) {
        Draw(w);
        for (int k = 0; k < 4; ++k) {
            const std::uint32_t tcb = KernelSymbol("_tcb" + std::to_string(k));
            char row[40];
            std::snprintf(row, sizeof row, "t%d      |%5u|%08X", k, Long(tcb + 20) >> 16, Long(tcb + 8));
            EXPECT_EQ(Line(w, k), row) << "after " << go << " more switches";
        }
        EXPECT_EQ(Line(w, 4), "");
        EXPECT_FALSE(EXT_WindowFailed(w));
        ASSERT_EQ(Run("Go"), "");
        for (int polls = 0; EMU_WaitForStop(5) != 0; ++polls) ASSERT_LT(polls, 100000);
    }
    // A double click on t2 runs its item's command with the block's address: its saved registers.
    const std::uint32_t tcb2 = KernelSymbol("_tcb2");
    ASSERT_NE(Long(KernelSymbol("_current_tcb")), tcb2);
    Draw(w);
    w->cursorColumn = 1;
    w->cursorLine = 2;
    WIN_SetCurrentWindow(w);
    EXPECT_EQ(w->windowProc(w, WIN_MSG_DOUBLE), 1);
    EXPECT_EQ(LINK_Registers(0).w[REG_PC], Long(Long(tcb2 + 8) + 28));
    ASSERT_EQ(Run("Register.TASK"), "");
    Configure();   // a new load: the window belongs to the old one
    Draw(w);
    EXPECT_TRUE(EXT_WindowFailed(w));
    EXPECT_EQ(Line(w, 0), "");
}

TEST_F(KernelExtension, TheStackCommandsPickTheirTaskFromAList) {
    RunKernel(4);
    Configure();
    ASSERT_NE(Open("TASK.STacK"), nullptr);
    const std::uint32_t tcb2 = KernelSymbol("_tcb2");
    char remove[48];
    std::snprintf(remove, sizeof remove, "TASK.STacK.ReMove 0x%X", tcb2);
    ASSERT_EQ(Run(remove), "");
    const auto inUse = [](std::uint32_t id) {
        for (const TaskStackEntry& e : TASK_StackEntries())
            if (e.inUse && e.id == id) return true;
        return false;
    };
    ASSERT_FALSE(inUse(tcb2));

    // The extension's tasks to add, one a line; a double click on t2 adds it again.
    WindowRecord* pick = Open("TASK.STacK.ADD");
    ASSERT_NE(pick, nullptr);
    EXPECT_EQ(HeaderLine(pick, pick->maxHeaderLines - 1), "magic     id     name");
    char row[32];
    std::snprintf(row, sizeof row, "%08X         t2", tcb2);
    EXPECT_EQ(Line(pick, 2), row);
    pick->cursorLine = 2;
    WIN_SetCurrentWindow(pick);
    pick->windowProc(pick, WIN_MSG_DOUBLE);
    EXPECT_TRUE(inUse(tcb2));

    // The window's own tasks to remove.
    WindowRecord* drop = Open("TASK.STacK.ReMove");
    ASSERT_NE(drop, nullptr);
    EXPECT_EQ(Lines(drop, 4).find("t0"), std::string("magic     id     ").size());   // under its header
    drop->cursorLine = 0;
    WIN_SetCurrentWindow(drop);
    drop->windowProc(drop, WIN_MSG_DOUBLE);
    EXPECT_FALSE(inUse(KernelSymbol("_tcb0")));
}

TEST_F(KernelExtension, ItsStackServiceBoundsEachTasksStack) {
    RunKernel(4);
    Configure();
    ASSERT_NE(Open("TASK.STacK"), nullptr);
    const std::vector<TaskStackEntry>& entries = TASK_StackEntries();
    ASSERT_EQ(entries.size(), 4u);
    for (int k = 0; k < 4; ++k) {
        const std::uint32_t tcb = KernelSymbol("_tcb" + std::to_string(k));
        EXPECT_EQ(entries[static_cast<std::size_t>(k)].id, tcb);
        EXPECT_EQ(entries[static_cast<std::size_t>(k)].low, Long(tcb + 12));
        EXPECT_EQ(entries[static_cast<std::size_t>(k)].high, Long(tcb + 16));
    }
}

}  // namespace

#endif
